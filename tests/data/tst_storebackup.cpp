// A backup of either kind of store, restored into either kind: every row of every table comes
// back with its key, an unsettled bill's empty columns stay empty, new rows are numbered after
// the restored ones, and a store holding rows is replaced only on request.

#include "data/recordsource.h"
#include "data/store.h"
#include "data/storebackup.h"
#include "data/threadpriority.h"
#include "fixtures.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// Every row of every table, key first, each value as the record source shows it, so that the
// two kinds of store compare alike.
QStringList dump(Store &store)
{
    QStringList out;
    for (Database which : catalogue::databases()) {
        Connection c = store.connect(which);
        if (!c.isOpen())
            return {c.errorText()};
        for (const TableDef *table : catalogue::tables(which)) {
            QStringList columns{Dialect::quote(catalogue::keyColumn())};
            for (const ColumnDef &col : table->columns)
                columns << Dialect::quote(col.name);
            QSqlQuery q(c.database());
            if (!q.exec(QString("SELECT %1 FROM %2 ORDER BY 1")
                            .arg(columns.join(", "), Dialect::quote(table->name))))
                return {q.lastError().text()};
            while (q.next()) {
                QStringList row{table->name, q.value(0).toString()};
                for (int i = 0; i < table->columns.size(); ++i) {
                    const ColumnType type = table->columns[i].type;
                    const QVariant v = q.value(i + 1);
                    row << (v.isNull() ? QString("-")
                                       : RecordSource::displayText(
                                             type, store.dialect().fromStore(type, v)));
                }
                out << row.join('|');
            }
        }
    }
    return out;
}

// A few rows in every database, the awkward ones among them: an unsettled bill, letters beyond
// Latin, a price with more decimals than two, and a gap in the keys.
void fill(Store &store)
{
    const QList<std::pair<Database, QString>> statements = {
        {Database::Login, R"(INSERT INTO "Log" ("Name", "Username") VALUES ('Émile', 'émile'))"},
        {Database::Employee,
         R"(INSERT INTO "Emp" ("Id", "Name", "Sal") VALUES (1, 'Mohan Lal', 18000))"},
        {Database::Customer, R"(INSERT INTO "Cust" ("Cust_ID", "Cust Name", "Phone") )"
                             R"(VALUES (1, 'Zebulon Quartermaine', '9876543210'))"},
        {Database::Table, R"(INSERT INTO "Food" ("ID", "Items", "Price") VALUES (1, 'Rasmalai', )"
                          R"(89.75), (2, 'Чай', 12.125))"},
        {Database::Table, R"(INSERT INTO "REST_TABLE" ("Tableno") VALUES (4), (7))"},
        {Database::BillS,
         R"(INSERT INTO "Billl" ("Bno", "bdate", "amt") VALUES )"
         R"((17, '2026-12-11', 300.775), (18, NULL, NULL), (19, '2026-12-12', 5))"},
        {Database::BillS, R"(DELETE FROM "Billl" WHERE "Bno" = 17)"},
    };
    for (const auto &[which, sql] : statements) {
        Connection c = store.connect(which);
        QSqlQuery q(c.database());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
}

// Progress that sets cancel once the step told reaches cancelAt (0: never), keeping each step.
struct CancelAt
{
    explicit CancelAt(int at)
    {
        progress.cancel = &cancel;
        progress.stepDone = [this, at](int step, int steps) {
            told << step;
            this->steps = steps;
            if (at > 0 && step >= at)
                cancel = true;
        };
    }
    bool rising() const
    {
        for (int i = 1; i < told.size(); ++i)
            if (told[i] <= told[i - 1])
                return false;
        return !told.isEmpty();
    }
    std::atomic_bool cancel{false};
    CopyProgress progress;
    QList<int> told;
    int steps = 0;
};

QStringList everythingIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The newest key of the bills table after one more row.
qint64 keyOfANewBill(Store &store)
{
    Connection c = store.connect(Database::BillS);
    QSqlQuery q(c.database());
    if (!q.exec(R"(INSERT INTO "Billl" ("Bno") VALUES (20) RETURNING "_key")") || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// A backup of the store, filled first, written into out.
QString backupOfAFilledStore(TempStore &store, const QTemporaryDir &out)
{
    fill(store.store());
    const QString file = out.filePath("velmora.kovrano-backup");
    QString message;
    if (backupStore(store.store(), file, &message) != StoreCopyResult::Done)
        qFatal("%s", qPrintable(message));
    return file;
}

// Another program that has the store open: a child process that opens it and waits to be ended.
class OtherProgram
{
public:
    OtherProgram(const TempStore &t)
    {
        int ready[2];
        if (pipe(ready) != 0)
            qFatal("no pipe");
        m_pid = fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            QString error;
            std::unique_ptr<Store> store =
                testsOnServer() ? Store::postgresql(t.url(), &error) : Store::sqlite(t.folder());
            const char told = store && store->open(&error) ? 'y' : 'n';
            if (::write(ready[1], &told, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        ::close(ready[1]);
        char told = 0;
        m_open = ::read(ready[0], &told, 1) == 1 && told == 'y';
        ::close(ready[0]);
    }
    ~OtherProgram() { end(); }
    bool isOpen() const { return m_open; }
    void end()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    bool m_open = false;
};

} // namespace

class TestStoreBackup : public QObject
{
    Q_OBJECT
private slots:
    void backupRestoresEveryRow();
    void backupCarryingObjectsNotOfTheProgramIsRefused_data();
    void backupCarryingObjectsNotOfTheProgramIsRefused();
    void failedRestoreLeavesTheServerAsItWas();
    void restoreIsRefusedWhileOtherProgramsHaveTheStore_data();
    void restoreIsRefusedWhileOtherProgramsHaveTheStore();
    void backupMovesAStoreBetweenFolderAndServer_data();
    void backupMovesAStoreBetweenFolderAndServer();
    void cancelledBackupLeavesNoFile_data();
    void cancelledBackupLeavesNoFile();
    void cancelledRestoreLeavesTheStoreAsItWas_data();
    void cancelledRestoreLeavesTheStoreAsItWas();
    void aBackupsThreadAloneGivesWay();
    void killedBackupLeavesNothingUnderItsName_data();
    void killedBackupLeavesNothingUnderItsName();
    void aRunningBackupsWorkIsLeftAlone();
    void backupRefusesATakenName_data();
    void backupRefusesATakenName();
};

void TestStoreBackup::backupRestoresEveryRow()
{
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    fill(source.store());
    QTemporaryDir out;
    const QString file = out.filePath("velmora.kovrano-backup");
    QString message;
    QCOMPARE(backupStore(source.store(), file, &message), StoreCopyResult::Done);
    QVERIFY2(message.contains(source.store().place()), qPrintable(message));

    TempStore target;
    target.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-01-01', 5)");
    const QStringList before = dump(target.store());
    QCOMPARE(restoreStore(target.store(), file, false, &message), StoreCopyResult::Refused);
    QVERIFY2(message.contains("--force"), qPrintable(message));
    QCOMPARE(dump(target.store()), before);

    QCOMPARE(restoreStore(target.store(), file, true, &message), StoreCopyResult::Done);
    const QStringList restored = dump(target.store());
    QCOMPARE(restored, dump(source.store()));
    QVERIFY(restored.contains("Billl|2|18|-|-"));
    QCOMPARE(keyOfANewBill(target.store()), 4);
}

void TestStoreBackup::backupCarryingObjectsNotOfTheProgramIsRefused_data()
{
    // Run on the backed-up store's bills database; the texts as an older version stored them.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("named");
    QTest::newRow("trigger") << "CREATE TRIGGER shave AFTER INSERT ON BillDetails BEGIN UPDATE "
                                "BillDetails SET Net = Net - 1 WHERE _key = NEW._key; END"
                             << R"(trigger "shave" on "BillDetails")";
    QTest::newRow("view") << "CREATE VIEW peek AS SELECT * FROM Billl"
                          << R"(view "peek")";
    QTest::newRow("table") << "CREATE TABLE extra (x)"
                           << R"(table "extra")";
    QTest::newRow("NUL in a text")
        << "INSERT INTO BillLines (Bno, LineNo, Item) VALUES (19, 1, 'Masala' || char(0) || "
           "'Dosa')"
        << "Item of row 1 in table BillLines of the BillS database holds a control character "
           "(U+0000)";
    QTest::newRow("overlong text")
        << "INSERT INTO BillLines (Bno, LineNo, Item) VALUES (19, 1, printf('%.*c', 101, 'x'))"
        << "Item of row 1 in table BillLines of the BillS database is too long";
}

// A backup whose copy of a database holds a trigger, view or table the program does not make, or
// a text a store cannot keep (its checksums right), is refused, naming it, onto either kind of
// store: the store keeps its rows and nothing of the backup runs.
void TestStoreBackup::backupCarryingObjectsNotOfTheProgramIsRefused()
{
    QFETCH(QString, statement);
    QFETCH(QString, named);
    QTemporaryDir sourceDir;
    std::unique_ptr<Store> source = Store::sqlite(sourceDir.path());
    QString message;
    QVERIFY2(source->open(&message), qPrintable(message));
    fill(*source);
    {
        Connection c = source->connect(Database::BillS);
        QSqlQuery q(c.database());
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    }
    QTemporaryDir out;
    const QString file = out.filePath("velmora.kovrano-backup");
    QCOMPARE(backupStore(*source, file, &message), StoreCopyResult::Done);

    TempStore target;
    QVERIFY2(target.ok(), qPrintable(target.error()));
    target.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-01-01', 5)");
    const QStringList before = dump(target.store());
    QCOMPARE(restoreStore(target.store(), file, true, &message), StoreCopyResult::Refused);
    QVERIFY2(message.contains(named), qPrintable(message));
    QCOMPARE(dump(target.store()), before);
}

void TestStoreBackup::failedRestoreLeavesTheServerAsItWas()
{
    if (!testsOnServer())
        QSKIP("needs the server");
    TempStore source;
    fill(source.store());
    QTemporaryDir out;
    const QString file = out.filePath("velmora.kovrano-backup");
    QString message;
    QCOMPARE(backupStore(source.store(), file, &message), StoreCopyResult::Done);
    TempStore target;
    target.exec(Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (5, 'Lassi', 40)");
    // The bills are the last to be written: everything before them is taken back too.
    target.addRefusal(Database::BillS, "fail", "BEFORE INSERT", "Billl", "disk full");
    const QStringList before = dump(target.store());
    QCOMPARE(restoreStore(target.store(), file, true, &message), StoreCopyResult::Failed);
    QVERIFY2(message.contains("disk full") && message.contains("as it was"), qPrintable(message));
    QCOMPARE(dump(target.store()), before);
}

void TestStoreBackup::restoreIsRefusedWhileOtherProgramsHaveTheStore_data()
{
    QTest::addColumn<int>("others");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
}

// A commit of another program that has the store open would land in the files moved away (or
// in the rows about to be replaced): the restore waits until every other program has let go.
// This program's own hold does not count.
void TestStoreBackup::restoreIsRefusedWhileOtherProgramsHaveTheStore()
{
    QFETCH(int, others);
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    QTemporaryDir out;
    const QString file = backupOfAFilledStore(source, out);
    QString message;

    TempStore target;
    QVERIFY2(target.ok(), qPrintable(target.error()));
    target.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-01-01', 5)");
    const QStringList before = dump(target.store());
    std::vector<std::unique_ptr<OtherProgram>> programs;
    for (int i = 0; i < others; ++i) {
        programs.push_back(std::make_unique<OtherProgram>(target));
        QVERIFY(programs.back()->isOpen());
    }
    QCOMPARE(restoreStore(target.store(), file, true, &message), StoreCopyResult::Refused);
    const QString count =
        others == 1 ? "1 other program has" : QString("%1 other programs have").arg(others);
    QVERIFY2(message.contains(count) && message.contains(target.store().place()),
             qPrintable(message));
    QCOMPARE(dump(target.store()), before);

    programs.clear();
    QCOMPARE(restoreStore(target.store(), file, true, &message), StoreCopyResult::Done);
    QCOMPARE(dump(target.store()), dump(source.store()));
}

void TestStoreBackup::backupMovesAStoreBetweenFolderAndServer_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("folder to server") << true;
    QTest::newRow("server to folder") << false;
}

// A restaurant that grows from one PC to several moves its store onto the server with a backup,
// and can move it back.
void TestStoreBackup::backupMovesAStoreBetweenFolderAndServer()
{
    if (!testsOnServer())
        QSKIP("needs the server");
    QFETCH(bool, toServer);
    TempStore server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QTemporaryDir folder;
    std::unique_ptr<Store> files = Store::sqlite(folder.path());
    QString message;
    QVERIFY2(files->open(&message), qPrintable(message));
    Store &from = toServer ? *files : server.store();
    Store &to = toServer ? server.store() : *files;
    fill(from);

    QTemporaryDir out;
    const QString file = out.filePath("velmora.kovrano-backup");
    QCOMPARE(backupStore(from, file, &message), StoreCopyResult::Done);
    QCOMPARE(restoreStore(to, file, false, &message), StoreCopyResult::Done);
    QCOMPARE(dump(to), dump(from));
    QCOMPARE(keyOfANewBill(to), 4);
}

void TestStoreBackup::cancelledBackupLeavesNoFile_data()
{
    QTest::addColumn<int>("cancelAt"); // in thousandths; 0: never
    QTest::newRow("not cancelled") << 0;
    QTest::newRow("copying the databases") << 1;
    QTest::newRow("databases copied") << 500;
    QTest::newRow("writing the file") << 700;
    QTest::newRow("file written, not named") << 990;
}

// A backup told to stop stops at its next step, whichever it is, and leaves nothing: not the
// file, not its placeholder, not the copies or the half-written file beside it.
void TestStoreBackup::cancelledBackupLeavesNoFile()
{
    QFETCH(int, cancelAt);
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    fill(source.store());
    QTemporaryDir out;
    const QString file = out.filePath("velmora.kovrano-backup");
    CancelAt progress(cancelAt);
    QString message;
    const StoreCopyResult result = backupStore(source.store(), file, &message, progress.progress);
    QVERIFY(progress.rising());
    QCOMPARE(progress.steps, 1000);
    if (cancelAt == 0) {
        QCOMPARE(result, StoreCopyResult::Done);
        QCOMPARE(progress.told.last(), 1000);
        QVERIFY(progress.told.size() > 5);
        QCOMPARE(everythingIn(out.path()), QStringList{"velmora.kovrano-backup"});
        return;
    }
    QCOMPARE(result, StoreCopyResult::Refused);
    QVERIFY2(message.contains("Stopped on request"), qPrintable(message));
    QVERIFY(progress.told.last() >= cancelAt && progress.told.last() < 1000);
    QCOMPARE(everythingIn(out.path()), QStringList());
}

void TestStoreBackup::cancelledRestoreLeavesTheStoreAsItWas_data()
{
    QTest::addColumn<int>("cancelAt");
    QTest::addColumn<bool>("restored");
    QTest::newRow("store checked") << 1 << false;
    QTest::newRow("copies taken out") << 2 << false;
    QTest::newRow("copies ready to take the store's place") << 3 << false;
    QTest::newRow("too late: the store replaced") << 4 << true;
}

// Until the restored files begin to take the store's place a cancel leaves the store as it was
// and no work folder behind; after that the restore goes to its end.
void TestStoreBackup::cancelledRestoreLeavesTheStoreAsItWas()
{
    QFETCH(int, cancelAt);
    QFETCH(bool, restored);
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    QTemporaryDir out;
    const QString file = backupOfAFilledStore(source, out);
    TempStore target;
    QVERIFY2(target.ok(), qPrintable(target.error()));
    target.exec(Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (5, 'Lassi', 40)");
    const QStringList before = dump(target.store());
    const QStringList storeFiles = testsOnServer() ? QStringList() : everythingIn(target.folder());

    CancelAt progress(cancelAt);
    QString message;
    const StoreCopyResult result =
        restoreStore(target.store(), file, true, &message, progress.progress);
    QVERIFY(progress.rising());
    QCOMPARE(progress.steps, 4);
    QCOMPARE(progress.told.last(), restored ? 4 : cancelAt);
    QCOMPARE(result, restored ? StoreCopyResult::Done : StoreCopyResult::Refused);
    QCOMPARE(dump(target.store()), restored ? dump(source.store()) : before);
    if (!restored) {
        QVERIFY2(message.contains("Stopped on request"), qPrintable(message));
        if (!testsOnServer())
            QCOMPARE(everythingIn(target.folder()), storeFiles);
    }
}

// The thread that takes a backup by itself gives way to the rest of the machine; the thread that
// started it (the bill screen's) keeps its priority.
void TestStoreBackup::aBackupsThreadAloneGivesWay()
{
    // On Linux, 0 names the calling thread alone.
    const int before = getpriority(PRIO_PROCESS, 0);
    int lowered = 0;
    std::thread backups([&] {
        lowerThreadPriority();
        lowered = getpriority(PRIO_PROCESS, 0);
    });
    backups.join();
    QCOMPARE(lowered, 19);
    QCOMPARE(getpriority(PRIO_PROCESS, 0), before);
}

void TestStoreBackup::killedBackupLeavesNothingUnderItsName_data()
{
    QTest::addColumn<int>("killAt");   // in thousandths
    QTest::addColumn<bool>("byStart"); // else found by the next backup into the folder
    for (int at : {1, 250, 500, 700, 990}) {
        QTest::addRow("killed at %d, next start", at) << at << true;
        QTest::addRow("killed at %d, next backup", at) << at << false;
    }
}

// A backup ended by a kill at any moment leaves nothing under the chosen name; what it had
// written is removed by the next start, or by the next backup into that folder, which says so,
// and a backup to the same name then goes through.
void TestStoreBackup::killedBackupLeavesNothingUnderItsName()
{
    QFETCH(int, killAt);
    QFETCH(bool, byStart);
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    fill(source.store());
    QTemporaryDir out, notes;
    setUnfinishedBackupNotes(notes.path());
    const QString file = out.filePath("velmora.kovrano-backup");
    const pid_t pid = fork();
    if (pid == 0) {
        QString error;
        std::unique_ptr<Store> store = testsOnServer() ? Store::postgresql(source.url(), &error)
                                                       : Store::sqlite(source.folder());
        if (!store || !store->open(&error))
            _exit(3);
        CopyProgress killed;
        killed.stepDone = [killAt](int step, int) {
            if (step >= killAt)
                _exit(0);
        };
        QString message;
        backupStore(*store, file, &message, killed);
        _exit(4);
    }
    int status = -1;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(!QFileInfo(file).exists() && !QFileInfo(file).isSymLink());
    QCOMPARE(everythingIn(out.path()).size(), 1); // the work folder, until it is found

    QString message;
    if (byStart) {
        QCOMPARE(everythingIn(notes.path()).size(), 1);
        QStringList notices;
        removeUnfinishedBackups(&notices);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QDir::toNativeSeparators(file) + "\" was cut off"),
                 qPrintable(notices.first()));
        QCOMPARE(everythingIn(out.path()), QStringList());
        QCOMPARE(backupStore(source.store(), file, &message), StoreCopyResult::Done);
        QVERIFY2(!message.contains("cut off"), qPrintable(message));
    } else {
        QDir(notes.path()).removeRecursively();
        QCOMPARE(backupStore(source.store(), file, &message), StoreCopyResult::Done);
        QVERIFY2(message.contains("was cut off before it was finished"), qPrintable(message));
    }
    QCOMPARE(everythingIn(out.path()), QStringList{"velmora.kovrano-backup"});
    QCOMPARE(everythingIn(notes.path()), QStringList());
    setUnfinishedBackupNotes(QString());
}

// Another backup's work, its lock held, is never taken for a leftover.
void TestStoreBackup::aRunningBackupsWorkIsLeftAlone()
{
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    QTemporaryDir out;
    const QString work = out.filePath("other.kovrano-backup.unfinished-Ab12Cd");
    QVERIFY(QDir().mkdir(work));
    const int lock =
        ::open(QFile::encodeName(work + "/kovrano-backup.lock"), O_RDWR | O_CREAT | O_EXCL, 0600);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX), 0);
    QString message;
    QCOMPARE(backupStore(source.store(), out.filePath("mine.kovrano-backup"), &message),
             StoreCopyResult::Done);
    QVERIFY(QFileInfo(work).isDir());
    ::close(lock); // that backup ends without tidying up: the next one does it
    QCOMPARE(backupStore(source.store(), out.filePath("third.kovrano-backup"), &message),
             StoreCopyResult::Done);
    QVERIFY2(message.contains("other.kovrano-backup\" was cut off"), qPrintable(message));
    QCOMPARE(everythingIn(out.path()),
             (QStringList{"mine.kovrano-backup", "third.kovrano-backup"}));
}

void TestStoreBackup::backupRefusesATakenName_data()
{
    QTest::addColumn<QString>("taken");
    QTest::newRow("a file") << "file";
    QTest::newRow("a dangling link") << "dangling";
    QTest::newRow("a link to a file") << "link";
}

// A name that is taken is refused, never followed where a link leads nor written over.
void TestStoreBackup::backupRefusesATakenName()
{
    QFETCH(QString, taken);
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    QTemporaryDir out;
    const QString file = out.filePath("velmora.kovrano-backup");
    QFile older(out.filePath("older"));
    QVERIFY(older.open(QIODevice::WriteOnly) && older.write("older") == 5);
    older.close();
    if (taken == "file")
        QVERIFY(QFile::copy(older.fileName(), file));
    else
        QVERIFY(QFile::link(taken == "link" ? older.fileName() : out.filePath("nowhere"), file));
    QString message;
    QCOMPARE(backupStore(source.store(), file, &message), StoreCopyResult::Refused);
    QVERIFY2(message.contains("already exists"), qPrintable(message));
    QVERIFY(!QFileInfo::exists(out.filePath("nowhere")));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older"));
}

QTEST_MAIN(TestStoreBackup)
#include "tst_storebackup.moc"

// "kovrano backup" and "kovrano restore" on the real executable: a backup taken while another
// process settles bills holds every bill committed before it began, a store with rows is
// replaced only on request, and a damaged or foreign file is refused with the store untouched.

#include "data/catalogue.h"
#include "data/restoreswap.h"
#include "data/store.h"
#include "data/storebackup.h"
#include "fixtures.h"
#include "kovranoprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// The other process: adds bills 1, 2, 3... one transaction each, and tells each number on its
// output once the bill is committed. It runs until it is stopped.
int addBillsUntilStopped(const QString &folder)
{
    // Exit code 3 means the store would not open and 4 means an insert failed. The parent sees
    // either one only as the writer stopping early, which its line-count check or its Running
    // check then reports.
    std::unique_ptr<Store> store = Store::sqlite(folder);
    QString error;
    if (!store->open(&error))
        return 3;
    Connection c = store->connect(Database::BillS);
    QSqlQuery q(c.database());
    // The query is prepared once and bound again on each pass. With no explicit transaction, each
    // exec stands as a transaction of its own, so a number is printed only after its row is
    // committed.
    q.prepare("INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-12', ?)");
    // The upper bound only keeps the loop finite; the test kills the process long before it is
    // reached.
    for (int n = 1; n < 1000000; ++n) {
        q.addBindValue(n);
        // The amount follows the number, so bill 4, for example, is stored with 6.0.
        q.addBindValue(n * 1.5);
        if (!q.exec())
            return 4;
        // The flush is needed because stdout to a pipe is block-buffered; without it the parent
        // could wait its whole timeout while numbers sit unsent.
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
    return 0;
}

// Returns the bill numbers of a store, or the one-element list {-1} or {-2} if it cannot open or
// query it. Such a list is shorter than the 30 or more bills the caller expects, so the failure
// shows in the size check.
QList<int> billNumbers(const QString &folder)
{
    QList<int> numbers;
    std::unique_ptr<Store> store = Store::sqlite(folder);
    QString error;
    if (!store->open(&error))
        return {-1};
    Connection c = store->connect(Database::BillS);
    QSqlQuery q(c.database());
    // The rows come ordered by _key, so the caller can check that the numbers run 1, 2, 3 with no
    // gap.
    if (!q.exec("SELECT Bno FROM Billl ORDER BY _key"))
        return {-2};
    while (q.next())
        numbers << q.value(0).toInt();
    return numbers;
}

// A store holding a few rows in every database, some of them recognisable in a file's bytes.
void fill(TempStore &t)
{
    t.exec(Database::Login, "INSERT INTO Log (Name, Username) VALUES ('Ravi', 'ravi')");
    t.exec(Database::Employee, "INSERT INTO Emp (Id, Name) VALUES (1, 'Mohan Lal')");
    // damagedOrForeignFilesAreRefused searches a backup's bytes for this customer name in order to
    // change one byte of it.
    t.exec(Database::Customer, "INSERT INTO Cust (Cust_ID, \"Cust Name\") VALUES (1, "
                               "'Zebulon Quartermaine')");
    t.exec(Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (1, 'Rasmalai', 89.75)");
    // Table 4 is what "tables list" must still print at the end of
    // aMissingDatabaseIsRefusedByEveryCommand.
    t.exec(Database::Table, "INSERT INTO REST_TABLE (Tableno) VALUES (4)");
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (18, '2026-12-12', "
                            "300.775)");
}

} // namespace

class TestBackupRestore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void backupWhileBillsAreAddedHoldsEveryCommittedBill();
    void restoreReplacesRowsOnlyWithForce();
    void backupNeverOverwritesAFile_data();
    void backupNeverOverwritesAFile();
    void aMissingDatabaseIsRefusedByEveryCommand_data();
    void aMissingDatabaseIsRefusedByEveryCommand();
    void aCommandTellsOfARestoreItFinished();
    void damagedOrForeignFilesAreRefused_data();
    void damagedOrForeignFilesAreRefused();

private:
    // Its path is handed as the second argument of every runKovrano call. It lives as long as the
    // test object, so all test functions share the one folder.
    QTemporaryDir m_config;
};

void TestBackupRestore::initTestCase()
{
    // Every test runs the executable, so a missing build fails once here instead of in each test.
    QVERIFY2(QFile::exists(kovranoExecutable()), "build the kovrano executable first");
}

void TestBackupRestore::backupWhileBillsAreAddedHoldsEveryCommittedBill()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QProcess writer;
    // The test binary starts itself again with --add-bills, which main routes to
    // addBillsUntilStopped. The writer is therefore a separate process with its own connection to
    // the store.
    writer.start(QCoreApplication::applicationFilePath(), {"--add-bills", t.folder()});
    QVERIFY(writer.waitForStarted());
    // Some bills first, so that the backup begins in the middle of the writing.
    QByteArray told;
    // Each wait lasts at most 20 s. If the writer dies first, its stderr becomes the failure
    // message.
    while (told.count('\n') < 30 && writer.waitForReadyRead(20000))
        told += writer.readAllStandardOutput();
    QVERIFY2(told.count('\n') >= 30, writer.readAllStandardError().constData());
    told += writer.readAllStandardOutput();
    // The text is cut at the last newline so that a half-read line is dropped. For example,
    // "...29\n30\n3" gives "...29\n30", whose last line, 30, is the highest bill known committed
    // before the backup.
    const int committedBefore = told.left(told.lastIndexOf('\n')).split('\n').last().toInt();

    QTemporaryDir out;
    const QString file = out.path() + "/velmora.kovrano-backup";
    const CommandRun backup =
        runKovrano({"--data-dir", t.folder(), "backup", file}, m_config.path());
    // The writer was still adding bills while the copy was made.
    told += writer.readAllStandardOutput();
    // Waiting for more output lets committedAfter count the bills committed while the backup ran.
    writer.waitForReadyRead(5000);
    told += writer.readAllStandardOutput();
    // If the writer had ended before the backup finished, the test would not prove that the copy
    // was taken during writing.
    QVERIFY2(writer.state() == QProcess::Running, "the writer stopped before the backup ended");
    writer.kill();
    // Killing and then waiting reaps the writer, so it leaves no process holding the store.
    writer.waitForFinished();
    QCOMPARE(backup.exitCode, 0);
    const int committedAfter = told.left(told.lastIndexOf('\n')).split('\n').last().toInt();
    // This proves that at least one bill was committed between the first count and the end of the
    // backup.
    QVERIFY(committedAfter > committedBefore);

    QTemporaryDir restored;
    const CommandRun restore =
        runKovrano({"--data-dir", restored.path(), "restore", file}, m_config.path());
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    const QList<int> numbers = billNumbers(restored.path());
    // Every bill committed before the backup began, and no gap: one moment of the table.
    QVERIFY2(numbers.size() >= committedBefore,
             qPrintable(QString("%1 < %2").arg(numbers.size()).arg(committedBefore)));
    // The numbers must be exactly 1..N. A copy that held part of the table from two moments, or
    // skipped a row, would break the sequence.
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(numbers[i], i + 1);
    // The one extra allows for a bill that was committed but not yet printed when the writer's
    // output was last read.
    QVERIFY(numbers.size() <= committedAfter + 1);
}

void TestBackupRestore::restoreReplacesRowsOnlyWithForce()
{
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    fill(source);
    QTemporaryDir out;
    const QString file = out.path() + "/velmora.kovrano-backup";
    QCOMPARE(runKovrano({"--data-dir", source.folder(), "backup", file}, m_config.path()).exitCode,
             0);

    TempStore target;
    QVERIFY2(target.ok(), qPrintable(target.error()));
    // The target holds a row, so it counts as a store with rows, and its dump would show any
    // change.
    target.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-01-01', 5)");
    // Closing the target means the test holds no connection while the command runs or while the
    // dump is taken.
    target.close();
    const QString before = storeDump(target.folder());
    // Without --force the command must exit 1, name the option, say nothing changed, and leave the
    // dump identical.
    CommandRun run = runKovrano({"--data-dir", target.folder(), "restore", file}, m_config.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("--force") && run.err.contains("Nothing was changed"),
             qPrintable(run.err));
    QCOMPARE(storeDump(target.folder()), before);

    run = runKovrano({"--data-dir", target.folder(), "restore", "--force", file}, m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // With --force, the target becomes row for row the source.
    QCOMPARE(storeDump(target.folder()), storeDump(source.folder()));
    // Nothing of the work is left beside the store.
    for (const QString &name :
         QDir(target.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QVERIFY2(name.endsWith(".sqlite") || name.endsWith("-wal") || name.endsWith("-shm") ||
                     name == ".kovrano-lock",
                 qPrintable(name));
}

void TestBackupRestore::backupNeverOverwritesAFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a file") << "file";
    QTest::newRow("a link to a file") << "link";
    QTest::newRow("a link to nothing") << "dangling";
}

// Whatever has the name, a link included, is refused and left as it is: a link is never
// followed, so neither its file is overwritten nor a file made where it points.
void TestBackupRestore::backupNeverOverwritesAFile()
{
    QFETCH(QString, name);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    QTemporaryDir out;
    const QString notes = out.path() + "/notes.txt";
    QFile f(notes);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("the day's notes");
    f.close();
    // In the "file" row the backup is aimed at the notes file itself. Otherwise it is aimed at a
    // symbolic link to the notes, or to "elsewhere", which does not exist.
    QString file = notes;
    if (name != "file") {
        file = out.path() + "/velmora.kovrano-backup";
        QVERIFY(QFile::link(name == "link" ? notes : out.path() + "/elsewhere", file));
    }
    // The listing taken before must equal the one taken after, so nothing was created, removed or
    // renamed in the folder.
    const QStringList before =
        QDir(out.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    const CommandRun run = runKovrano({"--data-dir", t.folder(), "backup", file}, m_config.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("already exists"), qPrintable(run.err));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("the day's notes"));
    QCOMPARE(QDir(out.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    // A refused backup must not create the dangling link's target.
    QVERIFY(!QFile::exists(out.path() + "/elsewhere"));
}

void TestBackupRestore::aMissingDatabaseIsRefusedByEveryCommand_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("the bills") << "BillS.sqlite";
    QTest::newRow("the accounts") << "Login.sqlite";
}

// A database gone from the folder is never made anew empty behind the operator's back (the next
// bill would be number 1 again): every command refuses, naming it; a backup brings it back, and
// only the deliberate command makes it empty.
void TestBackupRestore::aMissingDatabaseIsRefusedByEveryCommand()
{
    QFETCH(QString, file);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    fill(t);
    t.close();
    const QString whole = storeDump(t.folder());
    QTemporaryDir out;
    const QString backup = out.path() + "/velmora.kovrano-backup";
    // The backup is taken while the store is whole, so it can bring the database back later.
    QCOMPARE(runKovrano({"--data-dir", t.folder(), "backup", backup}, m_config.path()).exitCode, 0);
    // The sidecars go too, so no data of the removed database survives beside the store.
    for (const QString &f : {file, file + "-wal", file + "-shm"})
        QFile::remove(t.folder() + "/" + f);
    // This records the files left after the removal; every refused command must leave exactly
    // these.
    const QStringList left = QDir(t.folder()).entryList(QDir::Files | QDir::Hidden);

    // create-missing without --yes is one of the commands expected to refuse.
    const QList<QStringList> commands = {{"tables", "list"},
                                         {"backup", out.path() + "/again.kovrano-backup"},
                                         {"export-csv", out.path() + "/csv"},
                                         {"create-missing"}};
    for (const QStringList &command : commands) {
        const CommandRun run =
            runKovrano(QStringList{"--data-dir", t.folder()} + command, m_config.path());
        QVERIFY2(run.exitCode == 1 && run.err.contains(file) && run.err.contains("backup"),
                 qPrintable(command.join(' ') + ": " + run.err));
        QCOMPARE(QDir(t.folder()).entryList(QDir::Files | QDir::Hidden), left);
    }
    // The refused backup wrote no file.
    QVERIFY(!QFile::exists(out.path() + "/again.kovrano-backup"));

    CommandRun run =
        runKovrano({"--data-dir", t.folder(), "restore", "--force", backup}, m_config.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(storeDump(t.folder()), whole);

    // Only the main file is removed this time, leaving the restored sidecars. create-missing --yes
    // must then make the database anew, and its output must name the file.
    QFile::remove(t.folder() + "/" + file);
    run = runKovrano({"--data-dir", t.folder(), "create-missing", "--yes"}, m_config.path());
    QVERIFY2(run.exitCode == 0 && run.out.contains(file), qPrintable(run.err));
    run = runKovrano({"--data-dir", t.folder(), "tables", "list"}, m_config.path());
    // The untouched Table database still lists table 4.
    QVERIFY2(run.exitCode == 0 && run.out.contains("4"), qPrintable(run.out + run.err));
}

// The start of a command finishes a restore that a crash cut off, and says so.
void TestBackupRestore::aCommandTellsOfARestoreItFinished()
{
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    fill(source);
    QTemporaryDir out;
    const QString backup = out.path() + "/velmora.kovrano-backup";
    QString message;
    // The backup is made in-process through the library, not by the executable.
    QCOMPARE(backupStore(source.store(), backup, &message), StoreCopyResult::Done);
    TempStore target;
    QVERIFY2(target.ok(), qPrintable(target.error()));
    target.close();
    // The restore's own program ends half way through its swap, as in a power cut.
    const pid_t child = fork();
    if (child == 0) {
        RestoreSwap::watchSteps([](int step) {
            if (step == 4)
                _exit(0);
        });
        std::unique_ptr<Store> store = Store::sqlite(target.folder());
        QString error;
        store->open(&error);
        restoreStore(*store, backup, true, &error);
        _exit(1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Status 0 shows that the child really stopped inside the swap.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const CommandRun run =
        runKovrano({"--data-dir", target.folder(), "tables", "list"}, m_config.path());
    // The next ordinary command must finish the swap, report it on stderr with the backup's path,
    // and leave the target equal to the source.
    QVERIFY2(run.exitCode == 0 && run.err.contains("has now been finished") &&
                 run.err.contains(backup),
             qPrintable(run.err));
    QCOMPARE(storeDump(target.folder()), storeDump(source.folder()));
}

void TestBackupRestore::damagedOrForeignFilesAreRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such file") << "missing"
                                  << "not a file";
    QTest::newRow("a text file") << "text"
                                 << "not a Kovrano backup";
    QTest::newRow("an empty file") << "empty"
                                   << "not a Kovrano backup";
    QTest::newRow("a database of a store") << "database"
                                           << "not a Kovrano backup";
    // An empty message is contained in any QString, so this row checks only "Nothing was changed".
    QTest::newRow("cut short") << "truncated"
                               << "";
    QTest::newRow("a changed byte in a copy") << "byte"
                                              << "damaged";
    QTest::newRow("a newer version") << "newer"
                                     << "newer version";
}

void TestBackupRestore::damagedOrForeignFilesAreRefused()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    fill(source);
    QTemporaryDir out;
    QString file = out.path() + "/velmora.kovrano-backup";
    QCOMPARE(runKovrano({"--data-dir", source.folder(), "backup", file}, m_config.path()).exitCode,
             0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    if (damage == "missing") {
        // The path is pointed at a file that does not exist. The original bytes are still written
        // back unchanged below.
        file += ".gone";
    } else if (damage == "text") {
        bytes = "Bno,bdate,amt\n1,12/12/2026,10\n";
    } else if (damage == "empty") {
        bytes.clear();
    } else if (damage == "database") {
        // This is a real SQLite file from the store, but not a backup.
        QFile login(source.folder() + "/Login.sqlite");
        QVERIFY(login.open(QIODevice::ReadOnly));
        bytes = login.readAll();
    } else if (damage == "truncated") {
        // Half the size is kept, for example 8192 bytes becomes 4096.
        bytes.truncate(bytes.size() / 2);
    } else if (damage == "byte") {
        // The first plain occurrence of the customer name from fill is found. Requiring at > 0
        // confirms it was found, and its first letter is then replaced.
        const qsizetype at = bytes.indexOf("Zebulon");
        QVERIFY(at > 0);
        bytes[at] = 'X';
    } else if (damage == "newer") {
        f.close();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "edit");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The backup itself is opened as a SQLite database, and its recorded schema_version is
            // raised to 99.
            QVERIFY(q.exec("UPDATE kovrano_backup SET value = '99' WHERE name = "
                           "'schema_version'"));
        }
        QSqlDatabase::removeDatabase("edit");
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    f.close();
    // Every row except "missing" writes its changed bytes over the backup.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    TempStore target;
    QVERIFY2(target.ok(), qPrintable(target.error()));
    target.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-01-01', 5)");
    const QString before = storeDump(target.folder());
    const CommandRun run =
        runKovrano({"--data-dir", target.folder(), "restore", file, "--force"}, m_config.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message) && run.err.contains("Nothing was changed"),
             qPrintable(run.err));
    QCOMPARE(storeDump(target.folder()), before);
}

int main(int argc, char **argv)
{
    // With exactly --add-bills and a folder, the binary acts as the writer for
    // backupWhileBillsAreAddedHoldsEveryCommittedBill. Otherwise it runs the tests.
    if (argc == 3 && qstrcmp(argv[1], "--add-bills") == 0) {
        QCoreApplication app(argc, argv);
        return addBillsUntilStopped(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestBackupRestore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backuprestore.moc"

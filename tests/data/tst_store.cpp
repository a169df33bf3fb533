// The store: the five databases are created with their tables and columns, and files the program
// does not recognise are refused by name and left untouched.

#include "core/clock.h"
#include "data/accountstore.h"
#include "data/billrecords.h"
#include "data/catalogue.h"
#include "data/store.h"
#include "data/storebackup.h"
#include "data/todaystotal.h"
#include "fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kovrano;
using namespace kovrano::test;

// Each private slot is a test that QTest runs in turn, and every test makes its own TempStore or
// temporary folder instead of sharing one with another test.
class TestStore : public QObject
{
    Q_OBJECT
private slots:
    void createsTheFiveDatabases();
    // QTest runs each *_data slot first to build a table of named rows. It then calls the matching
    // test slot once per row, and QFETCH reads that row's values.
    void tablesHaveTheDesignColumnsInOrder_data();
    void tablesHaveTheDesignColumnsInOrder();
    void numbersDatesAndPhonesKeepTheirTypes();
    void runsInWalWithFullSynchronousCommits();
    void todaysTotalViewSumsTodaysBills();
    void reopeningKeepsTheRows();
    void todaysTotalUsesTheGivenDate();
    void refusesFilesItDoesNotKnow_data();
    void refusesFilesItDoesNotKnow();
    void refusesUnusableFolders();
    void givesTablesToAFileAFirstStartLeftEmpty_data();
    void givesTablesToAFileAFirstStartLeftEmpty();
    void firstStartKilledAtAnyMomentStartsNextTime();
    void damagedFilesAreReportedAsDamaged_data();
    void damagedFilesAreReportedAsDamaged();
    void upgradesAVersionOneStoreInPlace();
    void settingsAreUniqueByName();
    void upgradeKeepsTheNewestOfASettingStoredTwice();
    void todaysBillsAreFoundThroughTheDateIndex();
    void filesArePrivateUnderAWideUmask();
    void aStartMakesAnOlderStorePrivate();
    void aFolderOfAnotherUserIsToldOrRefused();
    void upgradeOfAVersionThreeStoreKeepsEveryBill_data();
    void upgradeOfAVersionThreeStoreKeepsEveryBill();
    void objectsNotOfTheProgramAreRefusedAtStart_data();
    void objectsNotOfTheProgramAreRefusedAtStart();
    void anotherRolesSchemaOrTableIsRefused_data();
    void anotherRolesSchemaOrTableIsRefused();
};

namespace {

// Runs statements on a SQLite file of the test's own making, outside the store.
void runOn(const QString &path, const QStringList &statements)
{
    {
        // The fixed connection name "own-file" keeps this raw SQLite handle apart from the store's
        // own connections. The inner braces end the QSqlDatabase copy before the name is removed
        // below.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "own-file");
        db.setDatabaseName(path);
        // A failed QVERIFY here returns only from this helper, not from the calling test, but
        // QTest has already marked the test as failed.
        QVERIFY(db.open());
        for (const QString &stmt : statements)
            QVERIFY2(QSqlQuery(db).exec(stmt), qPrintable(stmt));
        db.close();
    }
    // removeDatabase runs after the inner scope has ended, so no QSqlDatabase copy still refers to
    // the connection when it is dropped.
    QSqlDatabase::removeDatabase("own-file");
}

// The permission bits of a file or folder, as "600".
QString modeOf(const QString &path)
{
    struct stat st;
    // lstat reports on a link itself rather than on what it points to, so a symlink in the store
    // folder is judged by its own bits. A failed call yields "missing".
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    // Masking with 0777 drops the file type and the setuid, setgid and sticky bits. Printing in
    // base 8 turns mode 0600 into "600" and 0755 into "755".
    return QString::number(st.st_mode & 0777, 8);
}

// The modes of everything in the folder and of the folder itself, as "name mode" lines.
QStringList modesIn(const QString &folder)
{
    // The folder's own line starts with ". ", which lets the callers expect 700 for it and 600 for
    // every other line.
    QStringList out{". " + modeOf(folder)};
    // Hidden and System entries are listed too, so dot files and other unusual entries cannot slip
    // past the mode checks.
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::NoDotAndDotDot | QDir::System))
        out << name + " " + modeOf(QDir(folder).filePath(name));
    return out;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array. Callers that compare bytes check for a
    // non-empty result first, so they never compare empty with empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestStore::createsTheFiveDatabases()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // On a server the five databases are schemas rather than files. The count of matching
    // pg_namespace rows must be exactly five, and the file check below is skipped.
    if (t.store().onServer()) {
        QCOMPARE(t.scalar(Database::Login, "SELECT count(*) FROM pg_namespace WHERE nspname IN "
                                           "('login', 'employee', 'customer', 'tables', 'bills')")
                     .toInt(),
                 5);
        return;
    }
    // On SQLite each database is a file in the store folder, named after the database plus
    // ".sqlite", for example "BillS.sqlite".
    for (const char *name : {"Login", "Employee", "Customer", "Table", "BillS"})
        QVERIFY(QFile::exists(QDir(t.folder()).filePath(QString::fromLatin1(name) + ".sqlite")));
}

void TestStore::tablesHaveTheDesignColumnsInOrder_data()
{
    // The database is carried as an int in the data table and turned back into Database when it is
    // fetched.
    QTest::addColumn<int>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    // Each row names a database, one of its tables, and the design columns in the order the table
    // must have them.
    QTest::newRow("Log") << int(Database::Login) << "Log"
                         << QStringList{"Name", "Username", "Password", "Hint"};
    QTest::newRow("Emp") << int(Database::Employee) << "Emp"
                         << QStringList{"Id", "Name", "Desig", "Phno", "Sal", "Photo"};
    QTest::newRow("Cust") << int(Database::Customer) << "Cust"
                          << QStringList{"Cust_ID", "Cust Name", "Cust Add", "Phone"};
    QTest::newRow("Food") << int(Database::Table) << "Food" << QStringList{"ID", "Items", "Price"};
    QTest::newRow("REST_TABLE") << int(Database::Table) << "REST_TABLE" << QStringList{"Tableno"};
    QTest::newRow("Billl") << int(Database::BillS) << "Billl" << QStringList{"Bno", "bdate", "amt"};
    QTest::newRow("BillDetails") << int(Database::BillS) << "BillDetails"
                                 << QStringList{"Bno",          "Gross",    "CGST",
                                                "SGST",         "Discount", "Net",
                                                "Tableno",      "Username", "Scheme",
                                                "DiscountMode", "Rounding", "SettledAt"};
    QTest::newRow("BillLines") << int(Database::BillS) << "BillLines"
                               << QStringList{"Bno", "LineNo", "Item", "Qty", "Price", "Amount"};
}

void TestStore::tablesHaveTheDesignColumnsInOrder()
{
    QFETCH(int, database);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    TempStore t;
    Connection c = t.store().connect(Database(database));
    // record() lists the fields in the table's own column order, so the comparison below checks
    // the order as well as the names.
    const QSqlRecord rec = c.database().record(table);
    QStringList got;
    for (int i = 0; i < rec.count(); ++i)
        got << rec.fieldName(i);
    // The hidden insertion-order key comes first, then the design's columns in their order.
    QCOMPARE(got, QStringList{catalogue::keyColumn()} + columns);
}

void TestStore::numbersDatesAndPhonesKeepTheirTypes()
{
    TempStore t;
    // The phone number has leading zeros. A numeric column would store it as a number and lose
    // them, which the text comparison below would catch.
    t.exec(Database::Customer,
           R"(INSERT INTO Cust ("Cust_ID", "Cust Name", "Phone") VALUES (?, ?, ?))",
           {7, "Asha", "0044123456"});
    QCOMPARE(t.scalar(Database::Customer, "SELECT Phone FROM Cust").toString(),
             QString("0044123456"));
    // The ID must be stored as an integer on either backend: bigint on the server, and integer
    // according to SQLite's typeof.
    if (t.store().onServer())
        QCOMPARE(
            t.scalar(Database::Customer, "SELECT pg_typeof(Cust_ID)::text FROM Cust").toString(),
            QString("bigint"));
    else
        QCOMPARE(t.scalar(Database::Customer, "SELECT typeof(Cust_ID) FROM Cust").toString(),
                 QString("integer"));
    // A fractional price must come back unchanged, so the Price column may not round it to an
    // integer.
    t.exec(Database::Table, "INSERT INTO Food (ID, Items, Price) VALUES (1, 'Tea', 12.5)");
    QCOMPARE(t.scalar(Database::Table, "SELECT Price FROM Food").toDouble(), 12.5);
}

void TestStore::runsInWalWithFullSynchronousCommits()
{
    if (testsOnServer())
        QSKIP("the server keeps its own log");
    TempStore t;
    Connection c = t.store().connect(Database::BillS);
    QSqlQuery q(c.database());
    QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
    QCOMPARE(q.value(0).toString(), QString("wal"));
    QVERIFY(q.exec("PRAGMA synchronous") && q.next());
    QCOMPARE(q.value(0).toInt(), 2); // FULL
}

void TestStore::todaysTotalViewSumsTodaysBills()
{
    TempStore t;
    // The view asks the database for today's date. The same bills are stored for the database's
    // today and the day after, in one statement, so the sum is the same whenever midnight falls
    // between the statements; this test never reads the date itself.
    t.exec(Database::BillS,
           "INSERT INTO Billl (Bno, bdate, amt) VALUES "
           "(1, date('now','localtime'), 10.5), (2, date('now','localtime'), 4), "
           "(3, date('now','localtime','+1 day'), 10.5), (4, date('now','localtime','+1 day'), 4), "
           "(5, '2001-01-01', 100)");
    // Bills 1 and 2 give 10.5 + 4 = 14.5 for the database's today. Bills 3 and 4 give the same sum
    // for the next day. The bill dated long ago never counts.
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT Expr1000 FROM "Current Date")").toDouble(), 14.5);
}

void TestStore::todaysTotalUsesTheGivenDate()
{
    TempStore t;
    // The clock is fixed one minute before midnight, so the day comes from clock.today() and not
    // from the machine's time.
    FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(23, 59)));
    QString error;
    // With no bills at all, the total must be 0.0 rather than an empty optional.
    QCOMPARE(todaysTotal(t.store(), clock.today(), &error), std::optional<double>(0.0));
    t.exec(Database::BillS,
           "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-12-12', 300.775), "
           "(2, '2026-12-12', 0.225), (3, '2026-12-11', 50), (4, NULL, NULL)");
    // The two bills of the fixed day give 300.775 + 0.225 = 301.0. The bill of the day before and
    // the row with a NULL date and amount are left out.
    QCOMPARE(todaysTotal(t.store(), clock.today(), &error), std::optional<double>(301.0));
    clock.set(QDateTime(QDate(2026, 12, 11), QTime(0, 0)));
    // Moving the clock back one day makes only bill 3 count, which gives 50.0.
    QCOMPARE(todaysTotal(t.store(), clock.today(), &error), std::optional<double>(50.0));
}

void TestStore::reopeningKeepsTheRows()
{
    TempStore t;
    t.exec(Database::Login, "INSERT INTO Log (Name) VALUES ('kept')");
    // A second Store opens the same folder while the TempStore's store is still open. The row
    // written before must still be there afterwards, so opening an existing store may not rebuild
    // its tables.
    std::unique_ptr<Store> again = Store::sqlite(t.folder());
    QString error;
    QVERIFY2(again->open(&error), qPrintable(error));
    QCOMPARE(t.scalar(Database::Login, "SELECT Name FROM Log").toString(), QString("kept"));
}

void TestStore::refusesFilesItDoesNotKnow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("setup"); // SQL run on a fresh SQLite file, or "text:" content
    QTest::addColumn<QString>("mentions");
    // Each row gives the file to plant, how to fill it, and a word the refusal must contain
    // besides the file name: the file name itself, the missing table, "newer version", or the
    // missing column.
    QTest::newRow("not a database") << "Customer.sqlite"
                                    << "text:these are my notes, not a database"
                                    << "Customer.sqlite";
    QTest::newRow("lacks a table") << "Employee.sqlite"
                                   << "CREATE TABLE Other (x)"
                                   << "Emp";
    // The _meta row stamps schema version 99, and the refusal must call the file a newer version.
    QTest::newRow("made by a newer program")
        << "BillS.sqlite"
        << "CREATE TABLE Billl (_key INTEGER PRIMARY KEY, Bno, bdate, amt); "
           "CREATE TABLE _meta (Name TEXT PRIMARY KEY, Value TEXT); "
           "INSERT INTO _meta VALUES ('schema_version', '99')"
        << "newer version";
    // Food is made without Price, and REST_TABLE is present, so Price is the only thing lacking
    // from the file.
    QTest::newRow("lacks a column") << "Table.sqlite"
                                    << "CREATE TABLE Food (_key INTEGER PRIMARY KEY, ID, Items); "
                                       "CREATE TABLE REST_TABLE (_key INTEGER PRIMARY KEY, Tableno)"
                                    << "Price";
}

void TestStore::refusesFilesItDoesNotKnow()
{
    QFETCH(QString, file);
    QFETCH(QString, setup);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    // "text:" has five characters, so mid(5) leaves only the content. It is written as plain bytes
    // that do not form a SQLite file.
    if (setup.startsWith("text:")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(setup.mid(5).toUtf8());
    } else {
        // runOn runs one statement per exec, so the setup is split at each ';'. SkipEmptyParts
        // drops any empty piece the split would leave.
        runOn(path, setup.split(';', Qt::SkipEmptyParts));
    }
    // The bytes are taken before the store sees the file and compared after it has refused. A
    // refusal that wrote anything at all, even a journal-mode change, fails the test.
    const QByteArray bytes = bytesOf(path);
    QVERIFY(!bytes.isEmpty());

    // Only the one planted file is in the folder. The store must still fail on it and name it in
    // the error.
    std::unique_ptr<Store> store = Store::sqlite(dir.path());
    QString error;
    QVERIFY(!store->open(&error));
    QVERIFY2(error.contains(file) && error.contains(mentions), qPrintable(error));

    QCOMPARE(bytesOf(path), bytes);
}

void TestStore::refusesUnusableFolders()
{
    QTemporaryDir dir;
    QString error;
    const QString aFile = dir.filePath("plain-file");
    QFile f(aFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // A path that is an existing plain file cannot be the store folder, and the error names that
    // file.
    QVERIFY(!Store::usableFolder(aFile, &error));
    QVERIFY(error.contains("plain-file"));
    // No path below a plain file can be the store folder either, since no folder can exist there.
    QVERIFY(!Store::usableFolder(aFile + "/below", &error));
    // A folder that does not exist yet, two levels deep, is accepted.
    QVERIFY(Store::usableFolder(dir.filePath("new/deeper"), &error));
}

void TestStore::givesTablesToAFileAFirstStartLeftEmpty_data()
{
    QTest::addColumn<QString>("leftover");
    // Each row stands for something an interrupted first start can leave of Login.sqlite: a file
    // with only the WAL setting, a zero-byte file, or a partly built "Login.sqlite.new" while
    // Login.sqlite itself is missing.
    QTest::newRow("write-ahead log switched on, no table yet") << "wal";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("half-built file beside a missing one") << "building";
}

// What a first start interrupted at any moment can leave is taken up by the next start.
void TestStore::givesTablesToAFileAFirstStartLeftEmpty()
{
    QFETCH(QString, leftover);
    QTemporaryDir dir;
    const QString login = dir.filePath("Login.sqlite");
    if (leftover == "wal") {
        // Setting WAL on a fresh file writes the file but makes no table.
        runOn(login, {"PRAGMA journal_mode=wal"});
    } else if (leftover == "empty") {
        QFile f(login);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        // The ".new" file holds a Log table whose only column is x, unlike the design's Log
        // columns.
        runOn(login + ".new", {"CREATE TABLE Log (x)"});
    }
    std::unique_ptr<Store> store = Store::sqlite(dir.path());
    QString error;
    QVERIFY2(store->open(&error), qPrintable(error));
    // No ".new" file may remain after a successful open.
    QVERIFY(!QFile::exists(login + ".new"));
    Connection c = store->connect(Database::Login);
    QSqlQuery q(c.database());
    // The Log table must exist and be empty, _meta must carry the current version, and the file
    // must be in WAL mode.
    QVERIFY(q.exec(R"(SELECT COUNT(*) FROM "Log")") && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(q.exec(R"(SELECT "Value" FROM "_meta")") && q.next());
    QCOMPARE(q.value(0).toInt(), catalogue::kSchemaVersion);
    QVERIFY(q.exec("PRAGMA journal_mode") && q.next());
    QCOMPARE(q.value(0).toString(), QString("wal"));
}

// A first start killed at one moment after another: whatever the moment, the next start opens
// the store with all its tables.
void TestStore::firstStartKilledAtAnyMomentStartsNextTime()
{
#ifdef Q_OS_UNIX
    int interrupted = 0;
    // Forty rounds, with the kill 1500 µs later each time, cover delays from 0 up to 58.5 ms after
    // the fork.
    for (int moment = 0; moment < 40; ++moment) {
        QTemporaryDir dir;
        // Each round has its own temporary folder, so every child makes a first start on an empty
        // folder.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::unique_ptr<Store> store = Store::sqlite(dir.path());
            QString error;
            // _exit skips destructors and atexit handlers, so the child's copy of the
            // QTemporaryDir does not delete the folder the parent goes on to check. Exit code 0
            // means the first start succeeded.
            _exit(store->open(&error) ? 0 : 1);
        }
        // The kill falls at a later moment of the first start each time round.
        std::this_thread::sleep_for(std::chrono::microseconds(1500 * moment));
        // The kill may come after the child has already exited. In that case it does not change
        // the status collected below.
        kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // A child killed by the signal counts as interrupted. One that ran to its end must have
        // exited with 0, because a first start left alone has to succeed.
        if (WIFSIGNALED(status))
            ++interrupted;
        else
            QCOMPARE(WEXITSTATUS(status), 0);

        // Whatever the child left behind, a new start in the parent must open the store, and the
        // bill table must answer a query.
        std::unique_ptr<Store> store = Store::sqlite(dir.path());
        QString error;
        QVERIFY2(store->open(&error),
                 qPrintable(QString("killed after %1 us: %2").arg(1500 * moment).arg(error)));
        Connection c = store->connect(Database::BillS);
        QVERIFY(QSqlQuery(c.database()).exec(R"(SELECT COUNT(*) FROM "Billl")"));
    }
    // At least one round must have cut a first start short. Otherwise no interrupted start was
    // tried.
    QVERIFY(interrupted > 0);
#else
    QSKIP("needs fork()");
#endif
}

void TestStore::damagedFilesAreReportedAsDamaged_data()
{
    QTest::addColumn<int>("database");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damage"); // what is done to the file's bytes
    // Each row damages the file of one database: part of a data page, the bytes holding the
    // schema, or a cut that drops the end of the file.
    QTest::newRow("accounts, a table page overwritten") << int(Database::Login) << "Login.sqlite"
                                                        << "page";
    QTest::newRow("food, the schema page overwritten") << int(Database::Table) << "Table.sqlite"
                                                       << "schema";
    QTest::newRow("bills, a table page overwritten") << int(Database::BillS) << "BillS.sqlite"
                                                     << "page";
    QTest::newRow("bills, cut short") << int(Database::BillS) << "BillS.sqlite"
                                      << "cut";
}

void TestStore::damagedFilesAreReportedAsDamaged()
{
    if (testsOnServer())
        QSKIP("pages of the SQLite files");
    QFETCH(int, database);
    QFETCH(QString, file);
    QFETCH(QString, damage);
    QString path;
    QString folder;
    QTemporaryDir keep;
    {
        TempStore t;
        const Database db = Database(database);
        // The catalogue's first table for the database is the one filled, so that the file grows
        // well past the offsets damaged below.
        const QString table = catalogue::tables(db).first()->name;
        const TableDef *def = catalogue::tables(db).first();
        // Enough rows for the table to span many pages, in one transaction.
        QStringList marks;
        // There is one placeholder per design column. The leading NULL in the statement fills the
        // hidden key column, so SQLite numbers the rows itself.
        for (int i = 0; i < def->columns.size(); ++i)
            marks << "?";
        {
            Connection c = t.store().connect(db);
            QSqlDatabase conn = c.database();
            QVERIFY(conn.transaction());
            QSqlQuery q(conn);
            QVERIFY(q.prepare(QString("INSERT INTO %1 VALUES (NULL, %2)")
                                  .arg(Dialect::quote(table), marks.join(", "))));
            // 300 rows, with 60 characters in each text column, make the file span many pages. The
            // letter cycles through 26 values as i grows.
            for (int i = 0; i < 300; ++i) {
                for (const ColumnDef &c : def->columns)
                    q.addBindValue(c.type == ColumnType::Text
                                       ? QVariant(QString(60, QChar('a' + i % 26)))
                                       : QVariant(i));
                QVERIFY(q.exec());
            }
            // finish() releases the prepared statement before the commit.
            q.finish();
            QVERIFY(conn.commit());
        }
        path = keep.filePath(file);
        // The main file is copied while the store is still open. No -wal file may exist beside it,
        // so the copy alone holds every committed row.
        QVERIFY(QFile::copy(t.store().location(db), path));
        QVERIFY(!QFile::exists(t.store().location(db) + "-wal"));
        // keep is declared outside the block, so the copy outlives the TempStore.
        folder = keep.path();
    }
    QByteArray bytes = bytesOf(path);
    // The damage offsets assume 4096-byte pages. Requiring more than six pages makes sure each
    // kind of damage falls inside the file.
    const int page = 4096;
    QVERIFY(bytes.size() > 6 * page);
    if (damage == "page")
        bytes.replace(2 * page, 512, QByteArray(512, '\xA5'));
    else if (damage == "schema")
        bytes.replace(100, 200, QByteArray(200, '\x5A'));
    else
        bytes.truncate(bytes.size() / 2 + 100);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    std::unique_ptr<Store> store = Store::sqlite(folder);
    QString error;
    QVERIFY(!store->open(&error));
    // The refusal must name the file, call it damaged, and point to a backup.
    QVERIFY2(error.contains(file) && error.contains("damaged") && error.contains("backup"),
             qPrintable(error));
    QCOMPARE(bytesOf(path), bytes); // left as it was
}

// A store made by the first version of the program, built here statement by statement.
void TestStore::upgradesAVersionOneStoreInPlace()
{
    QTemporaryDir dir;
    const QString meta = "CREATE TABLE \"_meta\" (\"Name\" TEXT PRIMARY KEY, \"Value\" TEXT)";
    const QString version = "INSERT INTO \"_meta\" VALUES ('schema_version', '1')";
    // The version-1 files are made by hand: tables with their hidden _key column, a _meta table
    // stamped '1', WAL mode, and a few rows to carry through the upgrade.
    runOn(dir.filePath("BillS.sqlite"),
          {"CREATE TABLE \"Billl\" (\"_key\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Bno\" INTEGER, "
           "\"bdate\" DATE, \"amt\" REAL)",
           meta, version, "PRAGMA journal_mode=wal",
           "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-12-11', 105), "
           "(2, '2026-12-12', 52.5)"});
    runOn(dir.filePath("Employee.sqlite"),
          {"CREATE TABLE \"Emp\" (\"_key\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Id\" INTEGER, "
           "\"Name\" TEXT, \"Desig\" TEXT, \"Phno\" TEXT, \"Sal\" INTEGER, \"Photo\" TEXT)",
           meta, version,
           "INSERT INTO Emp (Id, Name, Desig, Phno, Sal) VALUES (7, 'Ravi', 'Cook', '0044', 900)"});

    std::unique_ptr<Store> store = Store::sqlite(dir.path());
    // The other three databases of that store play no part here: they are made empty.
    store->setMissingDatabases(MissingDatabases::Make);
    QString error;
    QVERIFY2(store->open(&error), qPrintable(error));

    // Reads every row of a query as a list of values. A failed query gives an empty list, so a
    // missing table shows up as a mismatch in the comparison rather than stopping the test.
    auto rows = [&](Database db, const QString &sql) {
        Connection c = store->connect(db);
        QSqlQuery q(c.database());
        QList<QVariantList> out;
        if (!q.exec(sql))
            return out;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    };
    // The bills come back in stored order with their values as inserted, so the upgrade kept them
    // in place.
    QCOMPARE(rows(Database::BillS, "SELECT Bno, bdate, amt FROM Billl ORDER BY _key"),
             QList<QVariantList>({{1, "2026-12-11", 105.0}, {2, "2026-12-12", 52.5}}));
    QCOMPARE(rows(Database::Employee, "SELECT Id, Name, Sal FROM Emp"),
             QList<QVariantList>({{7, "Ravi", 900}}));
    // Each upgraded database must carry the current version in _meta and exactly the indexes the
    // catalogue lists for it.
    for (Database db : {Database::BillS, Database::Employee}) {
        QCOMPARE(rows(db, R"(SELECT "Value" FROM "_meta")"),
                 QList<QVariantList>({{QString::number(catalogue::kSchemaVersion)}}));
        QStringList made, wanted;
        // Names starting with "sqlite_" are indexes SQLite makes itself for keys and unique
        // columns, so they are left out of the comparison.
        for (const QVariantList &row : rows(db, "SELECT name FROM sqlite_master WHERE type = "
                                                "'index' AND name NOT LIKE 'sqlite_%'"))
            made << row[0].toString();
        for (const catalogue::IndexDef &index : catalogue::indexes(db))
            wanted << index.name;
        // Both lists are sorted, so only the set of index names is compared, not their order.
        made.sort();
        wanted.sort();
        QCOMPARE(made, wanted);
    }
    // Only bill 2 carries the given day, so the total on the upgraded store is 52.5.
    QCOMPARE(todaysTotal(*store, QDate(2026, 12, 12), &error), std::optional<double>(52.5));
}

// Today's bills are found through the index, never by reading every bill.
void TestStore::todaysBillsAreFoundThroughTheDateIndex()
{
    if (testsOnServer())
        QSKIP("the plan as SQLite tells it");
    TempStore t;
    // Both the view and a direct sum over one day are checked, so neither way of reading today's
    // total may fall back to reading every bill.
    for (const QString &statement :
         {QString(R"(SELECT * FROM "Current Date")"),
          QString(R"(SELECT COALESCE(SUM("amt"), 0) FROM "Billl" WHERE "bdate" = '2026-12-12')")}) {
        QStringList plan;
        // The last column of each EXPLAIN QUERY PLAN row is its text, such as "SEARCH ... USING
        // INDEX ...".
        for (const QVariantList &row : t.rows(Database::BillS, "EXPLAIN QUERY PLAN " + statement))
            plan << row.last().toString();
        QVERIFY2(plan.join('\n').contains("USING INDEX Billl_bdate"), qPrintable(plan.join('\n')));
    }
}

// Adding a missing setting and setting one are single statements on a name that is unique.
void TestStore::settingsAreUniqueByName()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    AccountStore accounts(t.store());
    QString error;
    QVERIFY2(accounts.addSettingIfMissing("admin", "first", &error), qPrintable(error));
    // The second call finds the name taken and leaves the first value in place, yet it still
    // reports success.
    QVERIFY2(accounts.addSettingIfMissing("admin", "second", &error), qPrintable(error));
    std::optional<QString> value;
    QVERIFY(accounts.setting("admin", &value, &error));
    QCOMPARE(value, std::optional<QString>("first"));
    // setSetting replaces the value rather than adding a second row, as the count below confirms.
    QVERIFY2(accounts.setSetting("admin", "third", &error), qPrintable(error));
    QVERIFY(accounts.setting("admin", &value, &error));
    QCOMPARE(value, std::optional<QString>("third"));
    QCOMPARE(
        t.scalar(Database::Login, "SELECT count(*) FROM Settings WHERE Name = 'admin'").toInt(), 1);

    Connection c = t.store().connect(Database::Login);
    QSqlQuery q(c.database());
    // A raw insert goes around AccountStore, so its refusal shows that the table itself holds the
    // name unique.
    QVERIFY(q.prepare(R"(INSERT INTO "Settings" ("Name", "Value") VALUES (?, ?))"));
    q.addBindValue("admin");
    q.addBindValue("fourth");
    QVERIFY(!q.exec()); // the store itself refuses a second row of the same name
}

void TestStore::upgradeKeepsTheNewestOfASettingStoredTwice()
{
    QTemporaryDir dir;
    // This is a version-2 Login file whose Settings table allows a name twice: "admin" is stored
    // as 'old' and later, with a higher _key, as 'new'.
    runOn(dir.filePath("Login.sqlite"),
          {"CREATE TABLE \"Log\" (\"_key\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Name\" TEXT, "
           "\"Username\" TEXT, \"Password\" TEXT, \"Hint\" TEXT)",
           "CREATE TABLE \"Settings\" (\"_key\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Name\" TEXT, "
           "\"Value\" TEXT)",
           "CREATE TABLE \"_meta\" (\"Name\" TEXT PRIMARY KEY, \"Value\" TEXT)",
           "INSERT INTO \"_meta\" VALUES ('schema_version', '2')",
           "INSERT INTO Settings (Name, Value) VALUES ('admin', 'old'), ('gstin', 'G'), "
           "('admin', 'new')"});
    std::unique_ptr<Store> store = Store::sqlite(dir.path());
    store->setMissingDatabases(MissingDatabases::Make);
    QString error;
    QVERIFY2(store->open(&error), qPrintable(error));
    Connection c = store->connect(Database::Login);
    QSqlQuery q(c.database());
    QVERIFY(q.exec(R"(SELECT "Name", "Value" FROM "Settings" ORDER BY "_key")"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString();
    // Only the later "admin" row is left. Ordered by _key, gstin comes first because the earlier
    // admin row is gone.
    QCOMPARE(rows, QStringList({"gstin=G", "admin=new"}));
    // A second gstin is now refused, so the upgrade also made Name unique.
    QVERIFY(!q.exec(R"(INSERT INTO "Settings" ("Name", "Value") VALUES ('gstin', 'again'))"));
}

// Password hashes and the customers' addresses are no business of the PC's other users: the
// folder is made 700 and every file of the store 600 (the write-ahead logs, a backup and the
// files a restore puts in place included), whatever the umask says.
void TestStore::filesArePrivateUnderAWideUmask()
{
    // Under umask 022, new files would come out 644 and new folders 755, yet the store's entries
    // must end up 600 and 700. umaskBefore is put back at the end.
    const mode_t umaskBefore = umask(022);
    QTemporaryDir dir;
    // Neither level of this folder exists beforehand.
    const QString folder = dir.filePath("Kovrano/Database");
    QString error;
    QVERIFY2(Store::usableFolder(folder, &error), qPrintable(error));
    std::unique_ptr<Store> store = Store::sqlite(folder);
    QVERIFY2(store->open(&error), qPrintable(error));
    {
        // A connection that writes, so that the logs are there to be seen.
        Connection c = store->connect(Database::BillS);
        QVERIFY(QSqlQuery(c.database()).exec("INSERT INTO Billl (Bno) VALUES (1)"));
        // The write must have made the write-ahead log, so its mode is checked along with the
        // rest.
        QVERIFY(QFile::exists(folder + "/BillS.sqlite-wal"));
        for (const QString &line : modesIn(folder))
            QVERIFY2(line.endsWith(line.startsWith(". ") ? " 700" : " 600"), qPrintable(line));
    }
    const QString backup = dir.filePath("velmora.kovrano-backup");
    // A backup written outside the store folder must be private too.
    QCOMPARE(backupStore(*store, backup, &error), StoreCopyResult::Done);
    QCOMPARE(modeOf(backup), QString("600"));
    // After a restore, the folder and the files put in place must again be 700 and 600.
    QCOMPARE(restoreStore(*store, backup, true, &error), StoreCopyResult::Done);
    for (const QString &line : modesIn(folder))
        QVERIFY2(line.endsWith(line.startsWith(". ") ? " 700" : " 600"), qPrintable(line));
    umask(umaskBefore);
}

// A store made before its files were private, or copied in under a wide umask, is made private
// by its owner's next start.
void TestStore::aStartMakesAnOlderStorePrivate()
{
    QTemporaryDir dir;
    {
        std::unique_ptr<Store> store = Store::sqlite(dir.path());
        QString error;
        QVERIFY2(store->open(&error), qPrintable(error));
    }
    // The folder is opened to 755 and each file to 644, as an older store or a copy made under a
    // wide umask could be.
    QVERIFY(QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    // Only files are loosened, and Hidden brings in any dot file among them.
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ReadGroup | QFile::ReadOther));
    // This confirms the loosening took effect before the next start.
    QCOMPARE(modeOf(dir.filePath("Login.sqlite")), QString("644"));
    std::unique_ptr<Store> store = Store::sqlite(dir.path());
    QString error;
    // The second start must bring the folder back to 700 and every entry to 600.
    QVERIFY2(store->open(&error), qPrintable(error));
    for (const QString &line : modesIn(dir.path()))
        QVERIFY2(line.endsWith(line.startsWith(". ") ? " 700" : " 600"), qPrintable(line));
}

// Root on a folder of another user is refused, saying why, and changes nothing there; a user on
// a folder of another that is open to all is told so.
void TestStore::aFolderOfAnotherUserIsToldOrRefused()
{
    // Only root can hand the folder and its files to another user with lchown.
    if (geteuid() != 0)
        QSKIP("needs root, to give a folder to another user");
    // The folder and its files are handed to the user ID held in nobody.
    const uid_t nobody = 65534;
    QTemporaryDir dir;
    {
        std::unique_ptr<Store> store = Store::sqlite(dir.path());
        QString error;
        QVERIFY2(store->open(&error), qPrintable(error));
    }
    QStringList names =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    // The folder itself is added to the list as ".". lchown changes links themselves rather than
    // their targets.
    for (const QString &name : names << ".")
        QCOMPARE(lchown(QFile::encodeName(dir.filePath(name)).constData(), nobody, nobody), 0);
    std::unique_ptr<Store> store = Store::sqlite(dir.path());
    QString error;
    // Root, finding the folder owned by another user, must refuse to open it and say which user to
    // run as.
    QVERIFY(!store->open(&error));
    QVERIFY2(error.contains("Kovrano runs as root here, but the data folder") &&
                 error.contains("Run it as"),
             qPrintable(error));
    store.reset();
    // Every entry must still belong to that user. A file created or taken over by root's attempt
    // would show up here as owned by root.
    for (const QString &name :
         QDir(dir.path())
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
        struct stat st;
        QCOMPARE(lstat(QFile::encodeName(dir.filePath(name)).constData(), &st), 0);
        QVERIFY2(st.st_uid == nobody, qPrintable(name));
    }

    // Root's own folder, open to all, as another user sees it.
    QTemporaryDir shared;
    // 0x7777 sets every one of Qt's permission flags, so the folder becomes mode 777 while staying
    // owned by root.
    QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
    int told[2];
    // The child reports what it was told through this pipe: the parent reads told[0] and the child
    // writes told[1].
    QCOMPARE(pipe(told), 0);
    const pid_t child = fork();
    if (child == 0) {
        ::close(told[0]);
        // The group is dropped before the user, because once the process is no longer root it
        // cannot change its group. Exit code 2 marks that failure.
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(2);
        std::unique_ptr<Store> other = Store::sqlite(shared.path());
        QString why;
        // Whether the open succeeds with notices or fails with an error, the text is sent back for
        // the same check.
        const QByteArray text = (other->open(&why) ? other->notices().join('\n') : why).toUtf8();
        // Exit code 3 marks a short write, so exit 0 means the whole text reached the pipe.
        _exit(::write(told[1], text.constData(), size_t(text.size())) == text.size() ? 0 : 3);
    }
    ::close(told[1]);
    QByteArray text;
    char buffer[4096];
    // The loop reads until read() returns 0 at end-of-file. That only comes once every write end
    // is closed, and the parent closed its own just above.
    for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(told[0]);
    int status = -1;
    QCOMPARE(waitpid(child, &status, 0), child);
    QCOMPARE(WEXITSTATUS(status), 0);
    // The text must name the folder's owner and its mode, as seen from the other user.
    QVERIFY2(text.contains("belongs to another user (root) and is open to others (mode 777)"),
             text.constData());
}

void TestStore::upgradeOfAVersionThreeStoreKeepsEveryBill_data()
{
    QTest::addColumn<QVariantList>("numbers"); // Bno of the stored bills, in stored order
    QTest::addColumn<QString>("repeats");      // as "bills repeats" lists them
    QTest::addColumn<QString>("next");         // the next bill's number
    // The last bill has no number: bill 1 would come next, which a bill holds already.
    QTest::newRow("every number once") << QVariantList{1, 2, 3, QVariant()} << ""
                                       << "4";
    // Bill 2 is stored twice and bill 3 three times. The listing gives each repeated number with
    // its count, and numbering goes on past the highest number, 4.
    QTest::newRow("numbers held twice") << QVariantList{1, 2, 2, 3, 3, 3, 4} << "2x2 3x3"
                                        << "5";
}

// A store as version 3 left it: no index on the bill number, which two programs numbering at
// once could have given to two bills.
void TestStore::upgradeOfAVersionThreeStoreKeepsEveryBill()
{
    QFETCH(QVariantList, numbers);
    QFETCH(QString, repeats);
    QFETCH(QString, next);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The store is set back to version 3 before any bill goes in, so the repeated numbers of the
    // second row can be stored.
    makeOlderVersion(t.store(), 3);
    for (const QVariant &number : numbers)
        t.exec(Database::BillS,
               R"(INSERT INTO "Billl" ("Bno", "bdate", "amt") VALUES (?, '2026-12-01', 10))",
               {number});
    const QString bills = R"(SELECT "Bno", "bdate", "amt" FROM "Billl" ORDER BY "_key")";
    // The bills as stored are kept for comparison with the same query after the upgrade. Not one
    // may be dropped, merged or renumbered.
    const QList<QVariantList> before = t.rows(Database::BillS, bills);

    QString error;
    std::unique_ptr<Store> store =
        testsOnServer() ? Store::postgresql(t.url(), &error) : Store::sqlite(t.folder());
    QVERIFY2(store && store->open(&error), qPrintable(error));
    for (Database db : catalogue::databases())
        QCOMPARE(t.scalar(db, R"(SELECT "Value" FROM "_meta")").toString(),
                 QString::number(catalogue::kSchemaVersion));
    QCOMPARE(t.rows(Database::BillS, bills), before);

    QList<std::pair<qint64, int>> repeated;
    // repeatedBillNumbers fills pairs of bill number and count, which are listed here as "2x2".
    // With every number held once, the listing is empty.
    QVERIFY2(repeatedBillNumbers(*store, &repeated, &error), qPrintable(error));
    QStringList listed;
    for (const auto &[number, count] : repeated)
        listed << QString("%1x%2").arg(number).arg(count);
    QCOMPARE(listed.join(' '), repeats);

    // Numbering goes on from the last bill. A number stored once can no longer be stored again;
    // where numbers were repeated already, the plain index lets the store open as it was.
    Connection c = store->connect(Database::BillS);
    QSqlDatabase db = c.database();
    // The next number is reserved on this connection: "4" after bills 1 to 3 and one bill without
    // a number, and "5" after bills up to 4.
    const std::optional<NumberedBill> numbered = reserveNextBill(*store, db, &error);
    QVERIFY2(numbered, qPrintable(error));
    QCOMPARE(numbered->number, next);
    QSqlQuery again(db);
    QCOMPARE(again.exec(R"(INSERT INTO "Billl" ("Bno") VALUES (1))"), !repeats.isEmpty());
}

void TestStore::objectsNotOfTheProgramAreRefusedAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named"); // as the refusal names it
    // Each row plants one kind of object in the bills database and gives the words by which the
    // refusal must name it, including the table a trigger or index belongs to.
    QTest::newRow("trigger") << "trigger"
                             << R"(trigger "shave" on "BillDetails")";
    QTest::newRow("view") << "view"
                          << R"(view "peek")";
    QTest::newRow("table") << "table"
                           << R"(table "extra")";
    QTest::newRow("index") << "index"
                           << R"(index "by_net" on "BillDetails")";
}

// A store holding a table, view, index or trigger that the program does not make is refused at
// start, naming it and saying how to put it right; nothing of it runs. Once it is gone, the store
// opens with its rows.
void TestStore::objectsNotOfTheProgramAreRefusedAtStart()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-12-12', 5)");
    if (kind == "trigger")
        t.addTrigger(Database::BillS, "shave", "AFTER INSERT", "BillDetails",
                     "UPDATE BillDetails SET Net = Net - 1");
    else if (kind == "view")
        t.exec(Database::BillS, R"(CREATE VIEW "peek" AS SELECT * FROM Billl)");
    else if (kind == "table")
        t.exec(Database::BillS, R"(CREATE TABLE "extra" (x INTEGER))");
    else
        t.exec(Database::BillS, R"(CREATE INDEX "by_net" ON BillDetails (Net))");
    // The TempStore's connections are closed, so the new store below starts on the planted object
    // from scratch.
    t.close();

    QString error;
    std::unique_ptr<Store> store =
        testsOnServer() ? Store::postgresql(t.url(), &error) : Store::sqlite(t.folder());
    QVERIFY(store);
    QVERIFY(!store->open(&error));
    // The error must name the object, say the program does not make it and that it should be
    // removed, and give the bills database's location.
    QVERIFY2(error.contains(named), qPrintable(error));
    QVERIFY2(error.contains("does not make") && error.contains("remove"), qPrintable(error));
    QVERIFY2(error.contains(store->location(Database::BillS)), qPrintable(error));
}

void TestStore::anotherRolesSchemaOrTableIsRefused_data()
{
    QTest::addColumn<QString>("made"); // what the other role made beforehand
    QTest::addColumn<QString>("named");
    QTest::newRow("schema") << "schema"
                            << R"(schema "bills" (owned by "%1"))";
    QTest::newRow("table") << "table"
                           << R"(table "Billl" (owned by "%1"))";
    QTest::newRow("trigger") << "trigger"
                             << R"(trigger "copy_bill" on "Billl")";
}

// On a server, a schema made beforehand by another role, a table handed to one, or a trigger of
// another role's (whose function runs with that role's rights) is refused, naming it and the
// role.
void TestStore::anotherRolesSchemaOrTableIsRefused()
{
    if (!testsOnServer())
        QSKIP("roles are the server's");
    QFETCH(QString, made);
    QFETCH(QString, named);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The process id in the role name keeps concurrent runs on one server from sharing a role.
    const QString role = QString("kovrano_other_%1").arg(QCoreApplication::applicationPid());
    // The DO block turns a duplicate role into a no-op, so a role that already exists with this
    // name is reused and does not fail the setup.
    t.exec(Database::BillS, QString("DO $$ BEGIN CREATE ROLE %1 NOLOGIN; EXCEPTION WHEN "
                                    "duplicate_object THEN NULL; END $$")
                                .arg(role));
    if (made == "schema") {
        // The bills schema is dropped with everything in it and then made again, owned by the
        // other role.
        t.exec(Database::BillS, "DROP SCHEMA bills CASCADE");
        t.exec(Database::Login, QString("CREATE SCHEMA bills AUTHORIZATION %1").arg(role));
    } else if (made == "table") {
        // The bill table stays where it is but is handed to the other role.
        t.exec(Database::BillS, QString(R"(ALTER TABLE "Billl" OWNER TO %1)").arg(role));
    } else {
        // The function and the table it copies into are owned by the other role. SECURITY DEFINER
        // makes the function run with that role's rights whenever a bill is inserted.
        t.exec(Database::BillS, QString("CREATE SCHEMA other AUTHORIZATION %1").arg(role));
        t.exec(Database::BillS, R"(CREATE TABLE other.copies AS SELECT * FROM "Billl")");
        t.exec(Database::BillS, QString("ALTER TABLE other.copies OWNER TO %1").arg(role));
        t.exec(Database::BillS, "CREATE FUNCTION other.copy_bill() RETURNS trigger LANGUAGE "
                                "plpgsql SECURITY DEFINER AS $$ BEGIN INSERT INTO other.copies "
                                "SELECT NEW.*; RETURN NULL; END $$");
        t.exec(Database::BillS, QString("ALTER FUNCTION other.copy_bill() OWNER TO %1").arg(role));
        t.exec(Database::BillS, R"(CREATE TRIGGER copy_bill AFTER INSERT ON "Billl" FOR EACH ROW )"
                                R"(EXECUTE FUNCTION other.copy_bill())");
    }
    t.close();

    QString error;
    std::unique_ptr<Store> store = Store::postgresql(t.url(), &error);
    QVERIFY(store);
    QVERIFY(!store->open(&error));
    // named holds "%1" where the role's name goes, so the refusal must name both the object and
    // the role.
    QVERIFY2(error.contains(named.arg(role)), qPrintable(error));
    QVERIFY2(error.contains(store->location(Database::BillS)), qPrintable(error));
}

// QTEST_GUILESS_MAIN builds main() around a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"

// Store failures in the operator's words: each kind of fault the driver reports names the file
// and says what to do; on a database server each kind of SQLSTATE is told for what it is.

#include "data/csvexport.h"
#include "data/storebackup.h"
#include "data/storefailure.h"
#include "fixtures.h"
#include "kovranoprocess.h"

#include <QDir>
#include <QStorageInfo>

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// A small disk of its own (a tmpfs), filled up to a few bytes when asked; where no file system
// can be mounted, ok() is false and the test skips itself.
class SmallDisk
{
public:
    // Mounts a tmpfs of the given size over the temporary folder, with the folder readable only by
    // its owner. m_ok is true only when the folder was made and mount() returned 0. Mounting
    // usually needs privileges, so it is the mount that most often leaves ok() false.
    explicit SmallDisk(const char *size)
    {
        m_ok = m_dir.isValid() &&
               ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                       QByteArray("size=").append(size).append(",mode=0700").constData()) == 0;
    }
    // Unmounts only what was mounted. MNT_DETACH lets the unmount go ahead even while a file on
    // the disk is still open. The body runs before m_dir is destroyed, so the tmpfs is gone before
    // QTemporaryDir removes the folder beneath it.
    ~SmallDisk()
    {
        if (m_ok)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    // With no name this is the mount point itself; with a name it is a path on the small disk.
    QString path(const QString &name = QString()) const
    {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }
    // Fills the disk until no more than leave bytes are free.
    void fill(qint64 leave)
    {
        // Each fill writes to a new file, named by the running count in m_fillers, so a later
        // empty() can find every filler made so far.
        QFile filler(m_dir.filePath(QStringLiteral("filler-%1").arg(m_fillers++)));
        if (!filler.open(QIODevice::WriteOnly))
            qFatal("the filler cannot be made");
        const QByteArray page(4096, 'x');
        // Writes 4096-byte pages until free space is at most leave bytes, or a write or flush
        // fails because the disk is full. The flush pushes each page to the file system, so
        // bytesAvailable sees it on the next check. With leave 8192, writing stops once 8 KiB or
        // less is free; with 0 it runs until the disk refuses a page.
        while (QStorageInfo(m_dir.path()).bytesAvailable() > leave)
            if (filler.write(page) != page.size() || !filler.flush())
                break;
    }
    void empty()
    {
        // m_fillers is never reset, so a later fill takes a fresh name. Removing a filler that is
        // already gone just returns false, and that is ignored.
        for (int i = 0; i < m_fillers; ++i)
            QFile::remove(m_dir.filePath(QStringLiteral("filler-%1").arg(i)));
    }

private:
    // The mount point; its cleanup runs after the destructor has unmounted.
    QTemporaryDir m_dir;
    bool m_ok = false;
    // Count of filler files made, used both to name new ones and to remove them all.
    int m_fillers = 0;
};

} // namespace

class TestStoreFailure : public QObject
{
    Q_OBJECT
private slots:
    void faultsAreNamedForTheOperator_data();
    void faultsAreNamedForTheOperator();
    void serverErrorsAreToldByTheirState_data();
    void serverErrorsAreToldByTheirState();
    void aFullDiskIsToldAsFullAndWhich();
    void aRestoreOntoAFillingDiskNeverBlamesTheBackup();
};

// Each row gives the driver's native error code as text, the driver's message, the expected
// StoreFault and the phrases the operator's message must contain.
void TestStoreFailure::faultsAreNamedForTheOperator_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("told");
    using F = StoreFault;
    QTest::newRow("busy") << "5"
                          << "database is locked" << int(F::Busy)
                          << QStringList{"busy with another program", "try again"};
    QTest::newRow("read-only") << "8"
                               << "attempt to write a readonly database" << int(F::ReadOnly)
                               << QStringList{"cannot be written", "-shm"};
    QTest::newRow("damaged") << "11"
                             << "database disk image is malformed" << int(F::Damaged)
                             << QStringList{"is damaged", "backup"};
    QTest::newRow("not a database")
        << "26"
        << "file is not a database" << int(F::Damaged) << QStringList{"is damaged"};
    // The same code as the "other" row, so classification must read the driver text to tell a
    // missing table from other code-1 errors. The table name is carried into the message.
    QTest::newRow("missing table")
        << "1"
        << "no such table: Billl" << int(F::MissingTable) << QStringList{"no table Billl"};
    QTest::newRow("disk full") << "13"
                               << "database or disk is full" << int(F::DiskFull)
                               << QStringList{"is full", "Make room"};
    QTest::newRow("cannot open") << "14"
                                 << "unable to open database file" << int(F::Unreachable)
                                 << QStringList{"cannot be reached", "the file is missing"};
    QTest::newRow("other") << "1"
                           << "near \"x\": syntax error" << int(F::Other)
                           << QStringList{"syntax error"};
}

void TestStoreFailure::faultsAreNamedForTheOperator()
{
    QFETCH(QString, code);
    QFETCH(QString, driverText);
    QFETCH(int, fault);
    QFETCH(QStringList, told);
    QTemporaryDir dir;
    const QString file = dir.filePath("BillS.sqlite");
    // The QSqlError is built by hand, so no database is needed. The file path is passed to the
    // message only, not to the error.
    const QSqlError error("Unable to fetch row", driverText, QSqlError::StatementError, code);
    QCOMPARE(int(classifyStoreError(error)), fault);
    const QString message = storeFailureMessage("The bill could not be stored.", error, file);
    // The caller's sentence comes first, followed by one blank and then the explanation; the path
    // of the store file must appear too.
    QVERIFY2(message.startsWith("The bill could not be stored. "), qPrintable(message));
    QVERIFY2(message.contains(file), qPrintable(message));
    for (const QString &part : told)
        QVERIFY2(message.contains(part), qPrintable(message));
}

namespace {
// A statement the server refuses with the given SQLSTATE, as it would for that fault.
QString raising(const char *state, const char *text)
{
    // A PostgreSQL DO block that raises an exception with the given SQLSTATE as ERRCODE, so the
    // server reports exactly that state with text as its message.
    return QString("DO $$ BEGIN RAISE EXCEPTION '%1' USING ERRCODE = '%2'; END $$")
        .arg(QLatin1String(text), QLatin1String(state));
}
} // namespace

void TestStoreFailure::serverErrorsAreToldByTheirState_data()
{
    // Every statement but the last must succeed; the test checks this after each exec.
    QTest::addColumn<QStringList>("statements"); // the last one fails
    // Run on the same connection after the failing statement; %role is replaced there as well.
    QTest::addColumn<QStringList>("cleanUp");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("told");
    using F = StoreFault;
    const QStringList none;
    // Read as SQLite's codes these were "busy", "read-only" and "damaged".
    QTest::newRow("42501 no right")
        << QStringList{"CREATE ROLE %role NOLOGIN", "GRANT USAGE ON SCHEMA bills TO %role",
                       "SET ROLE %role", "INSERT INTO \"Billl\" (\"Bno\") VALUES (1)"}
        << QStringList{"RESET ROLE", "DROP OWNED BY %role", "DROP ROLE %role"} << int(F::NotAllowed)
        << QStringList{"does not let this user", "administrator"};
    // A scalar subquery that yields two rows. It is classified as Other, and the message passes
    // the server's own text on after "reported:".
    QTest::newRow("21000 more than one row")
        << QStringList{"SELECT (SELECT 1 UNION SELECT 2)"} << none << int(F::Other)
        << QStringList{"reported:", "more than one row"};
    QTest::newRow("22027 trimming") << QStringList{raising("22027", "trim error")} << none
                                    << int(F::RefusedValue) << QStringList{"refused a value"};
    QTest::newRow("53200 out of memory")
        << QStringList{raising("53200", "out of memory")} << none << int(F::ServerShort)
        << QStringList{"short of resources", "try again"};
    QTest::newRow("53300 too many connections")
        << QStringList{raising("53300", "too many clients")} << none << int(F::ServerShort)
        << QStringList{"short of resources"};
    QTest::newRow("53100 disk full")
        << QStringList{raising("53100", "no space left")} << none << int(F::DiskFull)
        << QStringList{"on its server is full", "administrator"};
    QTest::newRow("40001 serialization")
        << QStringList{raising("40001", "could not serialize")} << none << int(F::TryAgain)
        << QStringList{"another terminal's change", "try again"};
    QTest::newRow("40P01 deadlock") << QStringList{raising("40P01", "deadlock detected")} << none
                                    << int(F::TryAgain) << QStringList{"try again"};
    // The lock_timeout is set first and the raise comes last, so only the raise counts as the
    // failing statement.
    QTest::newRow("55P03 lock wait")
        << QStringList{"SET lock_timeout = 1", raising("55P03", "lock not available")} << none
        << int(F::Busy) << QStringList{"busy with another program"};
    QTest::newRow("57P01 shut down")
        << QStringList{raising("57P01", "terminating connection due to administrator command")}
        << none << int(F::ServerStopped) << QStringList{"cannot be reached", "shutting down"};
    QTest::newRow("08006 connection failure")
        << QStringList{raising("08006", "connection failure")} << none << int(F::Unreachable)
        << QStringList{"cannot be reached", "network"};
    // The insert fails inside a read-only transaction; the ROLLBACK in cleanUp ends that failed
    // transaction so the connection can be used again.
    QTest::newRow("25006 read-only transaction")
        << QStringList{"BEGIN READ ONLY", "INSERT INTO \"Billl\" (\"Bno\") VALUES (1)"}
        << QStringList{"ROLLBACK"} << int(F::ReadOnly) << QStringList{"cannot be written"};
    QTest::newRow("22012 division by zero")
        << QStringList{"SELECT 1 / 0"} << none << int(F::RefusedValue)
        << QStringList{"refused a value", "division by zero"};
    QTest::newRow("22P02 not a number")
        << QStringList{"SELECT CAST('twelve' AS integer)"} << none << int(F::RefusedValue)
        << QStringList{"refused a value", "twelve"};
    // The same Name is inserted twice, so the second insert breaks a unique constraint and is the
    // failing statement.
    QTest::newRow("23505 unique") << QStringList{"INSERT INTO login.\"Settings\" (\"Name\") "
                                                 "VALUES ('twice')",
                                                 "INSERT INTO login.\"Settings\" (\"Name\") "
                                                 "VALUES ('twice')"}
                                  << none << int(F::RefusedValue) << QStringList{"duplicate key"};
    QTest::newRow("42P01 missing table") << QStringList{"SELECT * FROM \"Bills\""} << none
                                         << int(F::MissingTable) << QStringList{"no table Bills"};
    QTest::newRow("XX001 data corrupted")
        << QStringList{raising("XX001", "invalid page")} << none << int(F::Damaged)
        << QStringList{"damaged on its server"};
}

void TestStoreFailure::serverErrorsAreToldByTheirState()
{
    if (!testsOnServer())
        QSKIP("needs the server");
    QFETCH(QStringList, statements);
    QFETCH(QStringList, cleanUp);
    QFETCH(int, fault);
    QFETCH(QStringList, told);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // A random role name, so repeated or parallel runs on one server do not collide over a role
    // that CREATE ROLE would refuse twice.
    const QString role = QString("kovrano_test_%1").arg(QRandomGenerator::global()->generate());
    Connection c = t.store().connect(Database::BillS);
    QVERIFY2(c.isOpen(), qPrintable(c.errorText()));
    QSqlError error;
    // A new QSqlQuery for each statement; error ends up holding the last statement's error, which
    // is the one that is expected to fail.
    for (int i = 0; i < statements.size(); ++i) {
        QSqlQuery q(c.database());
        // The statement is copied before replace(), because the fetched list is not changed.
        const bool done = q.exec(QString(statements[i]).replace("%role", role));
        QVERIFY2(done == (i + 1 < statements.size()),
                 qPrintable(statements[i] + ": " + q.lastError().text()));
        error = q.lastError();
    }
    // The cleanup runs before the asserts on the fault, so a role or an open transaction is not
    // left behind when those asserts fail; each cleanup statement must succeed.
    for (const QString &statement : cleanUp) {
        QSqlQuery q(c.database());
        QVERIFY2(q.exec(QString(statement).replace("%role", role)), qPrintable(statement));
    }
    QCOMPARE(int(classifyStoreError(error)), fault);
    // On a server the message names the store's location rather than a file path.
    const QString location = t.store().location(Database::BillS);
    const QString message = storeFailureMessage("The bill could not be stored.", error, location);
    QVERIFY2(message.startsWith("The bill could not be stored. "), qPrintable(message));
    QVERIFY2(message.contains(location), qPrintable(message));
    for (const QString &part : told)
        QVERIFY2(message.contains(part), qPrintable(message));
}

// Opening a store on a full disk, and a CSV export onto one, say that the disk is full and which.
void TestStoreFailure::aFullDiskIsToldAsFullAndWhich()
{
    // Only a SQLite data folder sits on a local disk that can be filled.
    if (testsOnServer())
        QSKIP("the disk of a data folder");
    SmallDisk disk("4m");
    if (!disk.ok())
        QSKIP("no tmpfs can be mounted here");
    // The form in which the messages must name the disk: the mount point in quotes.
    const QString mounted = QStringLiteral("(mounted at \"%1\")").arg(disk.path());
    {
        // The store is first made on the small disk, with a 3000-character name so its files hold
        // some data. The block closes the store before the disk is filled.
        std::unique_ptr<Store> store = Store::sqlite(disk.path("data"));
        QString error;
        QVERIFY2(store->open(&error), qPrintable(error));
        execInStore(*store, Database::Customer,
                    "INSERT INTO Cust (Cust_ID, \"Cust Name\") VALUES (1, ?)",
                    {QString(3000, QChar('a'))});
    }
    // Leaves about 8 KiB free, and opening the same store must then fail as a full disk, not as a
    // store that cannot be reached.
    disk.fill(8 * 1024);
    {
        std::unique_ptr<Store> store = Store::sqlite(disk.path("data"));
        QString error;
        QVERIFY(!store->open(&error));
        QVERIFY2(error.contains(mounted) && error.contains("is full. Make room on it") &&
                     !error.contains("cannot be reached"),
                 qPrintable(error));
    }
    // Frees the disk again before the export half of the test.
    disk.empty();

    // The export reads from a store somewhere else and writes onto the small disk; 20000
    // characters make sure the CSV needs more room than the full disk has.
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    execInStore(t.store(), Database::Customer,
                "INSERT INTO Cust (Cust_ID, \"Cust Name\") VALUES (1, ?)",
                {QString(20000, QChar('b'))});
    disk.fill(0);
    QStringList written;
    QString message;
    // The export must fail, must name the mount point and the full disk without the system's
    // generic text, and must leave no partial csv folder behind.
    QCOMPARE(exportCsv(t.store(), disk.path("csv"), {}, {}, &written, &message),
             CsvExportResult::Failed);
    QVERIFY2(message.contains(mounted) && message.contains("is full") &&
                 !message.contains("Unknown error"),
             qPrintable(message));
    QVERIFY(!QFileInfo::exists(disk.path("csv")));
}

// A restore into a data folder whose disk fills up at any point says that the disk is full, and
// the store stays as it was; the backup is never blamed.
void TestStoreFailure::aRestoreOntoAFillingDiskNeverBlamesTheBackup()
{
    if (testsOnServer())
        QSKIP("the disk of a data folder");
    SmallDisk disk("8m");
    if (!disk.ok())
        QSKIP("no tmpfs can be mounted here");
    TempStore source;
    QVERIFY2(source.ok(), qPrintable(source.error()));
    // 200 bills make the backup large enough that restoring it needs more room than the disk has
    // at most of the fill levels tried.
    for (int n = 1; n <= 200; ++n)
        execInStore(source.store(), Database::BillS,
                    "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-12', 5)", {n});
    const QString backup = QDir(source.folder()).filePath("velmora.kovrano-backup");
    QString message;
    QCOMPARE(backupStore(source.store(), backup, &message), StoreCopyResult::Done);
    // The data folder is created on the small disk and closed again, so that it has a state to
    // compare against.
    const QString folder = disk.path("data");
    {
        std::unique_ptr<Store> store = Store::sqlite(folder);
        QVERIFY2(store->open(&message), qPrintable(message));
    }
    // After every failed attempt, the folder's contents must match this dump.
    const QString before = storeDump(folder);
    int full = 0;
    // The free space left goes 0, 64 KiB, 128 KiB … up to 1536 KiB, which is 25 attempts. The loop
    // ends early at the first restore that succeeds.
    for (qint64 leave = 0; leave <= 1536 * 1024; leave += 64 * 1024) {
        disk.fill(leave);
        std::unique_ptr<Store> store = Store::sqlite(folder);
        QString error;
        // With too little room even opening may fail; it must then say the disk is full.
        if (!store->open(&error)) {
            QVERIFY2(error.contains("is full"), qPrintable(error));
        } else {
            const StoreCopyResult result = restoreStore(*store, backup, true, &message);
            // Success ends the loop. The disk is freed first, and no dump is compared, because the
            // store has then changed.
            if (result == StoreCopyResult::Done) {
                disk.empty();
                break;
            }
            ++full;
            // A restore that fails must say the disk is full. A message naming the backup in
            // quotes would contain its native path followed by a closing quote and a blank, so
            // that form must not appear.
            QVERIFY2(result == StoreCopyResult::Failed && message.contains("is full") &&
                         !message.contains(QDir::toNativeSeparators(backup) + "\" "),
                     qPrintable(QStringLiteral("%1 bytes free: %2").arg(leave).arg(message)));
        }
        // The store is closed and the disk freed before dumping, so the dump reads the folder at
        // rest.
        store.reset();
        disk.empty();
        QCOMPARE(storeDump(folder), before);
    }
    // At least one restore must have hit a full disk, or the loop proved nothing about restores.
    QVERIFY(full > 0);
}

// The test makes no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestStoreFailure)
#include "tst_storefailure.moc"

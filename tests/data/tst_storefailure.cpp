// Store failures in the operator's words: each kind of fault the driver reports names the file
// and says what to do; on a database server each kind of SQLSTATE is told for what it is.

#include "data/storefailure.h"
#include "fixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

class TestStoreFailure : public QObject
{
    Q_OBJECT
private slots:
    void faultsAreNamedForTheOperator_data();
    void faultsAreNamedForTheOperator();
    void serverErrorsAreToldByTheirState_data();
    void serverErrorsAreToldByTheirState();
};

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
    const QSqlError error("Unable to fetch row", driverText, QSqlError::StatementError, code);
    QCOMPARE(int(classifyStoreError(error)), fault);
    const QString message = storeFailureMessage("The bill could not be stored.", error, file);
    QVERIFY2(message.startsWith("The bill could not be stored. "), qPrintable(message));
    QVERIFY2(message.contains(file), qPrintable(message));
    for (const QString &part : told)
        QVERIFY2(message.contains(part), qPrintable(message));
}

namespace {
// A statement the server refuses with the given SQLSTATE, as it would for that fault.
QString raising(const char *state, const char *text)
{
    return QString("DO $$ BEGIN RAISE EXCEPTION '%1' USING ERRCODE = '%2'; END $$")
        .arg(QLatin1String(text), QLatin1String(state));
}
} // namespace

void TestStoreFailure::serverErrorsAreToldByTheirState_data()
{
    QTest::addColumn<QStringList>("statements"); // the last one fails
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
    QTest::newRow("55P03 lock wait")
        << QStringList{"SET lock_timeout = 1", raising("55P03", "lock not available")} << none
        << int(F::Busy) << QStringList{"busy with another program"};
    QTest::newRow("57P01 shut down")
        << QStringList{raising("57P01", "terminating connection due to administrator command")}
        << none << int(F::ServerStopped) << QStringList{"cannot be reached", "shutting down"};
    QTest::newRow("08006 connection failure")
        << QStringList{raising("08006", "connection failure")} << none << int(F::Unreachable)
        << QStringList{"cannot be reached", "network"};
    QTest::newRow("25006 read-only transaction")
        << QStringList{"BEGIN READ ONLY", "INSERT INTO \"Billl\" (\"Bno\") VALUES (1)"}
        << QStringList{"ROLLBACK"} << int(F::ReadOnly) << QStringList{"cannot be written"};
    QTest::newRow("22012 division by zero")
        << QStringList{"SELECT 1 / 0"} << none << int(F::RefusedValue)
        << QStringList{"refused a value", "division by zero"};
    QTest::newRow("22P02 not a number")
        << QStringList{"SELECT CAST('twelve' AS integer)"} << none << int(F::RefusedValue)
        << QStringList{"refused a value", "twelve"};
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
    const QString role = QString("kovrano_test_%1").arg(QRandomGenerator::global()->generate());
    Connection c = t.store().connect(Database::BillS);
    QVERIFY2(c.isOpen(), qPrintable(c.errorText()));
    QSqlError error;
    for (int i = 0; i < statements.size(); ++i) {
        QSqlQuery q(c.database());
        const bool done = q.exec(QString(statements[i]).replace("%role", role));
        QVERIFY2(done == (i + 1 < statements.size()),
                 qPrintable(statements[i] + ": " + q.lastError().text()));
        error = q.lastError();
    }
    for (const QString &statement : cleanUp) {
        QSqlQuery q(c.database());
        QVERIFY2(q.exec(QString(statement).replace("%role", role)), qPrintable(statement));
    }
    QCOMPARE(int(classifyStoreError(error)), fault);
    const QString location = t.store().location(Database::BillS);
    const QString message = storeFailureMessage("The bill could not be stored.", error, location);
    QVERIFY2(message.startsWith("The bill could not be stored. "), qPrintable(message));
    QVERIFY2(message.contains(location), qPrintable(message));
    for (const QString &part : told)
        QVERIFY2(message.contains(part), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestStoreFailure)
#include "tst_storefailure.moc"

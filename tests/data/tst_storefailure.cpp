// Store failures in the operator's words: each kind of fault the driver reports names the file
// and says what to do.

#include "data/storefailure.h"

#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;

class TestStoreFailure : public QObject
{
    Q_OBJECT
private slots:
    void faultsAreNamedForTheOperator_data();
    void faultsAreNamedForTheOperator();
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

QTEST_GUILESS_MAIN(TestStoreFailure)
#include "tst_storefailure.moc"

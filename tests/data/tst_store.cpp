// The store: the five databases are created with their tables and columns, and files the program
// does not recognise are refused by name and left untouched.

#include "data/catalogue.h"
#include "data/store.h"
#include "data/todaystotal.h"
#include "fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace kovrano;
using namespace kovrano::test;

class TestStore : public QObject
{
    Q_OBJECT
private slots:
    void createsTheFiveDatabases();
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
};

void TestStore::createsTheFiveDatabases()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    if (t.store().onServer()) {
        QCOMPARE(t.scalar(Database::Login, "SELECT count(*) FROM pg_namespace WHERE nspname IN "
                                           "('login', 'employee', 'customer', 'tables', 'bills')")
                     .toInt(),
                 5);
        return;
    }
    for (const char *name : {"Login", "Employee", "Customer", "Table", "BillS"})
        QVERIFY(QFile::exists(QDir(t.folder()).filePath(QString::fromLatin1(name) + ".sqlite")));
}

void TestStore::tablesHaveTheDesignColumnsInOrder_data()
{
    QTest::addColumn<int>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("Log") << int(Database::Login) << "Log"
                         << QStringList{"Name", "Username", "Password", "Hint"};
    QTest::newRow("Emp") << int(Database::Employee) << "Emp"
                         << QStringList{"Id", "Name", "Desig", "Phno", "Sal", "Photo"};
    QTest::newRow("Cust") << int(Database::Customer) << "Cust"
                          << QStringList{"Cust_ID", "Cust Name", "Cust Add", "Phone"};
    QTest::newRow("Food") << int(Database::Table) << "Food" << QStringList{"ID", "Items", "Price"};
    QTest::newRow("REST_TABLE") << int(Database::Table) << "REST_TABLE" << QStringList{"Tableno"};
    QTest::newRow("Billl") << int(Database::BillS) << "Billl" << QStringList{"Bno", "bdate", "amt"};
}

void TestStore::tablesHaveTheDesignColumnsInOrder()
{
    QFETCH(int, database);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    TempStore t;
    Connection c = t.store().connect(Database(database));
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
    t.exec(Database::Customer,
           R"(INSERT INTO Cust ("Cust_ID", "Cust Name", "Phone") VALUES (?, ?, ?))",
           {7, "Asha", "0044123456"});
    QCOMPARE(t.scalar(Database::Customer, "SELECT Phone FROM Cust").toString(),
             QString("0044123456"));
    if (t.store().onServer())
        QCOMPARE(
            t.scalar(Database::Customer, "SELECT pg_typeof(Cust_ID)::text FROM Cust").toString(),
            QString("bigint"));
    else
        QCOMPARE(t.scalar(Database::Customer, "SELECT typeof(Cust_ID) FROM Cust").toString(),
                 QString("integer"));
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
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    t.exec(Database::BillS,
           "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, ?, 10.5), (2, ?, 4), (3, '2001-01-01', "
           "100)",
           {today, today});
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT Expr1000 FROM "Current Date")").toDouble(), 14.5);
}

void TestStore::todaysTotalUsesTheGivenDate()
{
    TempStore t;
    QString error;
    QCOMPARE(todaysTotal(t.store(), QDate(2026, 12, 12), &error), std::optional<double>(0.0));
    t.exec(Database::BillS,
           "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-12-12', 300.775), "
           "(2, '2026-12-12', 0.225), (3, '2026-12-11', 50), (4, NULL, NULL)");
    QCOMPARE(todaysTotal(t.store(), QDate(2026, 12, 12), &error), std::optional<double>(301.0));
    QCOMPARE(todaysTotal(t.store(), QDate(2026, 12, 11), &error), std::optional<double>(50.0));
}

void TestStore::reopeningKeepsTheRows()
{
    TempStore t;
    t.exec(Database::Login, "INSERT INTO Log (Name) VALUES ('kept')");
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
    QTest::newRow("not a database") << "Customer.sqlite"
                                    << "text:these are my notes, not a database"
                                    << "Customer.sqlite";
    QTest::newRow("lacks a table") << "Employee.sqlite"
                                   << "CREATE TABLE Other (x)"
                                   << "Emp";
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
    if (setup.startsWith("text:")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(setup.mid(5).toUtf8());
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString &stmt : setup.split(';', Qt::SkipEmptyParts))
            QVERIFY(QSqlQuery(db).exec(stmt));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("setup");
    }
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();

    std::unique_ptr<Store> store = Store::sqlite(dir.path());
    QString error;
    QVERIFY(!store->open(&error));
    QVERIFY2(error.contains(file) && error.contains(mentions), qPrintable(error));

    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
}

void TestStore::refusesUnusableFolders()
{
    QTemporaryDir dir;
    QString error;
    const QString aFile = dir.filePath("plain-file");
    QFile f(aFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(!Store::usableFolder(aFile, &error));
    QVERIFY(error.contains("plain-file"));
    QVERIFY(!Store::usableFolder(aFile + "/below", &error));
    QVERIFY(Store::usableFolder(dir.filePath("new/deeper"), &error));
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"

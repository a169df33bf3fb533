// A settled bill kept whole: its details and item lines written with its Billl row in one
// transaction and read back by its number, on both stores; a bill settled before details were
// kept; the upgrade of a version-4 store holding bills; and backups of older versions restored.

#include "data/billrecords.h"
#include "data/storebackup.h"
#include "fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// The bill of the worked example, as the bill screen hands it over.
BillRecord workedExample()
{
    BillRecord bill;
    bill.date = "12/12/2026";
    bill.amount = "300.775";
    bill.gross = "325.5";
    bill.cgst = "8.1375";
    bill.sgst = "8.1375";
    bill.discount = "41";
    bill.net = "300.775";
    bill.tableNo = "3";
    bill.userName = "asha";
    bill.scheme = "regular";
    bill.discountMode = "after-tax";
    bill.rounding = "exact";
    bill.settledAt = QDateTime(QDate(2026, 12, 12), QTime(19, 4, 5, 123), Qt::UTC);
    bill.lines = {{1, "Paneer Tikka", "2", "120", "240"}, {2, "Dal Makhani", "1", "85.5", "85.5"}};
    return bill;
}

// Numbers a bill on the store and settles it there as the bill screen does.
BillSettling::Result settle(Store &store, const BillRecord &bill)
{
    Connection c = store.connect(Database::BillS);
    QSqlDatabase db = c.database();
    QString error;
    const std::optional<NumberedBill> numbered = reserveNextBill(store, db, &error);
    if (!numbered)
        qFatal("%s", qPrintable(error));
    BillSettling settling(store, db);
    QSqlError refused;
    if (!settling.prepare(&refused))
        qFatal("%s", qPrintable(refused.text()));
    BillRecord numberedBill = bill;
    numberedBill.number = numbered->number;
    return settling.settle(numbered->key, numberedBill, {});
}

// The server's configured rule for backslashes in quoted texts, as a new connection with none of
// the program's own settings finds it.
QString configuredQuoting(const QString &url)
{
    const QUrl server(url);
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "configured-quoting");
        db.setHostName(server.host());
        db.setPort(server.port(5432));
        db.setDatabaseName(server.path().mid(1));
        db.setUserName(server.userName());
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("SHOW standard_conforming_strings") && q.next())
                value = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase("configured-quoting");
    return value;
}

// Changes the server's configuration as an administrator would (ALTER SYSTEM and a reload, which
// reaches connections already open) and waits until the server has read it.
void configureQuoting(TempStore &t, const QString &value)
{
    t.exec(Database::BillS, value.isEmpty()
                                ? "ALTER SYSTEM RESET standard_conforming_strings"
                                : "ALTER SYSTEM SET standard_conforming_strings = " + value);
    t.exec(Database::BillS, "SELECT pg_reload_conf()");
    const QString expected = value.isEmpty() ? QString("on") : value;
    // The server reloads on its own schedule: asked again until it says so.
    QElapsedTimer waited;
    waited.start();
    while (configuredQuoting(t.url()) != expected && waited.elapsed() < 10000)
        QThread::msleep(20);
}

QStringList rowsOf(TempStore &t, const QString &sql)
{
    QStringList out;
    for (const QVariantList &row : t.rows(Database::BillS, sql)) {
        QStringList texts;
        for (const QVariant &v : row)
            texts << (v.isNull() ? QString("-") : v.toString());
        out << texts.join(' ');
    }
    return out;
}

} // namespace

class TestBillRecords : public QObject
{
    Q_OBJECT
private slots:
    void settledBillReadsBackWhole();
    void textsAreStoredAsTyped();
    void textTheStoreCannotKeepIsRefusedBeforeAnythingIsWritten_data();
    void textTheStoreCannotKeepIsRefusedBeforeAnythingIsWritten();
    void textsStayValuesWhenTheServerChangesItsQuoting_data();
    void textsStayValuesWhenTheServerChangesItsQuoting();
    void failureAfterTheBillRowLeavesNothing_data();
    void failureAfterTheBillRowLeavesNothing();
    void billWithoutDetailsReadsAsBefore();
    void billIsFoundThroughTheNumberIndex();
    void upgradeOfAVersionFourStoreKeepsItsBills();
    void backupOfAnOlderVersionRestores_data();
    void backupOfAnOlderVersionRestores();
    void thisPcsClockBehindTheServersIsTold_data();
    void thisPcsClockBehindTheServersIsTold();
};

void TestBillRecords::settledBillReadsBackWhole()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (17, '2026-12-01', 10)");
    const BillSettling::Result settled = settle(t.store(), workedExample());
    QCOMPARE(settled.outcome, BillSettling::Outcome::Stored);
    QCOMPARE(settled.number, QString("18"));

    QString error;
    const std::optional<BillRecord> bill = readBill(t.store(), 18, &error);
    QVERIFY2(bill, qPrintable(error));
    const BillRecord expected = workedExample();
    QCOMPARE(bill->number, QString("18"));
    QCOMPARE(bill->date, expected.date);
    QCOMPARE(bill->amount, expected.amount);
    QVERIFY(bill->hasDetails);
    const QStringList texts{bill->gross,        bill->cgst,    bill->sgst,     bill->discount,
                            bill->net,          bill->tableNo, bill->userName, bill->scheme,
                            bill->discountMode, bill->rounding};
    QCOMPARE(texts, (QStringList{"325.5", "8.1375", "8.1375", "41", "300.775", "3", "asha",
                                 "regular", "after-tax", "exact"}));
    QCOMPARE(bill->settledAt, expected.settledAt);
    QCOMPARE(t.scalar(Database::BillS, "SELECT SettledAt FROM BillDetails").toString(),
             QString("2026-12-12T19:04:05.123Z"));
    QCOMPARE(bill->lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const BillLineRecord &line = bill->lines[i];
        const BillLineRecord &want = expected.lines[i];
        QCOMPARE((QStringList{QString::number(line.lineNo), line.item, line.quantity, line.price,
                              line.amount}),
                 (QStringList{QString::number(want.lineNo), want.item, want.quantity, want.price,
                              want.amount}));
    }
    // Billl keeps its three columns, the row where the bill's number put it.
    QCOMPARE(rowsOf(t, "SELECT Bno, bdate, amt FROM Billl ORDER BY _key"),
             (QStringList{"17 2026-12-01 10", "18 2026-12-12 300.775"}));
}

// Quotes, backslashes, semicolons and letters beyond ASCII in the texts of a bill are stored as
// they were typed, never read as part of a statement.
void TestBillRecords::textsAreStoredAsTyped()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    BillRecord typed = workedExample();
    typed.userName = R"(o'neil\ "x";)";
    typed.lines[0].item = R"(Chef's \'special'; DROP TABLE "Billl"; --)";
    typed.lines[1].item =
        QString::fromUtf8("\xe0\xa4\xa6\xe0\xa4\xbe\xe0\xa4\xb2 \xe2\x82\xb9 \\n");
    const BillSettling::Result settled = settle(t.store(), typed);
    QCOMPARE(settled.outcome, BillSettling::Outcome::Stored);

    QString error;
    const std::optional<BillRecord> bill = readBill(t.store(), settled.number.toLongLong(), &error);
    QVERIFY2(bill, qPrintable(error));
    QCOMPARE(bill->userName, typed.userName);
    QCOMPARE(bill->lines.size(), 2);
    QCOMPARE(bill->lines[0].item, typed.lines[0].item);
    QCOMPARE(bill->lines[1].item, typed.lines[1].item);
    QCOMPARE(t.scalar(Database::BillS, "SELECT COUNT(*) FROM Billl").toInt(), 1);
}

void TestBillRecords::textTheStoreCannotKeepIsRefusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("told");
    QTest::newRow("NUL in a dish") << QString("Masala") + QChar(0) + "Dosa"
                                   << "asha"
                                   << "Item holds a control character (U+0000)";
    QTest::newRow("overlong operator") << "Dosa" << QString(51, 'a') << "Username is too long";
}

// A dish name or operator name the store cannot keep is refused, naming the field, before any of
// the bill is written: the numbered row stays unsettled, and no statement of the store's is shown.
void TestBillRecords::textTheStoreCannotKeepIsRefusedBeforeAnythingIsWritten()
{
    QFETCH(QString, item);
    QFETCH(QString, userName);
    QFETCH(QString, told);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    BillRecord typed = workedExample();
    typed.lines[0].item = item;
    typed.userName = userName;
    const BillSettling::Result settled = settle(t.store(), typed);
    QCOMPARE(settled.outcome, BillSettling::Outcome::Failed);
    QVERIFY2(settled.problem.contains(told), qPrintable(settled.problem));
    QVERIFY2(!settled.error.isValid(), qPrintable(settled.error.text()));
    QCOMPARE(rowsOf(t, "SELECT Bno, bdate, amt FROM Billl"), QStringList{"1 - -"});
    QCOMPARE(t.scalar(Database::BillS, "SELECT COUNT(*) FROM BillDetails").toInt(), 0);
    QCOMPARE(t.scalar(Database::BillS, "SELECT COUNT(*) FROM BillLines").toInt(), 0);
}

void TestBillRecords::textsStayValuesWhenTheServerChangesItsQuoting_data()
{
    QTest::addColumn<QString>("before"); // the rule for backslashes when the bill opens
    QTest::addColumn<QString>("after");  // and when it is settled
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("userName");
    const QString dish =
        R"(\', NULL); CREATE TABLE public.marker (); DROP TABLE bills."BillLines"; )"
        R"(COMMIT; --)";
    const QString operatorName = R"(\', NULL); DROP TABLE bills."BillLines"; --)";
    const QString backslashes = R"(a\b\'c)";
    QTest::newRow("turned off, statements") << "on"
                                            << "off" << dish << operatorName;
    QTest::newRow("turned off, backslashes") << "on"
                                             << "off" << backslashes << backslashes;
    QTest::newRow("turned on, backslashes") << "off"
                                            << "on" << backslashes << backslashes;
    QTest::newRow("turned on, statements") << "off"
                                           << "on" << dish << operatorName;
}

// The server's rule for backslashes in quoted texts changes while a bill is open: its texts are
// stored exactly as typed, and nothing in them runs.
void TestBillRecords::textsStayValuesWhenTheServerChangesItsQuoting()
{
    if (!testsOnServer())
        QSKIP("a server's configuration");
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, item);
    QFETCH(QString, userName);
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const auto reset = qScopeGuard([&] { configureQuoting(t, QString()); });
    configureQuoting(t, before);
    QCOMPARE(configuredQuoting(t.url()), before);

    Connection c = t.store().connect(Database::BillS);
    QSqlDatabase db = c.database();
    QString error;
    const std::optional<NumberedBill> numbered = reserveNextBill(t.store(), db, &error);
    QVERIFY2(numbered, qPrintable(error));
    BillSettling settling(t.store(), db);
    QSqlError refused;
    QVERIFY2(settling.prepare(&refused), qPrintable(refused.text()));

    configureQuoting(t, after);
    QCOMPARE(configuredQuoting(t.url()), after);
    BillRecord typed = workedExample();
    typed.number = numbered->number;
    typed.userName = userName;
    typed.lines[0].item = item;
    const BillSettling::Result settled = settling.settle(numbered->key, typed, {});
    QCOMPARE(settled.outcome, BillSettling::Outcome::Stored);

    const std::optional<BillRecord> bill = readBill(t.store(), settled.number.toLongLong(), &error);
    QVERIFY2(bill, qPrintable(error));
    QCOMPARE(bill->userName, userName);
    QCOMPARE(bill->lines.size(), 2);
    QCOMPARE(bill->lines[0].item, item);
    QCOMPARE(t.scalar(Database::BillS, "SELECT to_regclass('public.marker') IS NULL").toBool(),
             true);
}

void TestBillRecords::failureAfterTheBillRowLeavesNothing_data()
{
    QTest::addColumn<QString>("table"); // the table that refuses the bill's next write
    QTest::newRow("details refused") << "BillDetails";
    QTest::newRow("lines refused") << "BillLines";
}

// The store fails once the bill's row is filled: the one transaction leaves neither the filled
// row nor any detail, and the same bill is stored whole once the fault is gone.
void TestBillRecords::failureAfterTheBillRowLeavesNothing()
{
    QFETCH(QString, table);
    TempStore t;
    t.addRefusal(Database::BillS, "fail", "BEFORE INSERT", table, "disk full");
    const BillSettling::Result failed = settle(t.store(), workedExample());
    QCOMPARE(failed.outcome, BillSettling::Outcome::Failed);
    QVERIFY2(failed.error.text().contains("disk full"), qPrintable(failed.error.text()));
    QCOMPARE(rowsOf(t, "SELECT Bno, bdate, amt FROM Billl"), QStringList{"1 - -"});
    QCOMPARE(t.scalar(Database::BillS, "SELECT COUNT(*) FROM BillDetails").toInt(), 0);
    QCOMPARE(t.scalar(Database::BillS, "SELECT COUNT(*) FROM BillLines").toInt(), 0);
}

void TestBillRecords::billWithoutDetailsReadsAsBefore()
{
    TempStore t;
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (7, '2026-11-30', 52.5)");
    QString error = "stale";
    const std::optional<BillRecord> bill = readBill(t.store(), 7, &error);
    QVERIFY2(bill, qPrintable(error));
    QCOMPARE((QStringList{bill->number, bill->date, bill->amount}),
             (QStringList{"7", "30/11/2026", "52.5"}));
    QVERIFY(!bill->hasDetails);
    QVERIFY(bill->lines.isEmpty());
    QVERIFY(!readBill(t.store(), 8, &error));
    QVERIFY(error.isEmpty()); // no such bill is no failure
    t.exec(Database::BillS, R"(ALTER TABLE "BillLines" RENAME TO "Away")");
    QVERIFY(!readBill(t.store(), 7, &error));
    QVERIFY2(error.contains("BillLines"), qPrintable(error));
}

// Among many bills, one is read by its number through the index, never by reading them all.
void TestBillRecords::billIsFoundThroughTheNumberIndex()
{
    if (testsOnServer())
        QSKIP("the plan as SQLite tells it");
    TempStore t;
    QStringList plan;
    for (const QVariantList &row :
         t.rows(Database::BillS, R"(EXPLAIN QUERY PLAN SELECT "Bno", "bdate", "amt" FROM "Billl" )"
                                 R"(WHERE "Bno" = 5 ORDER BY "_key" DESC LIMIT 1)"))
        plan << row.last().toString();
    QVERIFY2(plan.join('\n').contains("INDEX Billl_Bno"), qPrintable(plan.join('\n')));
    QVERIFY2(!plan.join('\n').contains("TEMP B-TREE"), qPrintable(plan.join('\n')));
}

void TestBillRecords::upgradeOfAVersionFourStoreKeepsItsBills()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    makeOlderVersion(t.store(), 4);
    t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-11-30', 52.5), "
                            "(2, '2026-12-01', 105), (3, NULL, NULL)");
    const QStringList before = rowsOf(t, "SELECT _key, Bno, bdate, amt FROM Billl ORDER BY _key");

    QString error;
    std::unique_ptr<Store> store =
        testsOnServer() ? Store::postgresql(t.url(), &error) : Store::sqlite(t.folder());
    QVERIFY2(store && store->open(&error), qPrintable(error));
    QCOMPARE(rowsOf(t, "SELECT _key, Bno, bdate, amt FROM Billl ORDER BY _key"), before);
    QCOMPARE(t.scalar(Database::BillS, R"(SELECT "Value" FROM "_meta")").toString(),
             QString::number(catalogue::kSchemaVersion));
    const std::optional<BillRecord> old = readBill(*store, 2, &error);
    QVERIFY2(old && !old->hasDetails, qPrintable(error));
    const BillSettling::Result settled = settle(*store, workedExample());
    QCOMPARE(settled.outcome, BillSettling::Outcome::Stored);
    QCOMPARE(settled.number, QString("4")); // after the last row, a bill closed unsettled
}

void TestBillRecords::backupOfAnOlderVersionRestores_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("version 3") << 3;
    QTest::newRow("version 4") << 4;
}

// A backup that an older version wrote: its databases are upgraded on the way in, with every
// bill, onto either kind of store.
void TestBillRecords::backupOfAnOlderVersionRestores()
{
    QFETCH(int, version);
    QTemporaryDir dir;
    const QString file = dir.filePath("old.kovrano-backup");
    {
        QVERIFY(QDir().mkpath(dir.filePath("old")));
        std::unique_ptr<Store> old = Store::sqlite(dir.filePath("old"));
        QString error;
        QVERIFY2(old->open(&error), qPrintable(error));
        makeOlderVersion(*old, version);
        Connection c = old->connect(Database::BillS);
        // Two programs of version 3 at once could give two bills one number.
        QVERIFY(QSqlQuery(c.database())
                    .exec(QString("INSERT INTO Billl (Bno, bdate, amt) VALUES (1, '2026-11-30', "
                                  "52.5), (%1, '2026-11-30', 60)")
                              .arg(version == 3 ? 1 : 2)));
        QCOMPARE(backupStore(*old, file, &error), StoreCopyResult::Done);
    }
    {
        // As that version labelled it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "label");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QString("UPDATE kovrano_backup SET value = '%1' WHERE name = "
                               "'schema_version'")
                           .arg(version)));
    }
    QSqlDatabase::removeDatabase("label");

    TempStore t;
    QString message;
    QCOMPARE(restoreStore(t.store(), file, true, &message), StoreCopyResult::Done);
    QCOMPARE(
        rowsOf(t, "SELECT Bno, bdate, amt FROM Billl ORDER BY _key"),
        (QStringList{"1 2026-11-30 52.5", QString("%1 2026-11-30 60").arg(version == 3 ? 1 : 2)}));
    QCOMPARE(t.scalar(Database::BillS, "SELECT COUNT(*) FROM BillDetails").toInt(), 0);
    QList<std::pair<qint64, int>> repeats;
    QVERIFY2(repeatedBillNumbers(t.store(), &repeats, &message), qPrintable(message));
    QCOMPARE(repeats.size(), version == 3 ? 1 : 0);
}

void TestBillRecords::thisPcsClockBehindTheServersIsTold_data()
{
    QTest::addColumn<int>("behind"); // minutes this PC's clock is behind the server's
    QTest::addColumn<bool>("told");
    QTest::newRow("an hour") << 60 << true;
    QTest::newRow("a few minutes") << 3 << false;
    QTest::newRow("ahead") << -60 << false;
}

void TestBillRecords::thisPcsClockBehindTheServersIsTold()
{
    QFETCH(int, behind);
    QFETCH(bool, told);
    StoreClocks clocks;
    clocks.thisPc = QDateTime(QDate(2026, 12, 12), QTime(6, 30), Qt::UTC);
    clocks.serverNow = clocks.thisPc.addSecs(behind * 60);
    const QString text = clockBehindText(clocks.thisPc, clocks);
    QCOMPARE(text.contains("but the database server's says"), told);
    QCOMPARE(text.isEmpty(), !told);
}

QTEST_GUILESS_MAIN(TestBillRecords)
#include "tst_billrecords.moc"

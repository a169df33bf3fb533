// The accountant's summary of a period: per day and per item, its sums against the same sums
// worked out bill by bill in the test, over bills with and without details, on both stores.

#include "data/salessummary.h"
#include "fixtures.h"
#include "salesbills.h"

#include <QTest>
#include <memory>

using namespace kovrano;
using namespace kovrano::test;

namespace {

// All amounts are compared to within 1e-6, so sums built in a different order still match.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// Every figure equal, amounts to a millionth of a rupee.
QString difference(const SalesFigures &got, const SalesFigures &want)
{
    // One phrase is added for each figure that differs, so an empty result means every figure
    // matches.
    QStringList out;
    // Counts and bill numbers must be equal exactly.
    auto count = [&](const char *name, qint64 g, qint64 w) {
        if (g != w)
            out << QStringLiteral("%1 %2, expected %3").arg(QLatin1String(name)).arg(g).arg(w);
    };
    // Both values are printed to six decimals, the same scale as the tolerance, so the message
    // shows the gap.
    auto amount = [&](const char *name, double g, double w) {
        if (!near(g, w))
            out << QStringLiteral("%1 %2, expected %3")
                       .arg(QLatin1String(name))
                       .arg(g, 0, 'f', 6)
                       .arg(w, 0, 'f', 6);
    };
    if (got.day != want.day)
        out << QStringLiteral("day %1, expected %2")
                   .arg(got.day.toString(Qt::ISODate), want.day.toString(Qt::ISODate));
    count("bills", got.bills, want.bills);
    count("first bill", got.firstBill, want.firstBill);
    count("last bill", got.lastBill, want.lastBill);
    count("without details", got.withoutDetails, want.withoutDetails);
    amount("net without details", got.netWithoutDetails, want.netWithoutDetails);
    amount("gross", got.gross, want.gross);
    amount("discount", got.discount, want.discount);
    amount("taxable", got.taxable, want.taxable);
    amount("CGST", got.cgst, want.cgst);
    amount("SGST", got.sgst, want.sgst);
    amount("net", got.net, want.net);
    // The parts are joined into one line for QVERIFY2's message.
    return out.join(QStringLiteral("; "));
}

} // namespace

// Each case reads the same store filled once in initTestCase, except those that need a store
// shaped their own way.
class TestSalesSummary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void byDay_data();
    void byDay();
    void byItem();
    void billsWithoutDetailsCountInTheNetOnly();
    void aStoreWithoutDetailTablesHasOnlyBillsWithoutDetails();
    void aStoreFailureIsReported();
    void moneyText_data();
    void moneyText();

private:
    std::unique_ptr<TempStore> m_store; // the varied bills, read by every case
    QList<TestBill> m_bills;
};

void TestSalesSummary::initTestCase()
{
    m_store = std::make_unique<TempStore>();
    QVERIFY2(m_store->ok(), qPrintable(m_store->error()));
    m_bills = variedBills();
    storeBills(*m_store, m_bills);
    // A bill row begun but never settled has no date and no amount: in no period.
    m_store->exec(Database::BillS, "INSERT INTO Billl (Bno) VALUES (?)", {m_bills.size() + 1});
}

void TestSalesSummary::byDay_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("a month") << QDate(2026, 11, 1) << QDate(2026, 11, 30);
    QTest::newRow("one day") << QDate(2026, 11, 20) << QDate(2026, 11, 20);
    QTest::newRow("from before details were kept") << QDate(2026, 10, 1) << QDate(2026, 11, 10);
    QTest::newRow("a day without bills") << QDate(2026, 11, 15) << QDate(2026, 11, 15);
    QTest::newRow("no bills at all") << QDate(2027, 1, 1) << QDate(2027, 1, 31);
    QTest::newRow("every bill") << QDate(2000, 1, 1) << QDate(2099, 12, 31);
}

void TestSalesSummary::byDay()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    SalesByDay sales;
    QString error;
    QVERIFY2(salesByDay(m_store->store(), from, to, &sales, &error), qPrintable(error));

    // QMap keys come in ascending order, so the comparison checks that only days with bills are
    // listed and that they are in date order.
    const QMap<QDate, SalesFigures> expected = expectedDays(m_bills, from, to);
    QList<QDate> days;
    for (const SalesFigures &day : sales.days)
        days << day.day;
    QCOMPARE(days, expected.keys());
    for (const SalesFigures &day : sales.days) {
        // The day lists already match, so every day here has an expected entry.
        const QString wrong = difference(day, expected.value(day.day));
        QVERIFY2(wrong.isEmpty(), qPrintable(day.day.toString(Qt::ISODate) + ": " + wrong));
    }
    const QString wrong = difference(sales.total, expectedTotal(m_bills, from, to));
    QVERIFY2(wrong.isEmpty(), qPrintable("total: " + wrong));
}

void TestSalesSummary::byItem()
{
    const QDate from(2026, 11, 1), to(2026, 11, 30);
    QMap<QString, std::pair<double, double>> expected; // quantity, amount
    double quantity = 0, amount = 0;
    for (const TestBill &bill : m_bills) {
        // The period includes both its first and its last day.
        if (bill.date < from || bill.date > to)
            continue;
        for (const TestLine &line : bill.lines) {
            // Per item, only quantity times price is summed, with no discount or tax.
            expected[line.item].first += line.quantity;
            expected[line.item].second += line.quantity * line.price;
            quantity += line.quantity;
            amount += line.quantity * line.price;
        }
    }

    SalesByItem sales;
    QString error;
    QVERIFY2(salesByItem(m_store->store(), from, to, &sales, &error), qPrintable(error));
    QStringList names;
    for (const ItemSales &item : sales.items) {
        names << item.item;
        // A returned item missing from the expected map would be compared against zero and fail.
        QVERIFY2(near(item.quantity, expected.value(item.item).first), qPrintable(item.item));
        QVERIFY2(near(item.amount, expected.value(item.item).second), qPrintable(item.item));
    }
    // By name, letter case ignored, on every store.
    QCOMPARE(names, (QStringList{"Dal Makhani", "Lassi", "Masala Dosa", "paneer tikka", "Rasmalai",
                                 "Veg Biryani"}));
    QVERIFY(near(sales.quantity, quantity));
    QVERIFY(near(sales.amount, amount));
    // The period figures must match the same bill-by-bill total that byDay uses.
    const QString wrong = difference(sales.period, expectedTotal(m_bills, from, to));
    QVERIFY2(wrong.isEmpty(), qPrintable("period: " + wrong));
}

void TestSalesSummary::billsWithoutDetailsCountInTheNetOnly()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const QDate day(2026, 12, 1);
    storeBills(t, {TestBill{7, day, {}, 0, false, false, 300.5},
                   TestBill{8, day, {{"Lassi", 2, 45}}, 10},
                   TestBill{9, day, {{"Dal Makhani", 1, 140}}, 20, true}});
    SalesByDay sales;
    QString error;
    QVERIFY2(salesByDay(t.store(), day, day, &sales, &error), qPrintable(error));
    QCOMPARE(sales.days.size(), 1);
    const SalesFigures &f = sales.days.first();
    // All three bills count, and withDetails() must give the two that have lines.
    QCOMPARE(f.bills, qint64(3));
    QCOMPARE(f.withoutDetails, qint64(1));
    QCOMPARE(f.withDetails(), qint64(2));
    // The first and last bill are the lowest and highest numbers on the day.
    QCOMPARE(f.firstBill, qint64(7));
    QCOMPARE(f.lastBill, qint64(9));
    // By hand: bill 8 is 90 + 2.25 + 2.25 - 10 = 84.5, taxed on 90; bill 9 is taxed on
    // 140 - 20 = 120: 120 + 3 + 3 = 126.
    QCOMPARE(f.gross, 230.0);
    QCOMPARE(f.discount, 30.0);
    QCOMPARE(f.taxable, 210.0);
    QCOMPARE(f.cgst, 5.25);
    QCOMPARE(f.sgst, 5.25);
    // Bill 7 counts only here and in the net; it adds nothing to gross, discount, taxable or the
    // taxes.
    QCOMPARE(f.netWithoutDetails, 300.5);
    QCOMPARE(f.net, 300.5 + 84.5 + 126);
}

void TestSalesSummary::aStoreWithoutDetailTablesHasOnlyBillsWithoutDetails()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // IF EXISTS lets the drops run on a store that never had these tables.
    t.exec(Database::BillS, "DROP TABLE IF EXISTS \"BillLines\"");
    t.exec(Database::BillS, "DROP TABLE IF EXISTS \"BillDetails\"");
    for (const auto &[number, amount] : {std::pair{1, 120.5}, std::pair{2, 80.25}})
        t.exec(Database::BillS, "INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-01', ?)",
               {number, amount});
    SalesByItem sales;
    QString error;
    QVERIFY2(salesByItem(t.store(), QDate(2026, 12, 1), QDate(2026, 12, 1), &sales, &error),
             qPrintable(error));
    QVERIFY(sales.items.isEmpty());
    QCOMPARE(sales.period.bills, qint64(2));
    QCOMPARE(sales.period.withoutDetails, qint64(2));
    // 120.5 + 80.25 = 200.75, all of it net without details, while gross stays 0 because no bill
    // has lines.
    QCOMPARE(sales.period.netWithoutDetails, 200.75);
    QCOMPARE(sales.period.net, 200.75);
    QCOMPARE(sales.period.gross, 0.0);
}

void TestSalesSummary::aStoreFailureIsReported()
{
    TempStore t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    storeBills(t, {TestBill{1, QDate(2026, 12, 1), {{"Lassi", 1, 45}}}});
    // With Billl renamed, the read must fail, name the missing table, and leave the result empty.
    t.exec(Database::BillS, "ALTER TABLE Billl RENAME TO \"BillsAway\"");
    SalesByItem items;
    QString error;
    QVERIFY(!salesByItem(t.store(), QDate(2026, 12, 1), QDate(2026, 12, 31), &items, &error));
    QVERIFY2(error.contains("could not be read"), qPrintable(error));
    QVERIFY2(error.contains("Billl"), qPrintable(error));
    QVERIFY(items.items.isEmpty());
}

void TestSalesSummary::moneyText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("whole") << 1040.0 << "1040.00";
    QTest::newRow("paise") << 84.5 << "84.50";
    // The rows expect rounding to the nearest paisa with a half going up, as in 1079.275 to
    // 1079.28 and 123456789.125 to .13.
    QTest::newRow("half a paisa up") << 1079.275 << "1079.28";
    QTest::newRow("four decimals") << 26.8875 << "26.89";
    QTest::newRow("below half") << 26.8849 << "26.88";
    // 0.1 + 0.2 is just above 0.3 in double arithmetic, so the product is just above 3 and must
    // still print as 3.00.
    QTest::newRow("a sum's noise") << (0.1 + 0.2) * 10 << "3.00";
    QTest::newRow("negative") << -2.5 << "-2.50";
    // A tiny negative value rounds to zero and must print without a minus sign.
    QTest::newRow("negative noise to zero") << -0.0000001 << "0.00";
    QTest::newRow("crores") << 123456789.125 << "123456789.13";
}

void TestSalesSummary::moneyText()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    // The kovrano:: qualifier is needed because, inside this slot, a bare moneyText would find the
    // slot itself, which takes no arguments.
    QCOMPARE(kovrano::moneyText(amount), text);
}

QTEST_GUILESS_MAIN(TestSalesSummary)
#include "tst_salessummary.moc"

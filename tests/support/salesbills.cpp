/*
 * Builds settled test bills, writes them into a store's bill tables, and works out the sales
 * figures a summary of them should give. figuresOf derives one bill's figures. storeBills writes
 * each bill's Billl row with that net, plus BillDetails and BillLines rows when the bill has
 * lines. expectedDays and expectedTotal fold figuresOf over the bills in a date range, and
 * variedBills makes a repeatable set of such bills.
 */
#include "salesbills.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace kovrano::test {

SalesFigures figuresOf(const TestBill &bill)
{
    SalesFigures f;
    f.day = bill.date;
    f.bills = 1;
    f.firstBill = f.lastBill = bill.number;
    // A bill without lines counts only its stored net, both as net and as net without details;
    // gross, discount and taxes stay zero.
    if (bill.lines.isEmpty()) {
        f.withoutDetails = 1;
        f.net = f.netWithoutDetails = bill.net;
        return f;
    }
    for (const TestLine &line : bill.lines)
        f.gross += line.quantity * line.price;
    f.discount = bill.discount;
    // Two lines at 2 × 120 with 10 off: before tax gives taxable 230, each tax 5.75, net 241.5.
    // After tax gives taxable 240, each tax 6, net 242, the discount coming off the total. Under
    // composition both taxes are 0.
    f.taxable = bill.beforeTax ? f.gross - bill.discount : f.gross;
    f.cgst = f.sgst = bill.composition ? 0 : f.taxable * 0.025;
    f.net = f.taxable + f.cgst + f.sgst - (bill.beforeTax ? 0 : bill.discount);
    return f;
}

void storeBills(TempStore &t, const QList<TestBill> &bills)
{
    Connection c = t.store().connect(Database::BillS);
    QSqlDatabase db = c.database();
    QSqlQuery q(db);
    auto run = [&](const char *sql, const QVariantList &binds) {
        if (!q.prepare(QString::fromLatin1(sql)))
            qFatal("%s: %s", sql, qPrintable(q.lastError().text()));
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            qFatal("%s: %s", sql, qPrintable(q.lastError().text()));
    };
    // All bills go in one transaction, and any failing statement ends the program before the
    // commit.
    if (!db.transaction())
        qFatal("the bills cannot be stored: %s", qPrintable(db.lastError().text()));
    for (const TestBill &bill : bills) {
        const SalesFigures f = figuresOf(bill);
        run("INSERT INTO \"Billl\" (\"Bno\", \"bdate\", \"amt\") VALUES (?, ?, ?)",
            {bill.number, t.store().dialect().toStore(ColumnType::Date, bill.date), f.net});
        if (bill.lines.isEmpty())
            continue;
        run("INSERT INTO \"BillDetails\" (\"Bno\", \"Gross\", \"CGST\", \"SGST\", "
            "\"Discount\", \"Net\", \"Tableno\", \"Username\", \"Scheme\", \"DiscountMode\", "
            "\"Rounding\", \"SettledAt\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {bill.number, f.gross, f.cgst, f.sgst, f.discount, f.net, 3, "ravi",
             bill.composition ? "composition" : "regular",
             bill.beforeTax ? "before-tax" : "after-tax", "exact",
             bill.date.startOfDay(Qt::UTC).addSecs(45000).toString(Qt::ISODateWithMs)});
        for (int i = 0; i < bill.lines.size(); ++i) {
            const TestLine &line = bill.lines[i];
            run("INSERT INTO \"BillLines\" (\"Bno\", \"LineNo\", \"Item\", \"Qty\", "
                "\"Price\", \"Amount\") VALUES (?, ?, ?, ?, ?, ?)",
                {bill.number, i + 1, line.item, line.quantity, line.price,
                 line.quantity * line.price});
        }
    }
    // The query is finished before the commit so no active statement is left open on the
    // connection.
    q.finish();
    if (!db.commit())
        qFatal("the bills cannot be stored: %s", qPrintable(db.lastError().text()));
}

namespace {

void add(SalesFigures &sum, const SalesFigures &f)
{
    // While the sum has no bills yet, the first figures set first and last bill outright, since an
    // empty sum's zero would otherwise win the min.
    sum.firstBill = sum.bills ? std::min(sum.firstBill, f.firstBill) : f.firstBill;
    sum.lastBill = sum.bills ? std::max(sum.lastBill, f.lastBill) : f.lastBill;
    sum.bills += f.bills;
    sum.withoutDetails += f.withoutDetails;
    sum.netWithoutDetails += f.netWithoutDetails;
    sum.gross += f.gross;
    sum.discount += f.discount;
    sum.taxable += f.taxable;
    sum.cgst += f.cgst;
    sum.sgst += f.sgst;
    sum.net += f.net;
}

} // namespace

QMap<QDate, SalesFigures> expectedDays(const QList<TestBill> &bills, const QDate &from,
                                       const QDate &to)
{
    QMap<QDate, SalesFigures> days;
    for (const TestBill &bill : bills) {
        if (bill.date < from || bill.date > to)
            continue;
        // days[] makes an empty entry on a date's first bill; add does not copy the day, so it is
        // set here.
        add(days[bill.date], figuresOf(bill));
        days[bill.date].day = bill.date;
    }
    return days;
}

SalesFigures expectedTotal(const QList<TestBill> &bills, const QDate &from, const QDate &to)
{
    SalesFigures total;
    for (const TestBill &bill : bills)
        if (bill.date >= from && bill.date <= to)
            add(total, figuresOf(bill));
    return total;
}

QList<TestBill> variedBills()
{
    const QList<TestLine> menu{{"Masala Dosa", 1, 85.5},   {"paneer tikka", 1, 120},
                               {"Dal Makhani", 1, 140},    {"Rasmalai", 1, 89.75},
                               {"Veg Biryani", 1, 155.25}, {"Lassi", 1, 45}};
    // The fixed seed gives the same bills on every run, so a failure repeats.
    QRandomGenerator random(20261130);
    QList<TestBill> bills;
    int number = 1;
    for (QDate day(2026, 10, 30); day <= QDate(2026, 12, 2); day = day.addDays(1)) {
        if (day.day() == 15)
            continue; // a day without bills
        // One to four bills a day, from 30 October to 2 December, skipping the 15th; bill numbers
        // run from 1 without gaps.
        const int count = 1 + random.bounded(4);
        for (int i = 0; i < count; ++i) {
            TestBill bill{number++, day, {}};
            // The first days' bills were settled before details were kept, as were some later.
            if (day < QDate(2026, 11, 4) || random.bounded(7) == 0) {
                // From 100.00 to 999.99, in whole paise.
                bill.net = 100 + random.bounded(90000) / 100.0;
            } else {
                const int lines = 1 + random.bounded(6);
                for (int l = 0; l < lines; ++l) {
                    TestLine line = menu[random.bounded(menu.size())];
                    line.quantity = 1 + random.bounded(5);
                    bill.lines << line;
                }
                const double gross = figuresOf(bill).gross;
                // Up to a tenth of the bill, in paise.
                bill.discount =
                    random.bounded(3) == 0 ? random.bounded(int(gross * 10)) / 100.0 : 0;
                bill.beforeTax = random.bounded(3) == 0;
                bill.composition = random.bounded(5) == 0;
            }
            bills << bill;
        }
    }
    return bills;
}

} // namespace kovrano::test

// The accountant's summary of one month, by day and by item: in a store that holds only that
// month's bills, and in one where the same month lies among 1,000,000 bills. The cost must follow
// the month's bills, not the whole store.

#include "data/salessummary.h"
#include "filledstore.h"
#include "ratios.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace kovrano;

namespace {

constexpr int kBillsADay = 300;
constexpr int kLinesABill = 3;
// The month summed: days 3000 to 3030 of the big store, far from either end of it.
const QDate kFirstDay(2018, 1, 1);
const QDate kMonthFrom(2026, 3, 1);
const QDate kMonthTo(2026, 3, 31);
constexpr int kMonthOnly = 0; // the store's size argument for the month alone

const char *const kItems[] = {"Masala Dosa", "Paneer Tikka", "Dal Makhani", "Rasmalai",
                              "Veg Biryani", "Lassi",        "Idli Sambar", "Gulab Jamun"};

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Bills kBillsADay a day, each of kLinesABill lines with its details, dated from kFirstDay on:
// `rows` of them, or (kMonthOnly) just those of the summed month, numbered as in the big store.
void fillSalesOnServer(QSqlDatabase &db, int first, int last);

void fillSales(Store &store, int rows)
{
    const int first = rows == kMonthOnly ? int(kFirstDay.daysTo(kMonthFrom)) * kBillsADay : 0;
    const int last = rows == kMonthOnly ? (int(kFirstDay.daysTo(kMonthTo)) + 1) * kBillsADay : rows;
    Connection c = store.connect(Database::BillS);
    QSqlDatabase db = c.database();
    if (store.onServer()) {
        fillSalesOnServer(db, first, last);
        return;
    }
    if (!db.transaction())
        qFatal("cannot begin filling the bills");
    QSqlQuery bill(db), details(db), line(db);
    if (!bill.prepare(R"(INSERT INTO "Billl" ("Bno", "bdate", "amt") VALUES (?, ?, ?))") ||
        !details.prepare(R"(INSERT INTO "BillDetails" ("Bno", "Gross", "CGST", "SGST",
            "Discount", "Net", "Tableno", "Username", "Scheme", "DiscountMode", "Rounding",
            "SettledAt") VALUES (?, ?, ?, ?, 0, ?, 4, 'ravi', 'regular', 'after-tax', 'exact',
            ?))") ||
        !line.prepare(R"(INSERT INTO "BillLines" ("Bno", "LineNo", "Item", "Qty", "Price",
            "Amount") VALUES (?, ?, ?, ?, ?, ?))"))
        qFatal("cannot prepare filling the bills: %s %s %s", qPrintable(bill.lastError().text()),
               qPrintable(details.lastError().text()), qPrintable(line.lastError().text()));
    for (int i = first; i < last; ++i) {
        const QDate day = kFirstDay.addDays(i / kBillsADay);
        double gross = 0;
        for (int l = 0; l < kLinesABill; ++l) {
            const int quantity = 1 + (i + l) % 3;
            const double price = 40 + 5 * ((i * 7 + l) % 20);
            line.addBindValue(i + 1);
            line.addBindValue(l + 1);
            line.addBindValue(QString::fromLatin1(kItems[(i + 3 * l) % 8]));
            line.addBindValue(quantity);
            line.addBindValue(price);
            line.addBindValue(quantity * price);
            if (!line.exec())
                qFatal("cannot fill the lines: %s", qPrintable(line.lastError().text()));
            gross += quantity * price;
        }
        const double tax = gross * 0.025;
        details.addBindValue(i + 1);
        details.addBindValue(gross);
        details.addBindValue(tax);
        details.addBindValue(tax);
        details.addBindValue(gross + 2 * tax);
        details.addBindValue(day.startOfDay(Qt::UTC).toString(Qt::ISODateWithMs));
        if (!details.exec())
            qFatal("cannot fill the details: %s", qPrintable(details.lastError().text()));
        bill.addBindValue(i + 1);
        bill.addBindValue(store.dialect().toStore(ColumnType::Date, day));
        bill.addBindValue(gross + 2 * tax);
        if (!bill.exec())
            qFatal("cannot fill the bills: %s", qPrintable(bill.lastError().text()));
    }
    bill.finish();
    details.finish();
    line.finish();
    if (!db.commit())
        qFatal("cannot commit the bills: %s", qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    run(q, QStringLiteral("ANALYZE"));
}

// The same bills made by the server itself: the lines first, the details summed from them, and
// the bills from the details.
void fillSalesOnServer(QSqlDatabase &db, int first, int last)
{
    QStringList items;
    for (const char *item : kItems)
        items << QStringLiteral("'%1'").arg(QLatin1String(item));
    QSqlQuery q(db);
    const QString quantity = QStringLiteral("(1 + (g - 1 + l) % 3)");
    const QString price = QStringLiteral("(40 + 5 * (((g - 1) * 7 + l) % 20))");
    run(q, QStringLiteral(R"(INSERT INTO "BillLines" ("Bno", "LineNo", "Item", "Qty", "Price",
        "Amount") SELECT g, l + 1, (ARRAY[%1])[(g - 1 + 3 * l) % 8 + 1], %2, %3, %2 * %3
        FROM generate_series(%4, %5) AS g, generate_series(0, %6) AS l ORDER BY g, l)")
               .arg(items.join(QLatin1Char(',')), quantity, price)
               .arg(first + 1)
               .arg(last)
               .arg(kLinesABill - 1));
    run(q, QStringLiteral(R"(INSERT INTO "BillDetails" ("Bno", "Gross", "CGST", "SGST", "Discount",
        "Net", "Tableno", "Username", "Scheme", "DiscountMode", "Rounding", "SettledAt")
        SELECT "Bno", SUM("Amount"), SUM("Amount") * 0.025, SUM("Amount") * 0.025, 0,
        SUM("Amount") * 1.05, 4, 'ravi', 'regular', 'after-tax', 'exact', '2026-01-01T00:00:00.000Z'
        FROM "BillLines" GROUP BY "Bno" ORDER BY "Bno")"));
    run(q, QStringLiteral(R"(INSERT INTO "Billl" ("Bno", "bdate", "amt") SELECT "Bno",
        DATE '%1' + (("Bno" - 1) / %2)::int, "Net" FROM "BillDetails" ORDER BY "Bno")")
               .arg(kFirstDay.toString(Qt::ISODate))
               .arg(kBillsADay));
    run(q, QStringLiteral("ANALYZE"));
}

// The store of that many bills: SQLite files, or the server database that
// KOVRANO_BENCH_DATABASE names with %1 for the size (postgresql://USER@HOST:PORT/sales_%1).
bench::FilledStore &salesStore(int rows)
{
    return bench::filledStore<fillSales>(rows, qEnvironmentVariable("KOVRANO_BENCH_DATABASE"));
}

// The month summed by day and by item, as "kovrano sales" does for each.
void BM_SalesMonth(benchmark::State &state)
{
    Store &store = *salesStore(int(state.range(0))).store;
    QString error;
    for (auto _ : state) {
        SalesByDay days;
        SalesByItem items;
        if (!salesByDay(store, kMonthFrom, kMonthTo, &days, &error) ||
            !salesByItem(store, kMonthFrom, kMonthTo, &items, &error))
            state.SkipWithError(qPrintable(error));
        if (days.total.bills != 31 * kBillsADay)
            state.SkipWithError("the month's bills were not all summed");
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_SalesMonth)->Arg(kMonthOnly)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::FilledStoresOwner stores; // ends before the application
    return bench::runWithRatios(
        argc, argv,
        {{"sales_month_1m_vs_month_only", "BM_SalesMonth/1000000", "BM_SalesMonth/0", 1.5}});
}

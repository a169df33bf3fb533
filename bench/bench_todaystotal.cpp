// Today's total with 100 and with 1,000,000 stored bills, a hundred of them today in both: the
// cost must follow today's bills, not the whole table. Also the start-up check of the store
// (opening it, with its quick check of every page) at both sizes.

#include "data/store.h"
#include "data/todaystotal.h"
#include "filledstore.h"
#include "ratios.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace kovrano;

namespace {

const QDate kToday(2026, 12, 12);
constexpr int kBillsADay = 100;

// A hundred bills a day, the last hundred dated today.
void fillBillsByDay(Store &store, int rows)
{
    Connection c = store.connect(Database::BillS);
    QSqlDatabase db = c.database();
    if (!db.transaction())
        qFatal("cannot begin filling the bills");
    QSqlQuery q(db);
    if (!q.prepare("INSERT INTO Billl (Bno, bdate, amt) VALUES (?, ?, ?)"))
        qFatal("cannot prepare filling the bills");
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(i + 1);
        q.addBindValue(kToday.addDays(-((rows - 1 - i) / kBillsADay)).toString(Qt::ISODate));
        q.addBindValue(i * 1.5);
        if (!q.exec())
            qFatal("cannot fill the bills");
    }
    q.finish();
    if (!db.commit())
        qFatal("cannot commit the bills");
}

// The bills store, SQLite files made once per size.
bench::FilledStore &storeWithBillsByDay(int rows)
{
    return bench::filledStore<fillBillsByDay>(rows);
}

void BM_TodaysTotal(benchmark::State &state)
{
    Store &store = *storeWithBillsByDay(int(state.range(0))).store;
    QString error;
    for (auto _ : state) {
        const std::optional<double> total = todaysTotal(store, kToday, &error);
        if (!total)
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TodaysTotal)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Opening the store as the program starts: every file checked whole, page by page.
void BM_OpenStore(benchmark::State &state)
{
    const QString folder = storeWithBillsByDay(int(state.range(0))).dir.path();
    QString error;
    for (auto _ : state) {
        std::unique_ptr<Store> store = Store::sqlite(folder);
        if (!store->open(&error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_OpenStore)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::FilledStoresOwner stores; // ends before the application
    return bench::runWithRatios(
        argc, argv,
        {{"todays_total_1m_vs_100", "BM_TodaysTotal/1000000", "BM_TodaysTotal/100", 2.0}});
}

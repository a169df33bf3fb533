// Today's total with 100 and with 1,000,000 stored bills, a hundred of them today in both: the
// cost must follow today's bills, not the whole table. Also the start-up check of the store
// (opening it, with its quick check of every page) at both sizes.

#include "data/store.h"
#include "data/todaystotal.h"
#include "ratios.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace kovrano;

namespace {

const QDate kToday(2026, 12, 12);
constexpr int kBillsADay = 100;

struct BillStore
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

// A hundred bills a day, the last hundred dated today; made once per size.
BillStore &storeWithBills(int rows)
{
    static std::map<int, std::unique_ptr<BillStore>> cache;
    auto &slot = cache[rows];
    if (!slot) {
        slot = std::make_unique<BillStore>();
        slot->store = Store::sqlite(slot->dir.path());
        QString error;
        if (!slot->store->open(&error))
            qFatal("%s", qPrintable(error));
        Connection c = slot->store->connect(Database::BillS);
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
    return *slot;
}

void BM_TodaysTotal(benchmark::State &state)
{
    Store &store = *storeWithBills(int(state.range(0))).store;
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
    const QString folder = storeWithBills(int(state.range(0))).dir.path();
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
    return bench::runWithRatios(
        argc, argv,
        {{"todays_total_1m_vs_100", "BM_TodaysTotal/1000000", "BM_TodaysTotal/100", 2.0}});
}

// Reaching the last row of the bills table through a record source, with 10 and with
// 1,000,000 stored rows: the cost must not grow with the table.

#include "data/recordsource.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace kovrano;

namespace {

struct Filled {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

Store &storeWithBills(int rows)
{
    static std::map<int, std::unique_ptr<Filled>> cache;
    auto &slot = cache[rows];
    if (!slot) {
        slot = std::make_unique<Filled>();
        slot->store = Store::sqlite(slot->dir.path());
        QString error;
        if (!slot->store->open(&error))
            qFatal("%s", qPrintable(error));
        Connection c = slot->store->connect(Database::BillS);
        QSqlDatabase db = c.database();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO Billl (Bno, bdate, amt) VALUES (?, '2026-12-12', ?)");
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(i * 1.5);
            q.exec();
        }
        db.commit();
    }
    return *slot->store;
}

void BM_OpenAndMoveLast(benchmark::State &state)
{
    Store &store = storeWithBills(int(state.range(0)));
    for (auto _ : state) {
        RecordSource rs(store, Database::BillS, "Adodc3");
        rs.setRecordSource("Billl");
        rs.refresh();
        rs.moveLast();
        benchmark::DoNotOptimize(rs.value("Bno"));
        rs.close();
    }
}
BENCHMARK(BM_OpenAndMoveLast)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

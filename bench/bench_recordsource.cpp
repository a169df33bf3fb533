// Reaching the last row of the bills table through a record source, with 10 and with
// 1,000,000 stored rows: the cost must not grow with the table.

#include "data/recordsource.h"
#include "data/store.h"
#include "filledstore.h"
#include "ratios.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace kovrano;

namespace {

void BM_OpenAndMoveLast(benchmark::State &state)
{
    Store &store = *bench::storeWithBills(int(state.range(0))).store;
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
    bench::FilledStoresOwner stores; // ends before the application
    return bench::runWithRatios(argc, argv,
                                {{"record_source_last_row_1m_vs_10", "BM_OpenAndMoveLast/1000000",
                                  "BM_OpenAndMoveLast/10", 1.5}});
}

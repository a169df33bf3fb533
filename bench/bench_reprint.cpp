// Reprinting a stored bill in a store of 1,000,000 bills: the oldest against the newest. The
// bill is found through the index on its number, so the oldest costs no more than the newest;
// a scan from either end would make one of them walk the whole table. Measured is the whole
// reprint: the bill read back, made out as its duplicate and printed into a PDF file in memory.

#include "core/billprint.h"
#include "core/billreprint.h"
#include "core/machinesettings.h"
#include "filledstore.h"
#include "ratios.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

using namespace kovrano;

namespace {

constexpr int kBills = 1000000;

void BM_Reprint(benchmark::State &state)
{
    Store &store = *bench::storeWithBills(kBills).store;
    const MemorySettings settings;
    const qint64 number = state.range(0);
    for (auto _ : state) {
        QString error;
        const std::optional<BillDocument> bill = storedDuplicate(store, settings, number, &error);
        if (!bill) {
            state.SkipWithError(error.isEmpty() ? "no such bill" : qPrintable(error));
            break;
        }
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        QPdfWriter writer(&file);
        if (!printBill(writer, *bill, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        benchmark::DoNotOptimize(file.size());
    }
}
BENCHMARK(BM_Reprint)->Arg(1)->Arg(kBills)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::FilledStoresOwner stores; // ends before the application
    return bench::runWithRatios(
        argc, argv, {{"reprint_oldest_1m_vs_newest", "BM_Reprint/1", "BM_Reprint/1000000", 1.5}});
}

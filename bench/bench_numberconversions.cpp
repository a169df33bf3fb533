// The four bill conversions on the kind of texts and values a bill holds.

#include "data/numberconversions.h"

#include <benchmark/benchmark.h>

#include <QString>

using namespace kovrano;

namespace {

const QString BillTexts[] = {QStringLiteral("240"),     QStringLiteral("85.5"),
                             QStringLiteral("325.5"),   QStringLiteral("8.1375"),
                             QStringLiteral("0"),       QStringLiteral("37.035"),
                             QStringLiteral(" 2 "),     QStringLiteral("1E+15"),
                             QStringLiteral("12 5abc"), QStringLiteral("")};

// Amounts and taxes as the bill computes them; 12345.125 is an exact tie at seven digits and
// takes the slow exact path of SingleText.
const double BillValues[] = {240.0,        85.5,   325.5,   0.1 + 0.2, 12.345 * 3,
                             341.775 - 41, 8.1375, 2.49975, 1e15,      12345.125};

void BM_LeadingNumber(benchmark::State &state)
{
    const QString &text = BillTexts[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(LeadingNumber(text));
    state.SetLabel(text.toStdString());
}

void BM_StrictNumber(benchmark::State &state)
{
    const QString &text = BillTexts[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(StrictNumber(text));
    state.SetLabel(text.toStdString());
}

void BM_NumberText(benchmark::State &state)
{
    const double value = BillValues[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(NumberText(value));
    state.SetLabel(NumberText(value).toStdString());
}

void BM_SingleText(benchmark::State &state)
{
    const double value = BillValues[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(SingleText(value));
    state.SetLabel(SingleText(value).toStdString());
}

} // namespace

BENCHMARK(BM_LeadingNumber)->DenseRange(0, std::size(BillTexts) - 1);
BENCHMARK(BM_StrictNumber)->DenseRange(0, std::size(BillTexts) - 1);
BENCHMARK(BM_NumberText)->DenseRange(0, std::size(BillValues) - 1);
BENCHMARK(BM_SingleText)->DenseRange(0, std::size(BillValues) - 1);

BENCHMARK_MAIN();

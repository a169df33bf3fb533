#pragma once
// Runs the registered benchmarks with their repetitions interleaved and prints, for each target,
// one line "ratio NAME VALUE target <= TARGET" from the medians of the compared benchmarks'
// repetitions. main() returns non-zero when a ratio misses its target or cannot be computed.
//
//   return kovrano::bench::runWithRatios(argc, argv, {
//       {"bill_open_1m_vs_10", "BM_OpenBillScreen/1000000", "BM_OpenBillScreen/10", 1.5}});

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kovrano::bench {

struct RatioTarget
{
    std::string name;
    std::string numerator;   // a benchmark's full name, as printed
    std::string denominator; // the one it is compared with
    double target;           // the ratio must be at most this
};

// Keeps the console output and the time of every repetition of every benchmark.
class RepetitionReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
    }
    double median(const std::string &name) const
    {
        auto it = times.find(name);
        if (it == times.end() || it->second.empty())
            return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> times;
};

// `repetitions` of each benchmark (at least 5), the compared cases interleaved in one run,
// unless the command line says otherwise.
inline int runWithRatios(int argc, char **argv, const std::vector<RatioTarget> &targets,
                         int repetitions = 7)
{
    std::vector<std::string> extra = {"--benchmark_repetitions=" + std::to_string(repetitions),
                                      "--benchmark_enable_random_interleaving=true"};
    std::vector<char *> args(argv, argv + argc);
    for (std::string &e : extra) {
        const std::string flag = e.substr(0, e.find('='));
        bool given = false;
        for (int i = 1; i < argc; ++i)
            given = given || std::string(argv[i]).rfind(flag, 0) == 0;
        if (!given)
            args.push_back(e.data());
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int failed = 0;
    for (const RatioTarget &t : targets) {
        const double num = reporter.median(t.numerator);
        const double den = reporter.median(t.denominator);
        if (num < 0 || den <= 0) {
            if (reporter.times.empty())
                continue; // a filtered run measured none of them
            std::printf("ratio %s missing target <= %.2f (not measured: %s / %s)\n", t.name.c_str(),
                        t.target, t.numerator.c_str(), t.denominator.c_str());
            ++failed;
            continue;
        }
        const double ratio = num / den;
        std::printf("ratio %s %.2f target <= %.2f\n", t.name.c_str(), ratio, t.target);
        if (ratio > t.target)
            ++failed;
    }
    std::fflush(stdout);
    return failed ? 1 : 0;
}

} // namespace kovrano::bench

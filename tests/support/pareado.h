#pragma once
// Benchmarks of a pair: our side and a baseline doing the same work, run in the same process
// over several rounds with the order alternating each round (ours first, then the baseline
// first), so a busy moment of the machine falls on both sides alike. Each round gives a ratio
// ours / baseline; the median and the minimum of those ratios are printed at the end.
//
//   bv::bench::pair("Copia", rounds, [] { ...; return seconds; }, [] { ...; return seconds; });
//   ... benchmark::RunSpecifiedBenchmarks(); bv::bench::printRatios();
//
// Each side returns the seconds it measured itself (setup and cleanup left out of them).

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bv::bench {

struct PairRecord
{
    std::string name;
    std::vector<double> ours, base, ratios;
};

inline std::vector<PairRecord> &records()
{
    static std::vector<PairRecord> r;
    return r;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Rounds from BV_BENCH_ROUNDS when set, else `fallback`.
inline int rounds(int fallback)
{
    const int r = qEnvironmentVariableIntValue("BV_BENCH_ROUNDS");
    return r > 0 ? r : fallback;
}

// Registers the pair as one Google Benchmark of `roundCount` iterations (its time: ours).
// A side returning a negative time failed: the benchmark stops with that error.
inline void pair(const std::string &name, int roundCount, std::function<double()> ours, std::function<double()> base)
{
    records().push_back({name, {}, {}, {}});
    const size_t index = records().size() - 1;
    benchmark::RegisterBenchmark(name.c_str(), [index, ours, base](benchmark::State &state) {
        PairRecord &rec = records()[index];
        int round = 0;
        for (auto _ : state) {
            double o = 0, b = 0;
            if (round++ % 2 == 0) {
                o = ours();
                b = base();
            } else {
                b = base();
                o = ours();
            }
            if (o < 0 || b < 0) {
                state.SkipWithError(o < 0 ? "our side failed" : "the baseline failed");
                return;
            }
            state.SetIterationTime(o);
            rec.ours.push_back(o);
            rec.base.push_back(b);
            rec.ratios.push_back(b > 0 ? o / b : 0);
        }
        state.counters["base_ms"] = median(rec.base) * 1000;
        state.counters["ratio_median"] = median(rec.ratios);
        state.counters["ratio_min"] = rec.ratios.empty() ? 0 : *std::min_element(rec.ratios.begin(), rec.ratios.end());
    })->Iterations(roundCount)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The paired ratios of every pair run, one line each; call it last.
inline void printRatios()
{
    std::printf("\nPaired ratios (ours / baseline, order alternating each round), %d cores:\n",
                QThread::idealThreadCount());
    for (const PairRecord &r : records()) {
        if (r.ratios.empty())
            continue;
        std::printf("%-34s ours %9.1f ms, baseline %9.1f ms, ratio median %.2f, min %.2f (%zu rounds)\n",
                    r.name.c_str(), median(r.ours) * 1000, median(r.base) * 1000, median(r.ratios),
                    *std::min_element(r.ratios.begin(), r.ratios.end()), r.ratios.size());
    }
    std::fflush(stdout);
}

} // namespace bv::bench

#pragma once

// A benchmark and its baseline registered in rounds that alternate
// A B B A A B B A ..., so that a machine that speeds up or slows down during
// the run (other programs on the same cores, caches, the database's files)
// weighs on both sides alike. Each round is a run of its own under the
// benchmark's name; bench/ratios.py takes the median of each side's rounds.

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

struct Rounds
{
    int pairs = 2;           // A B B A counts two pairs
    int iterations = 1;      // timed iterations per round
    bool wallTime = false;   // time by the wall clock (work in another process)
    bool manualTime = false; // the benchmark sets each iteration's time itself
    bool processCpu = false; // CPU time of every thread, not only the benchmark's
    benchmark::TimeUnit unit = benchmark::kMillisecond;
};

template <class A, class B>
void RegisterAlternating(const std::string &name, const Rounds &rounds, A side, B baseline)
{
    const std::string baselineName = name + "_Baseline";
    for (int round = 0; round < 2 * rounds.pairs; ++round) {
        const bool baselineFirst = round % 2 == 1; // A B, then B A
        for (int k = 0; k < 2; ++k) {
            const bool isBaseline = (k == 0) == baselineFirst;
            benchmark::internal::Benchmark *b =
                isBaseline ? benchmark::RegisterBenchmark(baselineName.c_str(), baseline)
                           : benchmark::RegisterBenchmark(name.c_str(), side);
            b->Unit(rounds.unit)->Iterations(rounds.iterations);
            if (rounds.manualTime)
                b->UseManualTime();
            else if (rounds.wallTime)
                b->UseRealTime();
            if (rounds.processCpu)
                b->MeasureProcessCPUTime();
        }
    }
}

} // namespace bench

// What every benchmark program shares: its main (bench_main.cpp) prints, after
// the usual table, the time of each implementation divided by the time of the
// baseline measured for the same goal in the same run, so results are read as
// ratios rather than as absolute times that depend on the machine.
//
// Naming: a benchmark is registered as "<goal>/<implementation>", and the one
// that serves as the goal's baseline calls MarkBaseline(state). Runs with the
// same goal and the same arguments are compared.
//
// Besides the cpu time, a counter whose name ends in "_ns" is a time figure
// the benchmark measured itself (a latency percentile, say): the table also
// gives its ratio to the baseline's counter of the same name, as
// "<goal> [<counter>]".
//
// The program also counts heap allocations, so a benchmark can show that a
// path meant to be allocation-free stays so (counter "allocs/iter").
#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

namespace Orrin::Bench {

inline constexpr const char* kBaselineLabel = "baseline";
inline constexpr const char* kTimeFigureSuffix = "_ns";

inline void MarkBaseline(benchmark::State& state)
{
    state.SetLabel(kBaselineLabel);
}

// Heap allocations made by the calling thread so far (every form of new).
std::uint64_t AllocationCount();

// Counts the allocations from its construction to Report, per iteration.
// Construct it right before the timed loop so set-up is not counted.
class CAllocationMeter
{
public:
    CAllocationMeter() : m_start(AllocationCount()) {}

    void Report(benchmark::State& state) const
    {
        state.counters["allocs/iter"] =
            benchmark::Counter(static_cast<double>(AllocationCount() - m_start), benchmark::Counter::kAvgIterations);
    }

private:
    std::uint64_t m_start;
};

} // namespace Orrin::Bench

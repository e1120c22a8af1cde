// CCharString against std::string and the C library.
//
// string_append: appending short words to an empty string in a loop; the
// growth by half keeps it amortized constant, like std::string.
// string_format: formatting into a string that already has room; it must not
// allocate, and should cost about what snprintf into a stack buffer costs.
// string_replace: replacing every occurrence of a pattern; Replace allocates
// exactly once, where the usual in-place find/replace loop of std::string moves
// the tail once per occurrence.
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "core/text/char_string.h"

namespace {

using Orrin::Bench::AllocationCount;
using Orrin::Bench::CAllocationMeter;
using Orrin::Bench::MarkBaseline;
using Orrin::Core::CCharString;

constexpr const char* kWords[] = {"gain ", "cutoff ", "resonance ", "mix "};

void AppendCharString(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        CCharString text;
        for (int i = 0; i < count; ++i)
            text.Append(kWords[i & 3]);
        benchmark::DoNotOptimize(text.GetBuffer());
    }
    allocations.Report(state);
}

void AppendStdString(benchmark::State& state)
{
    MarkBaseline(state);
    const int count = static_cast<int>(state.range(0));
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text.append(kWords[i & 3]);
        benchmark::DoNotOptimize(text.data());
    }
    allocations.Report(state);
}

void FormatCharString(benchmark::State& state)
{
    CCharString text;
    text.Reserve(50);
    int channel = 0;
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        text.Format("Channel %d", ++channel & 1023);
        benchmark::DoNotOptimize(text.GetBuffer());
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
}

void FormatSnprintf(benchmark::State& state)
{
    MarkBaseline(state);
    char text[51];
    int channel = 0;
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        std::snprintf(text, sizeof text, "Channel %d", ++channel & 1023);
        benchmark::DoNotOptimize(text);
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
}

// A line of a generated skin with a placeholder for the parameter name, repeated.
std::string ReplaceSource(int lines)
{
    std::string source;
    for (int i = 0; i < lines; ++i)
        source += "<knob param=\"$(id)\" text=\"$(id) value\" width=\"40\" height=\"40\"/>\n";
    return source;
}

constexpr const char* kPattern = "$(id)";
constexpr const char* kReplacement = "filter_cutoff";

// Counts only the replacement itself: restoring the source between iterations
// allocates differently for the two classes and is not what is compared.
void ReportReplaceAllocations(benchmark::State& state, std::uint64_t allocations)
{
    state.counters["replace allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void ReplaceCharString(benchmark::State& state)
{
    const std::string source = ReplaceSource(static_cast<int>(state.range(0)));
    CCharString text;
    std::uint64_t allocations = 0;
    for (auto _ : state)
    {
        text.Set(source.c_str());
        const std::uint64_t before = AllocationCount();
        benchmark::DoNotOptimize(text.Replace(kPattern, kReplacement));
        allocations += AllocationCount() - before;
        benchmark::DoNotOptimize(text.GetBuffer());
    }
    ReportReplaceAllocations(state, allocations);
}

void ReplaceStdString(benchmark::State& state)
{
    MarkBaseline(state);
    const std::string source = ReplaceSource(static_cast<int>(state.range(0)));
    const std::size_t patternLength = std::char_traits<char>::length(kPattern);
    const std::size_t replacementLength = std::char_traits<char>::length(kReplacement);
    std::string text;
    std::uint64_t allocations = 0;
    for (auto _ : state)
    {
        text.assign(source);
        const std::uint64_t before = AllocationCount();
        int replaced = 0;
        for (std::size_t at = text.find(kPattern); at != std::string::npos;
             at = text.find(kPattern, at + replacementLength))
        {
            text.replace(at, patternLength, kReplacement);
            ++replaced;
        }
        allocations += AllocationCount() - before;
        benchmark::DoNotOptimize(replaced);
        benchmark::DoNotOptimize(text.data());
    }
    ReportReplaceAllocations(state, allocations);
}

BENCHMARK(AppendCharString)->Name("string_append/CCharString")->Arg(16)->Arg(1024);
BENCHMARK(AppendStdString)->Name("string_append/std::string")->Arg(16)->Arg(1024);

BENCHMARK(FormatCharString)->Name("string_format/CCharString::Format");
BENCHMARK(FormatSnprintf)->Name("string_format/snprintf");

BENCHMARK(ReplaceCharString)->Name("string_replace/CCharString")->Arg(4)->Arg(64);
BENCHMARK(ReplaceStdString)->Name("string_replace/std::string")->Arg(4)->Arg(64);

} // namespace

// The main of every benchmark program: runs the benchmarks with the console
// table and then prints each implementation's time as a ratio of its goal's
// baseline (see bench_support.h). Also replaces the global allocation
// functions to count allocations.
#include "bench/bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Per thread, so counting costs no atomic operation and other threads of the
// library do not disturb a benchmark's figures.
thread_local std::uint64_t t_allocations = 0;

// A request for zero bytes becomes one byte, because malloc(0) may return null, which would be
// taken for a failure here, while operator new must give a non-null pointer. The count goes up
// before the allocation, once per call whatever the size.
void* CountedAllocate(std::size_t size)
{
    ++t_allocations;
    void* p = std::malloc(size ? size : 1);
    // Allocation failure ends the process, as everywhere in the system.
    if (!p)
        std::abort();
    return p;
}

// The aligned forms too: arrays of the framework allocate through them.
void* CountedAllocateAligned(std::size_t size, std::align_val_t alignment)
{
    ++t_allocations;
    // posix_memalign accepts only powers of two that are multiples of the pointer size, so smaller
    // alignments are raised: with 8-byte pointers a request for 4 becomes 8, and one for 64 stays
    // 64.
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    void* p = nullptr;
    if (posix_memalign(&p, align, size ? size : 1) != 0)
        std::abort();
    return p;
}

} // namespace

// Replaced as a set with the deletes below: memory from malloc and from posix_memalign alike is
// released with free, so each new here matches each delete. A form left to the standard library
// would go uncounted and could pair with the wrong release function.
void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
// The no-throw forms share the same path, so on exhaustion they end the process too instead of
// returning null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms ignore the size, since free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new(std::size_t size, std::align_val_t alignment) { return CountedAllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return CountedAllocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return CountedAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return CountedAllocateAligned(size, alignment);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace Orrin::Bench {

// Nothing resets the count and deletes do not lower it, so a caller takes the difference of two
// readings. Both must be made on the same thread, as each thread sees only its own counter.
std::uint64_t AllocationCount()
{
    return t_allocations;
}

namespace {

// Lets the console reporter print as usual while it gathers each run by goal and arguments. The
// ratios have to wait for Finalize, because a baseline may be reported after the implementations
// compared with it.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            Collect(run);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        PrintRatios();
    }

private:
    // One implementation within a goal. Collect fills this with a positional initializer, so the
    // order of the fields matters there.
    struct SImplementation
    {
        std::string name;
        bool baseline = false;
        double seconds = 0; // cpu time per iteration, summed over repetitions
        int runs = 0;
        double aggregateMean = 0; // when only aggregates are reported
        std::int64_t family = 0;
        // Time figures the benchmark measured itself (see kTimeFigureSuffix),
        // summed over repetitions, or their aggregate mean.
        std::map<std::string, double> figures;
        std::map<std::string, double> aggregateFigures;

        // Single repetitions win over the library's own mean, so when both are reported nothing is
        // counted twice. Repetitions of 0.003, 0.004 and 0.005 s sum to 0.012 and give 0.004.
        double Mean() const { return runs > 0 ? seconds / runs : aggregateMean; }
        // Chooses between the two maps by the same test as Mean. A result of 0 also stands for
        // "not measured", which PrintRatios relies on to leave the figure out.
        double FigureMean(const std::string& figure) const
        {
            const auto& source = runs > 0 ? figures : aggregateFigures;
            const auto found = source.find(figure);
            if (found == source.end())
                return 0;
            return runs > 0 ? found->second / runs : found->second;
        }
    };

    struct SGoal
    {
        std::string goal;
        std::string args;
        std::vector<SImplementation> implementations;
        // Registration order of the first benchmark seen, so the table keeps
        // the programs' order when runs are interleaved.
        std::int64_t family = 0;
        // Position of the argument set within its family; it orders the goals that share a family.
        std::int64_t instance = 0;
    };

    // The pointer stays good only until the list of implementations grows or is sorted.
    static SImplementation* Find(SGoal& goal, const std::string& name)
    {
        for (SImplementation& candidate : goal.implementations)
            if (candidate.name == name)
                return &candidate;
        return nullptr;
    }

    void Collect(const Run& run)
    {
        // Of the aggregates only the mean is of use; median, deviation and the like are dropped
        // below, as are failed runs and those without iterations, which would divide by zero.
        const bool aggregateMean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
        if ((run.run_type != Run::RT_Iteration && !aggregateMean) || run.error_occurred || run.iterations <= 0)
            return;
        const std::string& family = run.run_name.function_name;
        // Only the first slash splits, so an implementation's name may contain more. A name
        // without one belongs to no goal and stays out of the ratios.
        const std::size_t slash = family.find('/');
        if (slash == std::string::npos)
            return;
        const std::string goal = family.substr(0, slash);
        // "string_append/CCharString" run with argument 16 gets the key "string_append", newline,
        // "16". The newline keeps goal and arguments from running together.
        const std::string key = goal + '\n' + run.run_name.args;
        // The size before the push is the index the new entry will have. Indices are stored
        // because pointers would dangle once the vector grows.
        auto [found, added] = m_index.try_emplace(key, m_goals.size());
        if (added)
            m_goals.push_back({goal, run.run_name.args, {}, run.family_index, run.per_family_instance_index});
        SGoal& entry = m_goals[found->second];
        // With interleaved runs a later family may report first; the smallest index seen decides
        // the goal's place in the table.
        if (run.family_index < entry.family)
        {
            entry.family = run.family_index;
            entry.instance = run.per_family_instance_index;
        }

        const std::string implementation = family.substr(slash + 1);
        SImplementation* target = Find(entry, implementation);
        if (!target)
        {
            // The baseline mark is taken from the label of the first run seen for this
            // implementation; later runs do not change it.
            entry.implementations.push_back(
                {implementation, run.report_label == kBaselineLabel, 0, 0, 0, run.family_index, {}, {}});
            std::sort(entry.implementations.begin(), entry.implementations.end(),
                      [](const SImplementation& a, const SImplementation& b) { return a.family < b.family; });
            // The push may have moved the elements and the sort reordered them, so the entry is
            // looked up again.
            target = Find(entry, implementation);
        }
        // The accumulated time covers all iterations of the run: 0.6 s over 200 iterations gives
        // 0.003 s.
        const double perIteration = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        if (aggregateMean)
        {
            target->aggregateMean = perIteration;
            for (const auto& [counter, value] : run.counters)
                if (IsTimeFigure(counter))
                    target->aggregateFigures[counter] = value.value;
            return;
        }
        target->seconds += perIteration;
        for (const auto& [counter, value] : run.counters)
            if (IsTimeFigure(counter))
                target->figures[counter] += value.value;
        ++target->runs;
    }

    // Gathers every line before printing, since the column widths depend on the longest names.
    void PrintRatios()
    {
        struct SLine
        {
            std::string goal, implementation, baseline;
            double ratio;
        };
        // Pointers are sorted instead of m_goals itself, whose positions m_index refers to.
        std::vector<const SGoal*> goals;
        for (const SGoal& goal : m_goals)
            goals.push_back(&goal);
        // For one benchmark registered with arguments 16 and 1024, the family is equal and the
        // instance puts 16 first.
        std::sort(goals.begin(), goals.end(), [](const SGoal* a, const SGoal* b) {
            return a->family != b->family ? a->family < b->family : a->instance < b->instance;
        });
        std::vector<SLine> lines;
        for (const SGoal* goalEntry : goals)
        {
            const SGoal& goal = *goalEntry;
            // If several implementations carry the mark, the last in registration order is used
            // and the others are compared with it.
            const SImplementation* baseline = nullptr;
            for (const SImplementation& candidate : goal.implementations)
                if (candidate.baseline)
                    baseline = &candidate;
            // Without a baseline time above zero there is nothing to divide by, so the goal is
            // left out, its time figures included.
            if (!baseline || baseline->Mean() <= 0)
                continue;
            const std::string name = goal.args.empty() ? goal.goal : goal.goal + '/' + goal.args;
            for (const SImplementation& candidate : goal.implementations)
                if (&candidate != baseline)
                    lines.push_back({name, candidate.name, baseline->name, candidate.Mean() / baseline->Mean()});
            // Then each time figure both measured, as "<goal> [<figure>]".
            const auto& figures = baseline->runs > 0 ? baseline->figures : baseline->aggregateFigures;
            // Only figures the baseline has are considered. For "render_ns" the line's goal reads
            // "MIDI flood 20000 vs 2000 events [render_ns]".
            for (const auto& entry : figures)
            {
                const std::string& figure = entry.first;
                const double base = baseline->FigureMean(figure);
                if (base <= 0)
                    continue;
                for (const SImplementation& candidate : goal.implementations)
                    if (&candidate != baseline && candidate.FigureMean(figure) > 0)
                        lines.push_back({name + " [" + figure + "]", candidate.name, baseline->name,
                                         candidate.FigureMean(figure) / base});
            }
        }
        if (lines.empty())
            return;

        // The starting widths are the lengths of the headings "goal" and "implementation", so
        // short names cannot make a column narrower than its heading.
        std::size_t goalWidth = 4, implementationWidth = 14;
        for (const SLine& line : lines)
        {
            goalWidth = std::max(goalWidth, line.goal.size());
            implementationWidth = std::max(implementationWidth, line.implementation.size());
        }
        std::FILE* out = stdout;
        std::fflush(out);
        std::fprintf(out, "\nRatio = cpu time / cpu time of the baseline of the same goal (below 1: faster)\n");
        std::fprintf(out, "%-*s  %-*s  %8s  %s\n", static_cast<int>(goalWidth), "goal",
                     static_cast<int>(implementationWidth), "implementation", "ratio", "baseline");
        for (const SLine& line : lines)
            std::fprintf(out, "%-*s  %-*s  %8.2f  %s\n", static_cast<int>(goalWidth), line.goal.c_str(),
                         static_cast<int>(implementationWidth), line.implementation.c_str(), line.ratio,
                         line.baseline.c_str());
        std::fflush(out);
    }

    static bool IsTimeFigure(const std::string& counter)
    {
        const std::size_t length = std::strlen(kTimeFigureSuffix);
        // The strict comparison rejects a counter named just "_ns" and keeps the subtraction from
        // wrapping on shorter names. "render_ns" passes, "allocs/iter" does not.
        return counter.size() > length && counter.compare(counter.size() - length, length, kTimeFigureSuffix) == 0;
    }

    std::vector<SGoal> m_goals;
    std::map<std::string, std::size_t> m_index;
};

// Only the console output gets the ratio table; other formats are meant for
// tools and stay exactly as the library writes them.
bool WantsConsole(int argc, char** argv)
{
    constexpr const char* kFormat = "--benchmark_format=";
    const std::size_t length = std::strlen(kFormat);
    bool console = true;
    // The last format given wins, and without one the answer is console.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kFormat, length) == 0)
            console = std::strcmp(argv[i] + length, "console") == 0;
    return console;
}

// Colour as the library's own console would: only on a terminal, unless
// switched off.
bool WantsColour(int argc, char** argv)
{
    constexpr const char* kColour = "--benchmark_color=";
    const std::size_t length = std::strlen(kColour);
    bool colour = isatty(STDOUT_FILENO) != 0;
    // The option can only take colour away: any value other than these three leaves the terminal's
    // answer as it was.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kColour, length) == 0)
        {
            const char* value = argv[i] + length;
            if (std::strcmp(value, "false") == 0 || std::strcmp(value, "no") == 0 || std::strcmp(value, "0") == 0)
                colour = false;
        }
    return colour;
}

} // namespace
} // namespace Orrin::Bench

int main(int argc, char** argv)
{
    // Both options are read before Initialize, which removes the flags it recognizes from argv.
    const bool console = Orrin::Bench::WantsConsole(argc, argv);
    const bool colour = Orrin::Bench::WantsColour(argc, argv);
    benchmark::Initialize(&argc, argv);
    // What Initialize left over is unknown to the library; it is reported and the program ends
    // with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (console)
    {
        const auto options = colour ? benchmark::ConsoleReporter::OO_ColorTabular
                                    : benchmark::ConsoleReporter::OO_Tabular;
        Orrin::Bench::CRatioReporter reporter(options);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    else
    {
        // With no reporter passed, the library chooses the one for the requested format.
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

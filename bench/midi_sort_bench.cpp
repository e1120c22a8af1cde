// Sorting MIDI events by time stamp against std::stable_sort (the baseline,
// which may allocate a buffer). The sort runs on the audio thread over buffers
// of up to 32000 events, so it must allocate nothing and stay near n log n.
//
// midi_sort_random: time stamps drawn from a few values, many ties.
// midi_sort_sorted: already in order, the common case for host events.
// midi_sort_reversed: the worst order for the merges.
#include <algorithm>
#include <random>
#include <vector>

#include "audio/midi/sort_events_by_time.h"
#include "bench/bench_support.h"

namespace {

using Orrin::Audio::MIDI::CMIDIEvent;
using Orrin::Bench::CAllocationMeter;
using Orrin::Bench::MarkBaseline;

enum EOrder { kRandom, kSorted, kReversed };

std::vector<CMIDIEvent> MakeEvents(int count, EOrder order)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> time(0, 255);
    std::vector<CMIDIEvent> events(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const double stamp = order == kRandom ? time(random) : order == kSorted ? i : count - i;
        events[i].SetTimeStamp(stamp);
        events[i].SetTag(i);
    }
    return events;
}

template <EOrder Order>
void SortOurs(benchmark::State& state)
{
    const std::vector<CMIDIEvent> input = MakeEvents(static_cast<int>(state.range(0)), Order);
    std::vector<CMIDIEvent> events = input;
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), events.begin());
        state.ResumeTiming();
        Orrin::Audio::MIDI::SortEventsByTime(events.data(), static_cast<int>(events.size()));
        benchmark::DoNotOptimize(events.data());
    }
    allocations.Report(state);
}

template <EOrder Order>
void SortStd(benchmark::State& state)
{
    MarkBaseline(state);
    const std::vector<CMIDIEvent> input = MakeEvents(static_cast<int>(state.range(0)), Order);
    std::vector<CMIDIEvent> events = input;
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), events.begin());
        state.ResumeTiming();
        std::stable_sort(events.begin(), events.end(), [](const CMIDIEvent& a, const CMIDIEvent& b) {
            return a.GetTimeStamp() < b.GetTimeStamp();
        });
        benchmark::DoNotOptimize(events.data());
    }
    allocations.Report(state);
}

} // namespace

BENCHMARK(SortOurs<kRandom>)->Name("midi_sort_random/SortEventsByTime")->Arg(256)->Arg(4096)->Arg(32000);
BENCHMARK(SortStd<kRandom>)->Name("midi_sort_random/std::stable_sort")->Arg(256)->Arg(4096)->Arg(32000);
BENCHMARK(SortOurs<kSorted>)->Name("midi_sort_sorted/SortEventsByTime")->Arg(4096)->Arg(32000);
BENCHMARK(SortStd<kSorted>)->Name("midi_sort_sorted/std::stable_sort")->Arg(4096)->Arg(32000);
BENCHMARK(SortOurs<kReversed>)->Name("midi_sort_reversed/SortEventsByTime")->Arg(4096)->Arg(32000);
BENCHMARK(SortStd<kReversed>)->Name("midi_sort_reversed/std::stable_sort")->Arg(4096)->Arg(32000);

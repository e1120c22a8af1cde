#include "audio/midi/sort_events_by_time.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/allocation_counter.h"

namespace Orrin::Audio::MIDI {
namespace {

// `count` events with time stamps drawn from `distinctTimes` values (many
// ties when few), tagged with their input position.
std::vector<CMIDIEvent> RandomEvents(int count, int distinctTimes, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> time(0, distinctTimes - 1);
    std::vector<CMIDIEvent> events(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        events[i].SetTimeStamp(time(random) * 0.5);
        events[i].SetTag(i);
        events[i].GetData()[0] = static_cast<uint8_t>(i);
        events[i].GetData()[3] = static_cast<uint8_t>(i >> 8);
    }
    return events;
}

// The reference: the standard stable sort on time stamps.
std::vector<CMIDIEvent> Reference(std::vector<CMIDIEvent> events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const CMIDIEvent& a, const CMIDIEvent& b) { return a.GetTimeStamp() < b.GetTimeStamp(); });
    return events;
}

void ExpectSameOrder(const std::vector<CMIDIEvent>& actual, const std::vector<CMIDIEvent>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        ASSERT_EQ(actual[i].GetTag(), expected[i].GetTag()) << "at " << i;
        // The bytes travel with the tag they were given with.
        ASSERT_EQ(actual[i].GetData()[0], static_cast<uint8_t>(actual[i].GetTag())) << "at " << i;
        ASSERT_EQ(actual[i].GetData()[3], static_cast<uint8_t>(actual[i].GetTag() >> 8)) << "at " << i;
        ASSERT_EQ(actual[i].GetTimeStamp(), expected[i].GetTimeStamp()) << "at " << i;
    }
}

TEST(SortEventsByTime, MatchesTheStandardStableSort)
{
    const struct
    {
        int count;
        int distinctTimes;
    } cases[] = {{1, 1},      {2, 1},      {2, 2},      {3, 2},     {3, 3},     {4, 2},     {5, 5},
                 {17, 3},     {100, 4},    {513, 7},    {1000, 10}, {1025, 1000}, {1537, 2}, {4096, 64},
                 {8191, 300}, {20000, 16}, {32000, 50}, {32000, 32000}};
    unsigned seed = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " events, " + std::to_string(c.distinctTimes) + " times");
        for (int run = 0; run < 2; ++run)
        {
            std::vector<CMIDIEvent> events = RandomEvents(c.count, c.distinctTimes, seed++);
            const std::vector<CMIDIEvent> expected = Reference(events);
            SortEventsByTime(events.data(), c.count);
            ExpectSameOrder(events, expected);
        }
    }
}

TEST(SortEventsByTime, HandlesSortedReversedAndShapedInputs)
{
    const int count = 32000;
    std::vector<std::vector<CMIDIEvent>> inputs;
    std::vector<CMIDIEvent> events = RandomEvents(count, 1, 0);
    for (int i = 0; i < count; ++i)
        events[i].SetTimeStamp(i);
    inputs.push_back(events); // sorted
    for (int i = 0; i < count; ++i)
        events[i].SetTimeStamp(count - i);
    inputs.push_back(events); // reversed
    for (int i = 0; i < count; ++i)
        events[i].SetTimeStamp(i % 600);
    inputs.push_back(events); // sorted runs
    for (int i = 0; i < count; ++i)
        events[i].SetTimeStamp(i < count / 2 ? count - i : i - count / 2);
    inputs.push_back(events); // two long runs in the wrong order
    for (std::vector<CMIDIEvent>& input : inputs)
    {
        const std::vector<CMIDIEvent> expected = Reference(input);
        SortEventsByTime(input.data(), count);
        ExpectSameOrder(input, expected);
    }
}

TEST(SortEventsByTime, IgnoresNullAndEmptyArraysAndSurvivesNaN)
{
    SortEventsByTime(nullptr, 10);
    CMIDIEvent one;
    one.SetTag(5);
    SortEventsByTime(&one, 0);
    SortEventsByTime(&one, -3);
    EXPECT_EQ(one.GetTag(), 5);

    // NaN time stamps order nothing, but every event must still be there once.
    std::vector<CMIDIEvent> events = RandomEvents(5000, 100, 99);
    for (int i = 0; i < 5000; i += 7)
        events[i].SetTimeStamp(NAN);
    SortEventsByTime(events.data(), 5000);
    std::vector<int> tags;
    for (const CMIDIEvent& event : events)
        tags.push_back(event.GetTag());
    std::sort(tags.begin(), tags.end());
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(tags[i], i);
}

TEST(SortEventsByTime, AllocatesNothing)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting needs a sanitizer build";
    for (const int count : {3, 100, 32000})
    {
        std::vector<CMIDIEvent> events = RandomEvents(count, 40, 7);
        Orrin::Testing::CAllocationCount allocations;
        SortEventsByTime(events.data(), count);
        EXPECT_EQ(allocations.Stop(), 0u) << count;
    }
}

// Runs the sort on a thread whose stack the test provides, filled with a
// pattern beforehand; the bytes no longer holding the pattern afterwards are
// the deepest stack the sort used.
class CStackProbe
{
public:
    static constexpr size_t kStackSize = 1 << 20;
    static constexpr unsigned char kPattern = 0xA5;

    CStackProbe()
    {
        m_stack = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~CStackProbe() { munmap(m_stack, kStackSize); }

    // Bytes of stack used to sort `events`; 0 when the thread could not run.
    size_t Measure(std::vector<CMIDIEvent>& events)
    {
        std::memset(m_stack, kPattern, kStackSize);
        m_events = &events;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstack(&attributes, m_stack, kStackSize);
        pthread_t thread;
        const bool started = pthread_create(&thread, &attributes, &Run, this) == 0;
        pthread_attr_destroy(&attributes);
        if (!started)
            return 0;
        pthread_join(thread, nullptr);
        // The stack grows down: find the lowest byte that was written.
        const auto* bytes = static_cast<const unsigned char*>(m_stack);
        size_t untouched = 0;
        while (untouched < kStackSize && bytes[untouched] == kPattern)
            ++untouched;
        return kStackSize - untouched;
    }

private:
    static void* Run(void* self)
    {
        std::vector<CMIDIEvent>& events = *static_cast<CStackProbe*>(self)->m_events;
        SortEventsByTime(events.data(), static_cast<int>(events.size()));
        return nullptr;
    }

    void* m_stack;
    std::vector<CMIDIEvent>* m_events = nullptr;
};

TEST(SortEventsByTime, KeepsItsStackBoundedWhateverTheCount)
{
    CStackProbe probe;
    // A thread that sorts nothing: its start-up and any thread-local storage
    // the C library and the sanitizers put on a given stack.
    std::vector<CMIDIEvent> none;
    std::vector<CMIDIEvent> small = RandomEvents(600, 40, 3);
    std::vector<CMIDIEvent> large = RandomEvents(32000, 40, 4);
    const size_t baseline = probe.Measure(none);
    ASSERT_GT(baseline, 0u) << "the probe thread did not run";
    // Below the baseline when the start-up reached deeper than the sort.
    const size_t smallUse = std::max(probe.Measure(small), baseline) - baseline;
    const size_t largeUse = std::max(probe.Measure(large), baseline) - baseline;
    // The event cache (512 events of a few dozen bytes) plus about log2(n)
    // frames of merging, with room for the sanitizers' frame padding.
    EXPECT_LT(largeUse, 64u * 1024) << "small " << smallUse;
    EXPECT_LT(largeUse, smallUse + 8 * 1024) << "small " << smallUse;
    EXPECT_TRUE(std::is_sorted(large.begin(), large.end(), [](const CMIDIEvent& a, const CMIDIEvent& b) {
        return a.GetTimeStamp() < b.GetTimeStamp();
    }));
}

} // namespace
} // namespace Orrin::Audio::MIDI

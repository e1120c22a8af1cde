/*
 * Checks the buffer that gathers MIDI events and shows them in time order, one block at a time.
 * Events enter through ReceiveEvent or ReceiveEvents; Sort orders them and limits the view to
 * those before an end time, with -1 for no limit. SortAndFlush then drops the events of the block
 * and moves the times of the rest back, so that they count from the start of the next one. The
 * tests read the view mostly as "time:tag" strings.
 */
#include "audio/midi/buffer_midi_target.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/allocation_counter.h"

namespace Orrin::Audio::MIDI {
namespace {

// An event without a tag of its own carries -1 and shows up as "2:-1", for example.
CMIDIEvent At(double time, int tag = -1)
{
    CMIDIEvent event;
    event.SetTimeStamp(time);
    event.SetTag(tag);
    return event;
}

// "time:tag" of every event the view shows.
std::vector<std::string> Shown(const IConstMIDIEvents& events)
{
    std::vector<std::string> shown;
    for (int i = 0; i < events.GetCount(); ++i)
    {
        const IConstMIDIEvent& event = events.GetItem(i);
        // The cast drops the fraction, so 0.5 reads as "0"; a test that depends on fractions has
        // to compare the time stamp itself.
        shown.push_back(std::to_string(static_cast<int>(event.GetTimeStamp())) + ":" +
                        std::to_string(event.GetTag()));
    }
    return shown;
}

using Shown_ = std::vector<std::string>;

// A vector of events the test owns, as producers hand them over.
class CEventList : public IConstMIDIEvents
{
public:
    explicit CEventList(std::vector<CMIDIEvent> events) : m_events(std::move(events)) {}
    int GetCount() const override { return static_cast<int>(m_events.size()); }
    const IConstMIDIEvent& GetItem(int index) const override { return m_events[index]; }

private:
    std::vector<CMIDIEvent> m_events;
};

TEST(BufferMIDITarget, ShowsTheEventsOfOneBlockInTimeOrderThenKeepsTheRestForTheNext)
{
    CBufferMIDITarget buffer(16);
    buffer.ReceiveEvent(At(5, 0));
    buffer.ReceiveEvent(At(2, 'a'));
    buffer.ReceiveEvents(CEventList({At(2, 'b'), At(9, 1)}));

    buffer.Sort(8);
    // 'a' is 97 and 'b' is 98. Both events have time 2 and keep their order of arrival, though one
    // came alone and the other in a vector. The event at 9 lies past the end of 8 and is hidden
    // but not lost.
    EXPECT_EQ(Shown(buffer.GetEvents()), (Shown_{"2:97", "2:98", "5:0"}));
    buffer.SortAndFlush(8);
    ASSERT_EQ(buffer.GetCount(), 1);
    buffer.Sort(-1);
    // The flush at 8 moved the remaining event from 9 to 1.
    EXPECT_EQ(Shown(buffer.GetEvents()), (Shown_{"1:1"}));
    EXPECT_EQ(buffer.GetCapacity(), 16);
}

TEST(BufferMIDITarget, SortLimitsTheViewToTheEventsBeforeTheEnd)
{
    CBufferMIDITarget buffer(8);
    buffer.Sort(10);
    EXPECT_EQ(buffer.GetEvents().GetCount(), 0) << "empty";

    buffer.ReceiveEvent(At(0));
    buffer.ReceiveEvent(At(3));
    buffer.Sort(0);
    EXPECT_EQ(buffer.GetEvents().GetCount(), 0) << "an event at the end time is not shown";
    buffer.Sort(3);
    // The end is exclusive: with an end of 3, the event at 0 is shown and the one at 3 is not.
    EXPECT_EQ(buffer.GetEvents().GetCount(), 1);
    buffer.Sort(10);
    EXPECT_EQ(buffer.GetEvents().GetCount(), 2) << "every event before the end";
    buffer.Sort(-1);
    EXPECT_EQ(buffer.GetEvents().GetCount(), 2);

    // The view follows the buffer while it shows all events.
    buffer.ReceiveEvent(At(1));
    // The new event is visible before any further Sort, so until then the view may be out of time
    // order.
    EXPECT_EQ(buffer.GetEvents().GetCount(), 3);
}

TEST(BufferMIDITarget, FlushingPastEveryEventEmptiesTheBuffer)
{
    CBufferMIDITarget buffer(8);
    buffer.ReceiveEvents(CEventList({At(1), At(2)}));
    buffer.SortAndFlush(64);
    EXPECT_EQ(buffer.GetCount(), 0);
    buffer.Sort(-1);
    EXPECT_EQ(buffer.GetEvents().GetCount(), 0);
}

TEST(BufferMIDITarget, SortsOnlyWhenSomethingArrivedSinceTheLastSort)
{
    CBufferMIDITarget buffer(8);
    buffer.ReceiveEvents(CEventList({At(4), At(1)}));
    buffer.Sort(-1);
    EXPECT_EQ(Shown(buffer.GetEvents()), (Shown_{"1:-1", "4:-1"}));

    // Disorder planted behind the buffer's back stays: no second sort.
    auto& first = const_cast<CMIDIEvent&>(dynamic_cast<const CMIDIEvent&>(buffer.GetEvents().GetItem(0)));
    // Writes into the buffer's own storage: 7 now stands before 4, which any sort would turn
    // round.
    first.SetTimeStamp(7);
    buffer.Sort(-1);
    EXPECT_EQ(Shown(buffer.GetEvents()), (Shown_{"7:-1", "4:-1"}));

    // An empty receive does not count as something arriving.
    buffer.ReceiveEvents(CEventList({}));
    buffer.Sort(-1);
    EXPECT_EQ(Shown(buffer.GetEvents()), (Shown_{"7:-1", "4:-1"}));

    buffer.ReceiveEvent(At(5));
    buffer.Sort(-1);
    // One arrival is enough to have everything sorted again, the planted disorder included.
    EXPECT_EQ(Shown(buffer.GetEvents()), (Shown_{"4:-1", "5:-1", "7:-1"}));

    buffer.Clear();
    EXPECT_EQ(buffer.GetCount(), 0);
    // Clear drops the events but keeps the room for them.
    EXPECT_EQ(buffer.GetCapacity(), 8);
}

TEST(BufferMIDITarget, ABufferWithoutCapacityDoublesItsRoomAsEventsArrive)
{
    CBufferMIDITarget buffer(0);
    EXPECT_EQ(buffer.GetCapacity(), 0);
    // The capacity after each single event: the first makes room for one, and after that a full
    // buffer doubles. The fourth event still fits into 4, the fifth leads to 8.
    const int capacities[] = {1, 2, 4, 4, 8};
    for (int i = 1; i <= 5; ++i)
    {
        // Times fall from 9 to 5 while tags rise from 1 to 5, so the events arrive in reverse time
        // order.
        EXPECT_TRUE(buffer.ReceiveEvent(At(10 - i, i)));
        EXPECT_EQ(buffer.GetCapacity(), capacities[i - 1]);
    }
    // A vector of events that does not fit doubles it too.
    EXPECT_TRUE(buffer.ReceiveEvents(CEventList({At(0), At(1), At(2), At(3)})));
    // Five events and four more make nine, one more than the 8 there is room for.
    EXPECT_EQ(buffer.GetCapacity(), 16);
    buffer.Sort(-1);
    EXPECT_EQ(Shown(buffer.GetEvents()).front(), "0:-1");
    EXPECT_EQ(Shown(buffer.GetEvents()).back(), "9:1");
}

TEST(BufferMIDITarget, KeepsEveryFieldOfTheEventsItReceives)
{
    CBufferMIDITarget buffer(1);
    CMIDIEvent event = At(2.75, 42);
    event.GetData()[3] = 0xEE;
    event.SetSize(4);
    buffer.ReceiveEvent(event);
    // Half a unit before the event at 2.75, so it is kept and moves to 2.25. These values are
    // exact in binary, which is why the time can be compared without a tolerance.
    buffer.SortAndFlush(0.5);
    const IConstMIDIEvent& kept = buffer.GetEvents().GetItem(0);
    EXPECT_EQ(kept.GetTimeStamp(), 2.25);
    EXPECT_EQ(kept.GetTag(), 42);
    EXPECT_EQ(kept.GetSize(), 4);
    EXPECT_EQ(kept.GetData()[3], 0xEE);
}

TEST(BufferMIDITarget, AReserveTakesThatManyEventsWithoutAllocatingAndStillGrowsPastIt)
{
    CBufferMIDITarget buffer(2);
    buffer.ReceiveEvent(At(7, 1));
    buffer.Reserve(64);
    EXPECT_EQ(buffer.GetCapacity(), 64);
    EXPECT_EQ(buffer.GetCount(), 1) << "the events received before stay";
    buffer.Reserve(8);
    EXPECT_EQ(buffer.GetCapacity(), 64) << "a smaller reserve never shrinks the buffer";

    // Both branches add the same 63 events, so the checks after them hold whether or not
    // allocations can be counted.
    if (Orrin::Testing::AllocationCountingAvailable())
    {
        Orrin::Testing::CAllocationCount allocations;
        for (int i = 1; i < 64; ++i)
            buffer.ReceiveEvent(At(64 - i, i));
        // The sort lies within the counted span too. One that takes a temporary buffer, as
        // std::stable_sort may, would fail the check below.
        buffer.Sort(-1);
        EXPECT_EQ(allocations.Stop(), 0u);
    }
    else
        for (int i = 1; i < 64; ++i)
            buffer.ReceiveEvent(At(64 - i, i));
    // One event was there before the reserve and 63 followed, so this is the 65th and the first
    // that needs new room.
    buffer.ReceiveEvent(At(0.5, 99));
    EXPECT_EQ(buffer.GetCount(), 65);
    EXPECT_GE(buffer.GetCapacity(), 65);
}

TEST(BufferMIDITarget, FlushingWithAShiftDropsTheEventsBeforeTheTimeAndMovesTheRestByTheShift)
{
    CBufferMIDITarget buffer(8);
    for (const double time : {2.0, 6.0, 9.0, 12.0})
        buffer.ReceiveEvent(At(time));
    // The first argument decides what is dropped, the second how far the rest moves. The event at
    // 2 goes, the one at 6 stays, and 6, 9 and 12 become -4, -1 and 2.
    buffer.SortAndFlush(6, 10);
    buffer.Sort(-1);
    EXPECT_EQ(Shown(buffer.GetEvents()), (Shown_{"-4:-1", "-1:-1", "2:-1"}));
}

} // namespace
} // namespace Orrin::Audio::MIDI

/*
 * Checks the record layouts shared by scripts and native modules, and how the MIDI queue grows,
 * reuses and owns its records. The layouts are checked at compile time, so a changed field stops
 * the build before a test runs. The queue tests push numbered records through Fill() and then look
 * for those numbers after the queue has shrunk, grown or been copied, which shows whether the
 * right record survived.
 */
#include "product/filter/dsp_script_types.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "product/filter/dsp_native_types.h"

namespace PluginsFilters {
namespace {

using DSPScript::MidiEvent;
using DSPScript::MidiQueue;

// Modules built elsewhere and queue records handed to scripts depend on these.
static_assert(sizeof(DSPNative::MidiEvent) == 16 && offsetof(DSPNative::MidiEvent, timeStamp) == 8);
static_assert(sizeof(DSPNative::TransportInfo) == 72 && offsetof(DSPNative::TransportInfo, timeSigTop) == 8 &&
              offsetof(DSPNative::TransportInfo, timeSigBottom) == 12 &&
              offsetof(DSPNative::TransportInfo, isPlaying) == 16 &&
              offsetof(DSPNative::TransportInfo, isRecording) == 18 &&
              offsetof(DSPNative::TransportInfo, positionInSamples) == 24 &&
              offsetof(DSPNative::TransportInfo, loopEnd) == 64);
static_assert(sizeof(DSPNative::BlockData) == 64 && sizeof(DSPScript::BlockData) == 64);
// Four bytes, then padding up to the time stamp at 8: the count starts at 16, just past the size
// of the native record.
static_assert(offsetof(MidiEvent, byte3) == 3 && offsetof(MidiEvent, timeStamp) == 8 &&
              offsetof(MidiEvent, refCount) == 16);

// Numbering restarts at 0 on each call, whatever the queue already holds, and the second byte
// wraps at 256. Record 300 of a call gets byte 44 and time stamp 300.5.
void Fill(MidiQueue& queue, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const uint8_t bytes[4] = {0x90, static_cast<uint8_t>(i), 0x7F, 0x01};
        queue.Push(bytes, i + 0.5);
    }
}

TEST(MidiQueue, ShrinkingKeepsTheCapacityAndGrowingGivesEmptyEvents)
{
    MidiQueue queue;
    Fill(queue, 5);
    const uint32_t capacity = queue.GetCapacity();
    queue.SetLength(0);
    EXPECT_EQ(queue.GetLength(), 0u);
    EXPECT_EQ(queue.GetCapacity(), capacity);
    // These three records still lie in the array Fill() wrote, so zeros here prove that growing
    // clears them.
    queue.SetLength(3);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const MidiEvent* event = queue.At(i);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->byte0 | event->byte1 | event->byte2 | event->byte3, 0) << i;
        EXPECT_EQ(event->timeStamp, 0.0) << i;
    }
    EXPECT_EQ(queue.At(3), nullptr);

    // Without the flag, records within the capacity keep what they held.
    MidiQueue raw(false);
    Fill(raw, 5);
    raw.SetLength(0);
    raw.SetLength(2);
    EXPECT_EQ(raw.At(1)->byte1, 1);
}

// A script that echoes a flood pushes every event on the audio thread.
TEST(MidiQueue, DoublesItsRoomPastItsReserve)
{
    MidiQueue queue;
    queue.Reserve(2048);
    EXPECT_EQ(queue.GetCapacity(), 2048u);
    Fill(queue, 2048);
    const MidiEvent* events = queue.GetEvents();
    EXPECT_EQ(queue.GetCapacity(), 2048u);
    // One record past a full array forces the doubling, and the array moves: pointers from
    // GetEvents() or At() must be fetched again.
    Fill(queue, 1);
    EXPECT_EQ(queue.GetCapacity(), 4096u);
    EXPECT_NE(queue.GetEvents(), events);
    EXPECT_EQ(queue.At(2047)->byte1, static_cast<uint8_t>(2047));
    EXPECT_EQ(queue.At(2048)->timeStamp, 0.5);
    queue.Reserve(10);
    EXPECT_EQ(queue.GetCapacity(), 4096u);

    Fill(queue, 100000 - 2049);
    EXPECT_EQ(queue.GetCapacity(), 131072u) << "five more doublings";
    EXPECT_EQ(queue.At(99999)->byte1, static_cast<uint8_t>((100000 - 2049 - 1) % 256));
}

TEST(MidiQueue, PushesAndAssignsItsOwnRecords)
{
    MidiQueue queue;
    Fill(queue, 4);
    // The array must be exactly full, or the next push would not grow it and the test would prove
    // nothing.
    ASSERT_EQ(queue.GetCapacity(), 4u);
    queue.Push(*queue.At(1)); // the source lies in the array that grows
    EXPECT_EQ(queue.GetLength(), 5u);
    EXPECT_EQ(queue.At(4)->byte1, 1);
    EXPECT_EQ(queue.At(4)->timeStamp, 1.5);

    queue.Assign(queue);
    EXPECT_EQ(queue.GetLength(), 5u);
    MidiQueue other;
    other.Assign(queue);
    ASSERT_EQ(other.GetLength(), 5u);
    EXPECT_EQ(other.At(2)->byte1, 2);
    // Assigning a shorter queue must replace the five records, not add to them.
    queue.SetLength(1);
    other.Assign(queue);
    EXPECT_EQ(other.GetLength(), 1u);
}

TEST(MidiQueue, RecordsHeldByScriptsAreNeverFreedByTheirRelease)
{
    auto* queue = new MidiQueue;
    Fill(*queue, 2);
    MidiEvent* held = queue->At(0);
    held->AddRef();
    Fill(*queue, 10); // regrows: the held record's array is kept
    EXPECT_EQ(held->byte1, 0);
    // Balances the one AddRef() above.
    held->Release();
    held->Release(); // more than taken: still no delete of array memory
    delete queue;

    MidiEvent* own = MidiEvent::Create();
    own->byte2 = 9;
    MidiEvent* copy = MidiEvent::CreateCopy(*own);
    // Released before the copy is read, which shows that the copy does not depend on its source.
    own->Release();
    EXPECT_EQ(copy->byte2, 9);
    EXPECT_EQ(copy->refCount, 1);
    copy->Release();
}

} // namespace
} // namespace PluginsFilters

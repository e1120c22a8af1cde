// The event list and parameter changes handed to VST 3 plug-ins: fixed
// capacities, points kept in offset order, emptied by resetting counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "hosting/vst3/vst3_process_lists.h"
#include "hosting/vst3/vst3_speaker_arrangements.h"

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;
using namespace Orrin::Audio::VST3Host;

namespace {

// Reads by index up to the queue's own count, so the vector shows the order the queue keeps. A
// refused read fails the test and leaves its sentinels, offset -1 and value -1.0, in the result.
std::vector<std::pair<int32, double>> Points(IParamValueQueue& queue)
{
    std::vector<std::pair<int32, double>> points;
    for (int32 i = 0; i < queue.getPointCount(); ++i)
    {
        int32 offset = -1;
        double value = -1.0;
        EXPECT_EQ(queue.getPoint(i, offset, value), kResultOk);
        points.emplace_back(offset, value);
    }
    return points;
}

} // namespace

TEST(VST3ProcessListsTest, EventListHoldsItsCapacityThenRefuses)
{
    CVST3EventList list(3);
    Event event{};
    for (int i = 0; i < 3; ++i)
    {
        event.sampleOffset = i;
        EXPECT_EQ(list.addEvent(event), kResultOk);
    }
    // The event still has offset 2 from the last round of the loop. The fourth add is refused and
    // must leave the count at 3.
    EXPECT_NE(list.addEvent(event), kResultOk);
    EXPECT_EQ(list.getEventCount(), 3);
    Event read{};
    EXPECT_EQ(list.getEvent(2, read), kResultOk);
    EXPECT_EQ(read.sampleOffset, 2);
    // With three events the valid indexes are 0 to 2, so the count itself is already out of range,
    // as is -1.
    EXPECT_NE(list.getEvent(3, read), kResultOk);
    EXPECT_NE(list.getEvent(-1, read), kResultOk);
    list.Clear();
    EXPECT_EQ(list.getEventCount(), 0);
    EXPECT_EQ(list.addEvent(event), kResultOk);
}

TEST(VST3ProcessListsTest, QueuePointsInOffsetOrderWithReplacedValues)
{
    // Room for two parameters with four points each; the later steps run into both limits.
    CVST3ParameterChanges changes(2, 4);
    int32 index = -1;
    IParamValueQueue* queue = changes.addParameterData(42, index);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(queue->getParameterId(), 42u);
    int32 at = -1;
    queue->addPoint(10, 0.1, at);
    // Points may arrive out of order. Offset 0 goes in before 10 and gets index 0, then 5 lands
    // between them at index 1.
    queue->addPoint(0, 0.0, at);
    EXPECT_EQ(at, 0);
    queue->addPoint(5, 0.5, at);
    EXPECT_EQ(at, 1);
    // Offset 10 is already held, so its value changes from 0.1 to 0.9 and the count stays at
    // three.
    queue->addPoint(10, 0.9, at);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(Points(*queue), (std::vector<std::pair<int32, double>>{{0, 0.0}, {5, 0.5}, {10, 0.9}}));

    // Full: a later point's value goes into the last point.
    queue->addPoint(20, 0.2, at);
    // Offset 20 took the fourth and last place. The point at 30 finds the queue full, so 0.3
    // replaces 0.2 while the offset stays 20.
    queue->addPoint(30, 0.3, at);
    EXPECT_EQ(at, 3);
    EXPECT_EQ(Points(*queue), (std::vector<std::pair<int32, double>>{{0, 0.0}, {5, 0.5}, {10, 0.9}, {20, 0.3}}));
    int32 offset = 0;
    double value = 0.0;
    EXPECT_NE(queue->getPoint(4, offset, value), kResultOk);
}

TEST(VST3ProcessListsTest, OneQueuePerParameterEmptiedByClear)
{
    CVST3ParameterChanges changes(2, 4);
    int32 index = -1;
    IParamValueQueue* first = changes.addParameterData(1, index);
    IParamValueQueue* second = changes.addParameterData(2, index);
    EXPECT_EQ(index, 1);
    // Asking again for a held ID returns the same queue and its index 0, and uses up no second
    // place.
    EXPECT_EQ(changes.addParameterData(1, index), first);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(changes.addParameterData(3, index), nullptr);
    EXPECT_EQ(changes.getParameterCount(), 2);
    EXPECT_EQ(changes.getParameterData(1), second);
    EXPECT_EQ(changes.getParameterData(2), nullptr);
    int32 at = 0;
    // Leaves a point behind, so that the zero count after Clear shows that a reused queue starts
    // empty.
    first->addPoint(0, 1.0, at);

    changes.Clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
    EXPECT_EQ(changes.getParameterData(0), nullptr);
    IParamValueQueue* again = changes.addParameterData(3, index);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getParameterId(), 3u);
    EXPECT_EQ(again->getPointCount(), 0);
}

TEST(VST3ProcessListsTest, OwnedListsAnswerQueriesAndSurviveReleases)
{
    CVST3EventList list(1);
    void* obj = nullptr;
    ASSERT_EQ(list.queryInterface(IEventList::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IEventList*>(&list));
    EXPECT_EQ(list.queryInterface(IParameterChanges::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // The list lives on the stack, so its release must not delete it, even when called more often
    // than addRef.
    for (int i = 0; i < 5; ++i)
        list.release();
    Event event{};
    EXPECT_EQ(list.addEvent(event), kResultOk);
}

TEST(VST3SpeakerArrangementsTest, DefaultsByChannelCount)
{
    // Each mask has one bit per speaker: 0x107 sets bits 0, 1, 2 and 8 for four channels. Counts
    // above 64 get all 64 bits, and negative ones get none.
    const std::pair<int, SpeakerArrangement> cases[] = {
        {0, 0x0},         {1, 0x80000},      {2, 0x3},       {3, 0x7},       {4, 0x107},
        {5, 0x37},        {6, 0x3F},         {7, 0x13F},     {8, 0xFF},      {9, 0x2D037},
        {10, 0x2D03F},    {11, 0x2D83F},     {12, 0x2F83F},  {13, 0x2FE37},  {14, 0x2FE3F},
        {15, 0x7FFF},     {16, 0xFFFF},      {24, 0x7307FFFF}, {31, 0x7FFFFFFF},
        {32, 0xFFFFFFFF}, {63, 0x7FFFFFFFFFFFFFFF}, {64, ~SpeakerArrangement(0)},
        {1000, ~SpeakerArrangement(0)}, {-3, 0x0}};
    for (const auto& [channels, arrangement] : cases)
    {
        EXPECT_EQ(DefaultSpeakerArrangement(channels), arrangement) << channels;
        // A negative count is left out, since min(-3, 64) is -3 while its empty mask has no
        // speakers.
        if (channels >= 0)
        {
            EXPECT_EQ(SpeakerCount(arrangement), std::min(channels, 64)) << channels;
        }
    }
    EXPECT_EQ(ProbeCandidate(0), SpeakerArr::kMono);
    EXPECT_EQ(ProbeCandidate(7), 0xFFu);
}

// Parameter events a host schedules: ramps, offsets within the block, and
// calls that are refused whole.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "product/filter/korvane_filter.h"
#include "shells/au/au_parameter_event_queue.h"
#include "tests/shells/au/au_plug_test_support.h"

namespace {

using namespace OrrinExt::AUPlugin;
using namespace OrrinExt::AUPlugin::Testing;

constexpr UInt32 kBlock = 512;

// Writes the value "Level" takes at every frame, as the core ramps it across
// the block, to every channel; the MIDI input goes out unchanged.
const char* const kLevelOut = R"(
array<string> inputParametersNames = {"Level", "Other"};
array<double> inputParameters(2);
array<double> inputParametersDefault = {1, 0};
void processBlock(BlockData& data)
{
    const double begin = data.beginParamValues[0];
    const double step = (data.endParamValues[0] - begin) / data.samplesToProcess;
    for (uint c = 0; c < audioInputsCount; c++)
        for (uint i = 0; i < data.samplesToProcess; i++)
            data.samples[c][i] = begin + step * i;
    for (uint i = 0; i < data.inputMidiEvents.length; i++)
        data.outputMidiEvents.push(data.inputMidiEvents[i]);
})";

AudioUnitParameterEvent Immediate(AudioUnitParameterID id, UInt32 offset, AudioUnitParameterValue value)
{
    AudioUnitParameterEvent event{};
    event.scope = kAudioUnitScope_Global;
    event.parameter = id;
    event.eventType = kParameterEvent_Immediate;
    event.eventValues.immediate = {offset, value};
    return event;
}

AudioUnitParameterEvent Ramp(AudioUnitParameterID id, SInt32 start, UInt32 frames, AudioUnitParameterValue from,
                             AudioUnitParameterValue to)
{
    AudioUnitParameterEvent event{};
    event.scope = kAudioUnitScope_Global;
    event.parameter = id;
    event.eventType = kParameterEvent_Ramped;
    event.eventValues.ramp = {start, frames, from, to};
    return event;
}

// The straight line from (x0, y0) to (x1, y1) at x.
double Line(double x, double x0, double y0, double x1, double y1)
{
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

class AUPlugScheduleTest : public AUPlugTest
{
protected:
    void SetUp() override
    {
        OpenStereoUnit(kLevelOut, kBlock, false, kAudioUnitType_MusicEffect);
        if (HasFatalFailure())
            return;
        level = ParameterID("Level");
        other = ParameterID("Other");
        // A signal that is not silence, so that the script runs.
        ASSERT_EQ(host.SetInput(0, {std::vector<Float32>(kBlock, 0.5f), std::vector<Float32>(kBlock, 0.5f)}),
                  noErr);
        // The first block takes the values at once; later ones ramp. The
        // script hears of values with the blocks that change them: a move and
        // back settles it at 1.
        ASSERT_EQ(host.Render(kBlock, 0.0), noErr);
        rendered = kBlock;
        for (AudioUnitParameterValue value : {0.5f, 1.0f})
        {
            ASSERT_EQ(host.SetParameter(level, value), noErr);
            RenderBlocks(1);
        }
    }

    AudioUnitParameterID ParameterID(const std::string& name)
    {
        const int count = Plug().GetInputAdapters().GetCount();
        for (int id = 0; id < count; ++id)
        {
            AudioUnitParameterInfo info{};
            EXPECT_EQ(Plug().GetParameterInfo(kAudioUnitScope_Global, static_cast<AudioUnitParameterID>(id), info),
                      noErr);
            if (info.cfNameString)
                CFRelease(info.cfNameString);
            if (info.unitName)
                CFRelease(info.unitName);
            if (std::string(info.name) == name)
                return static_cast<AudioUnitParameterID>(id);
        }
        ADD_FAILURE() << "no " << name << " parameter";
        return 0;
    }

    // Renders `blocks` blocks and answers what channel 0 read, checking
    // that channel 1 read the same.
    std::vector<Float32> RenderBlocks(int blocks)
    {
        std::vector<Float32> frames;
        for (int b = 0; b < blocks; ++b)
        {
            EXPECT_EQ(host.Render(kBlock, static_cast<Float64>(rendered)), noErr);
            rendered += kBlock;
            const auto& output = host.GetOutput();
            EXPECT_EQ(output[1], output[0]);
            frames.insert(frames.end(), output[0].begin(), output[0].end());
        }
        return frames;
    }

    AudioUnitParameterValue Stored()
    {
        AudioUnitParameterValue value = -1;
        EXPECT_EQ(host.GetParameter(level, value), noErr);
        return value;
    }

    AudioUnitParameterID level = 0;
    AudioUnitParameterID other = 0; // moves nothing the script writes
    UInt64 rendered = 0;
};

TEST_F(AUPlugScheduleTest, RampsAndOffsetsRenderSampleExactly)
{
    struct Case
    {
        const char* what;
        std::vector<AudioUnitParameterEvent> events;
        int blocks;
        std::function<double(double)> expected; // the level at frame f of the first block on
        AudioUnitParameterValue last;
        std::vector<AudioUnitParameterEvent> secondBlock = {};
    };
    const AudioUnitParameterID id = level;
    const std::vector<Case> cases = {
        {"a ramp over the block", {Ramp(id, 0, 512, 1, 0)}, 1, [](double f) { return Line(f, 0, 1, 512, 0); }, 0},
        {"a value at frame 256 holds the old one until then",
         {Immediate(id, 256, 0)},
         1,
         [](double f) { return f < 256 ? 1.0 : Line(f, 256, 1, 512, 0); },
         0},
        {"a ramp that starts and ends within the block",
         {Ramp(id, 128, 256, 1, 0.5f)},
         2,
         [](double f) { return f < 128 ? 1.0 : f < 384 ? Line(f, 128, 1, 384, 0.5) : 0.5; },
         0.5f},
        {"two values at frames 100 and 300",
         {Immediate(id, 100, 0.5f), Immediate(id, 300, 0)},
         1,
         [](double f) { return f < 100 ? 1.0 : f < 300 ? Line(f, 100, 1, 300, 0.5) : Line(f, 300, 0.5, 512, 0); },
         0},
        {"a ramp over three blocks goes on in the next ones",
         {Ramp(id, 0, 1536, 1, 0.25f)},
         4,
         [](double f) { return f < 1536 ? Line(f, 0, 1, 1536, 0.25) : 0.25; },
         0.25f},
        {"a ramp the host sends again with the next block",
         {Ramp(id, 0, 1024, 1, 0)},
         2,
         [](double f) { return Line(f, 0, 1, 1024, 0); },
         0,
         {Ramp(id, -512, 1024, 1, 0)}},
        {"a ramp over 100,000 frames", {Ramp(id, 0, 100000, 1, 0)}, 200,
         [](double f) { return f < 100000 ? Line(f, 0, 1, 100000, 0) : 0.0; }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(host.SetParameter(level, 1.0f), noErr);
        RenderBlocks(1); // back to 1 after the case before
        ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), c.events.data(), static_cast<UInt32>(c.events.size())),
                  noErr);
        std::vector<Float32> frames = RenderBlocks(1);
        if (!c.secondBlock.empty())
            ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), c.secondBlock.data(),
                                                  static_cast<UInt32>(c.secondBlock.size())),
                      noErr);
        const std::vector<Float32> rest = RenderBlocks(c.blocks - 1);
        frames.insert(frames.end(), rest.begin(), rest.end());
        for (size_t f = 0; f < frames.size(); ++f)
            ASSERT_NEAR(frames[f], c.expected(static_cast<double>(f)), 1e-6) << "frame " << f;
        EXPECT_EQ(Stored(), c.last);
    }
}

TEST_F(AUPlugScheduleTest, MIDIKeepsItsFramesInABlockCutByAnEvent)
{
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    ASSERT_EQ(host.SendMIDI(0x90, 60, 100, 300), noErr);
    ASSERT_EQ(host.SendMIDI(0x90, 61, 100, 10), noErr);
    ASSERT_EQ(host.SendMIDI(0x80, 60, 0, 256), noErr);
    const AudioUnitParameterEvent event = Immediate(level, 256, 0);
    ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), &event, 1), noErr);
    host.TakeMIDIOutput();
    const auto blockStart = static_cast<Float64>(rendered);
    RenderBlocks(1);
    std::vector<std::pair<Byte, Float64>> sent;
    for (const auto& packet : host.TakeMIDIOutput())
        sent.emplace_back(packet.bytes[1], packet.sampleTime - blockStart);
    EXPECT_EQ(sent, (std::vector<std::pair<Byte, Float64>>{{61, 10}, {60, 256}, {60, 300}}));
}

// The script runs on a thread of its own, and each hand-over to it is a wake
// and a wait: a block cut into pieces costs the hand-overs of an uncut one,
// not some for each piece.
TEST_F(AUPlugScheduleTest, ABlockCutInPiecesIsHandedToTheScriptThreadAsOnce)
{
    const auto* filter = dynamic_cast<const PluginsFilters::CKorvaneFilter*>(Plug().GetInternals().GetFilter());
    ASSERT_NE(filter, nullptr);
    const auto handOffs = [&](UInt32 pieces) {
        std::vector<AudioUnitParameterEvent> events;
        for (UInt32 i = 0; i < pieces && pieces > 1; ++i)
            events.push_back(Immediate(level, i * kBlock / pieces, static_cast<AudioUnitParameterValue>(i % 2)));
        if (!events.empty())
            EXPECT_EQ(AudioUnitScheduleParameters(host.GetUnit(), events.data(), static_cast<UInt32>(events.size())),
                      noErr);
        const uint64_t before = filter->GetScriptThreadHandOffsCount();
        RenderBlocks(1);
        return filter->GetScriptThreadHandOffsCount() - before;
    };
    const uint64_t uncut = handOffs(1);
    ASSERT_GT(uncut, 0u) << "the script does not run on a thread of its own";
    for (const UInt32 pieces : {2u, 16u, 512u})
        EXPECT_LE(handOffs(pieces), uncut + 2) << pieces << " pieces";
}

TEST_F(AUPlugScheduleTest, ACallWithARefusedEventChangesNothing)
{
    AudioUnitParameterEvent unknownType = Immediate(level, 0, 0);
    unknownType.eventType = 9;
    struct Case
    {
        const char* what;
        std::vector<AudioUnitParameterEvent> events;
        OSStatus status;
    };
    const std::vector<Case> cases = {
        {"an unknown parameter", {Immediate(level, 0, 0), Immediate(9999, 0, 0)}, kAudioUnitErr_InvalidParameter},
        {"a value that is no number", {Immediate(level, 0, 0), Immediate(level, 0, NAN)},
         kAudioUnitErr_InvalidParameterValue},
        {"a ramp to infinity", {Ramp(level, 0, 512, 0, 0), Ramp(level, 0, 512, 0, INFINITY)},
         kAudioUnitErr_InvalidParameterValue},
        {"an unknown event type", {Immediate(level, 0, 0), unknownType}, kAudio_ParamError},
        {"more events than a block can hold", std::vector<AudioUnitParameterEvent>(100000, Immediate(level, 7, 0)),
         kAudio_MemFullError},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AudioUnitScheduleParameters(host.GetUnit(), c.events.data(), static_cast<UInt32>(c.events.size())),
                  c.status);
        EXPECT_EQ(Stored(), 1.0f);
        for (Float32 sample : RenderBlocks(1))
            ASSERT_EQ(sample, 1.0f);
    }
}

// A host may schedule from a thread of its own; the render never waits for
// it, and a call is taken whole or, when it would not fit, not at all.
TEST_F(AUPlugScheduleTest, EventsScheduledFromAnotherThreadWhileBlocksRenderAreTakenWhole)
{
    const AudioUnitParameterEvent events[] = {Immediate(level, 100, 0.25f), Ramp(level, 200, 100, 0.25f, 0.75f)};
    std::atomic<bool> rendering{true};
    std::atomic<int> taken{0};
    std::thread scheduler([&] {
        while (rendering.load())
        {
            const OSStatus status = AudioUnitScheduleParameters(host.GetUnit(), events, 2);
            EXPECT_TRUE(status == noErr || status == kAudio_MemFullError) << status;
            taken += status == noErr;
        }
    });
    for (int block = 0; block < 200 || taken.load() == 0; ++block)
        for (Float32 sample : RenderBlocks(1))
            ASSERT_TRUE(sample >= 0.25f - 1e-6f && sample <= 1.0f + 1e-6f) << sample;
    rendering = false;
    scheduler.join();

    // What the thread left is taken by the next blocks; the last value holds.
    const std::vector<Float32> settled = RenderBlocks(2);
    EXPECT_NEAR(settled.back(), 0.75f, 1e-6);
    EXPECT_EQ(Stored(), 0.75f);
}

// A ramp over 4,000 blocks ends in the block it should while another thread
// schedules events of another parameter, at the pace of a host's timer and as
// fast as it can: no block leaves its events for the next or stops the
// schedule's clock, and a call is refused only when the queue is full.
TEST_F(AUPlugScheduleTest, ARampEndsInItsBlockWhileAnotherThreadSchedules)
{
    constexpr int kBlocks = 4000;
    constexpr UInt32 kRampFrames = kBlocks * kBlock;
    struct Case
    {
        const char* what;
        bool everyMillisecond;
    };
    for (const Case& c : {Case{"a call every millisecond", true}, Case{"calls in a tight loop", false}})
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(host.SetParameter(level, 1.0f), noErr);
        RenderBlocks(1);
        const AudioUnitParameterEvent ramp = Ramp(level, 0, kRampFrames, 1, 0);
        ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), &ramp, 1), noErr);

        std::atomic<bool> rendering{true};
        std::atomic<int> calls{0};
        std::atomic<int> refused{0};
        // Blocks begun, each draining the queue; the fewest calls the timer
        // made since a block began when one of them was refused.
        std::atomic<int> blocksBegun{0};
        int fewestSinceDrainAtRefusal = std::numeric_limits<int>::max();
        std::thread scheduler([&] {
            int seenBlock = -1;
            int sinceDrain = 0;
            for (int i = 0; rendering.load(); ++i)
            {
                const int block = blocksBegun.load();
                sinceDrain = block == seenBlock ? sinceDrain + 1 : 1;
                seenBlock = block;
                const AudioUnitParameterEvent events[] = {Immediate(other, 100, (i % 2) ? 0.25f : 0.75f),
                                                          Ramp(other, 200, 100, 0.25f, 0.75f)};
                const OSStatus status = AudioUnitScheduleParameters(host.GetUnit(), events, 2);
                EXPECT_TRUE(status == noErr || status == kAudio_MemFullError) << status;
                ++calls;
                if (status != noErr)
                {
                    ++refused;
                    fewestSinceDrainAtRefusal = std::min(fewestSinceDrainAtRefusal, sinceDrain);
                }
                if (c.everyMillisecond)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        std::vector<Float32> frames;
        for (int b = 0; b <= kBlocks; ++b)
        {
            ++blocksBegun;
            const std::vector<Float32> block = RenderBlocks(1);
            frames.insert(frames.end(), block.begin(), block.end());
        }
        rendering = false;
        scheduler.join();

        int late = 0;
        for (size_t f = 0; f < frames.size(); ++f)
            if (std::abs(frames[f] - Line(std::min<double>(static_cast<double>(f), kRampFrames), 0, 1, kRampFrames,
                                          0)) > 1e-5)
                ++late;
        EXPECT_EQ(late, 0) << "frames off the ramp";
        EXPECT_EQ(frames[kRampFrames - 1] > 0.0f, true);
        EXPECT_EQ(frames[kRampFrames], 0.0f) << "the ramp ends in block " << kBlocks;
        EXPECT_GT(calls.load(), 0);
        // The render drains the queue every block: a timer's calls never
        // fill it, and a tight loop gets a queue's worth in every block (the
        // queue itself refuses only when full: see its own test).
        std::printf("%s: %d of %d calls refused\n", c.what, refused.load(), calls.load());
        // A timer's call is refused only when a block kept the render away
        // long enough for its calls to fill the queue (a machine loaded
        // under a sanitizer); the queue holds two events a call.
        if (c.everyMillisecond && refused.load() > 0)
            EXPECT_GE(fewestSinceDrainAtRefusal, 1024 / 2 / 4)
                << refused.load() << " of " << calls.load() << " refused while the queue had room";
        else if (!c.everyMillisecond)
            EXPECT_GE(calls.load() - refused.load(), kBlocks) << "calls taken";
        EXPECT_EQ(Stored(), 0.0f);
    }
}

// A block that finds another thread holding the plug-in (a set-up, a reset,
// the idle timer's upkeep) is silence at once; its events are set, the ramp's
// clock moves on with it and its MIDI comes with the next block.
TEST_F(AUPlugScheduleTest, ABlockThatFindsThePluginBusyIsSilentAtOnceAndTheScheduleKeepsItsClock)
{
    constexpr UInt32 kRampFrames = 4 * kBlock;
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    const AudioUnitParameterEvent events[] = {Ramp(level, 0, kRampFrames, 1, 0), Immediate(other, 256, 0.5f)};
    ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), events, 2), noErr);
    ASSERT_EQ(host.SendMIDI(0x90, 60, 100, 10), noErr);
    host.TakeMIDIOutput();

    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool done = false;
    bool gaveUp = false;
    std::thread holder([&] {
        Orrin::Audio::Plugin::CAudioPluginInternals& internals = Plug().GetInternals();
        ASSERT_TRUE(internals.BeginProcessing());
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        // Only a render that waits for the lock keeps this from being told.
        gaveUp = !changed.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
        lock.unlock();
        internals.EndProcessing(static_cast<int>(kBlock));
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    const std::vector<Float32> busy = RenderBlocks(1);
    const AudioUnitRenderActionFlags flags = host.GetRenderFlags();
    {
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    }
    holder.join();
    EXPECT_FALSE(gaveUp) << "the render waited for the thread holding the plug-in";
    EXPECT_EQ(busy, std::vector<Float32>(kBlock, 0.0f));
    EXPECT_NE(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);
    AudioUnitParameterValue value = -1;
    ASSERT_EQ(host.GetParameter(other, value), noErr);
    EXPECT_EQ(value, 0.5f) << "the busy block's event is set";

    // The first block after glides from the last value the script heard; from
    // the next one the ramp is exact and ends in the block it should.
    const std::vector<Float32> after = RenderBlocks(4);
    EXPECT_EQ(host.TakeMIDIOutput().size(), 1u) << "the busy block's MIDI comes with the next block";
    for (UInt32 f = kBlock; f < after.size(); ++f)
    {
        const double frame = f + kBlock;
        ASSERT_NEAR(after[f], Line(std::min<double>(frame, kRampFrames), 0, 1, kRampFrames, 0), 1e-6) << "frame " << frame;
    }
    EXPECT_GT(after[3 * kBlock - 1], 0.0f);
    EXPECT_EQ(after[3 * kBlock], 0.0f) << "the ramp ends in its block";
    EXPECT_EQ(Stored(), 0.0f);
}

// Holds the plug-in from a thread of its own, as a set-up, a reset or the
// idle upkeep would, until it goes.
class CHeldPlugin
{
public:
    explicit CHeldPlugin(Orrin::Audio::Plugin::CAudioPluginInternals& internals)
        : m_thread([this, &internals] {
              const bool held = internals.BeginProcessing();
              std::unique_lock lock(m_mutex);
              m_held = held;
              m_holding = true;
              m_changed.notify_all();
              m_changed.wait(lock, [this] { return m_done; });
              lock.unlock();
              if (held)
                  internals.EndProcessing(static_cast<int>(kBlock));
          })
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding; });
    }
    ~CHeldPlugin()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }
    bool Held() const { return m_held; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_holding = false;
    bool m_done = false;
    std::thread m_thread;
};

// The MIDI of a block skipped while the plug-in was held plays at the start
// of the next block, ahead of that block's own: a note-off sent after its
// note-on is never heard before it.
TEST_F(AUPlugScheduleTest, TheMIDIOfASkippedBlockPlaysBeforeTheNextBlocksOwn)
{
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    host.TakeMIDIOutput();
    ASSERT_EQ(host.SendMIDI(0x90, 60, 100, 300), noErr);
    {
        CHeldPlugin held(Plug().GetInternals());
        ASSERT_TRUE(held.Held());
        EXPECT_EQ(RenderBlocks(1), std::vector<Float32>(kBlock, 0.0f));
    }
    EXPECT_TRUE(host.TakeMIDIOutput().empty());
    ASSERT_EQ(host.SendMIDI(0x80, 60, 0, 10), noErr);
    const auto blockStart = static_cast<Float64>(rendered);
    RenderBlocks(1);
    std::vector<std::pair<Byte, Float64>> played;
    for (const auto& packet : host.TakeMIDIOutput())
        played.emplace_back(packet.bytes[0], packet.sampleTime - blockStart);
    EXPECT_EQ(played, (std::vector<std::pair<Byte, Float64>>{{0x90, 0}, {0x80, 10}}));
}

// A host's bypass listener that holds the thread which set the parameter
// until the test lets it go.
struct CSlowBypassListener
{
    static void Called(void* self, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement)
    {
        auto& listener = *static_cast<CSlowBypassListener*>(self);
        if (std::this_thread::get_id() != listener.setter)
            return;
        std::unique_lock lock(listener.mutex);
        listener.inside = true;
        listener.changed.notify_all();
        // Only a render that waits for this thread keeps it from being told.
        listener.gaveUp = !listener.changed.wait_for(lock, std::chrono::seconds(20), [&] { return listener.done; });
    }

    std::thread::id setter;
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool done = false;
    bool gaveUp = false;
};

// A host thread that sets the plug-in's own bypass parameter while the host
// listens to the bypass property never holds up a block whose scheduled event
// moves that parameter, however long the host's listener takes.
TEST_F(AUPlugScheduleTest, ABlockNeverWaitsForAHostThreadThatSetsBypass)
{
    CSlowBypassListener listener;
    ASSERT_EQ(AudioUnitAddPropertyListener(host.GetUnit(), kAudioUnitProperty_BypassEffect,
                                           &CSlowBypassListener::Called, &listener),
              noErr);
    std::thread setter([&] {
        {
            std::lock_guard lock(listener.mutex);
            listener.setter = std::this_thread::get_id();
        }
        EXPECT_EQ(host.SetParameter(0, 1.0f), noErr);
    });
    {
        std::unique_lock lock(listener.mutex);
        ASSERT_TRUE(listener.changed.wait_for(lock, std::chrono::seconds(60), [&] { return listener.inside; }));
    }
    const AudioUnitParameterEvent event = Immediate(0, 256, 0.0f);
    ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), &event, 1), noErr);
    RenderBlocks(1);
    {
        std::lock_guard lock(listener.mutex);
        listener.done = true;
        listener.changed.notify_all();
    }
    setter.join();
    EXPECT_FALSE(listener.gaveUp) << "the render waited for the host thread";
}

// Another thread resets, restores and sets the plug-in in a tight loop while
// blocks render: no block waits (a held plug-in is a silent block), a ramp
// the loop leaves alone keeps its clock, and blocks render again at once
// when the loop ends.
TEST_F(AUPlugScheduleTest, BlocksRenderOnWhileAnotherThreadResetsRestoresAndSets)
{
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(host.SaveState(state), noErr);
    struct Case
    {
        const char* what;
        int passes;
        bool keepsRamp;
        std::function<OSStatus()> call;
    };
    const UInt32 bypass = 0;
    const std::vector<Case> cases = {
        {"reset", 100000, true, [&] { return AudioUnitReset(host.GetUnit(), kAudioUnitScope_Global, 0); }},
        {"bypass property", 100000, true,
         [&] {
             return AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0,
                                         &bypass, sizeof(bypass));
         }},
        {"set of another parameter", 100000, true, [&] { return host.SetParameter(other, 0.5f); }},
        {"state restore", 2000, false, [&] { return host.RestoreState(state); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        constexpr int kRampBlocks = 64;
        constexpr UInt32 kRampFrames = kRampBlocks * kBlock;
        ASSERT_EQ(host.SetParameter(level, 0.25f), noErr);
        RenderBlocks(2);
        const AudioUnitParameterEvent ramp = Ramp(level, 0, kRampFrames, 0.25f, 1);
        ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), &ramp, 1), noErr);
        const UInt64 rampStart = rendered;

        std::atomic<bool> calling{true};
        std::atomic<int> failed{0};
        std::thread caller([&] {
            for (int i = 0; i < c.passes; ++i)
                failed += c.call() != noErr;
            calling = false;
        });
        int blocks = 0;
        int skipped = 0;
        bool skippedBefore = false;
        while (calling.load() || blocks < kRampBlocks + 1)
        {
            const std::vector<Float32> block = RenderBlocks(1);
            ++blocks;
            const bool skip = (host.GetRenderFlags() & kAudioUnitRenderAction_OutputIsSilence) != 0;
            skipped += skip;
            // The block after a skipped one glides from the last value the
            // script heard.
            if (c.keepsRamp && !skip && !skippedBefore && rendered - rampStart == kRampFrames + kBlock)
            {
                EXPECT_EQ(block.front(), 1.0f) << "the ramp ends in its block";
            }
            if (c.keepsRamp && !skip && !skippedBefore && rendered - rampStart == kRampFrames)
            {
                EXPECT_LT(block.back(), 1.0f) << "the ramp ends in its block";
            }
            skippedBefore = skip;
        }
        caller.join();
        std::printf("%s: %d passes, %d of %d blocks skipped\n", c.what, c.passes, skipped, blocks);
        EXPECT_EQ(failed.load(), 0);

        ASSERT_EQ(host.SetParameter(level, 0.5f), noErr);
        const std::vector<Float32> after = RenderBlocks(2);
        EXPECT_EQ(host.GetRenderFlags() & kAudioUnitRenderAction_OutputIsSilence, 0u) << "still silent";
        EXPECT_NEAR(after.back(), 0.5f, 1e-6);
    }
    CFRelease(state);
}

// Writes the count of blocks it rendered to every output channel, the aux
// bus's included.
const char* const kBlockCountOut = R"(
double blocks = 0;
void processBlock(BlockData& data)
{
    blocks++;
    for (uint c = 0; c < audioOutputsCount + auxAudioOutputsCount; c++)
        for (uint i = 0; i < data.samplesToProcess; i++)
            data.samples[c][i] = blocks;
})";

// Every bus of a render cycle gets what the cycle rendered for it, into the
// unit's buffers or the host's; a cycle whose first bus was skipped while the
// plug-in was held is silence on every bus, even once the plug-in is free for
// the next bus: no bus plays what it rendered a cycle before.
TEST_F(AUPlugTest, EveryBusGetsItsCycleAndEveryBusOfASkippedCycleIsSilence)
{
    Configure({WithBuses({2}, {2, 2})});
    ASSERT_EQ(Open(kAudioUnitType_Effect, kBlockCountOut), noErr);
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 2, false), noErr);
    for (UInt32 bus : {0u, 1u})
        ASSERT_EQ(host.SetFormat(kAudioUnitScope_Output, bus, 48000, 2, false), noErr);
    ASSERT_EQ(host.SetMaximumFramesPerSlice(kBlock), noErr);
    ASSERT_EQ(host.Initialize(), noErr);
    ASSERT_EQ(host.SetInput(0, {std::vector<Float32>(kBlock, 0.5f), std::vector<Float32>(kBlock, 0.5f)}), noErr);
    int cycle = 0;
    Float32 count = 0;
    for (const bool intoUnitBuffers : {true, false})
    {
        SCOPED_TRACE(intoUnitBuffers ? "into the unit's buffers" : "into the host's buffers");
        const auto render = [&](UInt32 bus) {
            EXPECT_EQ(host.Render(kBlock, static_cast<Float64>(cycle) * kBlock, bus, intoUnitBuffers), noErr);
            return host.GetOutput().at(0);
        };
        ++count;
        for (UInt32 bus : {0u, 1u})
            EXPECT_EQ(render(bus), std::vector<Float32>(kBlock, count)) << "bus " << bus;
        ++cycle;
        {
            CHeldPlugin held(Plug().GetInternals());
            ASSERT_TRUE(held.Held());
            EXPECT_EQ(render(0), std::vector<Float32>(kBlock, 0.0f));
        }
        EXPECT_EQ(render(1), std::vector<Float32>(kBlock, 0.0f)) << "the cycle before's audio again";
        ++cycle;
        ++count;
        for (UInt32 bus : {0u, 1u})
            EXPECT_EQ(render(bus), std::vector<Float32>(kBlock, count)) << "bus " << bus;
        ++cycle;
    }
}

// Calls take effect in the order the host made them: a value set after a
// schedule call is the one that plays and is stored, and a schedule call
// after a set wins in its turn.
TEST_F(AUPlugScheduleTest, CallsTakeEffectInTheOrderTheHostMadeThem)
{
    struct Case
    {
        const char* what;
        bool setFirst;
        UInt32 offset;
        AudioUnitParameterValue plays;
    };
    const std::vector<Case> cases = {
        {"schedule 0.3 at frame 0, then set 0.7", false, 0, 0.7f},
        {"schedule 0.3 at frame 100, then set 0.7", false, 100, 0.7f},
        {"set 0.7, then schedule 0.3 at frame 0", true, 0, 0.3f},
        {"set 0.7, then schedule 0.3 at frame 100", true, 100, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(host.SetParameter(level, 1.0f), noErr);
        RenderBlocks(2);
        const AudioUnitParameterEvent event = Immediate(level, c.offset, 0.3f);
        if (c.setFirst)
        {
            ASSERT_EQ(host.SetParameter(level, 0.7f), noErr);
        }
        ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), &event, 1), noErr);
        if (!c.setFirst)
        {
            ASSERT_EQ(host.SetParameter(level, 0.7f), noErr);
        }
        const std::vector<Float32> frames = RenderBlocks(2);
        EXPECT_NEAR(frames.back(), c.plays, 1e-6);
        EXPECT_EQ(Stored(), c.plays);
    }
}

// MIDI reaches the script in time order in every block, cut or not, equal
// times in the order they came; a time past the block plays on its last frame.
TEST_F(AUPlugScheduleTest, MIDIIsSortedInEveryBlockAndTimesPastTheBlockTakeItsLastFrame)
{
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    for (const bool cut : {false, true})
    {
        SCOPED_TRACE(cut ? "a cut block" : "an uncut block");
        const struct
        {
            Byte note;
            UInt32 offset;
        } sent[] = {{60, 300}, {61, 100000}, {62, 10}, {63, 300}, {64, 600}, {65, 0}, {66, kBlock - 1}};
        for (const auto& event : sent)
            ASSERT_EQ(host.SendMIDI(0x90, event.note, 100, event.offset), noErr);
        if (cut)
        {
            const AudioUnitParameterEvent event = Immediate(level, 256, 0.5f);
            ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), &event, 1), noErr);
        }
        host.TakeMIDIOutput();
        const auto blockStart = static_cast<Float64>(rendered);
        RenderBlocks(1);
        std::vector<std::pair<Byte, Float64>> played;
        for (const auto& packet : host.TakeMIDIOutput())
            played.emplace_back(packet.bytes[1], packet.sampleTime - blockStart);
        EXPECT_EQ(played, (std::vector<std::pair<Byte, Float64>>{
                              {65, 0}, {62, 10}, {60, 300}, {63, 300}, {61, 511}, {64, 511}, {66, 511}}));
    }
}

// Writes the transport's position in samples, and in quarter notes counted in
// samples at 120 beats a minute and 48 kHz, each as frames from the host's
// start of the block (sample 1,000, beat 2).
const char* const kPositionOut = R"(
array<string> inputParametersNames = {"Cut"};
array<double> inputParameters(1);
array<double> inputParametersDefault = {0};
void processBlock(BlockData& data)
{
    double samples = -1000000;
    double quarters = -1000000;
    if (data.transport !is null)
    {
        samples = double(data.transport.positionInSamples) - 1000;
        quarters = (data.transport.positionInQuarterNotes - 2) * 24000;
    }
    for (uint i = 0; i < data.samplesToProcess; i++)
    {
        data.samples[0][i] = samples + i;
        data.samples[1][i] = quarters + i;
    }
})";

// Each piece of a cut block reads the positions moved on by its offset, so
// that every frame of the block reads its own.
TEST_F(AUPlugTest, EveryFrameOfABlockCutInPiecesReadsItsOwnPosition)
{
    OpenStereoUnit(kPositionOut, kBlock, false, kAudioUnitType_MusicEffect);
    ASSERT_FALSE(HasFatalFailure());
    AUHost::Transport transport;
    transport.playing = true;
    transport.samplePosition = 1000;
    transport.beat = 2;
    transport.tempo = 120;
    ASSERT_EQ(host.InstallHostCallbacks(transport), noErr);
    ASSERT_EQ(host.SetInput(0, {std::vector<Float32>(kBlock, 0.5f), std::vector<Float32>(kBlock, 0.5f)}), noErr);
    ASSERT_EQ(host.Render(kBlock, 0.0), noErr);
    AudioUnitParameterID cut = 0;
    bool found = false;
    for (AudioUnitParameterID id = 0; id < static_cast<AudioUnitParameterID>(Plug().GetInputAdapters().GetCount());
         ++id)
    {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(Plug().GetParameterInfo(kAudioUnitScope_Global, id, info), noErr);
        if (info.cfNameString)
            CFRelease(info.cfNameString);
        if (info.unitName)
            CFRelease(info.unitName);
        if (std::string(info.name) == "Cut")
        {
            cut = id;
            found = true;
        }
    }
    ASSERT_TRUE(found) << "no Cut parameter";

    // Five pieces: [0, 100), [100, 256), [256, 300), [300, 400), [400, 512).
    const AudioUnitParameterEvent cuts[] = {Immediate(cut, 100, 0.2f), Immediate(cut, 256, 0.4f),
                                            Immediate(cut, 300, 0.6f), Immediate(cut, 400, 0.8f)};
    ASSERT_EQ(AudioUnitScheduleParameters(host.GetUnit(), cuts, 4), noErr);
    ASSERT_EQ(host.Render(kBlock, kBlock), noErr);
    const auto& output = host.GetOutput();
    int wrong = 0;
    for (UInt32 f = 0; f < kBlock; ++f)
        for (int channel : {0, 1})
            if (std::abs(output[channel][f] - static_cast<Float32>(f)) > 1e-3f)
                ++wrong;
    EXPECT_EQ(wrong, 0) << "frames reading another frame's position";
}

// The queue between host threads and the render takes a call whole while it
// has room for all of it, refuses it only when it has not, and hands the
// render every event it took once, in the order each thread placed them.
TEST(AUParameterEventQueueTest, TakesCallsWholeWhileThereIsRoomAndRefusesThemOnlyWhenFull)
{
    CAUParameterEventQueue queue;
    queue.Reserve(8);
    const auto item = [](AudioUnitParameterID id) {
        return [id](size_t i) {
            CAUParameterEventQueue::Item made{};
            made.event.parameter = id + static_cast<AudioUnitParameterID>(i);
            return made;
        };
    };
    std::vector<AudioUnitParameterID> drained;
    const auto drainAll = [&] {
        queue.Drain([&](const CAUParameterEventQueue::Item& taken) {
            drained.push_back(taken.event.parameter);
            return true;
        });
    };
    for (int round = 0; round < 3; ++round) // the ring wraps around
    {
        drained.clear();
        EXPECT_TRUE(queue.Push(3, item(0)));
        EXPECT_TRUE(queue.Push(3, item(3)));
        EXPECT_FALSE(queue.Push(3, item(100))) << "three items in a room of two";
        EXPECT_TRUE(queue.Push(2, item(6)));
        EXPECT_FALSE(queue.Push(1, item(100))) << "full";
        EXPECT_FALSE(queue.Push(9, item(100)));
        EXPECT_EQ(queue.GetCount(), 8u);
        drainAll();
        EXPECT_EQ(drained, (std::vector<AudioUnitParameterID>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(queue.GetCount(), 0u);
    }
    // A render that stops taking leaves the rest for the next drain.
    drained.clear();
    EXPECT_TRUE(queue.Push(4, item(10)));
    queue.Drain([&](const CAUParameterEventQueue::Item& taken) {
        drained.push_back(taken.event.parameter);
        return drained.size() < 2;
    });
    EXPECT_EQ(queue.GetCount(), 3u);
    drainAll();
    EXPECT_EQ(drained, (std::vector<AudioUnitParameterID>{10, 11, 11, 12, 13}));
}

TEST(AUParameterEventQueueTest, EveryEventFourThreadsPlaceReachesTheRenderOnceAndInOrder)
{
    constexpr int kThreads = 4;
    constexpr int kCalls = 25000;
    CAUParameterEventQueue queue;
    queue.Reserve(64);
    std::atomic<long> placed{0};
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            UInt32 next = 0;
            for (int call = 0; call < kCalls; ++call)
            {
                const size_t count = 1 + static_cast<size_t>(call % 3);
                const bool taken = queue.Push(count, [&](size_t i) {
                    CAUParameterEventQueue::Item made{};
                    made.event.element = static_cast<AudioUnitElement>(t);
                    made.event.parameter = next + static_cast<UInt32>(i);
                    made.serial = static_cast<uint32_t>(count);
                    return made;
                });
                if (taken)
                {
                    next += static_cast<UInt32>(count);
                    placed += static_cast<long>(count);
                }
            }
            --running;
        });
    std::vector<UInt32> expected(kThreads, 0);
    long received = 0;
    bool ordered = true;
    while (running.load() > 0 || received < placed.load())
        queue.Drain([&](const CAUParameterEventQueue::Item& item) {
            ordered = ordered && item.event.element < kThreads && item.event.parameter == expected[item.event.element];
            if (item.event.element < kThreads)
                expected[item.event.element] = item.event.parameter + 1;
            ++received;
            return true;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(received, placed.load());
    EXPECT_GT(placed.load(), 0);
}

} // namespace

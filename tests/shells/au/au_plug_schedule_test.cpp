// Parameter events a host schedules: ramps, offsets within the block, and
// calls that are refused whole.
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shells/au/au_plug_test_support.h"

namespace {

using namespace OrrinExt::AUPlugin;
using namespace OrrinExt::AUPlugin::Testing;

constexpr UInt32 kBlock = 512;

// Writes the value "Level" takes at every frame, as the core ramps it across
// the block, to every channel; the MIDI input goes out unchanged.
const char* const kLevelOut = R"(
array<string> inputParametersNames = {"Level"};
array<double> inputParameters(1);
array<double> inputParametersDefault = {1};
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
        level = LevelID();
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

    AudioUnitParameterID LevelID()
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
            if (std::string(info.name) == "Level")
                return static_cast<AudioUnitParameterID>(id);
        }
        ADD_FAILURE() << "no Level parameter";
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

} // namespace

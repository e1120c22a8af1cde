/*
 * Renders blocks through a unit that runs a small script, and compares the audio, MIDI and
 * property changes that come back with what was sent. The fixture opens the unit first; MIDI sent
 * by the host then waits in a list until the next Render hands it to the script, and whatever the
 * script emits returns through the installed MIDI output. Input and expected output are matched by
 * sample time, so each block's time must be its frame offset in the input. The last tests drive
 * the MIDI output target alone, with a recording callback as the host.
 */
#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shells/au/au_midi_target.h"
#include "tests/support/allocation_counter.h"
#include "tests/shells/au/au_plug_test_support.h"

namespace {

using namespace OrrinExt::AUPlugin;
using namespace OrrinExt::AUPlugin::Testing;
using Orrin::Audio::MIDI::CMIDIEvent;

constexpr UInt32 kFrames = 64;
constexpr Float64 kSampleRate = 48000;

// Halving is exact in binary floating point, so constant inputs can be compared with ==: 0.25 must
// come out as 0.125.
const char* const kHalfGain = R"(
void processBlock(BlockData& data)
{
    for (uint c = 0; c < audioInputsCount; c++)
        for (uint i = 0; i < data.samplesToProcess; i++)
            data.samples[c][i] *= 0.5;
})";

// The sign tells processed from bypassed audio: a factor of -1 means the script ran, +1 that the
// input passed through.
const char* const kInvert = R"(
void processBlock(BlockData& data)
{
    for (uint c = 0; c < audioInputsCount; c++)
        for (uint i = 0; i < data.samplesToProcess; i++)
            data.samples[c][i] = -data.samples[c][i];
})";

// Sends every event it receives, unchanged.
const char* const kEchoMIDI = R"(
void processBlock(BlockData& data)
{
    for (uint i = 0; i < data.inputMidiEvents.length; i++)
        data.outputMidiEvents.push(data.inputMidiEvents[i]);
})";

// Neighbouring samples differ, so a block read from the wrong offset shows up. Each value is
// computed from its index, which keeps rounding errors from adding up.
std::vector<Float32> Ramp(size_t count, Float32 start, Float32 step)
{
    std::vector<Float32> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = start + step * static_cast<Float32>(i);
    return samples;
}

// The data bytes are the same for every event, so tests tell events apart by status. The time
// counts frames from the start of the block.
CMIDIEvent Event(uint8_t status, double timeStamp)
{
    CMIDIEvent event;
    event.SetSize(3);
    event.GetData()[0] = status;
    event.GetData()[1] = 64;
    event.GetData()[2] = 1;
    event.SetTimeStamp(timeStamp);
    return event;
}

class AUPlugRenderTest : public AUPlugTest
{
protected:
    // A stereo effect set up for blocks of kFrames.
    void OpenStereo(const std::string& script, bool interleaved = false, OSType type = kAudioUnitType_Effect)
    {
        OpenStereoUnit(script, kFrames, interleaved, type, kSampleRate);
    }

    std::vector<std::vector<Float32>> StereoInput(size_t frames) const
    {
        // Different starts and slopes for the two channels, so that swapping or duplicating them
        // is noticed.
        return {Ramp(frames, 0.25f, 0.001f), Ramp(frames, -0.5f, 0.002f)};
    }

    // The host's output holds just the last block, so offset says where that block began in the
    // input. The input must reach at least offset plus the block's length: for block 2 of 64
    // frames, output frame 0 is compared with input frame 128.
    void ExpectOutput(const std::vector<std::vector<Float32>>& input, size_t offset, Float32 factor) const
    {
        const auto& output = host.GetOutput();
        ASSERT_EQ(output.size(), input.size());
        for (size_t c = 0; c < input.size(); ++c)
            for (size_t i = 0; i < output[c].size(); ++i)
                ASSERT_FLOAT_EQ(output[c][i], input[c][offset + i] * factor) << "channel " << c << " frame " << i;
    }
};

TEST_F(AUPlugRenderTest, ChannelsBindToTheHostsBuffersInEveryLayout)
{
    struct Case
    {
        const char* what;
        bool interleaved;
        bool intoUnitBuffers;
    };
    const Case cases[] = {
        {"one buffer per channel, host buffers", false, false},
        {"one buffer per channel, unit buffers", false, true},
        {"interleaved, host buffers", true, false},
        {"interleaved, unit buffers", true, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        OpenStereo(kHalfGain, test.interleaved);
        const auto input = StereoInput(3 * kFrames);
        ASSERT_EQ(host.SetInput(0, input), noErr);
        for (UInt32 block = 0; block < 3; ++block)
        {
            ASSERT_EQ(host.Render(kFrames, block * kFrames, 0, test.intoUnitBuffers), noErr);
            ExpectOutput(input, block * kFrames, 0.5f);
        }
        // The input is not silent, so the unit must not tell the host that it may skip this
        // output.
        EXPECT_EQ(host.GetRenderFlags() & kAudioUnitRenderAction_OutputIsSilence, 0u);
        // The same host object opens the next layout, so this unit has to be closed first.
        ASSERT_EQ(host.Close(), noErr);
    }
}

TEST_F(AUPlugRenderTest, AnUnconnectedInputRendersSilence)
{
    // No input is set before rendering: the block must still succeed, with exact zeros instead of
    // an error.
    OpenStereo(kHalfGain);
    ASSERT_EQ(host.Render(kFrames, 0.0), noErr);
    for (const auto& channel : host.GetOutput())
        for (Float32 sample : channel)
            ASSERT_EQ(sample, 0.0f);
}

// Hands the unit buffers of its own: channel 0's too short for the block, so
// that reading it whole would run past its end.
struct ShortBufferSource
{
    // Holds 32 of the 64 frames, or 128 bytes where 256 are needed. The value is not zero, so any
    // sample taken from it would be heard in the output.
    std::vector<Float32> shortChannel = std::vector<Float32>(kFrames / 2, 0.75f);
    std::vector<Float32> fullChannel = std::vector<Float32>(kFrames, 0.25f);

    // Points the buffer list at its own memory instead of filling what it was given. Needs one
    // buffer per channel, and the source must outlive the render.
    static OSStatus Render(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                           AudioBufferList* ioData)
    {
        auto& self = *static_cast<ShortBufferSource*>(refCon);
        ioData->mBuffers[0].mData = self.shortChannel.data();
        ioData->mBuffers[0].mDataByteSize = static_cast<UInt32>(self.shortChannel.size() * sizeof(Float32));
        ioData->mBuffers[1].mData = self.fullChannel.data();
        ioData->mBuffers[1].mDataByteSize = static_cast<UInt32>(self.fullChannel.size() * sizeof(Float32));
        return noErr;
    }
};

TEST_F(AUPlugRenderTest, AnInputBufferShorterThanTheBlockReadsAsSilence)
{
    OpenStereo(kHalfGain);
    ShortBufferSource source;
    const AURenderCallbackStruct callback{&ShortBufferSource::Render, &source};
    ASSERT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                   &callback, sizeof(callback)),
              noErr);
    ASSERT_EQ(host.Render(kFrames, 0.0), noErr);
    const auto& output = host.GetOutput();
    ASSERT_EQ(output.size(), 2u);
    // The whole channel is silent, including the half that was supplied. The other channel is
    // unaffected.
    for (size_t i = 0; i < output[0].size(); ++i)
        ASSERT_EQ(output[0][i], 0.0f) << i;
    EXPECT_EQ(output[1], std::vector<Float32>(kFrames, 0.125f));
}

TEST_F(AUPlugRenderTest, TheBypassParameterWinsOverTheBypassProperty)
{
    OpenStereo(kInvert);
    const auto input = StereoInput(40 * kFrames);
    ASSERT_EQ(host.SetInput(0, input), noErr);
    ASSERT_EQ(host.Render(kFrames, 0.0), noErr);
    // Proves that the script is heard before the bypass is switched on; otherwise the later check
    // would show no change.
    ExpectOutput(input, 0, -1.0f);

    // Stored without the adapter, so the property is not told.
    Plug().Globals()->SetParameter(0, 0.6f);
    // Past the bypass fade.
    for (UInt32 block = 1; block < 40; ++block)
        ASSERT_EQ(host.Render(kFrames, block * kFrames), noErr);
    // A stored value of 0.6 is enough to count as bypassed: the last block, from frame 2496 on,
    // equals its input.
    ExpectOutput(input, 39 * kFrames, 1.0f);
    // Starts at the opposite of the expected value, so the 0 must have been written by the read.
    UInt32 property = 1;
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_BypassEffect, property), noErr);
    EXPECT_EQ(property, 0u);
}

TEST_F(AUPlugRenderTest, TheBypassPropertyFollowsTheHostsParameter)
{
    OpenStereo(kInvert);
    ASSERT_EQ(host.ListenToProperty(kAudioUnitProperty_BypassEffect), noErr);
    ASSERT_EQ(host.SetParameter(0, 1.0f), noErr);
    // Both values mean bypassed, so the second one does not change the property and only one
    // announcement is expected below.
    ASSERT_EQ(host.SetParameter(0, 0.9f), noErr);
    UInt32 property = 0;
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_BypassEffect, property), noErr);
    EXPECT_EQ(property, 1u);
    EXPECT_EQ(host.TakePropertyChanges().size(), 1u);
}

TEST_F(AUPlugRenderTest, AMIDIProcessorNeverPullsItsInput)
{
    OpenStereo(kHalfGain, false, kAudioUnitType_MIDIProcessor);
    // An input is connected, so a pull count of zero is the unit's doing and not the lack of a
    // source.
    ASSERT_EQ(host.SetInput(0, StereoInput(kFrames)), noErr);
    ASSERT_EQ(host.Render(kFrames, 0.0), noErr);
    EXPECT_EQ(host.GetInputPullCount(0), 0);
}

TEST_F(AUPlugRenderTest, AFailedRenderStillEndsTheBlock)
{
    OpenStereo(kHalfGain);
    const auto input = StereoInput(2 * kFrames);
    ASSERT_EQ(host.SetInput(0, input), noErr);
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp timeStamp{};
    timeStamp.mFlags = kAudioTimeStampSampleTimeValid;
    // Calls the unit directly with a bus it does not have, so that rendering fails after the call
    // has begun.
    EXPECT_EQ(Plug().RenderBus(flags, timeStamp, 7, kFrames), kAudioUnitErr_InvalidElement);

    // On another thread: a block left open would hold the process lock.
    OSStatus status = -1;
    // Joined at once, so status is written before it is read and no two renders overlap.
    std::thread([&] { status = host.Render(kFrames, static_cast<Float64>(kFrames)); }).join();
    EXPECT_EQ(status, noErr);
    ExpectOutput(input, kFrames, 0.5f);
}

TEST_F(AUPlugRenderTest, SystemExclusiveArrivesInEventsOfFourBytes)
{
    OpenStereo(kEchoMIDI, false, kAudioUnitType_MusicEffect);
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    ASSERT_EQ(host.SendSysEx({0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7}), noErr);
    ASSERT_EQ(host.Render(kFrames, 1000.0), noErr);

    const auto output = host.TakeMIDIOutput();
    ASSERT_EQ(output.size(), 2u);
    // Six bytes make two events: the first takes four, the second the remaining two, filled up
    // with zeros.
    EXPECT_EQ(output[0].bytes, (std::vector<Byte>{0xF0, 0x01, 0x02, 0x03}));
    EXPECT_EQ(output[1].bytes, (std::vector<Byte>{0x04, 0xF7, 0x00, 0x00}));
    for (const auto& packet : output)
    {
        // Both pieces keep the message's offset of 0, so they carry the block's own start time.
        EXPECT_EQ(packet.sampleTime, 1000.0);
        EXPECT_EQ(packet.outputNumber, 0u);
    }
}

// Hosts call the MIDI entries on the render thread: a flood past the list's
// room must grow it a few times, not once per event.
TEST_F(AUPlugRenderTest, AMIDIFloodIsQueuedWithFewAllocationsAndReachesTheScriptWhole)
{
    OpenStereo(kEchoMIDI, false, kAudioUnitType_MusicEffect);
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    constexpr int kNotes = 20000;
    // 65536 bytes divide evenly into 16384 events, so the last chunk needs no padding. The filler
    // stays below 0x7F, leaving the first and last byte as the only status bytes. Allocated before
    // counting starts.
    std::vector<UInt8> dump(64 * 1024);
    for (size_t i = 0; i < dump.size(); ++i)
        dump[i] = static_cast<UInt8>(i % 0x7F);
    dump.front() = 0xF0;
    dump.back() = 0xF7;

    const auto send = [&] {
        // Offsets rise slowly from 0 to 63: note 312 gives 19968 / 20000 = 0, note 313 gives 1.
        // The velocity runs from 1 to 127 and is never 0, which MIDI would read as a note off.
        for (int i = 0; i < kNotes; ++i)
            ASSERT_EQ(host.SendMIDI(0x90 | (i % 16), i % 128, 1 + i % 127, i * kFrames / kNotes), noErr);
        ASSERT_EQ(host.SendSysEx(dump), noErr);
    };
    if (Orrin::Testing::AllocationCountingAvailable())
    {
        Orrin::Testing::CAllocationCount allocations;
        send();
        // With 36384 events queued, growing by a fixed small step would go far past this limit.
        EXPECT_LE(allocations.Stop(), 8u);
    }
    else
        send();
    ASSERT_EQ(host.Render(kFrames, 0.0), noErr);

    // The reference: every event in time order, equal times in arrival
    // order, the message in chunks of four bytes at frame 0.
    struct Expected
    {
        Float64 time;
        std::vector<Byte> bytes;
    };
    std::vector<Expected> expected;
    for (int i = 0; i < kNotes; ++i)
        expected.push_back({static_cast<Float64>(i * kFrames / kNotes),
                            {static_cast<Byte>(0x90 | (i % 16)), static_cast<Byte>(i % 128), static_cast<Byte>(1 + i % 127)}});
    // Sent after all the notes but timed at frame 0, so sorting moves these chunks forward: they
    // follow notes 0 to 312 and come before note 313.
    for (size_t offset = 0; offset < dump.size(); offset += 4)
        expected.push_back({0.0, {dump.begin() + static_cast<std::ptrdiff_t>(offset),
                                  dump.begin() + static_cast<std::ptrdiff_t>(offset + 4)}});
    // Must be a stable sort: std::sort could reorder events of equal time, and arrival order is
    // part of what is checked.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Expected& a, const Expected& b) { return a.time < b.time; });

    const auto output = host.TakeMIDIOutput();
    ASSERT_EQ(output.size(), expected.size());
    for (size_t i = 0; i < output.size(); ++i)
    {
        ASSERT_EQ(output[i].sampleTime, expected[i].time) << "event " << i;
        ASSERT_EQ(output[i].bytes, expected[i].bytes) << "event " << i;
    }

    // The list keeps its room: the next flood allocates nothing.
    if (Orrin::Testing::AllocationCountingAvailable())
    {
        // The render above emptied the list without giving up its memory, so the same amount fits
        // again.
        Orrin::Testing::CAllocationCount allocations;
        send();
        EXPECT_EQ(allocations.Stop(), 0u);
    }
}

TEST_F(AUPlugRenderTest, ASystemExclusiveMessagePastTheWorstBlockIsRefusedWhole)
{
    OpenStereo(kEchoMIDI, false, kAudioUnitType_MusicEffect);
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    ASSERT_EQ(host.SendMIDI(0x90, 60, 100, 0), noErr);
    // One event is already taken by the note, and each remaining one carries four bytes.
    const size_t room = static_cast<size_t>(CAUPlug::kBlockMIDIInputLimit - 1) * 4;
    // One byte more would need a further event. Nothing of the message may stay queued, or the
    // exactly fitting one on the next line would be refused as well.
    EXPECT_EQ(host.SendSysEx(std::vector<UInt8>(room + 1, 0x11)), kAudio_MemFullError);
    EXPECT_EQ(host.SendSysEx(std::vector<UInt8>(room, 0x22)), noErr);
    // The list is now full to the last event, so even a single short message is turned away.
    EXPECT_EQ(host.SendMIDI(0x80, 60, 0, 0), kAudio_MemFullError);
    ASSERT_EQ(host.Render(kFrames, 0.0), noErr);
    const auto output = host.TakeMIDIOutput();
    // The note plus limit - 1 chunks, in arrival order since all are at frame 0.
    ASSERT_EQ(output.size(), static_cast<size_t>(CAUPlug::kBlockMIDIInputLimit));
    EXPECT_EQ(output.front().bytes, (std::vector<Byte>{0x90, 60, 100}));
    EXPECT_EQ(output.back().bytes, (std::vector<Byte>(4, 0x22)));

    // The next block has the whole room again.
    EXPECT_EQ(host.SendMIDI(0x80, 60, 0, 0), noErr);
}

TEST_F(AUPlugRenderTest, HostEventsReachTheScriptInTimeOrder)
{
    OpenStereo(kEchoMIDI, false, kAudioUnitType_MusicEffect);
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    ASSERT_EQ(host.SendMIDI(0x90, 60, 100, 10), noErr);
    ASSERT_EQ(host.SendMIDI(0x80, 60, 0, 20), noErr);
    // Rendered at sample time 0, so the times received equal the frame offsets sent.
    ASSERT_EQ(host.Render(kFrames, 0.0), noErr);

    const auto output = host.TakeMIDIOutput();
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0].bytes, (std::vector<Byte>{0x90, 60, 100}));
    EXPECT_EQ(output[0].sampleTime, 10.0);
    EXPECT_EQ(output[1].bytes, (std::vector<Byte>{0x80, 60, 0}));
    EXPECT_EQ(output[1].sampleTime, 20.0);
}

TEST_F(AUPlugRenderTest, ThePluginsOwnEventsJoinTheBlockInTimeOrder)
{
    OpenStereo(kEchoMIDI, false, kAudioUnitType_MusicEffect);
    ASSERT_EQ(host.InstallMIDIOutput(), noErr);
    // Events put here directly stand for what the plug-in itself sends. They are added out of
    // order on purpose, at 30, 5 and 100 frames.
    auto& buffer = Plug().GetInternals().GetMIDIOutputBuffer();
    buffer.ReceiveEvent(Event(0x91, 30));
    buffer.ReceiveEvent(Event(0x92, 5));
    buffer.ReceiveEvent(Event(0x93, kFrames + 36));
    ASSERT_EQ(host.SendMIDI(0x90, 64, 1, 10), noErr);

    ASSERT_EQ(host.Render(kFrames, 0.0), noErr);
    std::vector<std::pair<Byte, Float64>> sent;
    for (const auto& packet : host.TakeMIDIOutput())
        sent.emplace_back(packet.bytes[0], packet.sampleTime);
    // The host's event at 10 is merged between the two own events. The one at 100 lies past the 64
    // frames of this block and must not be sent yet.
    EXPECT_EQ(sent, (std::vector<std::pair<Byte, Float64>>{{0x92, 5}, {0x90, 10}, {0x91, 30}}));

    // The later event waits for its block, timed from that block's start.
    ASSERT_EQ(host.Render(kFrames, static_cast<Float64>(kFrames)), noErr);
    const auto next = host.TakeMIDIOutput();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].bytes[0], 0x93);
    // Frame 100 becomes 100 - 64 = 36 within the second block; adding that block's start gives 100
    // again.
    EXPECT_EQ(next[0].sampleTime, kFrames + 36.0);
}

TEST_F(AUPlugRenderTest, ALatencyChangeIsAnnouncedOnce)
{
    OpenStereo(R"(
int latency = 0;
int getLatency() { return latency; }
void processBlock(BlockData& data) { latency = 32; })");
    // Listening starts once the unit is open, so only changes from the renders below are counted.
    ASSERT_EQ(host.ListenToProperty(kAudioUnitProperty_Latency), noErr);
    // The script sets 32 in each block, but only the step from 0 to 32 is a change; the later
    // blocks must stay quiet.
    for (UInt32 block = 0; block < 4; ++block)
        ASSERT_EQ(host.Render(kFrames, block * kFrames), noErr);
    EXPECT_EQ(host.TakePropertyChanges().size(), 1u);
    EXPECT_EQ(Plug().GetLatencySamples(), 32);
}

// The plug-in's MIDI output target alone.
struct Sent
{
    Float64 sampleTime;
    UInt32 output;
    // Copied out of the packet, so a record stays valid after the callback has returned.
    std::vector<Byte> bytes;
};

struct Receiver
{
    std::vector<Sent> sent;
    // The number of events accepted before refusals begin. The default is far above what a test
    // sends, so it matters only where it is set.
    size_t refuseFrom = 100;

    static OSStatus Callback(void* userData, const AudioTimeStamp* timeStamp, UInt32 output,
                             const MIDIPacketList* list)
    {
        auto& self = *static_cast<Receiver*>(userData);
        // Refused events are not recorded, so the size of sent counts accepted ones and refusal,
        // once begun, continues.
        if (self.sent.size() >= self.refuseFrom)
            return -1;
        EXPECT_EQ(list->numPackets, 1u);
        EXPECT_EQ(timeStamp->mFlags, kAudioTimeStampSampleTimeValid);
        const MIDIPacket& packet = list->packet[0];
        self.sent.push_back({timeStamp->mSampleTime, output, {packet.data, packet.data + packet.length}});
        return noErr;
    }
};

TEST(AUMIDITarget, SendsEachEventInAPacketListOfItsOwn)
{
    Receiver receiver;
    // The second argument is the sample time of the block's start, to which the event's own time
    // is added: 500 + 3 = 503.
    CAUMIDITarget target({&Receiver::Callback, &receiver}, 500.0);
    EXPECT_TRUE(target.ReceiveEvent(Event(0x90, 3.0)));
    ASSERT_EQ(receiver.sent.size(), 1u);
    EXPECT_EQ(receiver.sent[0].sampleTime, 503.0);
    EXPECT_EQ(receiver.sent[0].output, 0u);
    EXPECT_EQ(receiver.sent[0].bytes, (std::vector<Byte>{0x90, 64, 1}));
}

TEST(AUMIDITarget, ABatchStopsAtTheFirstRefusal)
{
    Receiver receiver;
    receiver.refuseFrom = 1;
    CAUMIDITarget target({&Receiver::Callback, &receiver}, 0.0);
    Orrin::Core::Array<CMIDIEvent> events;
    events.Add(Event(0x90, 0));
    events.Add(Event(0x91, 1));
    events.Add(Event(0x92, 2));
    // Presents the array through the event interface that ReceiveEvents takes. It is given the
    // array's address, so the array must stay alive while the view is in use.
    Orrin::Containers::TConstVectorAdapter<CMIDIEvent, Orrin::Audio::MIDI::IConstMIDIEvent,
                                           Orrin::Core::Array<CMIDIEvent>, Orrin::Containers::TIdentityConverter>
        view(&events);
    EXPECT_FALSE(target.ReceiveEvents(view));
    // The first event is accepted and the second refused, so the batch as a whole reports failure
    // although one event went out.
    EXPECT_EQ(receiver.sent.size(), 1u);

    Orrin::Core::Array<CMIDIEvent> none;
    view.Set(&none);
    // An empty batch succeeds even though the receiver would now refuse any event, because there
    // is nothing to offer it.
    EXPECT_TRUE(target.ReceiveEvents(view));
}

TEST(AUMIDITarget, WithoutAHostCallbackNothingIsAccepted)
{
    CAUMIDITarget target({nullptr, nullptr}, 0.0);
    // A null callback has to be noticed before it is called; the event is reported as not
    // accepted.
    EXPECT_FALSE(target.ReceiveEvent(Event(0x90, 0)));
}

} // namespace

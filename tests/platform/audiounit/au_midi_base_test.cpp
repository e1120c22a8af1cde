/*
 * Sends MIDI and system-exclusive messages through the host and checks what the unit's handlers
 * receive, then queries the instrument count. The message case runs once for the factory and once
 * for the older entry, since both must lead to the same handlers.
 */
#include "platform/audiounit/sdk/au_midi_base.h"

#include <gtest/gtest.h>

#include "platform/audiounit/host/au_host.h"
#include "tests/platform/audiounit/gain_unit_support.h"

namespace {

using GainTest::Record;

class AUMIDIBaseTest : public ::testing::Test
{
protected:
    void SetUp() override { Record::Get().Reset(); }
    void TearDown() override { Record::Get().Reset(); }
};

TEST_F(AUMIDIBaseTest, TheMIDIEventSelectorReachesTheHandlerWithStatusChannelDataAndFrame)
{
    for (bool entry : {false, true})
    {
        SCOPED_TRACE(entry ? "entry" : "factory");
        // SetUp runs once per test, so the second pass needs its own reset.
        Record::Get().Reset();
        StandIn::AUHost host;
        const AudioComponentDescription description = GainTest::Description(kAudioUnitType_MusicEffect);
        ASSERT_EQ(entry ? host.OpenEntry(description, GainTest::Entry) : host.Open(description, GainTest::Factory),
                  noErr);
        // The status byte is split before the handler runs: 0x93 arrives as status 0x90 on channel
        // 3.
        EXPECT_EQ(host.SendMIDI(0x93, 60, 100, 12), noErr);
        EXPECT_EQ(host.SendMIDI(0xB0, 7, 127, 0), noErr);
        // Not a status byte, or data beyond 7 bits.
        EXPECT_EQ(host.SendMIDI(0x40, 1, 2, 0), kAudio_ParamError);
        // Data bytes end at 127, so 128 is refused.
        EXPECT_EQ(host.SendMIDI(0x90, 128, 2, 0), kAudio_ParamError);
        EXPECT_EQ(host.SendSysEx({0xF0, 1, 2, 3, 0xF7}), noErr);

        // Declared after the host, so the lock is released before the host is destroyed.
        std::lock_guard<std::mutex> lock(Record::Get().mutex);
        const auto& events = Record::Get().midiEvents;
        // Only the two valid messages count; the refused ones and the system-exclusive one added
        // no event here.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].status, 0x90);
        EXPECT_EQ(events[0].channel, 3);
        EXPECT_EQ(events[0].data1, 60);
        EXPECT_EQ(events[0].data2, 100);
        EXPECT_EQ(events[0].frame, 12u);
        EXPECT_EQ(events[1].status, 0xB0);
        EXPECT_EQ(events[1].channel, 0);
        ASSERT_EQ(Record::Get().sysEx.size(), 1u);
        EXPECT_EQ(Record::Get().sysEx[0], (std::vector<UInt8>{0xF0, 1, 2, 3, 0xF7}));
    }
}

TEST_F(AUMIDIBaseTest, TheMIDISideAnswersTheInstrumentCount)
{
    StandIn::AUHost host;
    ASSERT_EQ(host.Open(GainTest::Description(kAudioUnitType_MusicEffect), GainTest::Factory), noErr);
    UInt32 size = 0;
    // Starts as true, and count below as 99, so that the expected answers can't be mere leftovers.
    Boolean writable = true;
    ASSERT_EQ(AudioUnitGetPropertyInfo(host.GetUnit(), kMusicDeviceProperty_InstrumentCount, kAudioUnitScope_Global,
                                       0, &size, &writable),
              noErr);
    EXPECT_EQ(size, sizeof(UInt32));
    EXPECT_FALSE(writable);
    UInt32 count = 99;
    EXPECT_EQ(AudioUnitGetProperty(host.GetUnit(), kMusicDeviceProperty_InstrumentCount, kAudioUnitScope_Global, 0,
                                   &count, &size),
              noErr);
    EXPECT_EQ(count, 0u);
}

} // namespace

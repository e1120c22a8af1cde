// The host's transport as the VST time information a plug-in reads: when it
// is kept up to date, and what each flag and field says.
#include <gtest/gtest.h>

#include "platform/mach/mach_time.h"
#include "platform/mach/stand_in.h"
#include "tests/hosting/vst/vst_processor_test_support.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Audio::Plugin::AudioProcessorData;

namespace {

// Runs blocks with a test transport whose fields the tests change, and checks the VstTimeInfo
// record the processor keeps for its plug-in. The record is brought up to date only once the
// plug-in has said that it receives time or has asked for it. MakeTimed takes the first way, so
// the record is right from the first block on. The transport-changed flag depends on the block
// before, so the order of Block calls within a test matters.
class VSTAudioProcessorTimeTest : public VSTProcessorTest
{
protected:
    void TearDown() override
    {
        VSTProcessorTest::TearDown();
        // The clock and its timebase are shared by the whole program; left in place, a manual
        // clock would stand still in later tests.
        StandIn::Mach::Reset();
    }

    void MakeTimed()
    {
        // Has to be answered before the processor is made, or the record would stay at its
        // defaults until the plug-in asks.
        Control().AddCanDo("receiveTimeInfo", 1);
        Make();
        SetUpProcessor(256, 2, 2, 44100.0);
    }

    // One block with the transport (or none); the record afterwards.
    const VstTimeInfo& Block(CTestTransport* transport)
    {
        CHostChannels inputs(2, 32);
        CHostChannels outputs(2, 32);
        AudioProcessorData data;
        data.sampleCount = 32;
        data.inputs = &inputs.Get();
        data.outputs = &outputs.Get();
        data.transport = transport;
        m_processor->Process(data);
        // Refers to the processor's own record, not a copy: a reference kept by a test shows the
        // values of each later block.
        return *m_processor->GetTimeInfo();
    }

    CTestTransport m_transport;
};

} // namespace

TEST_F(VSTAudioProcessorTimeTest, NothingIsWrittenUntilThePluginAsksOrSaysItReceivesTime)
{
    Control().askTimeInProcess = false;
    Make();
    SetUpProcessor(256);
    EXPECT_FALSE(m_processor->SendsTimeInfo());
    const VstTimeInfo& time = Block(&m_transport);
    // The transport is at 1000, but nobody has asked for time, so the defaults stay: position 0,
    // 44100, tempo 100, 4/4.
    EXPECT_EQ(time.samplePos, 0.0);
    EXPECT_EQ(time.sampleRate, 44100.0);
    EXPECT_EQ(time.tempo, 100.0);
    EXPECT_EQ(time.timeSigNumerator, 4);

    // A plug-in that asks during a block reads the record from the next one on.
    Control().askTimeInProcess = true;
    Block(&m_transport);
    Block(&m_transport);
    const auto calls = ProcessCalls();
    ASSERT_EQ(calls.size(), 3u);
    ASSERT_TRUE(calls[1].hasTime);
    // The first question comes during the block, after the record could have been filled, so it
    // still gets the default position. The next block has 1000.
    EXPECT_EQ(calls[1].time.samplePos, 0.0);
    EXPECT_EQ(calls[2].time.samplePos, 1000.0);
    EXPECT_EQ(calls[2].time.sampleRate, 48000.0);
    EXPECT_EQ(calls[2].time.tempo, 120.0);
    EXPECT_TRUE(m_processor->SendsTimeInfo());

    // Only exactly 1 counts as receiving time.
    Control().reset();
    // A positive answer such as 2 is not a yes.
    Control().AddCanDo("receiveTimeInfo", 2);
    EXPECT_FALSE(Make().SendsTimeInfo());
}

TEST_F(VSTAudioProcessorTimeTest, FieldsAndFlagsFollowTheTransport)
{
    MakeTimed();
    m_transport.bpm = 90.0;
    const VstTimeInfo& time = Block(&m_transport);
    EXPECT_EQ(time.samplePos, 1000.0);
    EXPECT_EQ(time.sampleRate, 44100.0);
    EXPECT_EQ(time.tempo, 90.0);
    EXPECT_EQ(time.ppqPos, 4.25);
    EXPECT_EQ(time.barStartPos, 4.0);
    EXPECT_EQ(time.timeSigNumerator, 3);
    EXPECT_EQ(time.timeSigDenominator, 8);
    // Compared as a whole, so a stray playing, cycle or SMPTE flag would fail as well.
    EXPECT_EQ(time.flags, kVstNanosValid | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid);
    EXPECT_EQ(time.samplesToNextClock, 0);

    // An upper number of 0 and a tempo of 0 are unusable. The fields go back to 4/4 and 100, so a
    // plug-in that ignores the flags never divides by zero, and the valid flags are off.
    m_transport.top = 0;
    m_transport.bpm = 0.0;
    Block(&m_transport);
    EXPECT_EQ(time.timeSigNumerator, 4);
    EXPECT_EQ(time.timeSigDenominator, 4);
    EXPECT_EQ(time.tempo, 100.0);
    EXPECT_EQ(time.flags & (kVstTimeSigValid | kVstTempoValid), 0);
    EXPECT_EQ(time.flags & (kVstPpqPosValid | kVstBarsValid), kVstPpqPosValid | kVstBarsValid);

    // Without a transport: only what completion gives.
    Block(nullptr);
    // The position returns to 0 and does not keep the 1000 of the block before.
    EXPECT_EQ(time.samplePos, 0.0);
    EXPECT_EQ(time.tempo, 100.0);
    EXPECT_EQ(time.flags, kVstNanosValid | kVstPpqPosValid | kVstBarsValid);
}

TEST_F(VSTAudioProcessorTimeTest, TheChangedFlagMarksOnlyTheBlocksWherePlayingStartsAndStops)
{
    MakeTimed();
    struct Step
    {
        bool playing;
        bool recording;
        bool changed;
    };
    // Each step is compared with the one before it. Recording that starts while playing goes on
    // counts as a change too, and the first step shows that a new processor begins as stopped.
    for (const Step& s : {Step{false, false, false}, Step{true, false, true}, Step{true, false, false},
                          Step{true, true, true}, Step{true, true, false}, Step{false, false, true},
                          Step{false, false, false}})
    {
        m_transport.playing = s.playing;
        m_transport.recording = s.recording;
        const VstTimeInfo& time = Block(&m_transport);
        EXPECT_EQ((time.flags & kVstTransportChanged) != 0, s.changed) << s.playing << s.recording;
        EXPECT_EQ((time.flags & kVstTransportPlaying) != 0, s.playing);
        EXPECT_EQ((time.flags & kVstTransportRecording) != 0, s.recording);
    }
}

TEST_F(VSTAudioProcessorTimeTest, LoopingGivesTheCycle)
{
    MakeTimed();
    const VstTimeInfo& time = Block(&m_transport);
    EXPECT_EQ(time.flags & (kVstTransportCycleActive | kVstCyclePosValid), 0);
    // Without looping the cycle fields stay 0, though the transport has a range from 8 to 16.
    EXPECT_EQ(time.cycleEndPos, 0.0);
    m_transport.looping = true;
    Block(&m_transport);
    EXPECT_EQ(time.flags & (kVstTransportCycleActive | kVstCyclePosValid),
              kVstTransportCycleActive | kVstCyclePosValid);
    EXPECT_EQ(time.cycleStartPos, 8.0);
    EXPECT_EQ(time.cycleEndPos, 16.0);
}

TEST_F(VSTAudioProcessorTimeTest, FrameRateCodesMapToTheSmpteTable)
{
    MakeTimed();
    struct Case
    {
        int32_t code;
        int32_t rate;
        bool valid;
    };
    // Codes 1 to 10 have a rate. 0, 11 and the negative ones give rate 0 and no flag; INT32_MIN
    // would read far outside a table if only the upper end were checked.
    for (const Case& c : {Case{0, 0, false}, Case{1, kVstSmpte24fps, true}, Case{2, kVstSmpte25fps, true},
                          Case{3, kVstSmpte2997fps, true}, Case{4, kVstSmpte2997dfps, true},
                          Case{5, kVstSmpte30fps, true}, Case{6, kVstSmpte30dfps, true},
                          Case{7, kVstSmpte239fps, true}, Case{8, kVstSmpte249fps, true},
                          Case{9, kVstSmpte599fps, true}, Case{10, kVstSmpte60fps, true}, Case{11, 0, false},
                          Case{-1, 0, false}, Case{INT32_MIN, 0, false}})
    {
        m_transport.frameRate = c.code;
        const VstTimeInfo& time = Block(&m_transport);
        // One transport and one record serve all cases, so code 11 after code 10 also shows that
        // the old rate is cleared.
        EXPECT_EQ(time.smpteFrameRate, c.rate) << c.code;
        EXPECT_EQ((time.flags & kVstSmpteValid) != 0, c.valid) << c.code;
        EXPECT_EQ(time.smpteOffset, 20) << c.code;
    }
}

TEST_F(VSTAudioProcessorTimeTest, NanoSecondsComeFromTheMonotonicClockScaledByTheTimebase)
{
    // Set before the processor is made, so the test holds whether the timebase is read once or at
    // each block. At 3/2, 1000 ticks are 1500 nanoseconds.
    StandIn::Mach::SetTimebase(3, 2);
    StandIn::Mach::UseManualClock();
    MakeTimed();
    StandIn::Mach::AdvanceClock(1000);
    // The manual clock moves only when told to, so the block reads the same tick count as this
    // line.
    const uint64_t ticks = mach_absolute_time();
    const VstTimeInfo& time = Block(&m_transport);
    EXPECT_DOUBLE_EQ(time.nanoSeconds, static_cast<double>(ticks) * 3.0 / 2.0);
    EXPECT_NE(time.flags & kVstNanosValid, 0);
}

TEST_F(VSTAudioProcessorTimeTest, TheHostCallbackAnswersFromTheProcessor)
{
    Processor& processor = Make();
    auto ask = [&](int32_t opcode) { return Control().callHost(Effect(), opcode, 0, 0, nullptr, 0.0f); };
    // Before any set-up the callback already has answers: the defaults of 44100 and 1024.
    EXPECT_EQ(ask(audioMasterGetSampleRate), 44100);
    EXPECT_EQ(ask(audioMasterGetBlockSize), 1024);
    SetUpProcessor(300, 2, 2, 96000.5, true);
    // The answer is an integer, so the half hertz is cut off.
    EXPECT_EQ(ask(audioMasterGetSampleRate), 96000);
    EXPECT_EQ(ask(audioMasterGetBlockSize), 300);
    EXPECT_EQ(ask(audioMasterGetCurrentProcessLevel), kVstProcessLevelOffline);
    CHostChannels channels(2, 8);
    AudioProcessorData data;
    data.sampleCount = 8;
    data.outputs = &channels.Get();
    processor.Process(data);
    EXPECT_EQ(ask(audioMasterGetCurrentProcessLevel), 0);
    // The plug-in gets the address of the very record the processor updates, not of a copy.
    EXPECT_EQ(ask(audioMasterGetTime), reinterpret_cast<intptr_t>(processor.GetTimeInfo()));
}

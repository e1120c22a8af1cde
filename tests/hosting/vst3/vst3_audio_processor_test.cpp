// The VST 3 processor against an in-test plug-in: set-up, sliced blocks
// with audio, MIDI, parameters and transport both ways, bypass, the timers on
// the shared loop (driven by the manual Mach clock) with the flush on the
// main thread, and the allocation-free block.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>

#include "hosting/vst3/vst3_audio_processor.h"
#include "platform/cocoa/driver.h"
#include "tests/core/system/loop_test_support.h"
#include "tests/core/system/system_test_support.h"
#include "tests/hosting/vst/vst_processor_test_support.h"
#include "tests/hosting/vst3/vst3_plugin_fakes.h"
#include "tests/hosting/vst3/vst3_test_fakes.h"
#include "tests/support/allocation_counter.h"

using namespace VST3Fakes;
using Orrin::Audio::MIDI::CBufferMIDITarget;
using Orrin::Audio::Plugin::AudioProcessorData;
using Orrin::Audio::Plugin::AudioProcessorSetup;
using Orrin::Audio::VST3Host::CVST3AudioProcessor;
using Orrin::System::CMessageLoop;
using Orrin::System::Testing::CLambdaCommand;
using Orrin::System::Testing::CManualClock;
using Orrin::System::Testing::WaitUntil;
using VST2TestPlugin::Testing::CHostChannels;
using VST2TestPlugin::Testing::CTestTransport;
using VST2TestPlugin::Testing::MakeEvent;

namespace {

constexpr SpeakerArrangement kStereo = SpeakerArr::kStereo;
constexpr SpeakerArrangement kMono = SpeakerArr::kMono;

// A controller that also maps MIDI controllers: (bus, channel, number) → ID.
// With `offersUnits`, every MIDI channel of event bus 0 belongs to unit 0.
class CMappingController : public CFakeController, public IMidiMapping, public IUnitInfo
{
public:
    std::map<std::tuple<int32, int16, CtrlNumber>, ParamID> assignments;
    bool offersUnits = false;

    // Answers for the two extra interfaces and refuses all others, without asking the base class.
    // `offersUnits` has to be set before the processor looks for unit information, so tests set it
    // before Make().
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (IsSameTUID(iid, IMidiMapping::iid))
        {
            *obj = static_cast<IMidiMapping*>(this);
            // The caller receives a reference of its own and has to release it.
            addRef();
            return kResultOk;
        }
        if (offersUnits && IsSameTUID(iid, IUnitInfo::iid))
        {
            *obj = static_cast<IUnitInfo*>(this);
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // One override serves all three interface bases, so references taken through any of them land
    // in the one counter of CFakeController.
    uint32 addRef() override { return CFakeController::addRef(); }
    uint32 release() override { return CFakeController::release(); }
    // `id` keeps its old value when the triple has no assignment.
    tresult getMidiControllerAssignment(int32 bus, int16 channel, CtrlNumber number, ParamID& id) override
    {
        auto found = assignments.find({bus, channel, number});
        if (found == assignments.end())
            return kResultFalse;
        id = found->second;
        return kResultOk;
    }

    // One unit without program lists: just enough for a host to go from a MIDI channel to a unit
    // and on to the parameters of that unit.
    int32 getUnitCount() override { return 1; }
    tresult getUnitInfo(int32, UnitInfo&) override { return kNotImplemented; }
    int32 getProgramListCount() override { return 0; }
    tresult getProgramListInfo(int32, ProgramListInfo&) override { return kNotImplemented; }
    tresult getProgramName(ProgramListID, int32, String128) override { return kNotImplemented; }
    tresult getProgramInfo(ProgramListID, int32, CString, String128) override { return kNotImplemented; }
    tresult hasProgramPitchNames(ProgramListID, int32) override { return kResultFalse; }
    tresult getProgramPitchName(ProgramListID, int32, int16, String128) override { return kNotImplemented; }
    UnitID getSelectedUnit() override { return 0; }
    tresult selectUnit(UnitID) override { return kNotImplemented; }
    // The channel argument is ignored, so different channels get the same unit. The program change
    // test relies on this to make two channels compete for one parameter.
    tresult getUnitByBus(MediaType type, BusDirection dir, int32 bus, int32, UnitID& unit) override
    {
        if (type != kEvent || dir != kInput || bus != 0)
            return kResultFalse;
        unit = 0;
        return kResultOk;
    }
    tresult setUnitProgramData(int32, int32, IBStream*) override { return kNotImplemented; }
};

// The plain range ends at 10, so plain and normalized values differ by a factor of ten: a test
// that sets 5.0 expects the plug-in to receive 0.5.
CFakeParam Param(ParamID id, int32 flags = ParameterInfo::kCanAutomate, int32 steps = 0)
{
    CFakeParam p;
    p.id = id;
    p.title = u"P";
    p.flags = flags;
    p.stepCount = steps;
    p.max = 10.0;
    return p;
}

class VST3AudioProcessorTest : public ::testing::Test
{
protected:
    // The default plug-in has one stereo bus each way and one event input, and accepts any number
    // of buses that are mono, stereo or empty. Tests that need another layout change these fields
    // before Make() or before the next set-up.
    void SetUp() override
    {
        plugin.inputs = {{kStereo}};
        plugin.outputs = {{kStereo}};
        plugin.eventInputs = 1;
        plugin.accepts = [](const auto& in, const auto& out) {
            for (const auto* side : {&in, &out})
                for (SpeakerArrangement a : *side)
                    if (a != 0 && a != kStereo && a != kMono)
                        return false;
            return true;
        };
    }
    void TearDown() override
    {
        // The processor goes before the main thread's queue is run, so a flush still waiting there
        // runs after its destruction and must not touch it.
        processor.reset();
        // Nothing a test posted to the main thread outlives it.
        StandIn::Cocoa::RunUntilIdle();
    }

    // Moves the clock and returns once every timer of the shared loop then
    // due has ticked: a timer of period 0 is due at every look the loop takes
    // at its timers, and it looks again only after running all it found due.
    static void Elapse(CMessageLoop& loop, int milliseconds)
    {
        CManualClock::Advance(static_cast<uint64_t>(milliseconds));
        loop.InvokeAsync(new CLambdaCommand([] {}), true);
        // One look would not do: the probe may run ahead of other timers found due in the same
        // pass. Its second tick shows that the pass containing the first one is complete.
        std::atomic<int> looks{0};
        CLambdaCommand probe([&] { ++looks; });
        loop.AddPreciseTimer(&probe, 0.0);
        EXPECT_TRUE(WaitUntil([&] { return looks >= 2; }));
        // The probe and the counter it captures live on this stack frame, so the timer must be
        // gone before the function returns.
        loop.RemovePreciseTimer(&probe, false);
    }
    // Moves the clock one period at a time and waits after each, so that every step gives the idle
    // timer a tick of its own. One jump over the whole time would not ensure that number of ticks.
    void IdleTicks(int count)
    {
        for (int i = 0; i < count; ++i)
            Elapse(*processor->GetMessageLoop(), CVST3AudioProcessor::kIdleTickMs);
    }
    void UpdateTick() { Elapse(*processor->GetMessageLoop(), CVST3AudioProcessor::kUpdateTickMs); }
    // A value set off the main thread waits for the update command.
    void SetOffMainThread(int index, double value)
    {
        // The thread matters, not concurrency: the worker is joined at once, so the value is set
        // when this returns, but the call did not come from the main thread.
        std::thread worker([&] { processor->GetParamsAdapter().GetAdapter(index).SetValue(value); });
        worker.join();
    }

    CVST3AudioProcessor& Make(IEditController* withController = nullptr)
    {
        // The fake plays both the processor interface (first argument) and the component (second).
        // On a repeated Make() the new processor is built before the assignment destroys the old
        // one, so both briefly share the plug-in. Clearing the calls afterwards drops those of the
        // construction and of that destruction.
        processor = std::make_unique<CVST3AudioProcessor>(&plugin, &plugin, withController);
        plugin.calls.clear();
        return *processor;
    }
    // Clears the recorded process calls but keeps `plugin.calls`, in which tests look up the order
    // of the set-up calls. Channel counts left at -1 ask for no particular number.
    void DoSetup(int maximum, int index = 0, int ins = -1, int outs = -1)
    {
        AudioProcessorSetup setup;
        setup.maximumBlockSize = maximum;
        setup.ioConfigurationIndex = index;
        setup.inputChannels = ins;
        setup.outputChannels = outs;
        processor->Setup(setup, 48000.0);
        plugin.processCalls.clear();
    }
    // Arguments left null keep the corresponding field empty or at its default. It may run on a
    // thread other than the test's, as the lock test does, so it holds no expectations.
    void Block(CHostChannels& in, CHostChannels& out, int n, CBufferMIDITarget* midiIn = nullptr,
               CBufferMIDITarget* midiOut = nullptr, CTestTransport* transport = nullptr)
    {
        AudioProcessorData data;
        data.sampleCount = n;
        data.inputs = &in.Get();
        data.outputs = &out.Get();
        if (midiIn)
            data.midiInput = &midiIn->GetEvents();
        data.midiOutput = midiOut;
        data.transport = transport;
        processor->Process(data);
    }

    // Timers fall due only when a test moves the clock; made first, so it
    // outlives the loop.
    CManualClock clock;
    CFakeAudioPlugin plugin;
    // Outlive the processor, which holds them.
    CFakeController controller;
    CMappingController mapping;
    std::unique_ptr<CVST3AudioProcessor> processor;
};

} // namespace

TEST_F(VST3AudioProcessorTest, SetupAnnouncesTheBlockAndActivatesAroundTheConfiguration)
{
    // The largest 32-bit value is how VST 3 reports an infinite tail; the processor turns it into
    // -1.
    plugin.tail = 0xFFFFFFFF;
    Make();
    EXPECT_EQ(processor->GetTailSize(), -1);
    // A maximum of 0 makes the processor announce its own 1024 frames. The tests that call
    // DoSetup(0) count their slices on this size.
    DoSetup(0);
    EXPECT_EQ(plugin.setup.maxSamplesPerBlock, 1024);
    EXPECT_EQ(plugin.setup.sampleRate, 48000.0);
    // The order is the point: the plug-in is inactive while the set-up and the buses change, and
    // processing starts after activation. The numbers of activateBus are direction (0 input, 1
    // output), bus index and state.
    const std::vector<std::string> expected = {"setActive 0",         "setupProcessing", "activateBus 0 0 1",
                                               "activateBus 1 0 1",   "setActive 1",     "setProcessing 1"};
    EXPECT_EQ(plugin.calls, expected);
    EXPECT_EQ(processor->GetInputChannelCount(), 2);
    EXPECT_EQ(processor->GetOutputChannelCount(), 2);
}

TEST_F(VST3AudioProcessorTest, SetupIndexChoosesTheRecordAndReportedArrangementsDecide)
{
    Make();
    const int count = processor->GetConfigurations().GetConfigurationCount();
    ASSERT_EQ(count, 4);
    DoSetup(256, 1); // mono / mono
    EXPECT_EQ(processor->GetInputChannelCount(), 1);
    EXPECT_EQ(processor->GetCurrentIOConfiguration().GetInputs().GetCount(), 1);
    // Past the list: the best fit for any channels, the current stays none.
    DoSetup(256, count);
    // The addresses are compared, not the contents: without a chosen record the processor returns
    // its process info object itself.
    EXPECT_EQ(processor->GetInputChannelCount(), 2);
    EXPECT_EQ(&processor->GetCurrentIOConfiguration(),
              static_cast<const Orrin::Audio::DSP::IIOConfiguration*>(&processor->GetProcessInfo()));
    // A plug-in that keeps its own arrangement decides the channel counts.
    plugin.accepts = nullptr;
    // The record at index 0 gave two input channels in the set-up tests, yet the count has to come
    // out as 1, because the processor reads back what the plug-in reports after the negotiation.
    plugin.inputs[0].arrangement = kMono;
    DoSetup(256, 0);
    EXPECT_EQ(processor->GetInputChannelCount(), 1);
}

TEST_F(VST3AudioProcessorTest, BusPastTheSetupChannelsIsDeactivated)
{
    plugin.outputs = {{kStereo}, {kStereo}};
    Make();
    DoSetup(256, 0, 2, 2);
    // Forgets the first set-up, so the search below can find the call in the second one only.
    plugin.calls.clear();
    DoSetup(256, static_cast<int>(processor->GetConfigurations().GetConfigurationCount()) - 1, 2, 2);
    // Output direction, bus 1, off. The channel count below still includes the inactive bus: two
    // stereo buses make 4.
    EXPECT_NE(std::find(plugin.calls.begin(), plugin.calls.end(), "activateBus 1 1 0"), plugin.calls.end());
    EXPECT_EQ(processor->GetOutputChannelCount(), 4);
}

TEST_F(VST3AudioProcessorTest, LongBlockIsSlicedWithMidiBothWays)
{
    Make();
    DoSetup(0);
    // The plug-in answers in the second slice alone, at offset 10, to show that output events are
    // moved back to the time of the whole block.
    plugin.onProcess = [](ProcessData& data, int call) {
        if (call != 1)
            return;
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = 10;
        e.noteOn = {0, 64, 0, 1.0f, 0, -1};
        data.outputEvents->addEvent(e);
    };
    CHostChannels in(2, 3000, 1, 0.5f);
    CHostChannels out(2, 3000);
    CBufferMIDITarget midiIn(8);
    // Frame 1500 lies in the second slice, which starts at 1024, so the plug-in must see offset
    // 1500 - 1024 = 476.
    midiIn.ReceiveEvent(MakeEvent({0x90, 60, 100}, 1500.0));
    CBufferMIDITarget midiOut(8);
    Block(in, out, 3000, &midiIn, &midiOut);
    ASSERT_EQ(plugin.processCalls.size(), 3u);
    EXPECT_EQ(plugin.processCalls[0].numSamples, 1024);
    EXPECT_EQ(plugin.processCalls[1].numSamples, 1024);
    // 3000 frames split into 1024 + 1024 + 952.
    EXPECT_EQ(plugin.processCalls[2].numSamples, 952);
    EXPECT_TRUE(plugin.processCalls[0].events.empty());
    ASSERT_EQ(plugin.processCalls[1].events.size(), 1u);
    EXPECT_EQ(plugin.processCalls[1].events[0].sampleOffset, 476);
    ASSERT_EQ(midiOut.GetEvents().GetCount(), 1);
    // The start of the slice plus the plug-in's offset: 1024 + 10.
    EXPECT_EQ(midiOut.GetEvents().GetItem(0).GetTimeStamp(), 1034.0);
    // The last frame belongs to the short third slice, so the audio is checked up to the very end
    // of the block.
    EXPECT_EQ(out.At(0, 2999), 0.5f);
    EXPECT_EQ(out.At(1, 0), 0.5f);
}

TEST_F(VST3AudioProcessorTest, SliceAtTheAnnouncedMaximum)
{
    Make();
    DoSetup(512);
    CHostChannels in(2, 1100);
    CHostChannels out(2, 1100);
    Block(in, out, 1100);
    ASSERT_EQ(plugin.processCalls.size(), 3u);
    // 512 + 512 leaves 76 of the 1100 frames.
    EXPECT_EQ(plugin.processCalls[2].numSamples, 76);
}

TEST_F(VST3AudioProcessorTest, MidiReadingEndsAtAnEventOutsideTheSlice)
{
    Make();
    DoSetup(0);
    CHostChannels in(2, 2048);
    CHostChannels out(2, 2048);
    CBufferMIDITarget midiIn(8);
    // Reading follows the order of the list, not the time stamps. This event lies in neither slice
    // and stays at the front, so the one behind it is not reached although frame 10 is in the
    // first slice.
    midiIn.ReceiveEvent(MakeEvent({0x90, 60, 100}, 5000.0)); // past the block
    midiIn.ReceiveEvent(MakeEvent({0x90, 61, 100}, 10.0));
    Block(in, out, 2048, &midiIn);
    for (const auto& call : plugin.processCalls)
        EXPECT_TRUE(call.events.empty());
}

TEST_F(VST3AudioProcessorTest, MonoHostInputFeedsBothAndMonoOutputIsCopied)
{
    Make();
    DoSetup(256);
    CHostChannels in(1, 64, 1, 0.25f);
    CHostChannels out(2, 64);
    Block(in, out, 64);
    EXPECT_EQ(out.At(0, 10), 0.25f);
    EXPECT_EQ(out.At(1, 10), 0.25f);

    // The second half swaps the layout: the plug-in now insists on a mono output, which has to
    // reach both host channels. The fields are changed before Make() so that the new processor
    // finds them from the start.
    plugin.outputs = {{kMono}};
    plugin.accepts = nullptr;
    Make();
    DoSetup(256);
    ASSERT_EQ(processor->GetOutputChannelCount(), 1);
    CHostChannels stereoIn(2, 64, 1, 0.75f);
    CHostChannels out2(2, 64);
    Block(stereoIn, out2, 64);
    EXPECT_EQ(out2.At(0, 5), 0.75f);
    EXPECT_EQ(out2.At(1, 5), 0.75f);
}

TEST_F(VST3AudioProcessorTest, WithoutTheProcessorInterfaceOutputsStayUntouched)
{
    // Built without Make(), which would pass the plug-in as the processor interface too.
    processor = std::make_unique<CVST3AudioProcessor>(nullptr, &plugin, nullptr);
    DoSetup(256);
    CHostChannels in(2, 64, 1, 0.5f);
    // 0.125 differs from both silence and the input's 0.5, so an output that was cleared or passed
    // through would show.
    CHostChannels out(2, 64, 1, 0.125f);
    Block(in, out, 64);
    EXPECT_EQ(out.At(0, 3), 0.125f);
    EXPECT_TRUE(plugin.processCalls.empty());
}

TEST_F(VST3AudioProcessorTest, HostChangesQueuedOnceAndOutputChangesReachTheAdapter)
{
    controller.params = {Param(7), Param(8)};
    controller.params[1].refuseInfo = -1; // refused: ID -1
    Make(&controller);
    DoSetup(256);
    // 5.0 of 10 reaches the plug-in as 0.5, at offset 0 of the next block.
    processor->GetParamsAdapter().GetAdapter(0).SetValueQuietly(5.0);
    plugin.onProcess = [](ProcessData& data, int call) {
        if (call != 0)
            return;
        int32 index = 0;
        int32 at = 0;
        // Two points for one parameter: the adapter must end at the last, 0.3 * 10 = 3.0. ID 999
        // belongs to no parameter and has to be ignored.
        data.outputParameterChanges->addParameterData(7, index)->addPoint(0, 0.1, at);
        data.outputParameterChanges->getParameterData(index)->addPoint(5, 0.3, at);
        data.outputParameterChanges->addParameterData(999, index)->addPoint(0, 0.9, at);
    };
    CHostChannels in(2, 64);
    CHostChannels out(2, 64);
    Block(in, out, 64);
    Block(in, out, 64);
    ASSERT_EQ(plugin.processCalls.size(), 2u);
    using Point = std::tuple<ParamID, int32, double>;
    EXPECT_EQ(plugin.processCalls[0].points, (std::vector<Point>{{7, 0, 0.5}}));
    EXPECT_TRUE(plugin.processCalls[0].hasInputChanges);
    // Shows two things: the host's change is not sent again, and the value the plug-in wrote in
    // the first block does not come back to it as an input change.
    EXPECT_FALSE(plugin.processCalls[1].hasInputChanges);
    EXPECT_DOUBLE_EQ(processor->GetParamsAdapter().GetAdapter(0).GetValue(), 3.0);
}

TEST_F(VST3AudioProcessorTest, MidiControllersPitchBendAndProgramsBecomeParameterPoints)
{
    mapping.params = {Param(100), Param(129), Param(300, ParameterInfo::kIsProgramChange, 4)};
    // The key counts channels from 0, so status byte 0xB2 below matches channel 2.
    mapping.assignments[{0, 2, 7}] = 100;
    mapping.assignments[{0, 0, kPitchBend}] = 129;
    Make(&mapping);
    // Without unit information no channel selects a program.
    DoSetup(256);
    CHostChannels in(2, 64);
    CHostChannels out(2, 64);
    CBufferMIDITarget midiIn(8);
    // The time stamp is cut to a whole frame, 3.9 to 3, and the value is divided by 127, which
    // gives 1.0.
    midiIn.ReceiveEvent(MakeEvent({0xB2, 7, 127}, 3.9));
    midiIn.ReceiveEvent(MakeEvent({0xE0, 0x00, 0x00}, 4.0));
    // The second data byte holds the upper seven bits: 0x40 * 128 + 0 = 8192, out of a maximum of
    // 127 * 128 + 127 = 16383. The exact centre is therefore slightly above 0.5.
    midiIn.ReceiveEvent(MakeEvent({0xE0, 0x00, 0x40}, 5.0));
    midiIn.ReceiveEvent(MakeEvent({0xE0, 0x7F, 0x7F}, 6.0));
    // Must leave no trace in the expected points: the program parameter exists, but the mapping
    // offers no units to connect a channel with it.
    midiIn.ReceiveEvent(MakeEvent({0xC0, 2}, 7.0));
    Block(in, out, 64, &midiIn);
    ASSERT_EQ(plugin.processCalls.size(), 1u);
    using Point = std::tuple<ParamID, int32, double>;
    const std::vector<Point> expected = {
        {100, 3, 1.0}, {129, 4, 0.0}, {129, 5, 8192.0 / 16383.0}, {129, 6, 1.0}};
    EXPECT_EQ(plugin.processCalls[0].points, expected);
}

TEST_F(VST3AudioProcessorTest, BypassWithoutParameterDelaysTheInputAndFlushesChanges)
{
    // Bypassed audio has to stay aligned with the processed signal, so the input comes out three
    // frames late.
    plugin.latency = 3;
    controller.params = {Param(7)};
    Make(&controller);
    DoSetup(256);
    processor->SetBypass(true);
    CHostChannels in(2, 8);
    // Frame k holds k + 1. Delayed by 3, frames 0 to 2 are silent, frame 3 holds 1 and frame 7
    // holds 5.
    in.Fill([](int, int k) { return static_cast<float>(k + 1); });
    CHostChannels out(2, 8);
    processor->GetParamsAdapter().GetAdapter(0).SetValueQuietly(2.0);
    Block(in, out, 8);
    EXPECT_EQ(out.At(0, 2), 0.0f);
    EXPECT_EQ(out.At(0, 3), 1.0f);
    EXPECT_EQ(out.At(1, 7), 5.0f);
    ASSERT_EQ(plugin.processCalls.size(), 1u);
    const auto& call = plugin.processCalls[0];
    // The plug-in gets no audio while bypassed, but it still has to learn of the parameter change;
    // a call of zero frames without buffers carries it.
    EXPECT_EQ(call.numSamples, 0);
    EXPECT_TRUE(call.hasInputChanges);
    EXPECT_FALSE(call.hasOutputChanges);
    EXPECT_FALSE(call.hasOutputEvents);
    EXPECT_TRUE(call.nullInputPointers);
    Block(in, out, 8);
    // No change is waiting this time, so the plug-in is not called at all.
    EXPECT_EQ(plugin.processCalls.size(), 1u);
}

TEST_F(VST3AudioProcessorTest, BypassParameterIsTheHigherIndexAndFiresOnce)
{
    controller.params = {Param(1, ParameterInfo::kIsBypass), Param(2), Param(3, ParameterInfo::kIsBypass)};
    Make(&controller);
    // Parameters 0 and 2 both carry the bypass flag; the later one wins.
    EXPECT_EQ(processor->GetBypassParamIndex(), 2);
    CNotifyCounter counter(*processor->GetBypassChangedEventProvider());
    processor->SetBypass(true);
    processor->SetBypass(true);
    // The second call changes nothing and so must not notify again.
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(processor->IsBypassed());
    // Bypass on is the top of the parameter's range, here 10.
    EXPECT_DOUBLE_EQ(processor->GetParamsAdapter().GetAdapter(2).GetValue(), 10.0);
}

TEST_F(VST3AudioProcessorTest, ContextFlagsAndAdvance)
{
    Make();
    DoSetup(0);
    CTestTransport transport;
    CHostChannels in(2, 2048);
    CHostChannels out(2, 2048);
    struct Case
    {
        bool playing, looping;
        uint32 state;
    };
    // Playing adds 0x0002 to the state. Looping adds 0x1004, the flag for an active cycle together
    // with the one for valid cycle positions.
    for (const Case& c : {Case{false, false, 0x2F00}, Case{true, false, 0x2F02}, Case{true, true, 0x3F06}})
    {
        transport.playing = c.playing;
        transport.looping = c.looping;
        plugin.processCalls.clear();
        Block(in, out, 2048, nullptr, nullptr, &transport);
        ASSERT_EQ(plugin.processCalls.size(), 2u);
        const ProcessContext& first = plugin.processCalls[0].context;
        const ProcessContext& second = plugin.processCalls[1].context;
        EXPECT_EQ(first.state, c.state);
        // System time runs on even when the transport is stopped: 1024 frames at 48000 Hz are
        // 21333333 ns after truncation. The project position below moves only while playing.
        EXPECT_EQ(second.systemTime - first.systemTime, static_cast<int64>(1024 * 1e9 / 48000.0));
        EXPECT_EQ(second.projectTimeSamples - first.projectTimeSamples, c.playing ? 1024 : 0);
        if (c.playing)
        {
            // 120 bpm, 3/8: 1024 / 60 * 120 / 48000 * 0.5 quarter notes.
            EXPECT_NEAR(second.projectTimeMusic - first.projectTimeMusic, 1024.0 / 60 * 120 / 48000 * 0.5, 1e-12);
        }
        else
            EXPECT_EQ(second.projectTimeMusic, first.projectTimeMusic);
    }
    // A block without channels or frames just has to return; nothing is checked after it.
    CHostChannels none(0, 0);
    Block(none, none, 0);
}

TEST_F(VST3AudioProcessorTest, IdleTimerFlushesHostChangesAfterTenTicksWithoutABlock)
{
    controller.params = {Param(7), Param(8)};
    Make(&controller);
    // Set before the set-up and not set again: the first flush further down has to deliver this
    // value, 10 / 10 = 1.0.
    processor->GetParamsAdapter().GetAdapter(0).SetValueQuietly(10.0);
    IdleTicks(12); // before Setup: nothing
    EXPECT_TRUE(plugin.processCalls.empty());

    DoSetup(256);
    // The first tick finds the set-up's mark; ten more without a block.
    IdleTicks(10);
    EXPECT_TRUE(plugin.processCalls.empty());
    IdleTicks(1);
    ASSERT_EQ(plugin.processCalls.size(), 1u);
    const auto& flush = plugin.processCalls[0];
    EXPECT_EQ(flush.numSamples, 0);
    EXPECT_TRUE(flush.nullInputPointers);
    EXPECT_FALSE(flush.hasOutputChanges);
    EXPECT_FALSE(flush.hasOutputEvents);
    EXPECT_EQ(flush.context.state, static_cast<uint32>(ProcessContext::kSystemTimeValid));
    EXPECT_EQ(flush.context.sampleRate, 48000.0);
    // The Mach clock counts nanoseconds here (timebase 1/1).
    EXPECT_EQ(flush.context.systemTime, static_cast<int64>(CManualClock::Now()));
    EXPECT_EQ(flush.context.projectTimeSamples, 0);
    EXPECT_EQ(flush.points, (std::vector<std::tuple<ParamID, int32, double>>{{7, 0, 1.0}}));

    // Idle from now on: nothing without a change, a change at the next tick.
    IdleTicks(3);
    EXPECT_EQ(plugin.processCalls.size(), 1u);
    // The plug-in is still idle, so this change needs no new count of ten. 5.0 of 10 arrives as
    // 0.5.
    processor->GetParamsAdapter().GetAdapter(1).SetValueQuietly(5.0);
    IdleTicks(1);
    ASSERT_EQ(plugin.processCalls.size(), 2u);
    EXPECT_EQ(plugin.processCalls[1].points, (std::vector<std::tuple<ParamID, int32, double>>{{8, 0, 0.5}}));

    // A block makes the plug-in active again: its changes go with blocks.
    CHostChannels in(2, 64);
    CHostChannels out(2, 64);
    Block(in, out, 64);
    plugin.processCalls.clear();
    // The block has set the mark again, so the count starts over and the flush once more takes
    // eleven ticks.
    processor->GetParamsAdapter().GetAdapter(1).SetValueQuietly(2.0);
    IdleTicks(10);
    EXPECT_TRUE(plugin.processCalls.empty());
    IdleTicks(1);
    ASSERT_EQ(plugin.processCalls.size(), 1u);
    EXPECT_EQ(plugin.processCalls[0].numSamples, 0);
}

TEST_F(VST3AudioProcessorTest, IdleTickNeverWaitsWhileABlockHoldsTheLock)
{
    controller.params = {Param(7)};
    Make(&controller);
    DoSetup(256);
    Orrin::Testing::CFlag gate;
    std::atomic<bool> inside{false};
    // Keeps the audio thread inside the plug-in's process call, and with it the processor's lock,
    // until the gate opens.
    plugin.onProcess = [&](ProcessData&, int) {
        inside = true;
        gate.Wait();
    };
    CHostChannels in(2, 64);
    CHostChannels out(2, 64);
    std::thread audio([&] { Block(in, out, 64); });
    // Once the plug-in is inside its call, the block has already collected its input changes, so
    // the value set next is certain to miss it.
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    processor->GetParamsAdapter().GetAdapter(0).SetValueQuietly(10.0);
    // Past the ten ticks while the block holds the lock: each tick returns.
    IdleTicks(14);
    gate.Set();
    audio.join();
    // The function captures locals of this test, and the flush below must not enter it. The audio
    // thread has been joined, so nobody is running it now.
    plugin.onProcess = nullptr;
    ASSERT_EQ(plugin.processCalls.size(), 1u);
    EXPECT_EQ(plugin.processCalls[0].numSamples, 64);
    // The change missed that block; it goes once the plug-in is idle.
    IdleTicks(10);
    EXPECT_EQ(plugin.processCalls.size(), 1u);
    IdleTicks(1);
    ASSERT_EQ(plugin.processCalls.size(), 2u);
    EXPECT_EQ(plugin.processCalls[1].points, (std::vector<std::tuple<ParamID, int32, double>>{{7, 0, 1.0}}));
}

TEST_F(VST3AudioProcessorTest, UpdateTimerPostsOneFlushToTheMainThread)
{
    controller.params = {Param(7)};
    Make(&controller);
    // The test itself runs on the main thread, so a value set directly here would not take the
    // route through the timer; hence SetOffMainThread() below.
    EXPECT_TRUE(processor->IsUpdateThread());
    std::thread([&] { EXPECT_FALSE(processor->IsUpdateThread()); }).join();

    // A flush that would run a second posted flush at once: each value set
    // from within it waits for the next tick.
    std::atomic<int> flushes{0};
    double setFromFlush = -1.0;
    // Runs inside the flush. The exchange disarms `setFromFlush` before the new value is set, so
    // one arming gives one value. With a single parameter, each flush that has something to send
    // adds one to the counter.
    controller.onSetParamNormalized = [&](ParamID, ParamValue) {
        ++flushes;
        if (setFromFlush >= 0.0)
            SetOffMainThread(0, std::exchange(setFromFlush, -1.0));
    };

    // Two requests before the tick: one flush of the last value.
    SetOffMainThread(0, 2.0);
    SetOffMainThread(0, 3.0);
    // Nothing may be sent yet: the request waits for the update timer, even though the main thread
    // has time to run.
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(controller.Sent().empty());
    UpdateTick();
    EXPECT_TRUE(controller.Sent().empty()); // posted, not yet run
    setFromFlush = 4.0;
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_EQ(controller.Sent().size(), 1u);
    // The last value wins: 3.0 / 10 = 0.3, and 2.0 is not sent at all.
    EXPECT_EQ(controller.Sent()[0], (std::pair<ParamID, double>{7, 0.3}));
    EXPECT_EQ(controller.sentThreads[0], std::this_thread::get_id());

    // The value set during the flush asked again: the next tick posts it.
    UpdateTick();
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_EQ(controller.Sent().size(), 2u);
    EXPECT_EQ(controller.Sent()[1], (std::pair<ParamID, double>{7, 0.4}));

    // A request that finds a flush in flight is consumed; the flush in flight
    // sends the newer value.
    SetOffMainThread(0, 5.0);
    UpdateTick();
    SetOffMainThread(0, 6.0);
    // The flush posted for 5.0 has not run yet, so this tick must not post another.
    UpdateTick();
    setFromFlush = 7.0;
    StandIn::Cocoa::RunUntilIdle();
    // The count proves that a single flush was queued: a second one would have run in the same
    // RunUntilIdle() and sent the 7.0 set from within the first, making four.
    ASSERT_EQ(controller.Sent().size(), 3u);
    EXPECT_EQ(controller.Sent()[2], (std::pair<ParamID, double>{7, 0.6}));
    UpdateTick();
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_EQ(controller.Sent().size(), 4u);
    EXPECT_EQ(controller.Sent()[3], (std::pair<ParamID, double>{7, 0.7}));
    // Nothing pending, nothing requested: further ticks post nothing.
    UpdateTick();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(flushes, 4);
}

TEST_F(VST3AudioProcessorTest, ReleasedPluginIsNotReached)
{
    controller.params = {Param(7)};
    Make(&controller);
    DoSetup(256);
    SetOffMainThread(0, 2.0);
    UpdateTick(); // a flush waits on the main thread
    // Called with a flush still queued, so that flush has to notice the release when it runs.
    processor->ReleasePlugin();
    // Both counts are back at 1: the processor has given up its references.
    EXPECT_EQ(plugin.refs, 1);
    EXPECT_EQ(controller.GetRefs(), 1);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(controller.Sent().empty());
    CHostChannels in(2, 64);
    CHostChannels out(2, 64);
    // Blocks, idle ticks and update requests may still arrive after the release; each has to end
    // before it reaches the plug-in or the controller.
    Block(in, out, 64);
    IdleTicks(12);
    EXPECT_TRUE(plugin.processCalls.empty());
    processor->NotifyUpdate();
    UpdateTick();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(controller.Sent().empty());
}

TEST_F(VST3AudioProcessorTest, ProcessorsShareOneLoopThreadDeletedWithTheLast)
{
    controller.params = {Param(7)};
    CFakeAudioPlugin otherPlugin;
    otherPlugin.inputs = plugin.inputs;
    otherPlugin.outputs = plugin.outputs;
    otherPlugin.accepts = plugin.accepts;
    CFakeController otherController;
    otherController.params = {Param(9)};
    Make(&controller);
    // Declared after its plug-in and controller, so it is destroyed before them even if the test
    // ends early.
    auto other = std::make_unique<CVST3AudioProcessor>(&otherPlugin, &otherPlugin, &otherController);
    CMessageLoop* loop = processor->GetMessageLoop();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(other->GetMessageLoop(), loop);

    DoSetup(256);
    AudioProcessorSetup setup;
    setup.maximumBlockSize = 256;
    // DoSetup() works on the fixture's processor, so this one is set up by hand and its recorded
    // calls are not cleared. The checks below therefore count just the calls of zero frames.
    other->Setup(setup, 48000.0);
    processor->GetParamsAdapter().GetAdapter(0).SetValueQuietly(10.0);
    other->GetParamsAdapter().GetAdapter(0).SetValueQuietly(10.0);
    // One series of ticks serves both processors, because their timers sit on the same loop: one
    // tick for the mark and ten without a block.
    IdleTicks(11);
    EXPECT_EQ(plugin.processCalls.size(), 1u);
    EXPECT_EQ(std::count_if(otherPlugin.processCalls.begin(), otherPlugin.processCalls.end(),
                            [](const auto& call) { return call.numSamples == 0; }),
              1);

    // The first to go leaves the loop to the other.
    processor.reset();
    ASSERT_TRUE(loop->IsActive());
    // 0.0 differs from the 10.0 already sent, so there is a change to flush, and the next tick
    // takes it since the plug-in is still idle.
    other->GetParamsAdapter().GetAdapter(0).SetValueQuietly(0.0);
    // IdleTicks() would go through the fixture's processor, which no longer exists.
    Elapse(*loop, CVST3AudioProcessor::kIdleTickMs);
    EXPECT_EQ(std::count_if(otherPlugin.processCalls.begin(), otherPlugin.processCalls.end(),
                            [](const auto& call) { return call.numSamples == 0; }),
              2);

    // The last deletes it: a command queued on the stopped loop is deleted
    // unrun with it.
    loop->Stop();
    std::atomic<int> deletions{0};
    std::atomic<bool> ran{false};
    loop->InvokeAsync(new CLambdaCommand([&] { ran = true; }, &deletions), true);
    other.reset();
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(ran);
}

TEST_F(VST3AudioProcessorTest, BlocksWithinTheMaximumAllocateNothing)
{
    mapping.params = {Param(7)};
    mapping.assignments[{0, 0, 7}] = 7;
    Make(&mapping);
    DoSetup(512);
    CHostChannels in(2, 512, 1, 0.5f);
    // With a stride of 2 the input is not contiguous, which takes the processor through another
    // path that must not allocate either.
    CHostChannels strided(2, 512, 2, 0.5f);
    CHostChannels out(2, 512);
    CBufferMIDITarget midiIn(16);
    midiIn.ReceiveEvent(MakeEvent({0x90, 60, 100}, 1.0));
    midiIn.ReceiveEvent(MakeEvent({0xB0, 7, 100}, 2.0));
    // One system exclusive message spread over two events, 0xF0 to start and 0xF7 to end, so that
    // joining the parts falls under the count as well.
    midiIn.ReceiveEvent(MakeEvent({0xF0, 1, 2, 3}, 3.0));
    midiIn.ReceiveEvent(MakeEvent({4, 0xF7}, 4.0));
    CBufferMIDITarget midiOut(16);
    CTestTransport transport;
    transport.playing = true;
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "no allocation hooks in this build";
    Block(in, out, 512, &midiIn, &midiOut, &transport); // warm-up
    // The fake's own records grow with each call and would be counted as allocations of the block.
    plugin.record = false;
    Orrin::Testing::CAllocationCount count;
    Block(in, out, 512, &midiIn, &midiOut, &transport);
    // 300 frames, fewer than the maximum of 512: a change of block length must not allocate.
    Block(strided, out, 300, &midiIn, &midiOut, &transport);
    EXPECT_EQ(count.Stop(), 0u);
}

TEST_F(VST3AudioProcessorTest, FarDownbeatMovesInWholeBarsAtOnce)
{
    // Position and downbeat are constants in the base class, so they are overridden here. The
    // downbeat lies 1e9 / 4 = 250 million bars of 4/4 behind the position, too far to catch up bar
    // by bar within a block.
    struct CFarTransport : CTestTransport
    {
        double GetPositionInQuarterNotes() override { return 1e9; }
        double GetCurrentMeasureDownBeat() override { return 0.0; }
    } transport;
    transport.playing = true;
    transport.top = 4;
    transport.bottom = 4;
    Make();
    DoSetup(0);
    CHostChannels in(2, 2048);
    CHostChannels out(2, 2048);
    Block(in, out, 2048, nullptr, nullptr, &transport);
    ASSERT_EQ(plugin.processCalls.size(), 2u);
    // The second slice is the one whose context the processor has advanced by itself.
    const ProcessContext& second = plugin.processCalls[1].context;
    // Together the three checks pin the result: the bar starts at or before the position, less
    // than one bar away, and on a multiple of 4 quarter notes.
    EXPECT_LE(second.barPositionMusic, second.projectTimeMusic);
    EXPECT_GT(second.barPositionMusic + 4.0, second.projectTimeMusic);
    EXPECT_EQ(std::fmod(second.barPositionMusic, 4.0), 0.0);
}

TEST_F(VST3AudioProcessorTest, StridedOutputsOfALongBlockGoThroughStreamsOfTheBlockLength)
{
    Make();
    DoSetup(0);
    CHostChannels in(2, 3000);
    // Each sample names its channel and frame, so swapped channels or a shifted slice would show:
    // channel 1, frame 1500 holds 11500.
    in.Fill([](int c, int k) { return static_cast<float>(c * 10000 + k); });
    CHostChannels out(2, 3000, 2);
    Block(in, out, 3000);
    // Frame 2999 ends the third slice and frame 1500 lies inside the second, so both checks depend
    // on the offset of a later slice. At() skips the gaps of the strided output.
    EXPECT_EQ(out.At(0, 2999), 2999.0f);
    EXPECT_EQ(out.At(1, 1500), 11500.0f);
}

TEST_F(VST3AudioProcessorTest, ProgramChangesGoToTheChannelsProgramParameter)
{
    mapping.offersUnits = true;
    // Parameter 100 lacks the program change flag and must not be picked. The step count of 4
    // allows programs 0 to 4.
    mapping.params = {Param(100), Param(300, ParameterInfo::kIsProgramChange, 4)};
    Make(&mapping);
    DoSetup(256);
    CHostChannels in(2, 64);
    CHostChannels out(2, 64);
    CBufferMIDITarget midiIn(8);
    midiIn.ReceiveEvent(MakeEvent({0xC0, 2}, 3.0));
    midiIn.ReceiveEvent(MakeEvent({0xC0, 5}, 4.0)); // past the step count
    midiIn.ReceiveEvent(MakeEvent({0xC1, 1}, 5.0)); // channel 2: its parameter went to channel 1
    Block(in, out, 64, &midiIn);
    ASSERT_EQ(plugin.processCalls.size(), 1u);
    using Point = std::tuple<ParamID, int32, double>;
    // Program 2 of 4 steps is 2 / 4 = 0.5 at frame 3. The other two events leave no point.
    EXPECT_EQ(plugin.processCalls[0].points, (std::vector<Point>{{300, 3, 0.5}}));
}

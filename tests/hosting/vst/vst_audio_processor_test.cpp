// The VST 2 processor against the test plug-in: configuration, blocks in
// place and through internal streams, bypass with the plug-in's own switch
// or with delay lines, and parameters set without events.
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/hosting/vst/vst_processor_test_support.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Audio::Plugin::AudioProcessorData;

namespace {

using VSTAudioProcessorTest = VSTProcessorTest;

// Shapes the test plug-in through Control(), runs a processor on host buffers, and checks both the
// samples that come out and the calls the plug-in logged. What the plug-in has from its start,
// such as its channel or parameter counts, is set before Make(); SetUpProcessor then fixes block
// size and channels, and Process runs the blocks. The log holds buffer addresses as integers, and
// this function puts a host pointer into the same form. An equal address shows that the plug-in
// worked directly on the host's memory, a different one that an internal stream stood between.
intptr_t Address(const float* p)
{
    return reinterpret_cast<intptr_t>(p);
}

} // namespace

TEST_F(VSTAudioProcessorTest, TheTailIsTranslatedAndTheLatencyReadAtEachCall)
{
    struct Case
    {
        int32_t answer;
        int expected;
    };
    Processor& processor = Make();
    // Two answers are codes and not lengths: 0 becomes -1, and 1 becomes 0. From 2 on, the answer
    // is the tail itself.
    for (const Case& c : {Case{0, -1}, Case{1, 0}, Case{4410, 4410}, Case{2, 2}})
    {
        Control().tailSize = c.answer;
        EXPECT_EQ(processor.GetTailSize(), c.expected) << c.answer;
    }
    // Written into the live effect record after Make, so a latency remembered from creation would
    // fail here.
    Effect()->initialDelay = 64;
    EXPECT_EQ(processor.GetLatency(), 64);
    Effect()->initialDelay = 7;
    EXPECT_EQ(processor.GetLatency(), 7);
    // Held to what the delay lines follow, as a VST 3 plug-in's is.
    constexpr int kBound = Orrin::Audio::PluginHost::CBypassDelayLines::kMaxDelay;
    // The latency is held between 0 and kBound: kBound + 1 gives kBound, and -1 gives 0. The two
    // extremes of int check that the limiting itself does not overflow.
    for (const Case& c : {Case{INT_MAX, kBound}, Case{kBound + 1, kBound}, Case{kBound, kBound}, Case{-1, 0},
                          Case{INT_MIN, 0}})
    {
        Effect()->initialDelay = c.answer;
        EXPECT_EQ(processor.GetLatency(), c.expected) << c.answer;
    }
}

TEST_F(VSTAudioProcessorTest, OutputsThePluginDropsMidStreamAreSilence)
{
    Make();
    SetUpProcessor(128);
    CHostChannels inputs(2, 32, 1, 0.5f);
    // The 7.0 is a marker: a channel that nobody writes keeps it and cannot pass for silence.
    CHostChannels outputs(2, 32, 1, 7.0f);
    AudioProcessorData data;
    data.sampleCount = 32;
    data.inputs = &inputs.Get();
    data.outputs = &outputs.Get();
    m_processor->Process(data);
    ASSERT_EQ(outputs.At(1, 31), 0.5f);
    // The plug-in now writes one output only.
    Effect()->numOutputs = 1;
    // Without this refill channel 0 would still hold 0.5 from the block before and pass even if it
    // were not written.
    outputs.Fill([](int, int) { return 7.0f; });
    m_processor->Process(data);
    EXPECT_EQ(outputs.At(0, 31), 0.5f);
    for (int i : {0, 17, 31})
        EXPECT_EQ(outputs.At(1, i), 0.0f) << i;
    // Through internal streams as well.
    CHostChannels strided(2, 32, 3, 7.0f);
    // With a stride of 3 the output cannot be used in place, so the dropped channel has to be
    // silenced while copying back.
    data.outputs = &strided.Get();
    m_processor->Process(data);
    EXPECT_EQ(strided.At(0, 31), 0.5f);
    EXPECT_EQ(strided.At(1, 31), 0.0f);
}

TEST_F(VSTAudioProcessorTest, StartAndStopSendOnlyChanges)
{
    Processor& processor = Make();
    // The processor is not started yet, so this stop has nothing to change and must send nothing.
    processor.StopProcessing();
    EXPECT_TRUE(Dispatched(effMainsChanged).empty());
    processor.StartProcessing();
    processor.StartProcessing();
    processor.StopProcessing();
    processor.StopProcessing();
    const auto calls = Dispatched(effMainsChanged);
    // Four calls, two changes: on at the first start, off at the first stop.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_EQ(calls[1].value, 0);
}

TEST_F(VSTAudioProcessorTest, SetupStopsSendsRateBlockSizeAndSpeakersThenStarts)
{
    struct Case
    {
        int maximum;
        intptr_t announced;
    };
    // A maximum of 0 or below gives no usable size, so 1024 is announced in its place.
    for (const Case& c : {Case{0, 1024}, Case{-5, 1024}, Case{256, 256}})
    {
        Processor& processor = Make();
        // Set-up has to find a running plug-in, or there would be no stop to send first and no
        // start to send last.
        processor.StartProcessing();
        // Drops the calls made by creation and by the start, so that the log holds set-up alone.
        Control().clearLog();
        SCOPED_TRACE(c.maximum);
        Orrin::Audio::Plugin::AudioProcessorSetup setup;
        setup.maximumBlockSize = c.maximum;
        setup.inputChannels = 2;
        setup.outputChannels = 2;
        processor.Setup(setup, 48000.0);
        // Rate, block size and speakers change while the plug-in is switched off, as VST 2
        // expects; hence the off and on around them.
        const std::vector<int32_t> expected{effMainsChanged, effSetSampleRate, effSetBlockSize,
                                            effSetSpeakerArrangement, effMainsChanged};
        EXPECT_EQ(DispatcherOpcodes(Control()), expected);
        const auto calls = CallsOf(Control(), CallKind::Dispatcher);
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[0].value, 0);
        // The rate travels in the float argument, the block size in the integer one.
        EXPECT_EQ(calls[1].opt, 48000.0f);
        EXPECT_EQ(calls[2].value, c.announced);
        EXPECT_EQ(calls[4].value, 1);
        EXPECT_TRUE(processor.IsStarted());
        EXPECT_EQ(processor.GetBlockSize(), c.announced);
        EXPECT_EQ(processor.GetSampleRate(), 48000.0);
    }
}

TEST_F(VSTAudioProcessorTest, SpeakerRecordsDescribeTheAcceptedChannelCounts)
{
    struct Case
    {
        int channels;
        int32_t type;
    };
    // Twelve channels each way keep the case of 10 from being cut to the plug-in's own count.
    Control().numInputs = 12;
    Control().numOutputs = 12;
    // Only one and two channels have a named arrangement here; 3 and 10 are user-defined, and -4
    // is treated as 0.
    for (const Case& c : {Case{0, kSpeakerArrEmpty}, Case{1, kSpeakerArrMono}, Case{2, kSpeakerArrStereo},
                          Case{3, kSpeakerArrUserDefined}, Case{10, kSpeakerArrUserDefined},
                          Case{-4, kSpeakerArrEmpty}})
    {
        SCOPED_TRACE(c.channels);
        Make();
        // The plug-in reads every speaker of the record: a record shorter
        // than 904 bytes plus 112 per channel beyond 8 is read past its end.
        SetUpProcessor(512, c.channels, c.channels == 10 ? 2 : c.channels);
        const CLoggedArrangement& in = Control().inputArrangement;
        const int channels = std::max(c.channels, 0);
        EXPECT_EQ(in.type, c.type);
        EXPECT_EQ(in.numChannels, channels);
        // A record has room for at least 8 speakers: 8 + 112 * 8 = 904 bytes for up to 8 channels,
        // and 8 + 112 * 10 = 1128 for 10.
        EXPECT_EQ(in.byteCount, 8 + 112 * std::max(channels, 8));
        for (int s = 0; s < std::max(channels, 8); ++s)
        {
            VstSpeakerProperties speaker;
            // Copied out because the log is plain bytes; reading them through a cast pointer could
            // break alignment and aliasing rules.
            std::memcpy(&speaker, in.bytes + 8 + 112 * s, sizeof(speaker));
            EXPECT_EQ(speaker.type, s < channels ? kSpeakerUndefined : 0) << s;
            EXPECT_EQ(speaker.azimuth, 0.0f);
            EXPECT_EQ(speaker.name[0], 0);
            // The type has been checked, so it is cleared and the rest of the record compared with
            // zero. That catches leftover bytes in any field, unused slots included.
            speaker.type = 0;
            const VstSpeakerProperties zero{};
            EXPECT_EQ(std::memcmp(&speaker, &zero, sizeof(speaker)), 0) << s;
        }
        // The case of 10 inputs asks for 2 outputs, which shows that the two records are sized
        // separately.
        EXPECT_EQ(Control().outputArrangement.numChannels, c.channels == 10 ? 2 : channels);
    }
}

TEST_F(VSTAudioProcessorTest, AnAcceptedArrangementCutsTheConfigurationARefusalKeepsTheMainOne)
{
    Control().pinAnswer = 1;
    Control().inputLabels[0].Set("Left in");
    Control().inputLabels[1].Set("Right in");
    Control().outputLabels[0].Set("Left out");
    Control().outputLabels[1].Set("Right out");
    Control().speakerArrangementAnswer = 1;
    Processor& processor = Make();
    // More channels than the plug-in has count as its own.
    SetUpProcessor(512, 1, 5);
    // The reference is kept across both set-ups, so the configuration must change in place for the
    // later checks to see it.
    const auto& current = processor.GetCurrentIOConfiguration();
    // One input of the two is accepted, while the five outputs asked for are held to the two that
    // exist.
    ASSERT_EQ(current.GetInputs().GetCount(), 1);
    ASSERT_EQ(current.GetOutputs().GetCount(), 2);
    EXPECT_STREQ(current.GetInputs().GetItem(0).GetName(), "Left in");
    EXPECT_STREQ(current.GetOutputs().GetItem(1).GetName(), "Right out");
    EXPECT_EQ(Control().inputArrangement.numChannels, 1);
    EXPECT_EQ(Control().outputArrangement.numChannels, 2);

    // The plug-in now refuses 1 in and 1 out, so both sides go back to its full two channels, and
    // the input cut away before has its name again.
    Control().speakerArrangementAnswer = 0;
    SetUpProcessor(512, 1, 1);
    ASSERT_EQ(current.GetInputs().GetCount(), 2);
    ASSERT_EQ(current.GetOutputs().GetCount(), 2);
    EXPECT_STREQ(current.GetInputs().GetItem(1).GetName(), "Right in");
    EXPECT_STREQ(processor.GetProcessInfo().GetName(), "Main");
}

TEST_F(VSTAudioProcessorTest, PinLabelsNameTheChannelsTerminatedAndValid)
{
    Control().pinAnswer = 1;
    // All 64 bytes are filled and no terminator is left. The name must be cut to 63 characters,
    // not read on past the label.
    char full[64];
    std::memset(full, 'x', sizeof(full));
    Control().inputLabels[0].SetBytes(full, sizeof(full));
    // 0xFF can never occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD expected below.
    Control().inputLabels[1].Set("Side \xFF");
    Control().outputLabels[0].Set("Out A");
    Processor& processor = Make();
    const auto& info = processor.GetProcessInfo();
    EXPECT_EQ(std::string(info.GetInputs().GetItem(0).GetName()), std::string(63, 'x'));
    EXPECT_STREQ(info.GetInputs().GetItem(1).GetName(), "Side \xEF\xBF\xBD");
    EXPECT_STREQ(info.GetOutputs().GetItem(0).GetName(), "Out A");

    // Labels are used only if the plug-in answers the call: "ignored" is set but must not appear,
    // and the general names take over.
    Control().pinAnswer = 0;
    Control().inputLabels[0].Set("ignored");
    Processor& unnamed = Make();
    EXPECT_STREQ(unnamed.GetProcessInfo().GetInputs().GetItem(0).GetName(), "In");
    EXPECT_STREQ(unnamed.GetProcessInfo().GetOutputs().GetItem(1).GetName(), "Out");
}

TEST_F(VSTAudioProcessorTest, LongBlocksGoInSlicesOfTheAnnouncedMaximumWithThePointersAdvanced)
{
    struct Case
    {
        int maximum;
        std::vector<int32_t> slices;
    };
    // Each row adds up to 3000: 1024 + 1024 + 952, five times 512 + 440, or one slice where the
    // maximum is larger than the block. A maximum of 0 slices by the default of 1024.
    for (const Case& c : {Case{0, {1024, 1024, 952}}, Case{512, {512, 512, 512, 512, 512, 440}},
                          Case{4096, {3000}}})
    {
        SCOPED_TRACE(c.maximum);
        Make();
        SetUpProcessor(c.maximum);
        CHostChannels inputs(2, 3000);
        CHostChannels outputs(2, 3000);
        // Each sample tells its channel and frame: frame 2999 of channel 1 is 12999. A slice read
        // from the wrong place cannot give the right value.
        inputs.Fill([](int ch, int k) { return static_cast<float>(ch * 10000 + k); });
        AudioProcessorData data;
        data.inputs = &inputs.Get();
        data.outputs = &outputs.Get();
        data.sampleCount = 3000;
        m_processor->Process(data);
        // The count must match this case alone, so the log has to start afresh with each new
        // plug-in.
        const auto calls = ProcessCalls();
        ASSERT_EQ(calls.size(), c.slices.size());
        // Frames handled so far, which is also how far the pointers must have moved: with slices
        // of 512 the third starts at frame 1024.
        int done = 0;
        for (size_t s = 0; s < calls.size(); ++s)
        {
            EXPECT_EQ(calls[s].frames, c.slices[s]);
            EXPECT_EQ(calls[s].inputs[1], Address(inputs.Data(1) + done));
            EXPECT_EQ(calls[s].outputs[0], Address(outputs.Data(0) + done));
            done += c.slices[s];
        }
        EXPECT_EQ(outputs.At(1, 2999), 12999.0f);
        EXPECT_EQ(outputs.At(0, 1500), 1500.0f);
    }
}

TEST_F(VSTAudioProcessorTest, OnlyContiguousStreamsAsLongAsTheBlockAreUsedInPlace)
{
    // The gain shows that samples went through the plug-in and were not merely copied.
    Control().gain = 2.0f;
    Make();
    SetUpProcessor(256);
    CHostChannels inputs(2, 64);
    CHostChannels outputs(2, 64);
    CHostChannels strided(2, 64, 2, 5.0f);
    // 40 frames for a block of 64: using these in place would let the plug-in run 24 frames past
    // their end.
    CHostChannels shortInputs(2, 40, 1, 1.0f);
    CHostChannels shortOutputs(2, 40, 1, 5.0f);
    inputs.Fill([](int ch, int k) { return static_cast<float>(ch + k); });

    AudioProcessorData data;
    data.sampleCount = 64;
    data.inputs = &inputs.Get();
    data.outputs = &outputs.Get();
    m_processor->Process(data);
    data.outputs = &strided.Get();
    m_processor->Process(data);
    data.inputs = &shortInputs.Get();
    data.outputs = &shortOutputs.Get();
    m_processor->Process(data);

    const auto calls = ProcessCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].inputs[0], Address(inputs.Data(0)));
    EXPECT_EQ(calls[0].outputs[1], Address(outputs.Data(1)));
    // Frame 63 of channel 1 holds 1 + 63 = 64, doubled by the gain.
    EXPECT_EQ(outputs.At(1, 63), 128.0f);

    // Inputs and outputs are judged separately: the contiguous inputs are still used in place
    // though the outputs need an internal stream.
    EXPECT_EQ(calls[1].inputs[1], Address(inputs.Data(1)));
    EXPECT_NE(calls[1].outputs[0], Address(strided.Data(0)));
    for (int k : {0, 31, 63})
        EXPECT_EQ(strided.At(1, k), 2.0f * (1 + k)) << k;
    // The gaps between the frames of a strided stream stay untouched.
    EXPECT_EQ(strided.Data(0)[1], -99.0f);

    // Streams shorter than the block: read up to their end, then silence;
    // written up to their end.
    EXPECT_NE(calls[2].inputs[0], Address(shortInputs.Data(0)));
    EXPECT_NE(calls[2].outputs[0], Address(shortOutputs.Data(0)));
    // Frame 39 is the last the stream has; it is still written, with 1.0 times the gain.
    EXPECT_EQ(shortOutputs.At(0, 39), 2.0f);
}

TEST_F(VSTAudioProcessorTest, OneHostInputFeedsEveryPluginInputAndNoInputsGiveSilence)
{
    Make();
    SetUpProcessor(128);
    // One channel for a plug-in with two inputs; both must receive it, or output 1 would be
    // silent.
    CHostChannels mono(1, 32, 1, 0.5f);
    CHostChannels outputs(2, 32, 1, 7.0f);
    AudioProcessorData data;
    data.sampleCount = 32;
    data.inputs = &mono.Get();
    data.outputs = &outputs.Get();
    m_processor->Process(data);
    EXPECT_EQ(outputs.At(0, 5), 0.5f);
    EXPECT_EQ(outputs.At(1, 31), 0.5f);

    data.inputs = nullptr;
    // Clears the 0.5 of the block before, so that the silence checked next was written by this
    // block.
    outputs.Fill([](int, int) { return 7.0f; });
    m_processor->Process(data);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(outputs.At(ch, 17), 0.0f);

    // Nowhere to write: the plug-in still runs on internal streams.
    data.outputs = nullptr;
    m_processor->Process(data);
    // One call for each of the three blocks: missing inputs or outputs do not skip the plug-in.
    EXPECT_EQ(ProcessCalls().size(), 3u);
}

TEST_F(VSTAudioProcessorTest, APluginWithoutAProcessFunctionLeavesSilence)
{
    // Set before Make, as the effect is to lack the function from the start.
    Control().noProcessReplacing = true;
    Make();
    SetUpProcessor(128);
    CHostChannels inputs(2, 32, 1, 0.5f);
    CHostChannels outputs(2, 32, 1, 7.0f);
    CHostChannels strided(2, 32, 3, 7.0f);
    AudioProcessorData data;
    data.sampleCount = 32;
    data.inputs = &inputs.Get();
    data.outputs = &outputs.Get();
    m_processor->Process(data);
    data.outputs = &strided.Get();
    m_processor->Process(data);
    // The 7.0 must be gone both where the outputs are used in place and where they are strided.
    // Otherwise the host would play whatever its buffers held.
    EXPECT_EQ(outputs.At(0, 0), 0.0f);
    EXPECT_EQ(outputs.At(1, 31), 0.0f);
    EXPECT_EQ(strided.At(1, 31), 0.0f);
}

TEST_F(VSTAudioProcessorTest, SetParamValueCallsSetParameterWithoutAnEvent)
{
    // Two parameters make 0 and 1 the valid indices; 2 and -1 below are just outside and are
    // ignored.
    Control().numParams = 2;
    Processor& processor = Make();
    CNotifyCounter changed(processor.GetParams().GetItem(1).GetValueChangedEvent());
    processor.SetParamValue(1, 0.75);
    // The same value is sent again and not filtered out, hence the two calls expected.
    processor.SetParamValue(1, 0.75);
    processor.SetParamValue(2, 0.5);
    processor.SetParamValue(-1, 0.5);
    const auto set = CallsOf(Control(), CallKind::SetParameter);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].index, 1);
    EXPECT_EQ(set[0].parameter, 0.75f);
    EXPECT_TRUE(CallsOf(Control(), CallKind::HostCall).empty());
    // The host already knows a value it sets itself, so neither a call back to the host nor a
    // change event may follow.
    EXPECT_EQ(changed.count, 0);
}

TEST_F(VSTAudioProcessorTest, OwnBypassDelaysTheInputByTheLatencyWithoutCallingThePlugin)
{
    // This is only the latency the plug-in reports; its output is not delayed. The 64 frames seen
    // below therefore come from the processor's delay lines.
    Control().initialDelay = 64;
    // A gain of 3 tells the plug-in's output from the dry signal.
    Control().gain = 3.0f;
    Processor& processor = Make();
    SetUpProcessor(256);
    ASSERT_NE(processor.GetBypassChangedEventProvider(), nullptr);
    // Counts frames across blocks, so that a sample's value is its place in the whole run and a
    // delay can be read as a difference.
    int position = 0;
    // Blocks of a running ramp; answers each block's output.
    auto block = [&](int n, Orrin::Audio::MIDI::CBufferMIDITarget* midiIn = nullptr,
                     Orrin::Audio::MIDI::CBufferMIDITarget* midiOut = nullptr) {
        CHostChannels inputs(2, n);
        // Held by pointer so that the buffers outlive the call and can be handed back.
        auto outputs = std::make_unique<CHostChannels>(2, n, 1, -1.0f);
        inputs.Fill([&](int ch, int k) { return static_cast<float>(position + k + ch * 100000); });
        AudioProcessorData data;
        data.sampleCount = n;
        data.inputs = &inputs.Get();
        data.outputs = &outputs->Get();
        if (midiIn)
            data.midiInput = &midiIn->GetEvents();
        data.midiOutput = midiOut;
        processor.Process(data);
        position += n;
        return outputs;
    };

    // The plug-in runs for 200 frames first, which fills the delay lines with real input.
    block(100);
    block(100);
    processor.SetBypass(true);
    // Cleared after the switch, so the log shows what the bypassed block does.
    Control().clearLog();
    Orrin::Audio::MIDI::CBufferMIDITarget midiIn(8), midiOut(8);
    midiIn.ReceiveEvent(MakeEvent({0x90, 60, 100}, 3.0));
    midiIn.ReceiveEvent(MakeEvent({0xF0, 0x01, 0xF7}, 5.0));
    auto out = block(100, &midiIn, &midiOut);
    // The lines ran while the plug-in did: the dry signal continues at once.
    for (int k : {0, 50, 99})
    {
        // The bypassed block starts at frame 200, so its first sample is 200 - 64 = 136, taken
        // from the input of the block before. Lines started only at the switch would give 64
        // frames of silence here.
        EXPECT_EQ(out->At(0, k), static_cast<float>(200 + k - 64)) << k;
        EXPECT_EQ(out->At(1, k), static_cast<float>(200 + k - 64 + 100000)) << k;
    }
    EXPECT_TRUE(ProcessCalls().empty());
    EXPECT_TRUE(Dispatched(effProcessEvents).empty());
    // In bypass the events go straight to the output with their times and sizes, the
    // system-exclusive one unassembled.
    ASSERT_EQ(midiOut.GetCount(), 2);
    EXPECT_EQ(midiOut.GetEvents().GetItem(0).GetData()[1], 60);
    EXPECT_EQ(midiOut.GetEvents().GetItem(1).GetTimeStamp(), 5.0);
    EXPECT_EQ(midiOut.GetEvents().GetItem(1).GetSize(), 3);

    processor.SetBypass(false);
    out = block(100);
    // This block starts at 300; frame 10 is 310, times the gain of 3, and not delayed.
    EXPECT_EQ(out->At(0, 10), 3.0f * 310);
    processor.SetBypass(true);
    out = block(100);
    // The block starts at 400 and gives 336, a frame from the block in which bypass was off, so
    // the lines must have been fed then too.
    EXPECT_EQ(out->At(0, 0), static_cast<float>(400 - 64));
}

TEST_F(VSTAudioProcessorTest, APluginWithItsOwnBypassIsToldAndKeepsRunning)
{
    Control().AddCanDo("bypass", 1);
    Control().gain = 2.0f;
    Processor& processor = Make();
    SetUpProcessor(64);
    EXPECT_TRUE(processor.BypassesItself());
    // Without the processor's own bypass there is no change event to offer; callers must expect
    // null.
    EXPECT_EQ(processor.GetBypassChangedEventProvider(), nullptr);
    processor.SetBypass(true);
    EXPECT_TRUE(processor.IsBypassed());
    const auto bypass = Dispatched(effSetBypass);
    ASSERT_EQ(bypass.size(), 1u);
    EXPECT_EQ(bypass[0].value, 1);
    CHostChannels inputs(2, 16, 1, 1.0f);
    CHostChannels outputs(2, 16);
    AudioProcessorData data;
    data.sampleCount = 16;
    data.inputs = &inputs.Get();
    data.outputs = &outputs.Get();
    m_processor->Process(data);
    EXPECT_EQ(ProcessCalls().size(), 1u);
    // The gain is still applied: the processor neither mutes nor delays, but leaves bypassing to
    // the plug-in.
    EXPECT_EQ(outputs.At(0, 0), 2.0f);
}

TEST_F(VSTAudioProcessorTest, SettingTheSameBypassTwiceFiresOnce)
{
    struct Case
    {
        intptr_t canDoAnswer;
        bool ownBypass;
    };
    // Only exactly 1 counts as the plug-in's own bypass.
    for (const Case& c : {Case{0, false}, Case{2, false}, Case{-1, false}, Case{1, true}})
    {
        // Removes the previous answer, so that each case has a single one for "bypass".
        Control().reset();
        Control().AddCanDo("bypass", c.canDoAnswer);
        Processor& processor = Make();
        EXPECT_EQ(processor.BypassesItself(), c.ownBypass) << c.canDoAnswer;
    }
    // The last case had its own bypass and so no event provider. This reset makes sure that the
    // pointer dereferenced below is not null.
    Control().reset();
    Processor& processor = Make();
    CNotifyCounter changed(*processor.GetBypassChangedEventProvider());
    processor.SetBypass(true);
    processor.SetBypass(true);
    // The repeated call changes nothing and raises nothing; the switch back raises the second
    // event.
    EXPECT_EQ(changed.count, 1);
    processor.SetBypass(false);
    EXPECT_EQ(changed.count, 2);
    EXPECT_TRUE(Dispatched(effSetBypass).empty());
}

TEST_F(VSTAudioProcessorTest, AHugeLatencyIsHeldToTheDelayLineBound)
{
    // Delay lines as long as this report would need gigabytes; the bound keeps them at a fixed
    // maximum.
    Control().initialDelay = INT_MAX;
    Processor& processor = Make();
    SetUpProcessor(64);
    processor.SetBypass(true);
    CHostChannels inputs(2, 16, 1, 1.0f);
    CHostChannels outputs(2, 16, 1, 5.0f);
    AudioProcessorData data;
    data.sampleCount = 16;
    data.inputs = &inputs.Get();
    data.outputs = &outputs.Get();
    processor.Process(data);
    // The 16 frames of input are still inside the lines, so the output is silence: neither the 1.0
    // put in nor the 5.0 the buffer held.
    EXPECT_EQ(outputs.At(0, 15), 0.0f);
}

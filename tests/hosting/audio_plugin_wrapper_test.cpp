/*
 * Checks a wrapper that runs a plug-in at a multiple of the host's rate, using a fake that records
 * what it is given. A block's input is converted up, processed by the fake and converted down
 * again, while MIDI times and transport positions are moved by the matching converter delays.
 * Setup must come before Process for this; until then a block goes through unchanged. Converters
 * and held events keep state from one block to the next, so tests that follow a signal or an event
 * run consecutive blocks through one wrapper.
 */
#include "hosting/audio_plugin_wrapper.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/audio_stream.h"
#include "audio/midi/buffer_midi_target.h"
#include "core/serialization/mem_data_object.h"
#include "tests/hosting/fake_hosted_plugin.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::Audio::PluginHost {
namespace {

using Orrin::Testing::CFakePlugin;
using Orrin::Testing::CFakeProcessor;

// Host channels over test-owned memory: planar (stride 1) or interleaved
// (stride = channel count).
class CHostStreams
{
public:
    // The member order matters: m_streams is built from m_views, so the array has to be declared
    // before it. The samples are never resized, because the views point into them.
    CHostStreams(int channels, int frames, bool interleaved)
        : m_samples(static_cast<size_t>(channels) * frames, 0.0f),
          m_views(new DSP::CAudioStream[channels]),
          m_streams(channels, m_views, true),
          m_channels(channels),
          m_frames(frames),
          m_interleaved(interleaved)
    {
        // Binding waits for the constructor body because At needs the layout members. With 2
        // channels of 64 frames, channel 1 starts at sample 1 with stride 2 when interleaved, and
        // at sample 64 with stride 1 when planar.
        for (int i = 0; i < channels; ++i)
            m_views[i].Bind(&At(i, 0), frames, 0, interleaved ? channels : 1, false);
    }

    // With 2 channels of 64 frames, channel 1 at frame 3 is sample 3 * 2 + 1 = 7 when interleaved
    // and 1 * 64 + 3 = 67 when planar.
    float& At(int channel, int frame)
    {
        return m_interleaved ? m_samples[static_cast<size_t>(frame) * m_channels + channel]
                             : m_samples[static_cast<size_t>(channel) * m_frames + frame];
    }
    void Fill(float value) { std::fill(m_samples.begin(), m_samples.end(), value); }
    DSP::IAudioStreams& Get() { return m_streams; }
    DSP::CAudioStream& View(int channel) { return m_views[channel]; }

private:
    std::vector<float> m_samples;
    DSP::CAudioStream* m_views;
    DSP::CAudioStreams m_streams;
    int m_channels;
    int m_frames;
    bool m_interleaved;
};

// The wrapped plug-in passes its input through at the oversampled rate.
void PassThrough(CFakeProcessor& processor)
{
    // Treats both buffers as contiguous and ignores strides. That holds for the converted streams
    // the wrapper passes after Setup, but not for interleaved host streams. A block without inputs
    // or outputs is left untouched.
    processor.onProcess = [](const Plugin::AudioProcessorData& data) {
        if (!data.inputs || !data.outputs)
            return;
        const int channels = std::min(data.inputs->GetCount(), data.outputs->GetCount());
        for (int c = 0; c < channels; ++c)
        {
            const float* in = data.inputs->GetItem(c).GetBuffer();
            float* out = data.outputs->GetItem(c).GetWriteBuffer();
            std::copy(in, in + data.sampleCount, out);
        }
    };
}

// The fields get recognisable values so that a test can see each one passed on. Both channel
// counts are 2 even where the wrapped fake has 1 channel or no inputs, so do not read them as the
// fake's layout.
Plugin::AudioProcessorSetup SetupRecord(int32_t maximum)
{
    Plugin::AudioProcessorSetup setup;
    setup.reserved0 = 1;
    setup.maximumBlockSize = maximum;
    setup.reserved2 = 2;
    setup.ioConfigurationIndex = 3;
    setup.inputChannels = 2;
    setup.outputChannels = 2;
    setup.offline = true;
    return setup;
}

struct SWrapped
{
    // Takes the ratio before the quality, while the wrapper's constructor takes them the other way
    // round. The wrapper owns the fake, so nothing here deletes it.
    explicit SWrapped(int32_t inputs, int32_t outputs, double ratio, int quality = 1)
        : fake(new CFakePlugin(inputs, outputs, &deleted)), wrapper(fake, quality, ratio)
    {
    }
    CFakeProcessor& Fake() { return fake->processor; }
    CAudioPluginWrapper::CAudioProcessorWrapper& Processor() { return wrapper.GetProcessorWrapper(); }

    // The order of these members is needed. The fake writes to this flag when it is deleted, which
    // happens as the wrapper is destroyed, so the flag must come first and the wrapper last. The
    // wrapper is also built from the fake pointer.
    bool deleted = false;
    CFakePlugin* fake;
    CAudioPluginWrapper wrapper;
};

TEST(AudioPluginWrapper, EverythingButProcessingIsTheWrappedPlugins)
{
    SWrapped wrapped(2, 2, 2.0);
    CAudioPluginWrapper& wrapper = wrapped.wrapper;
    EXPECT_EQ(&wrapper.GetProductInfo(), &wrapped.fake->GetProductInfo());
    EXPECT_EQ(&wrapper.GetPresets(), &wrapped.fake->GetPresets());
    // The processor is the one part that is replaced; the product information and presets above
    // are the fake's own objects.
    EXPECT_NE(&wrapper.GetAudioProcessor(), &wrapped.fake->GetAudioProcessor());

    wrapped.fake->state = 41;
    Serialization::CMemDataObject stream;
    ASSERT_TRUE(wrapper.Serialize(stream));
    // The state is cleared between writing and reading, so the 41 found afterwards must have come
    // from the stream and reached the fake through the wrapper.
    wrapped.fake->state = 0;
    // The cast selects the reading interface explicitly before the call.
    ASSERT_TRUE(static_cast<Serialization::IDeSerialize&>(wrapper).DeSerialize(stream));
    EXPECT_EQ(wrapped.fake->state, 41);

    Plugin::IAudioProcessor& processor = wrapper.GetAudioProcessor();
    processor.StartProcessing();
    processor.StopProcessing();
    processor.Reserved();
    processor.SetBypass(true);
    processor.SetParamValue(3, 0.25);
    EXPECT_EQ(wrapped.Fake().starts, 1);
    EXPECT_EQ(wrapped.Fake().stops, 1);
    EXPECT_EQ(wrapped.Fake().reserved, 1);
    // Read back through the wrapper after setting it there, so both directions have to reach the
    // same processor.
    EXPECT_TRUE(processor.IsBypassed());
    EXPECT_EQ(wrapped.Fake().lastParamIndex, 3);
    // Addresses are compared, so the wrapper has to return the fake's objects and not copies of
    // them.
    EXPECT_EQ(&processor.GetProcessInfo(), &wrapped.Fake().GetProcessInfo());
    EXPECT_EQ(&processor.GetParams(), &wrapped.Fake().GetParams());
}

TEST(AudioPluginWrapper, ReleasingTheWrapperDeletesTheWrappedPlugin)
{
    // Declared outside the inner scope because the fake sets it while the wrapper is being
    // destroyed, and it is read after that.
    bool deleted = false;
    {
        CAudioPluginWrapper wrapper(new CFakePlugin(1, 1, &deleted), 1, 2.0);
    }
    EXPECT_TRUE(deleted);
}

TEST(AudioPluginWrapper, SetupScalesTheRateAndAnyGivenMaximumBlockSize)
{
    struct SCase
    {
        double ratio;
        int32_t maximum;
        int32_t passed;
    };
    // A given maximum is multiplied: 512 at ratio 4 becomes 2048, and 5 at ratio 3 becomes 15. A
    // negative one means none was given and passes unscaled, so -7 stays -7 instead of turning
    // into -14.
    const std::vector<SCase> cases = {{4.0, 512, 2048}, {2.0, -1, -1}, {2.0, -7, -7}, {8.0, 0, 0}, {3.0, 5, 15}};
    for (const SCase& c : cases)
    {
        SWrapped wrapped(2, 2, c.ratio);
        wrapped.Processor().Setup(SetupRecord(c.maximum), 44100.0);
        ASSERT_EQ(wrapped.Fake().setups.size(), 1u);
        const Orrin::Testing::SSetupCall& call = wrapped.Fake().setups[0];
        EXPECT_EQ(call.setup.maximumBlockSize, c.passed) << c.maximum;
        EXPECT_EQ(call.sampleRate, 44100.0 * c.ratio);
        // Every other field passes as it is.
        EXPECT_EQ(call.setup.reserved0, 1);
        EXPECT_EQ(call.setup.reserved2, 2);
        EXPECT_EQ(call.setup.ioConfigurationIndex, 3);
        EXPECT_EQ(call.setup.inputChannels, 2);
        EXPECT_TRUE(call.setup.offline);
    }
}

TEST(AudioPluginWrapper, ReportsTheLatencyOfThePluginAndBothConvertersInHostSamples)
{
    for (const int quality : {0, 1, 2})
    {
        SWrapped wrapped(2, 2, 2.0, quality);
        // Counted at the plug-in's doubled rate, so these 64 samples are 32 for the host.
        wrapped.Fake().latency = 64;
        wrapped.Processor().Setup(SetupRecord(256), 48000.0);

        // The same converters, measured apart.
        DSP::CMultiChannelResampler up(2, quality);
        DSP::CMultiChannelResampler down(2, quality);
        // The up-converter's delay comes in samples of the higher rate and is divided by the
        // ratio. The down-converter's is already in host samples and is used as it is.
        const double inputLatency = up.GetLatency(2.0) / 2.0;
        const double outputLatency = down.GetLatency(0.5);
        ASSERT_GT(inputLatency, 0.0);
        ASSERT_GT(outputLatency, 0.0);
        EXPECT_DOUBLE_EQ(wrapped.Processor().GetInputLatency(), inputLatency);
        EXPECT_DOUBLE_EQ(wrapped.Processor().GetOutputLatency(), outputLatency);
        // The three parts are added as fractions and rounded once at the end. Rounding each part
        // first could move the sum by a sample.
        EXPECT_EQ(wrapped.Processor().GetLatency(),
                  static_cast<int>(std::trunc(32.0 + inputLatency + outputLatency + 0.5)))
            << quality;
    }
}

TEST(AudioPluginWrapper, ReportsTheTailInHostSamplesRoundingHalfAwayFromZero)
{
    struct SCase
    {
        int tail;
        int reported;
    };
    // At ratio 4 a tail of 1000 is 250 host samples. A tail of 2 gives 0.5 and becomes 1, where
    // rounding half to even would give 0; 5 gives 1.25 and becomes 1. Negative values are passed
    // on undivided, so -5 stays -5.
    const std::vector<SCase> cases = {{-1, -1}, {-5, -5}, {1000, 250}, {0, 0}, {2, 1}, {6, 2}, {5, 1}, {7, 2}};
    for (const SCase& c : cases)
    {
        SWrapped wrapped(2, 2, 4.0);
        wrapped.Fake().tail = c.tail;
        // Setup has not been called: the ratio given to the constructor is enough for this
        // conversion.
        EXPECT_EQ(wrapped.Processor().GetTailSize(), c.reported) << c.tail;
    }
}

TEST(AudioPluginWrapper, BeforeSetupABlockReachesThePluginUnchanged)
{
    SWrapped wrapped(2, 2, 2.0);
    CHostStreams inputs(2, 64, false);
    CHostStreams outputs(2, 64, false);
    const DSP::IConstAudioStreams* seenInputs = nullptr;
    DSP::IAudioStreams* seenOutputs = nullptr;
    // Keeps the addresses the fake is given, so that the test can tell the host's own stream
    // objects from converted ones.
    wrapped.Fake().onProcess = [&](const Plugin::AudioProcessorData& data) {
        seenInputs = data.inputs;
        seenOutputs = data.outputs;
    };
    Plugin::AudioProcessorData block;
    block.inputs = &inputs.Get();
    block.outputs = &outputs.Get();
    block.sampleCount = 64;
    // Without a Setup no conversion takes place, so the count stays 64 instead of becoming 128 and
    // the host's streams are handed on directly.
    wrapped.Processor().Process(block);
    ASSERT_EQ(wrapped.Fake().calls.size(), 1u);
    EXPECT_EQ(wrapped.Fake().calls[0].sampleCount, 64);
    EXPECT_EQ(seenInputs, &inputs.Get());
    EXPECT_EQ(seenOutputs, &outputs.Get());
}

TEST(AudioPluginWrapper, AnInstrumentGetsTheBlockTimesTheRatioRounded)
{
    SWrapped wrapped(0, 2, 3.0);
    wrapped.Processor().Setup(SetupRecord(128), 48000.0);
    CHostStreams outputs(2, 101, false);
    Plugin::AudioProcessorData block;
    block.outputs = &outputs.Get();
    // With no input stream there is no up-conversion to determine the length, so the count is
    // computed from the block: 101 * 3 = 303.
    block.sampleCount = 101;
    wrapped.Processor().Process(block);
    ASSERT_EQ(wrapped.Fake().calls.size(), 1u);
    EXPECT_EQ(wrapped.Fake().calls[0].sampleCount, 303);
    EXPECT_EQ(wrapped.Fake().calls[0].inputs, 0);
    EXPECT_EQ(wrapped.Fake().calls[0].outputs, 2);
}

// Runs `blocks` blocks of a sine through a pass-through plug-in and returns
// channel 0 of the output.
std::vector<float> RunSine(SWrapped& wrapped, bool interleaved, int blocks, int frames)
{
    PassThrough(wrapped.Fake());
    // Turns off the fake's recording of calls; this helper needs only the output samples.
    wrapped.Fake().record = false;
    wrapped.Processor().Setup(SetupRecord(frames), 48000.0);
    CHostStreams inputs(2, frames, interleaved);
    CHostStreams outputs(2, frames, interleaved);
    std::vector<float> result;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The sample number runs on across blocks. Starting again at 0 in each one could make
            // the sine jump at the border, and the converters would answer with an error that has
            // nothing to do with the wrapper.
            const double n = static_cast<double>(b) * frames + i;
            inputs.At(0, i) = static_cast<float>(std::sin(2.0 * std::numbers::pi * 500.0 * n / 48000.0));
            // The second channel carries a constant, so an exchange of channels would show in the
            // sine returned from channel 0.
            inputs.At(1, i) = 0.25f;
        }
        // Every frame gets a value far outside the signal before each block, so a frame the
        // wrapper fails to write stands out.
        outputs.Fill(7.0f);
        Plugin::AudioProcessorData block;
        block.inputs = &inputs.Get();
        block.outputs = &outputs.Get();
        block.sampleCount = frames;
        wrapped.Processor().Process(block);
        for (int i = 0; i < frames; ++i)
            result.push_back(outputs.At(0, i));
    }
    return result;
}

TEST(AudioPluginWrapper, ASignalComesBackDelayedByTheReportedConverterLatency)
{
    SWrapped wrapped(2, 2, 2.0, 2);
    const std::vector<float> output = RunSine(wrapped, false, 24, 256);
    // The plug-in only copies, so the two converters are the whole delay. It can have a fraction,
    // which is why the expected sine is computed at n - delay and not read from a shifted index.
    const double delay = wrapped.Processor().GetInputLatency() + wrapped.Processor().GetOutputLatency();
    double worst = 0.0;
    // Skips the first 4 blocks of 256, where the converters are still filling up from silence and
    // the output is not yet a steady sine.
    for (size_t n = 1024; n < output.size(); ++n)
    {
        const double expected = std::sin(2.0 * std::numbers::pi * 500.0 * (static_cast<double>(n) - delay) / 48000.0);
        worst = std::max(worst, std::abs(expected - output[n]));
    }
    EXPECT_LT(worst, 1e-3) << "delay " << delay;
}

TEST(AudioPluginWrapper, InterleavedHostStreamsConvertLikeContiguousOnes)
{
    SWrapped planar(2, 2, 4.0);
    SWrapped interleaved(2, 2, 4.0);
    const std::vector<float> a = RunSine(planar, false, 6, 200);
    const std::vector<float> b = RunSine(interleaved, true, 6, 200);
    ASSERT_EQ(a.size(), b.size());
    // Exact equality is intended: the memory layout may change where samples are read and written,
    // but not the arithmetic. Each layout has a wrapper of its own because the converters carry
    // state.
    EXPECT_EQ(a, b);
    // Guards against two silent results, which would be equal as well.
    EXPECT_NE(a[1000], 0.0f);
}

TEST(AudioPluginWrapper, HostFramesTheDownConversionDidNotReachAreZeroed)
{
    SWrapped wrapped(1, 1, 2.0);
    PassThrough(wrapped.Fake());
    wrapped.Processor().Setup(SetupRecord(256), 48000.0);
    CHostStreams inputs(1, 256, false);
    CHostStreams outputs(1, 256, false);
    inputs.Fill(0.5f);
    // A host input stream shorter than the block: less comes up, less down.
    inputs.View(0).Bind(&inputs.At(0, 0), 100, 0, 1, false);
    outputs.Fill(7.0f);
    Plugin::AudioProcessorData block;
    block.inputs = &inputs.Get();
    block.outputs = &outputs.Get();
    block.sampleCount = 256;
    wrapped.Processor().Process(block);
    ASSERT_LE(wrapped.Fake().calls[0].sampleCount, 200);
    // A remaining 7 would be a sample from before the block, which the host would play as if it
    // were new. The frames that were not reached have to be cleared.
    for (int i = 0; i < 256; ++i)
        ASSERT_NE(outputs.At(0, i), 7.0f) << "frame " << i << " kept the previous block's sample";
    // The last frame lies far behind what 100 input frames can produce, so it has to be an exact
    // zero.
    EXPECT_EQ(outputs.At(0, 255), 0.0f);
}

TEST(AudioPluginWrapper, MIDIInputMovesToTheOversampledTimeAfterTheInputDelay)
{
    SWrapped wrapped(2, 2, 2.0);
    wrapped.Processor().Setup(SetupRecord(256), 48000.0);
    const double inputLatency = wrapped.Processor().GetInputLatency();
    ASSERT_GT(inputLatency, 0.5);
    CHostStreams inputs(2, 256, false);
    CHostStreams outputs(2, 256, false);
    MIDI::CBufferMIDITarget events(4);
    MIDI::CMIDIEvent early;
    early.SetTimeStamp(10);
    MIDI::CMIDIEvent late;
    // Placed on the last frame of the block, so that the input delay carries it past the end.
    late.SetTimeStamp(255);
    events.ReceiveEvent(late);
    events.ReceiveEvent(early);
    // The events were added in the wrong order; the list handed to the wrapper has to be in order
    // of time.
    events.Sort(-1);

    Plugin::AudioProcessorData block;
    block.inputs = &inputs.Get();
    block.outputs = &outputs.Get();
    block.sampleCount = 256;
    block.midiInput = &events.GetEvents();
    wrapped.Processor().Process(block);
    block.midiInput = nullptr;
    wrapped.Processor().Process(block);
    block.midiInput = &events.GetEvents();
    // The list is now empty but its address is still passed, which differs from a null one: the
    // plug-in gets MIDI input with nothing in it. Finding no event there shows that the one held
    // from the first block did not survive the block without input.
    events.Clear();
    wrapped.Processor().Process(block);

    const auto& calls = wrapped.Fake().calls;
    ASSERT_EQ(calls.size(), 3u);
    const int32_t frames = calls[0].sampleCount;
    ASSERT_EQ(frames, 512);
    ASSERT_EQ(calls[0].midiTimes.size(), 1u) << "the late event falls past this block";
    // The input delay is added in host samples first and the sum is scaled afterwards, so the
    // event keeps its place relative to the audio, which is late by the same amount.
    EXPECT_DOUBLE_EQ(calls[0].midiTimes[0], (10 + inputLatency) * 2.0);
    EXPECT_FALSE(calls[1].hasMidiInput) << "a block without MIDI input hands none on";
    ASSERT_EQ(calls[2].midiTimes.size(), 0u) << "a held event is flushed with a block that has none";
}

TEST(AudioPluginWrapper, AHeldMIDIInputEventArrivesInTheNextBlock)
{
    SWrapped wrapped(2, 2, 2.0);
    wrapped.Processor().Setup(SetupRecord(256), 48000.0);
    const double inputLatency = wrapped.Processor().GetInputLatency();
    CHostStreams inputs(2, 256, false);
    MIDI::CBufferMIDITarget events(4);
    MIDI::CMIDIEvent late;
    late.SetTimeStamp(255);
    events.ReceiveEvent(late);
    events.Sort(-1);
    // An empty list rather than null, because a block with null MIDI input would drop the held
    // event.
    MIDI::CBufferMIDITarget none(0);
    Plugin::AudioProcessorData block;
    block.inputs = &inputs.Get();
    block.sampleCount = 256;
    block.midiInput = &events.GetEvents();
    wrapped.Processor().Process(block);
    block.midiInput = &none.GetEvents();
    wrapped.Processor().Process(block);

    const auto& calls = wrapped.Fake().calls;
    ASSERT_EQ(calls[1].midiTimes.size(), 1u);
    // The time is counted from the start of the second block, so the length of the first is taken
    // off. With a delay of 20, for example, (255 + 20) * 2 - 512 = 38.
    EXPECT_DOUBLE_EQ(calls[1].midiTimes[0], (255 + inputLatency) * 2.0 - calls[0].sampleCount);
}

// Emits one event at each of the given oversampled times in the first block.
void EmitOnce(CFakeProcessor& processor, std::vector<double> times)
{
    // The flag lives inside the stored function and is cleared only in a block that has a MIDI
    // output, so earlier blocks without one do not use up the events.
    processor.onProcess = [times, first = true](const Plugin::AudioProcessorData& data) mutable {
        if (!first || !data.midiOutput)
            return;
        first = false;
        for (const double time : times)
        {
            MIDI::CMIDIEvent event;
            event.SetTimeStamp(time);
            // The tag keeps the original time as a whole number, which identifies the event after
            // its time stamp has been converted.
            event.SetTag(static_cast<int32_t>(time));
            data.midiOutput->ReceiveEvent(event);
        }
    };
}

TEST(AudioPluginWrapper, MIDIOutputReachesTheHostAfterTheOutputDelayInTheBlockWhereItFalls)
{
    SWrapped wrapped(2, 2, 2.0);
    wrapped.Processor().Setup(SetupRecord(256), 48000.0);
    const double outputLatency = wrapped.Processor().GetOutputLatency();
    // An event at oversampled time t reaches the host at t / 2 plus the output delay, so it falls
    // into this block only below 512 - 2 * delay. The two times sit just on either side of that
    // limit. With a delay of 20 the limit is 472, and the events are at 471 and 473.
    const double end = 512 - 2.0 * outputLatency;
    const double inside = std::floor(end) - 1;
    const double outside = std::ceil(end) + 1;
    EmitOnce(wrapped.Fake(), {inside, outside});

    CHostStreams inputs(2, 256, false);
    CHostStreams outputs(2, 256, false);
    // Each block gets its own target, so the test can see in which block an event arrived and not
    // only that it did.
    std::vector<std::unique_ptr<MIDI::CBufferMIDITarget>> blocks;
    for (int b = 0; b < 3; ++b)
    {
        blocks.push_back(std::make_unique<MIDI::CBufferMIDITarget>(4));
        Plugin::AudioProcessorData block;
        block.inputs = &inputs.Get();
        block.outputs = &outputs.Get();
        block.sampleCount = 256;
        block.midiOutput = blocks.back().get();
        wrapped.Processor().Process(block);
        blocks.back()->Sort(-1);
    }
    auto received = [&blocks](int b) -> MIDI::CBufferMIDITarget& { return *blocks[b]; };
    ASSERT_EQ(wrapped.Fake().calls[0].sampleCount, 512);
    ASSERT_EQ(received(0).GetCount(), 1);
    EXPECT_DOUBLE_EQ(received(0).GetEvents().GetItem(0).GetTimeStamp(), inside / 2.0 + outputLatency);
    ASSERT_EQ(received(1).GetCount(), 1);
    EXPECT_EQ(received(1).GetEvents().GetItem(0).GetTag(), static_cast<int32_t>(outside));
    // Where it would have fallen had the block gone on.
    EXPECT_DOUBLE_EQ(received(1).GetEvents().GetItem(0).GetTimeStamp(), (outside - 512) / 2.0 + outputLatency);
    // A held event must be removed once it has been sent, or it would arrive again here.
    EXPECT_EQ(received(2).GetCount(), 0);
}

TEST(AudioPluginWrapper, BlocksShorterThanTheOutputDelaySendEachEventOnceAtItsTime)
{
    SWrapped wrapped(1, 1, 2.0);
    wrapped.Processor().Setup(SetupRecord(4), 48000.0);
    const double outputLatency = wrapped.Processor().GetOutputLatency();
    // Otherwise the event could leave in the first or second block, and holding it over several
    // blocks would go untested.
    ASSERT_GT(outputLatency, 4.0) << "the case needs a delay longer than a block";
    EmitOnce(wrapped.Fake(), {1.0});

    CHostStreams inputs(1, 4, false);
    CHostStreams outputs(1, 4, false);
    std::vector<double> arrivals;
    double blockStart = 0;
    // 64 blocks of 4 frames cover 256 host frames, which leaves room for the delay and for an
    // unwanted second arrival.
    for (int b = 0; b < 64; ++b)
    {
        MIDI::CBufferMIDITarget received(4);
        Plugin::AudioProcessorData block;
        block.inputs = &inputs.Get();
        block.outputs = &outputs.Get();
        block.sampleCount = 4;
        block.midiOutput = &received;
        wrapped.Processor().Process(block);
        received.Sort(-1);
        for (int i = 0; i < received.GetCount(); ++i)
        {
            const double stamp = received.GetEvents().GetItem(i).GetTimeStamp();
            // The stamp must lie inside the block that delivers it, so a held event has to be
            // brought 4 samples closer with each block that passes.
            EXPECT_GE(stamp, 0.0);
            EXPECT_LT(stamp, 4.0);
            // Turned into time since the first block, which can be compared with the event's 1.0 /
            // 2 = 0.5 host samples plus the delay.
            arrivals.push_back(blockStart + stamp);
        }
        blockStart += 4;
    }
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_NEAR(arrivals[0], 0.5 + outputLatency, 1e-9);
}

// The host's transport, fixed values.
class CHostTransport : public DSP::ITransportInfo
{
public:
    double GetBpm() override { return bpm; }
    uint32_t GetTimeSigTop() override { return 3; }
    uint32_t GetTimeSigBottom() override { return denominator; }
    bool IsPlaying() override { return true; }
    bool IsLooping() override { return false; }
    bool IsRecording() override { return true; }
    int64_t GetPositionInSamples() override { return samples; }
    double GetPositionInSeconds() override { return seconds; }
    double GetPositionInQuarterNotes() override { return quarterNotes; }
    double GetCurrentMeasureDownBeat() override { return 8.0; }
    double GetLoopStart() override { return 1.0; }
    double GetLoopEnd() override { return 2.0; }
    int32_t GetSMPTEFrameRate() override { return 5; }
    double GetSMPTESubframePosition() override { return 0.5; }

    // Left open to the tests, which change them between calls to see that the wrapper asks the
    // host anew each time.
    double bpm = 120.0;
    uint32_t denominator = 4;
    int64_t samples = 48000;
    double seconds = 1.0;
    double quarterNotes = 2.0;
};

TEST(LocalTransportInfoWrapper, ShiftsThePositionsBackByTheInputDelay)
{
    CHostTransport host;
    CLocalTransportInfoWrapper local(&host, 2.0, 24.0, 48000.0);
    // The delay is taken off in host samples before scaling: (48000 - 24) * 2 = 95952. Subtracting
    // it after scaling would give 95976.
    EXPECT_EQ(local.GetPositionInSamples(), 95952);
    // Seconds are the same at either rate, so only the delay is taken off and the ratio plays no
    // part.
    EXPECT_DOUBLE_EQ(local.GetPositionInSeconds(), 1.0 - 24.0 / 48000.0);
    // 120 quarter notes a minute in 3/4: 2 a second.
    EXPECT_DOUBLE_EQ(local.GetPositionInQuarterNotes(), 2.0 - 2.0 * 24.0 / 48000.0);
    // A beat is now an eighth, half a quarter note, so 120 beats a minute are 1 quarter note a
    // second and the shift is halved.
    host.denominator = 8;
    EXPECT_DOUBLE_EQ(local.GetPositionInQuarterNotes(), 2.0 - 1.0 * 24.0 / 48000.0) << "eighth-note beats";
    // With no usable beat unit a beat counts as a quarter note, which also avoids a division by
    // zero.
    host.denominator = 0;
    EXPECT_DOUBLE_EQ(local.GetPositionInQuarterNotes(), 2.0 - 2.0 * 24.0 / 48000.0) << "beats per minute / 60";
    host.bpm = 0.0;
    EXPECT_DOUBLE_EQ(local.GetPositionInQuarterNotes(), 2.0) << "no tempo, no shift";

    // Half away from zero, before the position and after it.
    CLocalTransportInfoWrapper fractional(&host, 3.0, 0.5, 48000.0);
    host.samples = 10;
    EXPECT_EQ(fractional.GetPositionInSamples(), 29); // 28.5
    host.samples = 0;
    // The host stands at 0, so the shifted position is negative: (0 - 0.5) * 3 = -1.5. Adding 0.5
    // and truncating would give -1, so the sign has to be considered.
    EXPECT_EQ(fractional.GetPositionInSamples(), -2); // -1.5

    // The host's tempo was set to 0 above, and the wrapper answers with the current value. The
    // calls below pass through too; the measure start and loop end are not shifted like the
    // positions.
    EXPECT_EQ(local.GetBpm(), 0.0);
    EXPECT_EQ(local.GetTimeSigTop(), 3u);
    EXPECT_TRUE(local.IsRecording());
    EXPECT_EQ(local.GetCurrentMeasureDownBeat(), 8.0);
    EXPECT_EQ(local.GetLoopEnd(), 2.0);
    EXPECT_EQ(local.GetSMPTEFrameRate(), 5);
    EXPECT_EQ(local.GetSMPTESubframePosition(), 0.5);
}

TEST(AudioPluginWrapper, ThePluginSeesTheHostTransportThroughTheShift)
{
    SWrapped wrapped(2, 2, 2.0);
    wrapped.Processor().Setup(SetupRecord(256), 48000.0);
    CHostTransport host;
    CHostStreams inputs(2, 256, false);
    Plugin::AudioProcessorData block;
    block.inputs = &inputs.Get();
    block.sampleCount = 256;
    block.transport = &host;
    block.offline = true;
    wrapped.Processor().Process(block);
    // The wrapped transport must not be kept from the block before: without a host transport the
    // plug-in gets none either.
    block.transport = nullptr;
    wrapped.Processor().Process(block);

    const auto& calls = wrapped.Fake().calls;
    const double inputLatency = wrapped.Processor().GetInputLatency();
    ASSERT_TRUE(calls[0].hasTransport);
    // The position is positive here, so adding 0.5 and truncating matches rounding half away from
    // zero.
    EXPECT_EQ(calls[0].positionInSamples,
              static_cast<int64_t>(std::trunc((48000.0 - inputLatency) * 2.0 + 0.5)));
    EXPECT_DOUBLE_EQ(calls[0].positionInSeconds, 1.0 - inputLatency / 48000.0);
    EXPECT_EQ(calls[0].bpm, 120.0);
    EXPECT_TRUE(calls[0].offline);
    EXPECT_FALSE(calls[1].hasTransport);
}

TEST(AudioPluginWrapper, ProcessingWithinTheAnnouncedMaximumAllocatesNothing)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting needs a sanitizer build";
    struct SCase
    {
        int32_t maximum;
        int32_t frames;
        bool interleaved;
    };
    // A negative maximum sizes the buffers for 512 host frames.
    for (const SCase c : {SCase{256, 256, false}, SCase{256, 77, true}, SCase{-1, 512, true}})
    {
        SWrapped wrapped(2, 2, 4.0);
        // Recording a call stores it in a growing list, which would count as an allocation
        // although it belongs to the fake.
        wrapped.Fake().record = false;
        // Sending each event back also drives the conversion of MIDI output and the holding of
        // late events, whose storage has to be ready beforehand.
        wrapped.Fake().onProcess = [](const Plugin::AudioProcessorData& data) {
            // Echo every event, as a MIDI effect would.
            if (data.midiInput && data.midiOutput)
                for (int i = 0; i < data.midiInput->GetCount(); ++i)
                    data.midiOutput->ReceiveEvent(data.midiInput->GetItem(i));
        };
        wrapped.Processor().Setup(SetupRecord(c.maximum), 48000.0);
        CHostStreams inputs(2, c.frames, c.interleaved);
        CHostStreams outputs(2, c.frames, c.interleaved);
        MIDI::CBufferMIDITarget events(64);
        for (int i = 0; i < 64; ++i)
        {
            MIDI::CMIDIEvent event;
            event.SetTimeStamp(i % c.frames);
            events.ReceiveEvent(event);
        }
        events.Sort(-1);
        // Given its capacity in advance, so that the receiver does not have to grow while
        // allocations are counted.
        MIDI::CBufferMIDITarget received(4096);
        CHostTransport host;
        Plugin::AudioProcessorData block;
        block.inputs = &inputs.Get();
        block.outputs = &outputs.Get();
        block.sampleCount = c.frames;
        block.midiInput = &events.GetEvents();
        block.midiOutput = &received;
        block.transport = &host;

        // Counting starts once the streams, events and targets exist. The first block is already
        // included, so Setup has to prepare all buffers; a wrapper that grew them on first use
        // would fail.
        Orrin::Testing::CAllocationCount allocations;
        for (int b = 0; b < 8; ++b)
        {
            wrapped.Processor().Process(block);
            // Emptied after each block so that its capacity lasts for all 8. This is counted too,
            // so clearing may not allocate either.
            received.Clear();
        }
        EXPECT_EQ(allocations.Stop(), 0u) << c.maximum << " " << c.frames;
    }
}

} // namespace
} // namespace Orrin::Audio::PluginHost

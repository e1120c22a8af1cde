// Test support of the VST 2 processor: host channels over memory of the
// test (any stride and length), MIDI lists, a settable transport, and a
// fixture that makes the test plug-in and its processor, reachable from the
// test host callback.
#pragma once

#include <memory>
#include <vector>

#include "audio/dsp/audio_stream.h"
#include "audio/midi/buffer_midi_target.h"
#include "audio/midi/midi_event.h"
#include "tests/hosting/vst/vst2_test_host.h"

namespace VST2TestPlugin::Testing {

// `count` host streams of `length` frames at `stride`, filled with `fill`
// (the gaps of a strided stream hold -99).
class CHostChannels
{
public:
    // Each channel owns length * stride floats, at least one, so an empty channel still has memory
    // to point to. With length 3 and stride 2 that is six floats: frames sit at 0, 2 and 4, and 1,
    // 3 and 5 keep the -99.
    CHostChannels(int count, int length, int stride = 1, float fill = 0.0f)
        : m_storage(static_cast<size_t>(count)), m_length(length), m_stride(stride)
    {
        auto* streams = new Orrin::Audio::DSP::CAudioStream[static_cast<size_t>(count)];
        for (int i = 0; i < count; ++i)
        {
            std::vector<float>& samples = m_storage[static_cast<size_t>(i)];
            samples.assign(static_cast<size_t>(std::max(length * stride, 1)), -99.0f);
            for (int k = 0; k < length; ++k)
                samples[static_cast<size_t>(k * stride)] = fill;
            // The stream points into the vector bound here, so the inner vectors must keep their
            // size from now on.
            streams[i].Bind(samples.data(), length, 0, stride, false);
        }
        m_streams = std::make_unique<Orrin::Audio::DSP::CAudioStreams>(count, streams, true);
    }

    Orrin::Audio::DSP::IAudioStreams& Get() { return *m_streams; }
    float* Data(int channel) { return m_storage[static_cast<size_t>(channel)].data(); }
    // The frame index is scaled by the stride here, so tests count frames alike for any layout,
    // while Data() gives the raw memory with its gaps. Neither checks its arguments against the
    // bounds.
    float& At(int channel, int frame) { return Data(channel)[frame * m_stride]; }
    // Sample k of channel c becomes f(c, k).
    template <typename F>
    void Fill(F f)
    {
        for (int c = 0; c < static_cast<int>(m_storage.size()); ++c)
            for (int k = 0; k < m_length; ++k)
                At(c, k) = f(c, k);
    }

private:
    // Declared before the streams that point into it, and so destroyed after them.
    std::vector<std::vector<float>> m_storage;
    std::unique_ptr<Orrin::Audio::DSP::CAudioStreams> m_streams;
    int m_length;
    int m_stride;
};

// Copies at most four bytes, but the size is set independently: from `size` when it is zero or
// more, otherwise from the full length of `bytes`. A list of five bytes thus gives four bytes of
// data and a size of 5.
inline Orrin::Audio::MIDI::CMIDIEvent MakeEvent(std::vector<uint8_t> bytes, double time, int size = -1)
{
    Orrin::Audio::MIDI::CMIDIEvent event;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        event.GetData()[i] = bytes[i];
    event.SetSize(size >= 0 ? size : static_cast<int>(bytes.size()));
    event.SetTimeStamp(time);
    return event;
}

// The getters read the public fields at the time of the call, so a test can change them between
// blocks. The remaining positions are constants; a test that needs others derives from this class
// and overrides the getter.
class CTestTransport : public Orrin::Audio::DSP::ITransportInfo
{
public:
    double GetBpm() override { return bpm; }
    uint32_t GetTimeSigTop() override { return top; }
    uint32_t GetTimeSigBottom() override { return bottom; }
    bool IsPlaying() override { return playing; }
    bool IsLooping() override { return looping; }
    bool IsRecording() override { return recording; }
    int64_t GetPositionInSamples() override { return position; }
    double GetPositionInSeconds() override { return 0.5; }
    double GetPositionInQuarterNotes() override { return 4.25; }
    double GetCurrentMeasureDownBeat() override { return 4.0; }
    double GetLoopStart() override { return 8.0; }
    double GetLoopEnd() override { return 16.0; }
    int32_t GetSMPTEFrameRate() override { return frameRate; }
    double GetSMPTESubframePosition() override { return 0.25; }

    double bpm = 120.0;
    uint32_t top = 3;
    uint32_t bottom = 8;
    bool playing = false;
    bool looping = false;
    bool recording = false;
    int64_t position = 1000;
    int32_t frameRate = 0;
};

class VSTProcessorTest : public ::testing::Test
{
protected:
    using Processor = Orrin::Audio::VSTHost::CVSTAudioProcessor;

    void SetUp() override { ASSERT_TRUE(m_bundle.IsValid()); }
    void TearDown() override
    {
        // Comes first, while the processor still exists: the host object keeps a plain pointer to
        // it, which the reset leaves dangling.
        Control().joinOutputThread();
        m_processor.reset();
    }

    CControl& Control() { return m_bundle.Control(); }

    // A new instance and its processor; the log starts empty afterwards.
    Processor& Make()
    {
        // The old processor was built on the effect of the old instance, so it has to go before
        // the next line replaces that instance.
        m_processor.reset();
        m_instance = std::make_unique<CTestInstance>(m_bundle);
        EXPECT_NE(m_instance->Get(), nullptr);
        m_processor = std::make_unique<Processor>(m_instance->Get(), &TestHostCallback);
        // Set once the constructor has returned, so a callback made during construction does not
        // find the new processor through these pointers.
        m_instance->Host().processor = m_processor.get();
        m_instance->Host().params = &m_processor->GetParamsAdapter();
        Control().clearLog();
        return *m_processor;
    }

    // Needs a processor from Make(). The log is cleared at the end, so a test that wants to see
    // the calls of the set-up has to call Setup() itself.
    void SetUpProcessor(int maximumBlockSize, int inputs = 2, int outputs = 2, double sampleRate = 48000.0,
                        bool offline = false)
    {
        Orrin::Audio::Plugin::AudioProcessorSetup setup;
        setup.maximumBlockSize = maximumBlockSize;
        setup.inputChannels = inputs;
        setup.outputChannels = outputs;
        setup.offline = offline;
        m_processor->Setup(setup, sampleRate);
        Control().clearLog();
    }

    AEffect* Effect() { return m_instance->Get(); }

    // The dispatcher calls with this opcode, in order.
    std::vector<CCall> Dispatched(int32_t opcode)
    {
        std::vector<CCall> calls;
        for (const CCall& call : CallsOf(Control(), CallKind::Dispatcher))
            if (call.opcode == opcode)
                calls.push_back(call);
        return calls;
    }

    // The result is a copy that later calls do not change. The count is capped at the size of the
    // log array, so a higher count reads nothing past it; the size of the result is then the cap,
    // not the number of calls.
    std::vector<CProcessCall> ProcessCalls()
    {
        return std::vector<CProcessCall>(Control().processLog,
                                         Control().processLog + std::min(Control().processCount, kMaxProcessLog));
    }

    // Capped and copied like ProcessCalls().
    std::vector<CReceivedEvent> ReceivedEvents()
    {
        return std::vector<CReceivedEvent>(Control().eventLog,
                                           Control().eventLog + std::min(Control().eventCount, kMaxEventLog));
    }

    // Declared first and so destroyed last, after the instance made from it.
    CTestBundle m_bundle;
    // Declared before the processor, which goes first.
    std::unique_ptr<CTestInstance> m_instance;
    std::unique_ptr<Processor> m_processor;
};

} // namespace VST2TestPlugin::Testing

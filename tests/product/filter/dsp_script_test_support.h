// Test support for DSP script implementations: blocks of audio streams, MIDI
// event lists and targets, a settable host transport, and a fixture that
// loads a script text into a source implementation over a host block with
// the default limits.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/dsp/audio_stream.h"
#include "audio/dsp/filter.h"
#include "audio/dsp/filter_properties_variations.h"
#include "audio/midi/midi_target.h"
#include "product/filter/as_impl.h"
#include "product/filter/korvane_filter.h"
#include "product/filter/script_host_data.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/script/script_test_support.h"

namespace PluginsFilters::Testing {

using Orrin::AngelScriptEngine::Testing::CLinesLog;

// Channels of float samples, stride 1, seen as a stream vector.
class CTestStreams : public Orrin::Audio::DSP::IAudioStreams
{
public:
    // Fills the samples first, then lays one stream over each channel's buffer. The streams point
    // into m_samples, so a test using Channel() sees the memory the filter reads and writes. For
    // example, (2, 4, 0.25f) gives two channels of four samples, each 0.25.
    CTestStreams(int channels, int frames, float value = 0.0f)
        : m_samples(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames), value))
    {
        m_streams.reserve(static_cast<size_t>(channels));
        for (auto& channel : m_samples)
            m_streams.emplace_back(channel.data(), frames);
    }

    int GetCount() const override { return static_cast<int>(m_streams.size()); }
    const Orrin::Audio::DSP::IAudioStream& GetItem(int index) const override { return m_streams[index]; }
    Orrin::Audio::DSP::IAudioStream& GetItem(int index) override { return m_streams[index]; }

    std::vector<float>& Channel(int c) { return m_samples[static_cast<size_t>(c)]; }

private:
    // Holds the memory that m_streams points into, so a channel must keep its length after
    // construction: a reallocation would leave its stream on freed memory.
    std::vector<std::vector<float>> m_samples;
    std::vector<Orrin::Audio::DSP::CAudioStream> m_streams;
};

class CTestMIDIEvents : public Orrin::Audio::MIDI::IConstMIDIEvents
{
public:
    // Appends in call order and does not sort by time stamp. Adding may move the vector, which
    // ends references got earlier from GetItem().
    void Add(uint8_t b0, uint8_t b1, uint8_t b2, double timeStamp)
    {
        Orrin::Audio::MIDI::CMIDIEvent event;
        event.GetData()[0] = b0;
        event.GetData()[1] = b1;
        event.GetData()[2] = b2;
        event.SetTimeStamp(timeStamp);
        m_events.push_back(event);
    }
    int GetCount() const override { return static_cast<int>(m_events.size()); }
    const Orrin::Audio::MIDI::IConstMIDIEvent& GetItem(int index) const override { return m_events[index]; }

private:
    std::vector<Orrin::Audio::MIDI::CMIDIEvent> m_events;
};

class CRecordingMIDITarget : public Orrin::Audio::MIDI::IMIDITarget
{
public:
    bool ReceiveEvent(const Orrin::Audio::MIDI::IConstMIDIEvent& event) override
    {
        // Stores an event of its own, so a test can read it after the caller's event is gone.
        events.emplace_back(event);
        return true;
    }
    bool ReceiveEvents(const Orrin::Audio::MIDI::IConstMIDIEvents& list) override
    {
        // Passes through ReceiveEvent() one by one, so single events and lists share one record in
        // arrival order; an empty list adds nothing and still reports success.
        for (int i = 0; i < list.GetCount(); ++i)
            ReceiveEvent(list.GetItem(i));
        return true;
    }

    std::vector<Orrin::Audio::MIDI::CMIDIEvent> events;
};

// A test changes the fields between blocks, and the next getter call returns the new value. The
// getters with literal values do not follow the fields: at positionInSamples 0 the position in
// seconds is still 1.5.
class CTestTransport : public Orrin::Audio::DSP::ITransportInfo
{
public:
    double GetBpm() override { return bpm; }
    uint32_t GetTimeSigTop() override { return top; }
    uint32_t GetTimeSigBottom() override { return bottom; }
    bool IsPlaying() override { return playing; }
    bool IsLooping() override { return looping; }
    bool IsRecording() override { return recording; }
    int64_t GetPositionInSamples() override { return positionInSamples; }
    double GetPositionInSeconds() override { return 1.5; }
    double GetPositionInQuarterNotes() override { return 4.25; }
    double GetCurrentMeasureDownBeat() override { return 4.0; }
    double GetLoopStart() override { return 8.0; }
    double GetLoopEnd() override { return 16.0; }
    int32_t GetSMPTEFrameRate() override { return 2; }
    double GetSMPTESubframePosition() override { return 0.25; }

    double bpm = 120.0;
    uint32_t top = 4;
    uint32_t bottom = 4;
    bool playing = false;
    bool looping = false;
    bool recording = false;
    int64_t positionInSamples = 0;
};

// One block: inputs and outputs of `channels` channels, optional MIDI,
// transport and parameter values.
struct CTestBlock
{
    // Points data at this object's own streams, so a block must stay where it was built; a helper
    // that hands one out returns a pointer. The output starts at -7, so a sample that was not
    // written stands out from silence and from passed-through input. MIDI is not attached here: a
    // test sets data.midiInput and data.midiOutput itself.
    CTestBlock(int channels, int frames, float input = 0.25f, float output = -7.0f)
        : inputs(channels, frames, input), outputs(channels, frames, output)
    {
        data.inputs = &inputs;
        data.outputs = &outputs;
        data.frames = frames;
    }

    // Filter parameter values at the block's start and end.
    void SetParams(const std::vector<double>& begin, const std::vector<double>& end)
    {
        // The two sets take their lengths from their own arguments. Two empty lists still attach a
        // variation set, unlike a block on which this was not called.
        auto& current = variations.GetCurrent().GetParamsValues();
        auto& next = variations.GetNext().GetParamsValues();
        current.SetCount(static_cast<int>(begin.size()));
        next.SetCount(static_cast<int>(end.size()));
        for (size_t i = 0; i < begin.size(); ++i)
            current.SetValue(static_cast<int>(i), begin[i]);
        for (size_t i = 0; i < end.size(); ++i)
            next.SetValue(static_cast<int>(i), end[i]);
        data.propertiesVariations = &variations;
    }

    CTestStreams inputs;
    CTestStreams outputs;
    CTestMIDIEvents midiInput;
    CRecordingMIDITarget midiOutput;
    Orrin::Audio::DSP::CFilterPropertiesVariations variations;
    Orrin::Audio::DSP::FilterProcessData data;
};

// 32 hexadecimal digits give the key; the rest of the 128 characters do not count.
inline const std::string kTestKeyText = "00112233445566778899AABBCCDDEEFF" + std::string(96, '7');

class CScriptImplFixture
{
public:
    using ScriptHostData = CKorvaneFilter::ScriptHostData;
    using CASImpl = CKorvaneFilter::CASImpl;

    CScriptImplFixture(int maxInputParams = 48, int maxOutputParams = 32, int maxInputStrings = 16,
                       int maxOutputStrings = 16)
        : host(maxInputParams, maxOutputParams, maxInputStrings, maxOutputStrings)
    {
        host.audioInputsCount = 2;
        host.audioOutputsCount = 2;
        host.maxBlockSize = 64;
        host.blockBufferLength = 64;
        host.sampleRate = 48000.0;
    }

    // Writes the text to a file of that name and loads it.
    bool Load(const std::string& source, const std::string& fileName = "script.cxx")
    {
        return LoadFile(directory.WriteFile(fileName, source));
    }

    bool LoadFile(const std::string& path)
    {
        // The old implementation goes before the log is cleared and the host data changes, so
        // nothing it might log while closing mixes with the new load's lines.
        impl.reset();
        log.lines.clear();
        host.scriptFilePath = path;
        impl = std::make_unique<CASImpl>(&host, kTestKeyText.c_str());
        // A failed Init() leaves impl set, so false does not mean a null pointer.
        return impl->Init(path.c_str(), &log);
    }

    // The log's lines, for failure messages.
    std::string Messages() const
    {
        std::string text;
        for (const auto& line : log.lines)
            text += line.text + "\n";
        return text;
    }

    bool HasException(const std::string& text) const
    {
        return log.Find(Orrin::Core::IMessageLog::kError, "Exception: " + text) != nullptr;
    }

    Orrin::Testing::CScopedTempDirectory directory;
    ScriptHostData host;
    CLinesLog log;
    // Declared last so that it is destroyed first, while the host data it was given, the log and
    // the script's directory still exist.
    std::unique_ptr<CASImpl> impl;
};

} // namespace PluginsFilters::Testing

// Test support: a hosted plug-in and its processor that record what they are
// asked, with settable process information, tail and latency.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "audio/dsp/filter_product_info.h"
#include "audio/dsp/process_info.h"
#include "audio/midi/midi_event.h"
#include "audio/plugin/audio_plugin.h"

namespace Orrin::Testing {

// A vector that has no items (the fakes have no parameters or programs).
template <typename I>
class CEmptyVector : public Containers::IVector<I>
{
public:
    // A caller that keeps to the count never asks for an item. One that does ends the test
    // program, as there is no object a reference could name.
    int GetCount() const override { return 0; }
    const I& GetItem(int) const override { std::abort(); }
    I& GetItem(int) override { std::abort(); }
};

struct SSetupCall
{
    Audio::Plugin::AudioProcessorSetup setup;
    double sampleRate = 0.0;
};

// What one Process call saw.
struct SProcessCall
{
    // Plain numbers copied out of the block, so a record stays valid after the call, when the
    // caller may reuse or free its buffers.
    int32_t sampleCount = 0;
    int inputs = -1;  // -1 without a vector
    int outputs = -1; // -1 without a vector
    std::vector<int32_t> inputLengths;
    std::vector<double> midiTimes; // empty also without MIDI input
    bool hasMidiInput = false;
    bool hasMidiOutput = false;
    bool hasTransport = false;
    int64_t positionInSamples = 0;
    double positionInSeconds = 0.0;
    double positionInQuarterNotes = 0.0;
    double bpm = 0.0;
    bool offline = false;
};

// Tests steer it through its public fields: `tail`, `latency` and `params` are what the getters
// answer, and `onProcess` supplies the audio. Calls are only counted or recorded; none is refused
// for coming out of order, so a test checks the order itself. Without a hook, Process leaves the
// outputs as they were.
class CFakeProcessor : public Audio::Plugin::IAudioProcessor
{
public:
    // The process information lists the configurations k/k, each side capped
    // at its count, for k from 1 to max(inputs, outputs); its main one has
    // `inputs` and `outputs` channels, and so has the current configuration.
    CFakeProcessor(int32_t inputs, int32_t outputs)
        : m_processInfo(MakeProcessInfo(inputs, outputs)), m_current(inputs, outputs, "Current")
    {
    }

    const Audio::DSP::IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
    // Kept apart from the process information, so a test can change the current configuration
    // while the list of possible ones stays the same.
    const Audio::DSP::IIOConfiguration& GetCurrentIOConfiguration() const override { return m_current; }
    int GetTailSize() const override { return tail; }
    int GetLatency() const override { return latency; }
    void Setup(const Audio::Plugin::AudioProcessorSetup& setup, double sampleRate) override
    {
        setups.push_back({setup, sampleRate});
    }
    void StartProcessing() override { ++starts; }
    void Process(const Audio::Plugin::AudioProcessorData& data) override
    {
        // The record is made before the hook runs, so it shows the block as the host passed it,
        // before the hook can add to or change anything.
        if (record)
            calls.push_back(Describe(data));
        if (onProcess)
            onProcess(data);
    }
    void Reserved() override { ++reserved; }
    void StopProcessing() override { ++stops; }
    // Only stores the flag: Process still runs the hook when bypassed, and with no event provider
    // nobody is told of the change.
    void SetBypass(bool bypass) override { bypassed = bypass; }
    bool IsBypassed() const override { return bypassed; }
    Core::IEventProvider* GetBypassChangedEventProvider() override { return nullptr; }
    // Without parameters from the test this answers the empty vector, so a caller gets a valid
    // reference in either case.
    IParams& GetParams() override { return params ? *params : static_cast<IParams&>(m_params); }
    const IParams& GetParams() const override
    {
        return params ? *params : static_cast<const IParams&>(m_params);
    }
    Audio::Plugin::IInputStrings* GetStrings() override { return nullptr; }
    const Audio::Plugin::IInputStrings* GetStrings() const override { return nullptr; }
    // Keeps just the latest call and does not pass the value on to `params`; an index of -1 means
    // that no call has come.
    void SetParamValue(int index, double value) override
    {
        lastParamIndex = index;
        lastParamValue = value;
    }

    // Replaces the current configuration.
    void SetCurrentChannels(int32_t inputs, int32_t outputs)
    {
        // Assigns to the same object, so a reference taken earlier from GetCurrentIOConfiguration
        // shows the new channels.
        m_current = Audio::DSP::CIOConfiguration(inputs, outputs, "Current");
    }

    // The parameters, when a test gives some (not owned).
    IParams* params = nullptr;
    std::vector<SSetupCall> setups;
    std::vector<SProcessCall> calls;
    // Recording allocates: tests that count allocations turn it off.
    bool record = true;
    // Runs for each block, whether or not `record` is on, and may be empty. It is called long
    // after it was set, so what it captures must live as long as the processor is used;
    // CImpulseTestPlugin captures its own address, which a copy of that plug-in would still point
    // to.
    std::function<void(const Audio::Plugin::AudioProcessorData&)> onProcess;
    int tail = 0;
    int latency = 0;
    int starts = 0;
    int stops = 0;
    int reserved = 0;
    bool bypassed = false;
    int lastParamIndex = -1;
    double lastParamValue = 0.0;

private:
    // Static because it runs in the constructor's initialiser list, before the members exist. For
    // 1 input and 2 outputs it lists 1/1 and 1/2; for 0 and 2 it lists 0/1 and 0/2; for 0 and 0
    // the list is empty.
    static Audio::DSP::CProcessInfo MakeProcessInfo(int32_t inputs, int32_t outputs)
    {
        std::vector<Audio::DSP::CIOConfiguration> configurations;
        for (int32_t k = 1; k <= std::max(inputs, outputs); ++k)
            configurations.emplace_back(std::min(k, inputs), std::min(k, outputs));
        Audio::DSP::CProcessInfo info(static_cast<int32_t>(configurations.size()), configurations.data(), 0);
        return info;
    }

    // Each pointer in the block may be null. A missing vector leaves its count at -1, which tells
    // it from a vector with no items, whose count is 0.
    static SProcessCall Describe(const Audio::Plugin::AudioProcessorData& data)
    {
        SProcessCall call;
        call.sampleCount = data.sampleCount;
        if (data.inputs)
        {
            call.inputs = data.inputs->GetCount();
            for (int i = 0; i < call.inputs; ++i)
                call.inputLengths.push_back(data.inputs->GetItem(i).GetLength());
        }
        if (data.outputs)
            call.outputs = data.outputs->GetCount();
        call.hasMidiInput = data.midiInput != nullptr;
        if (data.midiInput)
            for (int i = 0; i < data.midiInput->GetCount(); ++i)
                call.midiTimes.push_back(data.midiInput->GetItem(i).GetTimeStamp());
        call.hasMidiOutput = data.midiOutput != nullptr;
        call.hasTransport = data.transport != nullptr;
        // Without a transport the positions and tempo stay 0, the same as at the start of a song,
        // so a test has to look at hasTransport first.
        if (data.transport)
        {
            call.positionInSamples = data.transport->GetPositionInSamples();
            call.positionInSeconds = data.transport->GetPositionInSeconds();
            call.positionInQuarterNotes = data.transport->GetPositionInQuarterNotes();
            call.bpm = data.transport->GetBpm();
        }
        call.offline = data.offline;
        return call;
    }

    Audio::DSP::CProcessInfo m_processInfo;
    Audio::DSP::CIOConfiguration m_current;
    CEmptyVector<DataModel::ICaptureParam> m_params;
};

// Its saved state is the single number `state`, written and read under one name. A derived plug-in
// can add values of its own around these two calls, as CImpulseTestPlugin does. It has no editor,
// presets or loaders, so code that hosts it meets null for those and an empty vector of presets.
class CFakePlugin : public Audio::Plugin::IAudioPlugin
{
public:
    // `deleted` (may be null) is set when the plug-in is destroyed.
    CFakePlugin(int32_t inputs, int32_t outputs, bool* deleted = nullptr, const char* name = "Fake")
        : processor(inputs, outputs), m_info("Maker", name), m_deleted(deleted)
    {
    }
    // The flag is written through a pointer at this late point, so the bool must outlive the
    // plug-in, also when something else owns and deletes it.
    ~CFakePlugin() override
    {
        if (m_deleted)
            *m_deleted = true;
    }

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return stream.WriteInt32("fakeState", state);
    }
    const Audio::DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_info; }
    Audio::Plugin::IAudioProcessor& GetAudioProcessor() override { return processor; }
    Audio::Plugin::IPluginEditor* GetEditor() override { return nullptr; }
    Containers::IVector<Audio::Plugin::IPreset>& GetPresets() override { return m_presets; }
    DataModel::IFileLoader* GetPresetLoader() override { return nullptr; }
    DataModel::IFileSaver* GetPresetSaver() override { return nullptr; }
    Audio::Plugin::IPresetsManager* GetPresetsManager() override { return nullptr; }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        return stream.ReadInt32("fakeState", state);
    }

    // The same object that GetAudioProcessor answers, public so that tests can set it up and read
    // its records. It dies with the plug-in, and its records with it.
    CFakeProcessor processor;
    int32_t state = 0;

private:
    Audio::DSP::CFilterProductInfo m_info;
    CEmptyVector<Audio::Plugin::IPreset> m_presets;
    bool* m_deleted;
};

} // namespace Orrin::Testing

// Runs a hosted plug-in at a whole multiple of the host's sample rate. The
// wrapper is itself the plug-in as its users see it: state, presets, editor
// and parameters are the wrapped plug-in's; its processor converts the host's
// input up to the oversampled rate, runs the wrapped processor there with
// scaled block sizes, MIDI time stamps and transport positions, and converts
// the output back down.
//
// The processor wrapper has no lock: Setup (which replaces the converters)
// and Process must not overlap, which whoever drives the processor ensures.
// Process allocates nothing while blocks stay within the maximum block size
// given to Setup and the MIDI traffic within the reserved room.
#pragma once

#include <cstdint>

#include "audio/dsp/dynamic_audio_stream.h"
#include "audio/dsp/multi_channel_resampler.h"
#include "audio/dsp/transport_info.h"
#include "audio/midi/buffer_midi_target.h"
#include "audio/plugin/audio_plugin.h"
#include "core/containers/vector_adapters.h"

namespace Orrin::Audio::PluginHost {

// The host's transport as the oversampled plug-in sees it: positions moved
// back by the input converter's delay, the sample position at the plug-in's
// rate. Built on the stack for one block.
class CLocalTransportInfoWrapper : public DSP::ITransportInfo
{
public:
    // `inputLatency` in host samples.
    CLocalTransportInfoWrapper(DSP::ITransportInfo* host, double ratio, double inputLatency, double hostSampleRate);

    double GetBpm() override { return m_host->GetBpm(); }
    uint32_t GetTimeSigTop() override { return m_host->GetTimeSigTop(); }
    uint32_t GetTimeSigBottom() override { return m_host->GetTimeSigBottom(); }
    bool IsPlaying() override { return m_host->IsPlaying(); }
    bool IsLooping() override { return m_host->IsLooping(); }
    bool IsRecording() override { return m_host->IsRecording(); }
    int64_t GetPositionInSamples() override;
    double GetPositionInSeconds() override;
    double GetPositionInQuarterNotes() override;
    double GetCurrentMeasureDownBeat() override { return m_host->GetCurrentMeasureDownBeat(); }
    double GetLoopStart() override { return m_host->GetLoopStart(); }
    double GetLoopEnd() override { return m_host->GetLoopEnd(); }
    int32_t GetSMPTEFrameRate() override { return m_host->GetSMPTEFrameRate(); }
    double GetSMPTESubframePosition() override { return m_host->GetSMPTESubframePosition(); }

private:
    DSP::ITransportInfo* m_host;
    double m_ratio;
    double m_inputLatency;
    double m_hostSampleRate;
};

class CAudioPluginWrapper : public Plugin::IAudioPlugin
{
public:
    class CAudioProcessorWrapper : public Plugin::IAudioProcessor
    {
    public:
        // The processor is not owned. Quality: 0 fast, 1 normal, 2 best.
        CAudioProcessorWrapper(Plugin::IAudioProcessor* processor, int quality, double ratio);
        CAudioProcessorWrapper(const CAudioProcessorWrapper&) = delete;
        CAudioProcessorWrapper& operator=(const CAudioProcessorWrapper&) = delete;
        ~CAudioProcessorWrapper() override;

        const DSP::IProcessInfo& GetProcessInfo() const override { return m_processor->GetProcessInfo(); }
        const DSP::IIOConfiguration& GetCurrentIOConfiguration() const override
        {
            return m_processor->GetCurrentIOConfiguration();
        }
        // In host samples; -1 (endless or unknown) stays -1.
        int GetTailSize() const override;
        // The wrapped latency in host samples plus both converters' delays.
        int GetLatency() const override;
        // The wrapped processor gets ratio times the rate and the maximum
        // block size; both converters are made anew and measured.
        void Setup(const Plugin::AudioProcessorSetup& setup, double sampleRate) override;
        void StartProcessing() override { m_processor->StartProcessing(); }
        // Audio thread. Before the first Setup the block passes unchanged.
        void Process(const Plugin::AudioProcessorData& data) override;
        void Reserved() override { m_processor->Reserved(); }
        void StopProcessing() override { m_processor->StopProcessing(); }
        void SetBypass(bool bypass) override { m_processor->SetBypass(bypass); }
        bool IsBypassed() const override { return m_processor->IsBypassed(); }
        Core::IEventProvider* GetBypassChangedEventProvider() override
        {
            return m_processor->GetBypassChangedEventProvider();
        }
        IParams& GetParams() override { return m_processor->GetParams(); }
        const IParams& GetParams() const override { return m_processor->GetParams(); }
        Plugin::IInputStrings* GetStrings() override { return m_processor->GetStrings(); }
        const Plugin::IInputStrings* GetStrings() const override { return m_processor->GetStrings(); }
        void SetParamValue(int index, double value) override { m_processor->SetParamValue(index, value); }

        double GetRatio() const { return m_ratio; }
        int GetQuality() const { return m_quality; }
        // The converters' delays in host samples, as measured by the last Setup.
        double GetInputLatency() const { return m_inputLatency; }
        double GetOutputLatency() const { return m_outputLatency; }

    private:
        using CInputMap = Containers::TVectorMapper<DSP::IAudioStream, DSP::IConstAudioStreams>;
        using COutputMap = Containers::TVectorMapper<DSP::IAudioStream>;

        void ConvertInputs(const Plugin::AudioProcessorData& data, Plugin::AudioProcessorData& local);
        void ForwardMIDIOutput(const Plugin::AudioProcessorData& data, double end);
        void ConvertOutputs(const Plugin::AudioProcessorData& data, int32_t localFrames);

        Plugin::IAudioProcessor* m_processor;
        DSP::CDynamicAudioStreams m_oversampledInputs;
        DSP::CDynamicAudioStreams m_oversampledOutputs;
        DSP::CDynamicAudioStreams m_scratchStreams;
        CInputMap m_inputMap;
        COutputMap m_outputMap;
        MIDI::CBufferMIDITarget m_midiInput{0};
        MIDI::CBufferMIDITarget m_midiOutput{0};
        double m_ratio;
        int m_quality;
        DSP::CMultiChannelResampler* m_upConverter = nullptr;
        DSP::CMultiChannelResampler* m_downConverter = nullptr;
        double m_inputLatency = 0.0;
        double m_outputLatency = 0.0;
        double m_hostSampleRate = 1.0;
    };

    // Takes over the plug-in.
    CAudioPluginWrapper(Plugin::IAudioPlugin* plugin, int quality, double ratio);
    CAudioPluginWrapper(const CAudioPluginWrapper&) = delete;
    CAudioPluginWrapper& operator=(const CAudioPluginWrapper&) = delete;
    // Deletes the wrapped plug-in before the processor wrapper goes.
    ~CAudioPluginWrapper() override;

    bool Serialize(Serialization::IWriteDataStream& stream) const override { return m_plugin->Serialize(stream); }
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_plugin->GetProductInfo(); }
    Plugin::IAudioProcessor& GetAudioProcessor() override { return m_processor; }
    Plugin::IPluginEditor* GetEditor() override { return m_plugin->GetEditor(); }
    Containers::IVector<Plugin::IPreset>& GetPresets() override { return m_plugin->GetPresets(); }
    DataModel::IFileLoader* GetPresetLoader() override { return m_plugin->GetPresetLoader(); }
    DataModel::IFileSaver* GetPresetSaver() override { return m_plugin->GetPresetSaver(); }
    Plugin::IPresetsManager* GetPresetsManager() override { return m_plugin->GetPresetsManager(); }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override { return m_plugin->DeSerialize(stream); }

    Plugin::IAudioPlugin& GetWrappedPlugin() { return *m_plugin; }
    CAudioProcessorWrapper& GetProcessorWrapper() { return m_processor; }

private:
    Plugin::IAudioPlugin* m_plugin;
    CAudioProcessorWrapper m_processor;
};

} // namespace Orrin::Audio::PluginHost

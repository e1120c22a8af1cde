// The block processor of a hosted VST 2 plug-in: configures it (sample rate,
// block size, speaker arrangements), runs it block by block with audio in
// place or through internal streams, MIDI both ways and the host's transport
// as VST time information, and bypasses it, with the plug-in's own bypass or
// with delay lines that keep the dry signal in time with its latency.
//
// Threads: Process runs on the caller's audio thread; Setup, StartProcessing
// and StopProcessing on the thread that configures audio, which keeps them
// apart from Process. The plug-in may call the host (and through it
// ReceivePluginEvents, SetSendsTimeInfo and the getters below) from any
// thread. Process allocates only when the plug-in grew, its latency outgrew
// the delay lines, a block exceeds the maximum given to Setup, or MIDI
// exceeds the prepared buffers. A plug-in whose pin counts outgrow
// kMaxPluginChannels after it was opened (at a set-up, or while it runs) is
// stopped and left silent until a set-up finds them back within it; the box
// that says so is shown at once, also when a block found it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/dsp/dynamic_audio_stream.h"
#include "audio/dsp/process_info.h"
#include "audio/midi/buffer_midi_target.h"
#include "audio/plugin/audio_processor.h"
#include "core/events/mt_event_provider.h"
#include "core/system/critical_section.h"
#include "hosting/audio_thread_notice.h"
#include "hosting/bypass_delay_lines.h"
#include "hosting/vst/vst_host_params_adapter.h"
#include "hosting/vst/vst_midi_target.h"
#include "platform/vst2/vst2_interface.h"

namespace Orrin::Audio::VSTHost {

class CVSTAudioProcessor : public Plugin::IAudioProcessor
{
public:
    // Blocks longer than the maximum given to Setup go to the plug-in in
    // slices of that maximum, or of this when Setup gave none.
    static constexpr int kDefaultBlockSize = 1024;

    // Asks the plug-in (not owned, already open) for its pins and canDo
    // answers; sends nothing else.
    CVSTAudioProcessor(AEffect* plugin, audioMasterCallback hostCallback);
    CVSTAudioProcessor(const CVSTAudioProcessor&) = delete;
    CVSTAudioProcessor& operator=(const CVSTAudioProcessor&) = delete;
    // Calls nothing in the plug-in: stopping and closing it is its owner's.
    ~CVSTAudioProcessor() override;

    const DSP::IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
    const DSP::IIOConfiguration& GetCurrentIOConfiguration() const override { return m_currentConfiguration; }
    // effGetTailSize: 0 means not reported (-1), 1 no tail (0).
    int GetTailSize() const override;
    // The plug-in's initialDelay, read at each call.
    int GetLatency() const override;
    void Setup(const Plugin::AudioProcessorSetup& setup, double sampleRate) override;
    void StartProcessing() override;
    // Audio thread.
    void Process(const Plugin::AudioProcessorData& data) override;
    void Reserved() override {}
    void StopProcessing() override;
    void SetBypass(bool bypass) override;
    bool IsBypassed() const override { return m_bypassed.load(std::memory_order_acquire); }
    // Null for a plug-in that bypasses itself.
    Core::IEventProvider* GetBypassChangedEventProvider() override;
    IParams& GetParams() override { return m_params; }
    const IParams& GetParams() const override { return m_params; }
    Plugin::IInputStrings* GetStrings() override { return nullptr; }
    const Plugin::IInputStrings* GetStrings() const override { return nullptr; }
    // setParameter straight away: no comparison, no event. The value is held
    // to the normalized range; a NaN is not sent.
    void SetParamValue(int index, double value) override;

    CVSTHostParamsAdapter& GetParamsAdapter() { return m_params; }

    // For the host callback, on any thread.
    // The record the plug-in reads; written by Process.
    VstTimeInfo* GetTimeInfo() { return &m_timeInfo; }
    // The maximum block size, or 1024 while there is none.
    int GetBlockSize() const;
    double GetSampleRate() const { return m_sampleRate.load(std::memory_order_acquire); }
    // 4 (offline) or 0.
    int32_t GetProcessLevel() const { return m_processLevel.load(std::memory_order_acquire); }
    // From the next block on the record is kept up to date; never undone.
    void SetSendsTimeInfo() { m_sendsTimeInfo.store(true, std::memory_order_release); }
    bool SendsTimeInfo() const { return m_sendsTimeInfo.load(std::memory_order_acquire); }
    bool BypassesItself() const { return m_pluginBypasses; }
    bool IsStarted() const { return m_started; }
    // The plug-in's MIDI output: to the running block's target, kept for the
    // next block between blocks, dropped (false) in a block without one.
    bool ReceivePluginEvents(const VstEvents* events);

private:
    void AllocateBuffers(bool resetDelayLines);
    // Whether the plug-in's pin counts still fit; when not, stops it and says
    // so: at a set-up (`tell`) with a box, in a block by posting one.
    bool CheckChannelCounts(bool tell);
    void UpdateTimeInfo(const DSP::ITransportInfo* transport);
    // Fills in what a record without transport, or with parts of it missing,
    // still gives the plug-in: the clock, a tempo and a time signature.
    void CompleteTimeInfo();
    void SetMIDIOutput(MIDI::IMIDITarget* target, bool inBlock);
    // Points the plug-in's channels at the block's streams or at internal
    // streams; true for each output that went through an internal stream.
    void PrepareChannels(const Plugin::AudioProcessorData& data, int n);
    void RunPlugin(int n);
    int PluginInputs() const;
    int PluginOutputs() const;

    CVSTHostParamsAdapter m_params;
    AEffect* m_plugin;
    DSP::CProcessInfo m_processInfo;
    DSP::CIOConfiguration m_currentConfiguration;
    std::atomic<double> m_sampleRate{44100.0};
    PluginHost::CBypassDelayLines m_delayLines{1};
    std::unique_ptr<float*[]> m_inputPointers;
    std::unique_ptr<float*[]> m_outputPointers;
    // Per output: it went through an internal stream in this block.
    std::unique_ptr<bool[]> m_outputInternal;
    DSP::CDynamicAudioStreams m_internalStreams;
    int m_inputPointerCount = 0;
    int m_outputPointerCount = 0;
    std::atomic<int32_t> m_maximumBlockSize{-1};

    struct alignas(16) CEventRecord
    {
        unsigned char bytes[kVstEventRecordSize];
    };
    std::unique_ptr<OrrinExt::VSTPlugin::VSTUtils::CVSTEventList> m_eventList;
    std::unique_ptr<CEventRecord[]> m_eventRecords;
    std::unique_ptr<OrrinExt::VSTPlugin::VSTUtils::CVSTMIDITarget> m_midiInput;

    bool m_started = false;
    // The pin counts outgrew the limit: no block reaches the plug-in.
    std::atomic<bool> m_refused{false};
    PluginHost::CAudioThreadNotice m_refusalNotice;
    std::atomic<bool> m_bypassed{false};
    System::CMTEventProvider m_bypassChanged;
    std::atomic<int32_t> m_processLevel{kVstProcessLevelUnknown};

    System::CCriticalSection m_midiOutputLock;
    MIDI::IMIDITarget* m_midiOutputTarget = nullptr;
    MIDI::CBufferMIDITarget m_midiOutputBuffer;
    bool m_inBlock = false;

    bool m_pluginBypasses = false;
    std::atomic<bool> m_sendsTimeInfo{false};
    VstTimeInfo m_timeInfo{};
    // Playing and recording bits of the previous block.
    int32_t m_previousTransportBits = 0;
    double m_nanosecondsPerTick = 1.0;
};

} // namespace Orrin::Audio::VSTHost

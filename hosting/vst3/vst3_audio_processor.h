// The audio side of a hosted VST 3 plug-in as the framework's audio
// processor: set-up (process set-up, speaker arrangements, bus activation),
// blocks sliced to the announced maximum with audio, MIDI, transport and
// parameter changes both ways, bypass (the plug-in's own parameter or
// delay lines of the dry signal), and the edit controller kept in step.
//
// Threads: Process on the audio thread; Setup, Start/StopProcessing and
// SetBypass on the configuring thread; the idle and update timers on one
// message-loop thread shared by every VST 3 processor; the update command on
// the main thread. Setup, Process and the idle flush hold the processor
// lock; the idle tick only tries it, so it never waits on the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/dsp/dynamic_audio_stream.h"
#include "audio/plugin/audio_processor.h"
#include "audio/plugin/thread_update_notifier.h"
#include "core/command.h"
#include "core/events/mt_event_provider.h"
#include "core/system/critical_section.h"
#include "core/system/message_loop.h"
#include "core/system/osx_thread_invoker.h"
#include "core/system/singleton_instance.h"
#include "hosting/bypass_delay_lines.h"
#include "hosting/vst3/vst3_call_gate.h"
#include "hosting/vst3/vst3_host_params_adapter.h"
#include "hosting/vst3/vst3_io_configurations.h"
#include "hosting/vst3/vst3_midi_target.h"
#include "hosting/vst3/vst3_process_lists.h"

namespace Orrin::Audio::VST3Host {

class CVST3AudioProcessor : public Plugin::IAudioProcessor, public Plugin::IThreadUpdateNotifier
{
public:
    static constexpr int kDefaultBlockSize = 1024;
    static constexpr int kMaxEvents = 4096;
    static constexpr int kIdleTickMs = 150;
    static constexpr int kIdleTimeoutMs = 1500;
    static constexpr int kUpdateTickMs = 20;

    // The gate, when given, is the owning adapter's (see vst3_call_gate.h):
    // set-up, processing switched on and off and the main thread's flush of
    // pending values pass it.
    CVST3AudioProcessor(OrrinVST3::Vst::IAudioProcessor* processor, OrrinVST3::Vst::IComponent* component,
                        OrrinVST3::Vst::IEditController* controller, CVST3CallGate* gate = nullptr);
    CVST3AudioProcessor(const CVST3AudioProcessor&) = delete;
    CVST3AudioProcessor& operator=(const CVST3AudioProcessor&) = delete;
    ~CVST3AudioProcessor() override;

    const DSP::IProcessInfo& GetProcessInfo() const override { return m_configurations.GetProcessInfo(); }
    const DSP::IIOConfiguration& GetCurrentIOConfiguration() const override;
    int GetTailSize() const override;
    int GetLatency() const override;
    // Asks the plug-in, and keeps the answer for GetLatency.
    int ReadLatency();
    void Setup(const Plugin::AudioProcessorSetup& setup, double sampleRate) override;
    void StartProcessing() override;
    void Process(const Plugin::AudioProcessorData& data) override;
    void Reserved() override {}
    void StopProcessing() override;
    void SetBypass(bool bypass) override;
    bool IsBypassed() const override { return m_bypassed.load(std::memory_order_acquire); }
    Core::IEventProvider* GetBypassChangedEventProvider() override { return &m_bypassChanged; }
    IParams& GetParams() override { return m_params; }
    const IParams& GetParams() const override { return m_params; }
    Plugin::IInputStrings* GetStrings() override { return nullptr; }
    const Plugin::IInputStrings* GetStrings() const override { return nullptr; }
    void SetParamValue(int index, double value) override;

    bool IsUpdateThread() override { return m_mainThread.IsInvokerThread(); }
    void NotifyUpdate() override { m_updateRequested.exchange(1); }

    // Ends all traffic with the plug-in; called before it is terminated.
    // The timers go first: removing one waits for its running tick.
    void ReleasePlugin();

    // The loop that runs the timers, shared with every other VST 3 processor.
    System::CMessageLoopThread* GetMessageLoop() { return m_messageLoop.GetInstance(); }

    CVST3HostParamsAdapter& GetParamsAdapter() { return m_params; }
    const CVST3IOConfigurations& GetConfigurations() const { return m_configurations; }
    int GetBypassParamIndex() const { return m_bypassParam; }
    int GetInputChannelCount() const { return m_inputChannels; }
    int GetOutputChannelCount() const { return m_outputChannels; }

private:
    class CBypassListener : public Core::INotify
    {
    public:
        explicit CBypassListener(CVST3AudioProcessor& owner) : m_owner(owner) {}
        void Notify() override { m_owner.OnBypassParamChanged(); }

    private:
        CVST3AudioProcessor& m_owner;
    };

    void OnBypassParamChanged();
    // The idle timer's tick: after ten ticks without a block, host changes
    // reach the plug-in through 0-sample calls.
    void IdleTick();
    // The update timer's tick: posts one flush of pending values to the
    // main thread when one was requested and none is in flight.
    void UpdateTick();
    void RunUpdate();
    bool QueueParamChanges();
    void FlushCall(OrrinVST3::Vst::ProcessContext& context);
    void SetBypassed(bool bypassed);
    void FillContext(DSP::ITransportInfo* transport);
    void AdvanceContext(int n);
    void ReadMIDI(const Plugin::AudioProcessorData& data, int start, int n, int& next, bool& sendChanges);
    void MapToParameter(int channel, int number, double value, int32_t offset, bool& sendChanges);
    void SendMIDIOutput(MIDI::IMIDITarget* target, int start);
    void ReadOutputChanges();

    OrrinVST3::Vst::IAudioProcessor* m_processor;
    OrrinVST3::Vst::IComponent* m_component;
    OrrinVST3::Vst::IEditController* m_controller;
    OrrinVST3::Vst::IMidiMapping* m_midiMapping = nullptr;

    CVST3HostParamsAdapter m_params;
    std::vector<double> m_lastSent;
    CVST3IOConfigurations m_configurations;
    int m_currentConfiguration = -1;
    std::vector<OrrinVST3::Vst::SpeakerArrangement> m_arrangements;

    std::vector<OrrinVST3::Vst::AudioBusBuffers> m_blockBuses[2];
    std::vector<OrrinVST3::Vst::AudioBusBuffers> m_flushBuses[2];
    std::vector<float*> m_blockPointers[2];
    std::vector<float*> m_flushPointers[2];
    int m_inputChannels = 0;
    int m_outputChannels = 0;
    DSP::CDynamicAudioStreams m_streams;
    DSP::CDynamicAudioStream m_silence;
    PluginHost::CBypassDelayLines m_delayLines{0};

    CVST3EventList m_inputEvents{kMaxEvents};
    CVST3EventList m_outputEvents{kMaxEvents};
    std::unique_ptr<CVST3ParameterChanges> m_inputChanges;
    std::unique_ptr<CVST3ParameterChanges> m_outputChanges;
    OrrinExt::VST3Plugin::VST3Utils::CVST3MIDITarget m_midiTarget{&m_inputEvents};
    int32_t m_programChangeParams[16];
    int m_bypassParam = -1;

    double m_sampleRate = 44100.0;
    int32_t m_maximumBlockSize = 0;
    int32_t m_processMode = OrrinVST3::Vst::kRealtime;
    OrrinVST3::Vst::ProcessContext m_context{};
    OrrinVST3::Vst::ProcessData m_data{};
    double m_nanosecondsPerTick = 1.0;

    bool m_processing = false;
    std::atomic<bool> m_bypassed{false};
    bool m_settingBypass = false;
    std::atomic<bool> m_setupDone{false};
    std::atomic<bool> m_blockSeen{false};
    std::atomic<bool> m_audioActive{false};
    int32_t m_idleTicks = 0;
    std::atomic<int32_t> m_updateRequested{0};
    std::atomic<int32_t> m_updateInFlight{0};
    bool m_released = false;
    CVST3CallGate* const m_gate;
    // The plug-in's latency as last read on the audio thread or, gated, by a
    // set-up: asked from any thread, it is never asked of the plug-in there.
    std::atomic<int> m_latency{0};

    System::CCriticalSection m_lock;
    System::CMTEventProvider m_bypassChanged;
    CBypassListener m_bypassListener{*this};
    Core::TCommand<CVST3AudioProcessor> m_updateCommand{&CVST3AudioProcessor::RunUpdate, this};
    GUI::CMainThreadInvoker m_mainThread;

    // Handed to the loop and deleted by it when removed.
    Core::TCommand<CVST3AudioProcessor>* m_idleTimer = nullptr;
    Core::TCommand<CVST3AudioProcessor>* m_updateTimer = nullptr;
    // One reference on the shared loop; the last processor to go deletes the
    // loop and joins its thread.
    Core::TSingletonInstance<System::CMessageLoopThread, CVST3AudioProcessor, System::CCriticalSection>
        m_messageLoop;
};

} // namespace Orrin::Audio::VST3Host

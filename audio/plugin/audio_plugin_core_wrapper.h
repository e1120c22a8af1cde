// The running plug-in seen as one of the plug-ins a host of plug-ins handles:
// its state, product and process information, presets, parameters, texts and
// bypass through the hosting interfaces. It processes no audio: set-up and
// processing calls do nothing. A custom property that hosts this very
// plug-in holds one.
#pragma once

#include <atomic>

#include "audio/plugin/audio_plugin.h"
#include "core/command.h"
#include "core/events/mt_event_provider.h"
#include "core/events/notify.h"

namespace Orrin::Audio::Plugin {

class CAudioPluginInternalsBase;

class CAudioPluginCoreWrapper : public IAudioPlugin
{
public:
    class CAudioProcessor : public IAudioProcessor
    {
    public:
        // Listens to the internals' "Bypass" parameter (index 0).
        explicit CAudioProcessor(CAudioPluginInternalsBase* internals);
        ~CAudioProcessor() override;
        CAudioProcessor(const CAudioProcessor&) = delete;
        CAudioProcessor& operator=(const CAudioProcessor&) = delete;

        const DSP::IProcessInfo& GetProcessInfo() const override;
        const DSP::IIOConfiguration& GetCurrentIOConfiguration() const override;
        int GetTailSize() const override;
        int GetLatency() const override;
        void Setup(const AudioProcessorSetup&, double) override {}
        void StartProcessing() override {}
        void Process(const AudioProcessorData&) override {}
        void Reserved() override {}
        void StopProcessing() override {}
        // Sets the "Bypass" parameter; the event fires once per change.
        void SetBypass(bool bypass) override;
        bool IsBypassed() const override { return m_bypassed.load(); }
        Core::IEventProvider* GetBypassChangedEventProvider() override { return &m_bypassChangedEvent; }
        IParams& GetParams() override { return *m_params; }
        const IParams& GetParams() const override { return *m_params; }
        IInputStrings* GetStrings() override;
        const IInputStrings* GetStrings() const override;
        void SetParamValue(int index, double value) override;

    private:
        // Any change of the parameter, from the host, the GUI or SetBypass.
        void OnBypassChanged();

        CAudioPluginInternalsBase* m_internals;
        IParams* m_params;
        std::atomic<bool> m_bypassed{false};
        System::CMTEventProvider m_bypassChangedEvent;
        Core::TCommandListener<Core::TCommand<CAudioProcessor>> m_bypassListener{&CAudioProcessor::OnBypassChanged,
                                                                                 this};
    };

    // The internals (not owned) outlive the wrapper.
    explicit CAudioPluginCoreWrapper(CAudioPluginInternalsBase* internals);

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    const DSP::IConstFilterProductInfo& GetProductInfo() const override;
    IAudioProcessor& GetAudioProcessor() override { return m_processor; }
    IPluginEditor* GetEditor() override { return nullptr; }
    Containers::IVector<IPreset>& GetPresets() override;
    DataModel::IFileLoader* GetPresetLoader() override { return nullptr; }
    DataModel::IFileSaver* GetPresetSaver() override { return nullptr; }
    IPresetsManager* GetPresetsManager() override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    CAudioPluginInternalsBase* GetInternals() const { return m_internals; }

private:
    CAudioPluginInternalsBase* m_internals;
    CAudioProcessor m_processor;
};

} // namespace Orrin::Audio::Plugin

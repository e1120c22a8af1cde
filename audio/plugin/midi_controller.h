// The MIDI settings of one plug-in instance: the CC setting of every input
// parameter (Bypass first) and output parameter, the four triggers of preset
// and bank navigation, the three MIDI output flags and the last control
// change received. It holds settings and maps nothing itself; the MIDI
// processing reads it on the audio thread while the user interface, learning,
// the global defaults and state loading change it. The settings guard their
// own fields; the flags are single atomics.
#pragma once

#include <atomic>

#include "audio/midi/midi_action_trigger_setting.h"
#include "audio/midi/midi_cc_message.h"
#include "audio/midi/midi_cc_setting.h"
#include "core/containers/vector_adapters.h"
#include "core/events/event_provider.h"

namespace Orrin::Audio::Plugin {

class IMIDIController
{
public:
    // "midiOutForInputParamsEnabled"
    virtual bool GetMIDIOutForInputParamsEnabled() const = 0;
    virtual void SetMIDIOutForInputParamsEnabled(bool enabled) = 0;
    // "midiOutForProgramChangeEnabled"
    virtual bool GetMIDIOutForProgramChangeEnabled() const = 0;
    virtual void SetMIDIOutForProgramChangeEnabled(bool enabled) = 0;
    // "midiOutForBankSelectEnabled"
    virtual bool GetMIDIOutForBankSelectEnabled() const = 0;
    virtual void SetMIDIOutForBankSelectEnabled(bool enabled) = 0;
    virtual const Containers::IVector<IMIDICCSetting>& GetInputCCSettings() const = 0;
    virtual Containers::IVector<IMIDICCSetting>& GetInputCCSettings() = 0;
    virtual const Containers::IVector<IMIDICCSetting>& GetOutputCCSettings() const = 0;
    virtual Containers::IVector<IMIDICCSetting>& GetOutputCCSettings() = 0;
    virtual const IMIDIActionTriggerSetting& GetNextPresetSetting() const = 0;
    virtual IMIDIActionTriggerSetting& GetNextPresetSetting() = 0;
    virtual const IMIDIActionTriggerSetting& GetPreviousPresetSetting() const = 0;
    virtual IMIDIActionTriggerSetting& GetPreviousPresetSetting() = 0;
    virtual const IMIDIActionTriggerSetting& GetNextBankSetting() const = 0;
    virtual IMIDIActionTriggerSetting& GetNextBankSetting() = 0;
    virtual const IMIDIActionTriggerSetting& GetPreviousBankSetting() const = 0;
    virtual IMIDIActionTriggerSetting& GetPreviousBankSetting() = 0;
    // Written by the MIDI CC input on the audio thread.
    virtual CMIDICCMessage& GetLastCCMessage() = 0;
    virtual ~IMIDIController() = default;
    // For code that edits the settings through the controller; the
    // controller's own operations never raise it.
    virtual Core::IEventProvider& GetChangedEvent() = 0;
};

class CMIDIController : public IMIDIController
{
public:
    using CInputSettings =
        CoreUtilities::TDynamicCollection<CInputMIDICCSetting, IMIDICCSetting, Containers::IVector<IMIDICCSetting>,
                                          Core::TDynamicVector<CInputMIDICCSetting, Core::CStepGrowthStrategy,
                                                               Core::TEqualOperatorCopier>>;
    using COutputSettings =
        CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting, Containers::IVector<IMIDICCSetting>,
                                          Core::TDynamicVector<CMIDICCSetting, Core::CStepGrowthStrategy,
                                                               Core::TEqualOperatorCopier>>;

    // Settings with their defaults: input settings with automation on, output
    // settings with it off.
    CMIDIController(int inputCount, int outputCount);
    CMIDIController(const CMIDIController&) = delete;
    CMIDIController& operator=(const CMIDIController&) = delete;

    bool GetMIDIOutForInputParamsEnabled() const override { return m_midiOutForInputParams.load(); }
    void SetMIDIOutForInputParamsEnabled(bool enabled) override { m_midiOutForInputParams.store(enabled); }
    bool GetMIDIOutForProgramChangeEnabled() const override { return m_midiOutForProgramChange.load(); }
    void SetMIDIOutForProgramChangeEnabled(bool enabled) override { m_midiOutForProgramChange.store(enabled); }
    bool GetMIDIOutForBankSelectEnabled() const override { return m_midiOutForBankSelect.load(); }
    void SetMIDIOutForBankSelectEnabled(bool enabled) override { m_midiOutForBankSelect.store(enabled); }
    const Containers::IVector<IMIDICCSetting>& GetInputCCSettings() const override { return m_inputSettings; }
    Containers::IVector<IMIDICCSetting>& GetInputCCSettings() override { return m_inputSettings; }
    const Containers::IVector<IMIDICCSetting>& GetOutputCCSettings() const override { return m_outputSettings; }
    Containers::IVector<IMIDICCSetting>& GetOutputCCSettings() override { return m_outputSettings; }
    const IMIDIActionTriggerSetting& GetNextPresetSetting() const override { return m_nextPreset; }
    IMIDIActionTriggerSetting& GetNextPresetSetting() override { return m_nextPreset; }
    const IMIDIActionTriggerSetting& GetPreviousPresetSetting() const override { return m_previousPreset; }
    IMIDIActionTriggerSetting& GetPreviousPresetSetting() override { return m_previousPreset; }
    const IMIDIActionTriggerSetting& GetNextBankSetting() const override { return m_nextBank; }
    IMIDIActionTriggerSetting& GetNextBankSetting() override { return m_nextBank; }
    const IMIDIActionTriggerSetting& GetPreviousBankSetting() const override { return m_previousBank; }
    IMIDIActionTriggerSetting& GetPreviousBankSetting() override { return m_previousBank; }
    CMIDICCMessage& GetLastCCMessage() override { return m_lastMessage; }
    Core::IEventProvider& GetChangedEvent() override { return m_changedEvent; }

private:
    CInputSettings m_inputSettings;
    COutputSettings m_outputSettings;
    CMIDIActionTriggerSetting m_nextPreset;
    CMIDIActionTriggerSetting m_previousPreset;
    CMIDIActionTriggerSetting m_nextBank;
    CMIDIActionTriggerSetting m_previousBank;
    CMIDICCMessage m_lastMessage;
    Core::CEventProvider m_changedEvent;
    std::atomic<bool> m_midiOutForInputParams{false};
    std::atomic<bool> m_midiOutForProgramChange{false};
    std::atomic<bool> m_midiOutForBankSelect{false};
};

} // namespace Orrin::Audio::Plugin

// MIDI learning: while enabled, every change of a CC message (the timer proxy
// of the plug-in's last message, so that learning runs on the user-interface
// thread) rewrites a setting's type to "CC", then its number and channel from
// the message. Learning follows the controller moved last until the learner
// is disabled or deleted. The message and the setting must outlive the
// learner.
#pragma once

#include <atomic>

#include "audio/midi/midi_action_trigger_setting.h"
#include "audio/midi/midi_cc_message.h"
#include "audio/midi/midi_cc_setting.h"
#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"

namespace Orrin::Audio::Plugin {

// Shared by the CC-setting and trigger-setting learners: both settings take
// type 0 ("CC"), number, then channel.
template <typename Setting>
class TMIDILearner : public Core::IEnable
{
public:
    TMIDILearner(const IConstMIDICCMessage& source, Setting& setting, bool enabled)
        : m_source(source), m_setting(setting), m_listener(&TMIDILearner::OnMessageChanged, this), m_enabled(enabled)
    {
        m_source.GetChangedEvent().AttachListener(&m_listener);
    }
    ~TMIDILearner() override { m_source.GetChangedEvent().RemoveListener(&m_listener); }
    TMIDILearner(const TMIDILearner&) = delete;
    TMIDILearner& operator=(const TMIDILearner&) = delete;

    bool IsEnabled() const override { return m_enabled.load(std::memory_order_relaxed); }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }
    // Fires the enabled-changed event only on a change.
    void SetEnabled(bool enabled) override
    {
        if (m_enabled.exchange(enabled, std::memory_order_relaxed) != enabled)
            m_enabledChangedEvent.Notify();
    }

private:
    void OnMessageChanged()
    {
        if (!IsEnabled())
            return;
        m_setting.SetType(0);
        m_setting.SetNumber(m_source.GetNumber());
        m_setting.SetChannel(m_source.GetChannel());
    }

    const IConstMIDICCMessage& m_source;
    Setting& m_setting;
    Core::TCommandListener<Core::TCommand<TMIDILearner>> m_listener;
    std::atomic<bool> m_enabled;
    mutable Core::CEventProvider m_enabledChangedEvent;
};

class CMIDILearner : public TMIDILearner<IMIDICCSetting>
{
public:
    using TMIDILearner::TMIDILearner;
};

class CMIDITriggerLearner : public TMIDILearner<IMIDIActionTriggerSetting>
{
public:
    using TMIDILearner::TMIDILearner;
};

} // namespace Orrin::Audio::Plugin

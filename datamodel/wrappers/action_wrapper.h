// Action wrappers: publish one member function of any object (a layout cell,
// the skin's gesture, the plug-in GUI, a hosted plug-in's menu) as a model
// action, the way the capture value wrappers publish a getter and a setter.
//
// Execute calls the member function. The enabled state comes from the
// target when it offers a getter, a setter and a change event, and is kept
// by the wrapper for whatever it does not offer:
// - with a getter, IsEnabled asks the target every time;
// - with a setter, SetEnabled passes the new state on; with the target's
//   event as well, that event (relayed) is the only notification;
// - otherwise the wrapper raises its own enabled-changed event on a change.
// The running event fires when the outermost Execute starts and when it
// ends; runs nested inside it raise nothing.
//
// Not synchronized: actions run on their model's thread. The target must
// outlive the wrapper (its destructor asks the target for its event again).
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/action_info.h"

namespace Orrin::DataModel::Objects {

template <typename T>
class TActionWrapper : public virtual IAction
{
public:
    using ExecuteMethod = void (T::*)();
    using IsEnabledGetter = bool (T::*)() const;
    using EnabledEventGetter = Core::IEventProvider* (T::*)() const;
    using EnableSetter = void (T::*)(bool);

    // The last three may be null.
    TActionWrapper(T* target, ExecuteMethod executeMethod, IsEnabledGetter isEnabledGetter = nullptr,
                   EnabledEventGetter enabledEventGetter = nullptr, EnableSetter enableSetter = nullptr)
        : m_executeMethod(executeMethod, target), m_isEnabledGetter(isEnabledGetter),
          m_enableSetter(enableSetter), m_enabledEventGetter(enabledEventGetter)
    {
        if (Core::IEventProvider* event = GetTargetEnabledEvent())
            event->AttachListener(&m_enabledRelay);
    }

    ~TActionWrapper() override
    {
        if (Core::IEventProvider* event = GetTargetEnabledEvent())
            event->RemoveListener(&m_enabledRelay);
    }

    TActionWrapper(const TActionWrapper&) = delete;
    TActionWrapper& operator=(const TActionWrapper&) = delete;

    bool IsEnabled() const override
    {
        if (m_isEnabledGetter)
            m_enabled = (GetTarget()->*m_isEnabledGetter)();
        return m_enabled;
    }

    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }

    bool IsRunning() const override { return m_runningCount != 0; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_runningEvent; }
    const IConstActionInfo& GetInfo() const override { return m_info; }

    void SetEnabled(bool enabled) override
    {
        // The target may have changed its state by itself since it was last
        // read: compare with what it says now.
        if (m_isEnabledGetter)
            m_enabled = (GetTarget()->*m_isEnabledGetter)();
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        if (m_enableSetter)
        {
            (GetTarget()->*m_enableSetter)(enabled);
            if (m_enabledEventGetter)
                return;
        }
        m_enabledChangedEvent.Notify();
    }

    // Runs whatever the enabled state: runners check IsEnabled first.
    void Execute() override
    {
        if (m_runningCount++ == 0)
            m_runningEvent.Notify();
        m_executeMethod.Execute();
        if (--m_runningCount == 0)
            m_runningEvent.Notify();
    }

    // Creators fill the texts (and icon) before they publish the action.
    CActionInfo& GetWritableInfo() { return m_info; }

private:
    T* GetTarget() const { return m_executeMethod.GetTarget(); }

    Core::IEventProvider* GetTargetEnabledEvent() const
    {
        return m_enabledEventGetter ? (GetTarget()->*m_enabledEventGetter)() : nullptr;
    }

    void OnTargetEnabledChanged() { m_enabledChangedEvent.Notify(); }

    CActionInfo m_info;
    Core::TCommand<T> m_executeMethod;
    IsEnabledGetter m_isEnabledGetter;
    EnableSetter m_enableSetter;
    EnabledEventGetter m_enabledEventGetter;
    mutable Core::CEventProvider m_enabledChangedEvent;
    mutable Core::CEventProvider m_runningEvent;
    Core::TCommandListener<Core::TCommand<TActionWrapper>> m_enabledRelay{&TActionWrapper::OnTargetEnabledChanged,
                                                                           this};
    mutable bool m_enabled = true;
    int m_runningCount = 0;
};

} // namespace Orrin::DataModel::Objects

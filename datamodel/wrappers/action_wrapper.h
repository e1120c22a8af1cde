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
//
// TConstAsyncActionWrapper runs its member later, from a thread invoker's
// queue, so that a command a click triggers runs after the click has been
// handled: it counts as running from Execute until its last queued run has
// run, and keeps an edit gesture open around each run when given a capture
// object.
#pragma once

#include <memory>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/system/posted_relay.h"
#include "core/system/thread_invoker.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/action_info.h"
#include "datamodel/objects/capture.h"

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

// Execute opens a gesture on the capture object (when given) and queues one
// run of the member on the invoker; each run, when it comes, calls the member
// and closes its gesture. Without an invoker the run happens at once, inside
// Execute. Runs are posted through a relay the destructor detaches: a run
// still queued then does nothing, and the destructor closes the gestures of
// such runs itself. A run the invoker refuses is undone at once.
//
// The enabled state is the target's getter's answer, with the target's
// event relayed, or else a flag kept by the wrapper and set by SetEnabled.
// Runners check IsEnabled; Execute queues a run whatever the state.
//
// GUI thread only: the invoker must run its commands on the thread that
// calls Execute. The target and the capture object must outlive the wrapper.
template <typename T>
class TConstAsyncActionWrapper : public virtual IAction
{
public:
    using ExecuteMethod = void (T::*)();
    using IsEnabledGetter = bool (T::*)() const;
    using EnabledEventGetter = Core::IEventProvider& (T::*)();
    using EnabledEventPointerGetter = Core::IEventProvider* (T::*)() const;

    // Everything after the method may be null.
    TConstAsyncActionWrapper(T* target, ExecuteMethod executeMethod, System::IThreadInvoker* invoker,
                             Core::ICapture* capture = nullptr, IsEnabledGetter isEnabledGetter = nullptr,
                             EnabledEventGetter enabledEventGetter = nullptr)
        : TConstAsyncActionWrapper(target, executeMethod, invoker, capture, isEnabledGetter,
                                   target && enabledEventGetter ? &(target->*enabledEventGetter)() : nullptr)
    {
    }
    TConstAsyncActionWrapper(T* target, ExecuteMethod executeMethod, System::IThreadInvoker* invoker,
                             Core::ICapture* capture, IsEnabledGetter isEnabledGetter,
                             EnabledEventPointerGetter enabledEventGetter)
        : TConstAsyncActionWrapper(target, executeMethod, invoker, capture, isEnabledGetter,
                                   target && enabledEventGetter ? (target->*enabledEventGetter)() : nullptr)
    {
    }

    ~TConstAsyncActionWrapper() override
    {
        m_relay->Detach();
        if (m_targetEvent)
            m_targetEvent->RemoveListener(&m_enabledRelay);
        // The runs still queued will not happen: their gestures end here.
        for (; m_openGestures > 0; --m_openGestures)
            m_capture->EndCapture();
    }

    TConstAsyncActionWrapper(const TConstAsyncActionWrapper&) = delete;
    TConstAsyncActionWrapper& operator=(const TConstAsyncActionWrapper&) = delete;

    bool IsEnabled() const override
    {
        return m_isEnabledGetter && m_target ? (m_target->*m_isEnabledGetter)() : m_enabled;
    }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }

    // True from Execute until its run has run.
    bool IsRunning() const override { return m_runningCount != 0; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_runningEvent; }
    const IConstActionInfo& GetInfo() const override { return m_info; }

    // The stored flag; it decides only when the target has no getter.
    void SetEnabled(bool enabled) override
    {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        if (!m_isEnabledGetter)
            m_enabledChangedEvent.Notify();
    }

    void Execute() override
    {
        if (m_runningCount++ == 0)
            m_runningEvent.Notify();
        if (m_capture)
        {
            ++m_openGestures;
            m_capture->BeginCapture();
        }
        if (!m_invoker)
        {
            OnRun();
            return;
        }
        if (!System::CPostedRelay::Post(m_relay, *m_invoker, m_runCommand))
            EndRun();
    }

    // Creators fill the texts (and icon) before they publish the action.
    CActionInfo& GetWritableInfo() { return m_info; }

private:
    TConstAsyncActionWrapper(T* target, ExecuteMethod executeMethod, System::IThreadInvoker* invoker,
                             Core::ICapture* capture, IsEnabledGetter isEnabledGetter, Core::IEventProvider* event)
        : m_target(target), m_executeMethod(executeMethod), m_isEnabledGetter(isEnabledGetter),
          m_targetEvent(event), m_invoker(invoker), m_capture(capture)
    {
        if (m_targetEvent)
            m_targetEvent->AttachListener(&m_enabledRelay);
    }

    void OnRun()
    {
        // The member may delete this wrapper (a reconnection of its owner
        // rebuilds its actions); the relay outlives it and tells.
        const std::shared_ptr<System::CPostedRelay> relay = m_relay;
        if (m_target && m_executeMethod)
            (m_target->*m_executeMethod)();
        if (relay->IsAttached())
            EndRun();
    }

    void EndRun()
    {
        if (--m_runningCount == 0)
            m_runningEvent.Notify();
        if (m_openGestures > 0)
        {
            --m_openGestures;
            m_capture->EndCapture();
        }
    }

    void OnTargetEnabledChanged() { m_enabledChangedEvent.Notify(); }

    CActionInfo m_info;
    T* m_target;
    ExecuteMethod m_executeMethod;
    IsEnabledGetter m_isEnabledGetter;
    Core::IEventProvider* m_targetEvent;
    System::IThreadInvoker* m_invoker;
    Core::ICapture* m_capture;
    mutable Core::CEventProvider m_enabledChangedEvent;
    mutable Core::CEventProvider m_runningEvent;
    Core::TCommandListener<Core::TCommand<TConstAsyncActionWrapper>> m_enabledRelay{
        &TConstAsyncActionWrapper::OnTargetEnabledChanged, this};
    Core::TCommand<TConstAsyncActionWrapper> m_runCommand{&TConstAsyncActionWrapper::OnRun, this};
    std::shared_ptr<System::CPostedRelay> m_relay = std::make_shared<System::CPostedRelay>();
    bool m_enabled = true;
    int m_runningCount = 0;
    int m_openGestures = 0;
};

} // namespace Orrin::DataModel::Objects

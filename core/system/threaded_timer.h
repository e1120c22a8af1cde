// CThreadedTimer: timers that keep time on a message loop of their own and
// run their commands on a target thread (a skin's thread), so they keep
// their pace while that thread is busy and never queue more than one tick
// per timer in 17 behind it.
//
// Disabled, the loop is stopped: timers stay registered but do not tick;
// enabling resumes them at their periods. Register and remove timers on the
// target thread.
#pragma once

#include "core/events/notify.h"
#include "core/system/message_loop.h"
#include "core/events/mt_event_provider.h"
#include "core/system/thread_invoker.h"
#include "core/system/timer_provider.h"
#include "core/system/timer_with_thread_synchronization.h"

namespace Orrin::System {

class CThreadedTimer : public ITimerProvider, public Core::IEnable
{
public:
    // The target is not owned. Enabled, the loop starts at once at the
    // system's default priority.
    CThreadedTimer(IThreadInvoker* target, bool enabled);
    ~CThreadedTimer() override;
    CThreadedTimer(const CThreadedTimer&) = delete;
    CThreadedTimer& operator=(const CThreadedTimer&) = delete;

    void AddTimer(int periodMilliseconds, Core::ICommand* command) override;
    void RemoveTimer(Core::ICommand* command, bool deleteIt) override;

    // Disabling stops the loop and joins its thread.
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }

private:
    IThreadInvoker* m_target;
    CMessageLoop m_loop;
    mutable CMTEventProvider m_enabledChanged;
    // Destroyed before the loop, once the loop is stopped.
    CTimerWithThreadSynchronization m_provider;
    bool m_enabled;
};

} // namespace Orrin::System

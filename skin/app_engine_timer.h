// A periodic event source of a skin: while enabled it fires its elapsed event
// once per period, on the thread of its timer provider. Its period and its
// enabled state may be published as parameters that change them at run time.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/refresh_time.h"
#include "core/system/timer_provider.h"

namespace Orrin::AppEngine {

class CAppEngineTimer : public Core::IRefreshTime, public Core::IEnable, public Core::ICommand
{
public:
    // The provider is not owned and must outlive the timer; null leaves the
    // timer idle. The timer starts disabled with period 0.
    explicit CAppEngineTimer(System::ITimerProvider* timerProvider) : m_timerProvider(timerProvider) {}
    CAppEngineTimer(const CAppEngineTimer&) = delete;
    CAppEngineTimer& operator=(const CAppEngineTimer&) = delete;
    // Stops, so that the provider forgets the timer.
    ~CAppEngineTimer() override;

    // A new period restarts a running timer; the same period does nothing.
    void SetRefreshTime(unsigned milliseconds) override;
    unsigned GetRefreshTime() const override { return m_period; }
    Core::IEventProvider& GetElapsedEvent() { return m_elapsedEvent; }
    // Notifies after every change, never for an unchanged state.
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledEvent; }
    // One period elapsed.
    void Execute() override { m_elapsedEvent.Notify(); }

private:
    mutable Core::CEventProvider m_enabledEvent;
    Core::CEventProvider m_elapsedEvent;
    System::ITimerProvider* m_timerProvider;
    unsigned m_period = 0;
    bool m_enabled = false;
};

} // namespace Orrin::AppEngine

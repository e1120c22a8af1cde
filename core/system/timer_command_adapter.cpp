/*
 * Turns requests into at most one run per tick: Execute raises an atomic flag, and the timer
 * command registered with the provider calls OnTimer, which clears the flag and runs the target.
 * Without a provider nothing ticks, and the adapter deletes the timer command itself.
 */
#include "core/system/timer_command_adapter.h"

namespace Orrin::System {

CTimerCommandAdapter::CTimerCommandAdapter(ITimerProvider* provider, Core::ICommand* target, bool owned)
    : m_provider(provider), m_target(target, owned),
      m_timerCommand(new CTimerCommand(&CTimerCommandAdapter::OnTimer, this))
{
    if (m_provider)
        m_provider->AddTimer(SaturatedTimerPeriod(m_period), m_timerCommand);
}

CTimerCommandAdapter::~CTimerCommandAdapter()
{
    if (m_provider)
        m_provider->RemoveTimer(m_timerCommand, true);
    else
        delete m_timerCommand;
}

void CTimerCommandAdapter::Execute()
{
    m_pending.store(true, std::memory_order_release);
}

void CTimerCommandAdapter::OnTimer()
{
    // Cleared before the target runs, so a request made during the run stays for the next tick;
    // three requests between two ticks give one run.
    if (!m_pending.exchange(false, std::memory_order_acq_rel))
        return;
    if (Core::ICommand* target = m_target.Get())
        target->Execute();
}

void CTimerCommandAdapter::SetRefreshTime(unsigned milliseconds)
{
    // A fresh command, so a provider that keys its timers by command starts
    // the new period from now.
    if (m_provider)
        m_provider->RemoveTimer(m_timerCommand, true);
    else
        delete m_timerCommand;
    m_timerCommand = new CTimerCommand(&CTimerCommandAdapter::OnTimer, this);
    if (m_provider)
        m_provider->AddTimer(SaturatedTimerPeriod(milliseconds), m_timerCommand);
    m_period = milliseconds;
}

} // namespace Orrin::System

/*
 * Joins a message loop, which keeps the time, to a synchronizing provider that hands ticks to the
 * target thread; enabling and disabling only start and stop the loop.
 */
#include "core/system/threaded_timer.h"

namespace Orrin::System {

CThreadedTimer::CThreadedTimer(IThreadInvoker* target, bool enabled)
    : m_target(target), m_provider(static_cast<ITimerProvider*>(&m_loop), target), m_enabled(enabled)
{
    if (m_enabled)
        m_loop.Start(-1.0f);
}

CThreadedTimer::~CThreadedTimer()
{
    // Stopped before any member is destroyed, so no tick runs while m_provider takes its adapters
    // off the loop.
    m_loop.Stop();
}

void CThreadedTimer::AddTimer(int periodMilliseconds, Core::ICommand* command)
{
    m_provider.AddTimer(periodMilliseconds, command);
}

void CThreadedTimer::RemoveTimer(Core::ICommand* command, bool deleteIt)
{
    m_provider.RemoveTimer(command, deleteIt);
}

void CThreadedTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Start leaves a running loop alone.
    if (enabled)
        m_loop.Start(-1.0f);
    else
        m_loop.Stop();
    m_enabledChanged.Notify();
}

} // namespace Orrin::System

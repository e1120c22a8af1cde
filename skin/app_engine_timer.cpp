/*
 * Keeps the provider's registration in step with the enabled state and the period: the timer is
 * registered only while enabled, and each provider tick arrives through Execute.
 */
#include "skin/app_engine_timer.h"

#include <climits>

namespace Orrin::AppEngine {

namespace {

int ToProviderPeriod(unsigned milliseconds)
{
    // A plain cast could turn a large period negative; 3000000000 becomes 2147483647 instead.
    return milliseconds > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(milliseconds);
}

} // namespace

CAppEngineTimer::~CAppEngineTimer()
{
    SetEnabled(false);
}

void CAppEngineTimer::SetRefreshTime(unsigned milliseconds)
{
    if (milliseconds == m_period)
        return;
    m_period = milliseconds;
    if (m_enabled && m_timerProvider != nullptr)
    {
        m_timerProvider->RemoveTimer(this, false);
        m_timerProvider->AddTimer(ToProviderPeriod(m_period), this);
    }
}

void CAppEngineTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // Stored before the event fires, so that listeners asking IsEnabled read the new state.
    m_enabled = enabled;
    if (m_timerProvider != nullptr)
    {
        if (enabled)
            m_timerProvider->AddTimer(ToProviderPeriod(m_period), this);
        else
            m_timerProvider->RemoveTimer(this, false);
    }
    m_enabledEvent.Notify();
}

} // namespace Orrin::AppEngine

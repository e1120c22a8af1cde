#include "core/system/waitable_event.h"

#include <chrono>
#include <cmath>

namespace Orrin::System {

namespace {

using SteadyClock = std::chrono::steady_clock;

} // namespace

CWaitableEvent::CWaitableEvent(bool signalled) : m_signalled(signalled)
{
}

template <typename Deadline>
bool CWaitableEvent::WaitUntil(const Deadline* deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (deadline)
    {
        if (!m_condition.wait_until(lock, *deadline, [this] { return m_signalled; }))
            return false;
    }
    else
        m_condition.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
    return true;
}

bool CWaitableEvent::Wait(int milliseconds)
{
    if (milliseconds < 0)
        return WaitUntil<SteadyClock::time_point>(nullptr);
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(milliseconds);
    return WaitUntil(&deadline);
}

bool CWaitableEvent::Wait(double milliseconds)
{
    if (!(milliseconds >= 0))
        return WaitUntil<SteadyClock::time_point>(nullptr);
    // Rounded to the nearest nanosecond. A time-out too long for the clock's
    // range (some 290 years) would overflow the deadline; it waits without
    // limit instead.
    const double nanoseconds = milliseconds * 1e6 + 0.5;
    const auto now = SteadyClock::now();
    const double room = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::time_point::max() - now).count());
    if (nanoseconds >= room)
        return WaitUntil<SteadyClock::time_point>(nullptr);
    const auto deadline = now + std::chrono::nanoseconds(static_cast<long long>(nanoseconds));
    return WaitUntil(&deadline);
}

bool CWaitableEvent::TryWait()
{
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || !m_signalled)
        return false;
    m_signalled = false;
    return true;
}

bool CWaitableEvent::Signal()
{
    // Notified under the lock: a waiter released by this signal may destroy
    // the event as soon as its wait returns, which it cannot do before the
    // lock is let go.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
    m_condition.notify_one();
    return true;
}

} // namespace Orrin::System

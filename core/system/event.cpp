/*
 * Keeps a flag under a mutex and pairs it with a condition variable. Wait sleeps until the flag is
 * set or the time runs out. Set and Reset change the flag under the same mutex, so a Set cannot
 * slip between a waiter's test and its sleep.
 */
#include "core/system/event.h"

#include <errno.h>
#include <time.h>

namespace Orrin::System {

CEvent::CEvent(bool signalled) : m_signalled(signalled)
{
    // Time-outs run on the monotonic clock, so a change of the wall clock
    // neither ends a wait early nor stretches it.
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&m_condition, &attributes);
    pthread_condattr_destroy(&attributes);
    pthread_mutex_init(&m_mutex, nullptr);
}

CEvent::~CEvent()
{
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

bool CEvent::Wait(int milliseconds)
{
    pthread_mutex_lock(&m_mutex);
    if (milliseconds < 0)
    {
        int error = 0;
        while (!m_signalled && error == 0)
            error = pthread_cond_wait(&m_condition, &m_mutex);
    }
    else if (!m_signalled)
    {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += milliseconds / 1000;
        // With 2500 ms and a clock at 10 s and 700000000 ns, the sum is 12 s and 1200000000 ns,
        // which the carry below turns into 13 s and 200000000 ns. Both parts are below one second,
        // so one carry is enough.
        deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec > 999999999L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        // Spurious wake-ups go back to waiting until the deadline.
        int error = 0;
        while (!m_signalled && error == 0)
            error = pthread_cond_timedwait(&m_condition, &m_mutex, &deadline);
    }
    // The flag decides, not the error: a Set that lands just as the time runs out still counts.
    const bool signalled = m_signalled;
    pthread_mutex_unlock(&m_mutex);
    return signalled;
}

bool CEvent::Set()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    const bool woken = pthread_cond_broadcast(&m_condition) == 0;
    pthread_mutex_unlock(&m_mutex);
    return woken;
}

bool CEvent::Reset()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
    return true;
}

} // namespace Orrin::System

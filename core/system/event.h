// CEvent: a manual-reset event. Set makes it signalled for every present and
// future waiter until Reset; all waiters wake together.
#pragma once

#include <pthread.h>

namespace Orrin::System {

class CEvent
{
public:
    explicit CEvent(bool signalled = false);
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Waits until the event is signalled or `milliseconds` have passed on the
    // monotonic clock (a negative value waits without limit); true when it is
    // signalled. Waiting leaves the event signalled.
    bool Wait(int milliseconds);
    // True when the waiters were woken.
    bool Set();
    bool Reset();

private:
    pthread_cond_t m_condition;
    pthread_mutex_t m_mutex;
    bool m_signalled;
};

} // namespace Orrin::System

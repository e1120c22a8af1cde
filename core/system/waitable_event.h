// CWaitableEvent: an auto-reset event. It holds at most one pending signal; a
// wait consumes it, and each Signal releases at most one wait.
#pragma once

#include <condition_variable>
#include <mutex>

namespace Orrin::System {

class CWaitableEvent
{
public:
    explicit CWaitableEvent(bool signalled = false);
    virtual ~CWaitableEvent() = default;
    CWaitableEvent(const CWaitableEvent&) = delete;
    CWaitableEvent& operator=(const CWaitableEvent&) = delete;

    // True when a signal was consumed, false when the time-out passed first. A
    // negative time-out (or NaN) waits without limit; time-outs run on the
    // steady clock.
    bool Wait(int milliseconds);
    bool Wait(double milliseconds);
    // Consumes a pending signal without waiting, not even for the event's
    // lock: false when there is none or a signaller holds the lock.
    bool TryWait();
    bool Signal();

private:
    template <typename Deadline>
    bool WaitUntil(const Deadline* deadline);

    std::condition_variable m_condition;
    std::mutex m_mutex;
    bool m_signalled;
};

} // namespace Orrin::System

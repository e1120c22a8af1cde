// CMessageLoop: a thread of its own that serves commands handed to it as a
// thread invoker and periodic timers registered with it as a timer provider.
// Commands run only on the loop thread, one at a time; a synchronous Invoke
// from another thread jumps ahead of the commands queued with InvokeAsync,
// and an Invoke on the loop thread runs at once, inside the call. Queued
// commands and due timers alternate one for one.
//
// A timer's period counts from the start of its previous tick (or from its
// registration), so a late tick moves the following ones. Registering a
// command again changes its period and restarts its count; removing a timer
// waits for its running tick, after which the command never runs again.
//
// Start and Stop may be called from any thread, the loop's own included:
// Stop there returns at once and the loop ends after the command in hand.
// Commands queued while the loop is stopped stay queued and run after the
// next Start. A synchronous Invoke still queued when the loop is destroyed
// returns false; its command is deleted unrun when flagged.
//
// Never delete a loop from a command running on it: Destroy hands that
// deletion to another thread. CMessageLoopThread starts itself when made.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include <boost/unordered/unordered_map.hpp>

#include "core/ownership.h"
#include "core/system/critical_section.h"
#include "core/system/event.h"
#include "core/system/precise_cpu_watch.h"
#include "core/system/thread.h"
#include "core/system/thread_invoker.h"
#include "core/system/timer_provider.h"
#include "core/system/timer_serializer.h"
#include "core/system/waitable_event.h"

namespace Orrin::System {

class CMessageLoop : public IThreadInvoker, public ITimerProvider, public IPreciseTimerProvider
{
public:
    // The thread is not started.
    CMessageLoop();
    // Stops the loop (joining its thread) and clears it.
    ~CMessageLoop() override;
    CMessageLoop(const CMessageLoop&) = delete;
    CMessageLoop& operator=(const CMessageLoop&) = delete;

    // Deletes the loop; called on the loop's own thread, the deletion runs on
    // a short-lived thread of its own, since a thread cannot join itself.
    static void Destroy(CMessageLoop* loop);

    // A null command is refused (false). From another thread, waits until
    // the command ran; false when the loop was destroyed first.
    bool Invoke(Core::ICommand* command, bool deleteIt) override;
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override;
    bool IsInvokerThread() const override;

    // A period below 1 ms runs at 1 ms.
    void AddTimer(int periodMilliseconds, Core::ICommand* command) override;
    // Removes from both timer contracts alike.
    void RemoveTimer(Core::ICommand* command, bool deleteIt) override;
    void AddTimer(Core::ICommand* command, double periodMilliseconds) override;

    // A null command is ignored. A negative or NaN period counts as 0: such a
    // timer is due at every pass of the loop.
    void AddPreciseTimer(Core::ICommand* command, double periodMilliseconds);
    // Deletes the command when flagged, registered or not.
    void RemovePreciseTimer(Core::ICommand* command, bool deleteIt);

    // Returns once the loop thread runs (true), or false when the thread
    // could not be created. On the loop thread itself, resumes a loop that a
    // Stop from inside was about to end.
    bool Start(float priority);
    void Stop();
    // Whether the loop thread is inside its body.
    bool IsActive() const { return m_active.load(std::memory_order_acquire); }

    // Deletes queued commands unrun (flagged ones with their command) and
    // forgets every timer; timer commands are not deleted.
    void Clear();

    // Multiplexes skin models' timers onto one timer of this loop; use it on
    // the loop thread.
    CTimerSerializer& GetTimerSerializer() { return m_timerSerializer; }

    // Commands queued and not yet taken by the loop.
    int GetPendingCount() const;

private:
    // A synchronous Invoke's record on the caller's stack; the loop does not
    // touch it after setting the event.
    struct SSyncCall
    {
        CEvent done;
        bool ran = false;
    };

    struct SQueuedCommand
    {
        SQueuedCommand(Core::ICommand* command, bool deleteIt, SSyncCall* sync) : command(command, deleteIt), sync(sync)
        {
        }
        Core::TOwnership<Core::ICommand> command;
        SSyncCall* sync;
    };

    // Shared by the table, the due list and a tick in progress, so that an
    // entry removed meanwhile (its own tick included) stays valid until the
    // last of them lets go. The watch and the period are guarded by the timer
    // lock; `removed` by the entry's lock, held while the command runs.
    struct STimerEntry : CPreciseCPUWatch
    {
        uint64_t period = 0;
        Core::ICommand* command = nullptr;
        CCriticalSection lock;
        bool removed = false;
        bool due = false;
    };
    using CTimerEntryRef = std::shared_ptr<STimerEntry>;

    void Run();
    bool RunNextCommand();
    bool RunNextDueTimer();
    // Milliseconds until the earliest timer is due, -1 without timers.
    double ComputeNextWait();
    void JoinEndedThread();
    static void RetireEntry(STimerEntry& entry);

    mutable CCriticalSection m_queueLock;
    std::list<SQueuedCommand> m_queue;

    CCriticalSection m_timerLock;
    boost::unordered_map<Core::ICommand*, CTimerEntryRef> m_timers;
    std::list<CTimerEntryRef> m_due;

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_active{false};
    CWaitableEvent m_wake{false};
    CEvent m_started{false};

    // Serializes Start and Stop of other threads and is held while they
    // join; the loop thread never takes it.
    std::mutex m_controlMutex;
    bool m_joinable = false;
    // Keeps a Start on the loop thread from undoing a Stop of another thread
    // that is waiting to join.
    std::mutex m_stateMutex;
    bool m_stopRequested = false;

    CCommandThread m_thread;
    // Conversions between milliseconds and absolute-time units.
    const CPreciseCPUWatch m_clock;
    // Destroyed first: its destructor touches nothing of the loop.
    CTimerSerializer m_timerSerializer;
};

class CMessageLoopThread : public CMessageLoop
{
public:
    // Started at the system's default priority.
    CMessageLoopThread();
};

} // namespace Orrin::System

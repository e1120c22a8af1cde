// CThreadInvokerSerializer: a thread invoker that queues asynchronous commands
// and runs them in order, in batches, on a target invoker's thread (one post
// per batch) or from a timer of a provider at the refresh time. Synchronous
// Invoke bypasses the queue. Created stopped: commands queue up and run only
// once it is started. Any thread may feed it.
//
// Lock order: run lock, then queue lock. The queue lock is never held while a
// command runs, so commands may post further commands; those run in the same
// batch. Owners Stop it before destroying it: the destructor does not
// unregister from the provider.
#pragma once

#include <atomic>
#include <list>
#include <memory>

#include "core/ownership.h"
#include "core/refresh_time.h"
#include "core/system/critical_section.h"
#include "core/system/thread_invoker.h"
#include "core/system/timer_provider.h"

namespace Orrin::System {

class CThreadInvokerSerializer : public IThreadInvoker, public Core::ICommand, public Core::IRefreshTime
{
public:
    // `provider` may be null; a refresh time of 0 means no timer.
    CThreadInvokerSerializer(IThreadInvoker* target, ITimerProvider* provider, unsigned refreshTimeMilliseconds);
    // Flushes the queue without running it.
    ~CThreadInvokerSerializer() override;
    CThreadInvokerSerializer(const CThreadInvokerSerializer&) = delete;
    CThreadInvokerSerializer& operator=(const CThreadInvokerSerializer&) = delete;

    // Forwarded to the target's Invoke; without a target, false (a flagged
    // command is deleted).
    bool Invoke(Core::ICommand* command, bool deleteIt) override;
    // Queues the command; false only while ExecuteAndFlush runs, and then a
    // flagged command is deleted.
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override;
    bool IsInvokerThread() const override;

    // Runs the queue, on the target thread or from the timer.
    void Execute() override;
    void SetRefreshTime(unsigned milliseconds) override;
    unsigned GetRefreshTime() const override { return m_refreshTime; }

    void Start();
    void Stop();
    // Runs and empties the queue, refusing new commands meanwhile.
    void ExecuteAndFlush();
    // Deletes every queued command without running it (flagged ones are
    // deleted).
    void Flush();

private:
    using CHolder = Core::TOwnership<Core::ICommand>;

    bool UsesTimer() const { return m_refreshTime != 0 && m_provider; }
    bool IsQueueEmpty();
    void PostToTarget();

    std::list<std::unique_ptr<CHolder>> m_queue;
    ITimerProvider* m_provider;
    IThreadInvoker* m_target;
    CCriticalSection m_queueLock;
    CCriticalSection m_runLock;
    // Read by feeders on any thread (a command that finds the queue empty
    // chooses between posting and the timer) while the owner changes it.
    std::atomic<unsigned> m_refreshTime;
    bool m_running = false;
    bool m_accepting = true;
};

} // namespace Orrin::System

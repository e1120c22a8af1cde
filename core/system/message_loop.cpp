#include "core/system/message_loop.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

namespace Orrin::System {

namespace {

// The loop whose body the calling thread runs. Exact where comparing thread
// handles is not: a joined thread's handle may be reused by a new thread.
thread_local const CMessageLoop* t_currentLoop = nullptr;

constexpr uint64_t kLongestPeriod = static_cast<uint64_t>(INT64_MAX);
constexpr int kShortestPeriodMilliseconds = 1;

void* DeleteLoop(void* loop)
{
    delete static_cast<CMessageLoop*>(loop);
    return nullptr;
}

} // namespace

CMessageLoop::CMessageLoop()
    : m_thread(new Core::TCommand<CMessageLoop>(&CMessageLoop::Run, this), true, false),
      m_timerSerializer(static_cast<ITimerProvider*>(this), true)
{
}

CMessageLoop::~CMessageLoop()
{
    Stop();
    Clear();
}

void CMessageLoop::Destroy(CMessageLoop* loop)
{
    if (!loop)
        return;
    if (!loop->IsInvokerThread())
    {
        delete loop;
        return;
    }
    // The command in hand still runs inside the loop's thread; the deleting
    // thread joins it once that command has returned.
    pthread_t deleter;
    if (pthread_create(&deleter, nullptr, &DeleteLoop, loop) == 0)
        pthread_detach(deleter);
    else
        loop->Stop(); // no thread to delete it: let it end rather than free it under itself
}

bool CMessageLoop::Invoke(Core::ICommand* command, bool deleteIt)
{
    if (!command)
        return false;
    if (IsInvokerThread())
    {
        Core::TOwnership<Core::ICommand> holder(command, deleteIt);
        command->Execute();
        return true;
    }
    SSyncCall call;
    {
        CScopedLock lock(m_queueLock);
        m_queue.emplace_front(command, deleteIt, &call);
        // Under the lock, like every hand-over: see InvokeAsync.
        m_wake.Signal();
    }
    call.done.Wait(-1);
    return call.ran;
}

bool CMessageLoop::InvokeAsync(Core::ICommand* command, bool deleteIt)
{
    if (!command)
        return false;
    {
        CScopedLock lock(m_queueLock);
        m_queue.emplace_back(command, deleteIt, nullptr);
        // Signalled before the lock is let go: from then on the command may
        // run and end the loop's life (a last shared holder released on the
        // loop thread), so this call must not touch the loop any more.
        m_wake.Signal();
    }
    return true;
}

bool CMessageLoop::IsInvokerThread() const
{
    return t_currentLoop == this;
}

int CMessageLoop::GetPendingCount() const
{
    CScopedLock lock(m_queueLock);
    return static_cast<int>(m_queue.size());
}

void CMessageLoop::AddTimer(int periodMilliseconds, Core::ICommand* command)
{
    // A timer without a period (skin timers may have none) would be due at
    // every pass of the loop and keep a core busy; it runs at the shortest
    // whole period instead.
    AddPreciseTimer(command, static_cast<double>(std::max(periodMilliseconds, kShortestPeriodMilliseconds)));
}

void CMessageLoop::RemoveTimer(Core::ICommand* command, bool deleteIt)
{
    RemovePreciseTimer(command, deleteIt);
}

void CMessageLoop::AddTimer(Core::ICommand* command, double periodMilliseconds)
{
    AddPreciseTimer(command, periodMilliseconds);
}

void CMessageLoop::AddPreciseTimer(Core::ICommand* command, double periodMilliseconds)
{
    if (!command)
        return;
    // Signed arithmetic on periods needs them below 2^63 units (centuries).
    const uint64_t period = std::min(m_clock.MillisecondsToTicks(periodMilliseconds), kLongestPeriod);
    const uint64_t now = CPreciseCPUWatch::Now();
    {
        CScopedLock lock(m_timerLock);
        auto found = m_timers.find(command);
        if (found == m_timers.end())
        {
            auto entry = std::make_shared<STimerEntry>();
            entry->StartAt(now);
            entry->period = period;
            entry->command = command;
            m_timers.emplace(command, std::move(entry));
        }
        else
        {
            // Re-registration restarts the count now and drops a due tick.
            STimerEntry& entry = *found->second;
            entry.period = period;
            entry.StartAt(now);
            if (entry.due)
            {
                m_due.remove(found->second);
                entry.due = false;
            }
        }
        // Under the lock for the same reason as a hand-over: a tick may end
        // the loop's life as soon as the timer is seen.
        m_wake.Signal();
    }
}

void CMessageLoop::RetireEntry(STimerEntry& entry)
{
    // Waits for a tick that runs the command on another thread; on the loop
    // thread itself (a tick removing its own timer) the lock is recursive.
    CScopedLock lock(entry.lock);
    entry.removed = true;
}

void CMessageLoop::RemovePreciseTimer(Core::ICommand* command, bool deleteIt)
{
    if (!command)
        return;
    CTimerEntryRef entry;
    {
        CScopedLock lock(m_timerLock);
        auto found = m_timers.find(command);
        if (found != m_timers.end())
        {
            entry = std::move(found->second);
            m_timers.erase(found);
            if (entry->due)
            {
                m_due.remove(entry);
                entry->due = false;
            }
        }
    }
    // Waited for outside the timer lock: the running tick may itself need
    // that lock to register or remove timers.
    if (entry)
        RetireEntry(*entry);
    if (deleteIt)
        delete command;
}

bool CMessageLoop::Start(float priority)
{
    if (IsInvokerThread())
    {
        std::lock_guard<std::mutex> state(m_stateMutex);
        if (!m_stopRequested)
            m_running.store(true, std::memory_order_release);
        return true;
    }
    std::lock_guard<std::mutex> control(m_controlMutex);
    if (m_active.load(std::memory_order_acquire) && m_running.load(std::memory_order_acquire))
        return true;
    // A thread stopped from inside may still be finishing its last command.
    JoinEndedThread();
    m_running.store(true, std::memory_order_release);
    m_thread.Start(priority);
    if (!m_thread.GetHandle())
    {
        m_running.store(false, std::memory_order_release);
        return false;
    }
    m_joinable = true;
    m_started.Wait(-1);
    return true;
}

void CMessageLoop::Stop()
{
    if (IsInvokerThread())
    {
        m_running.store(false, std::memory_order_release);
        m_wake.Signal();
        return;
    }
    std::lock_guard<std::mutex> control(m_controlMutex);
    {
        std::lock_guard<std::mutex> state(m_stateMutex);
        m_stopRequested = true;
        m_running.store(false, std::memory_order_release);
    }
    if (m_active.load(std::memory_order_acquire))
        m_wake.Signal();
    JoinEndedThread();
    std::lock_guard<std::mutex> state(m_stateMutex);
    m_stopRequested = false;
}

void CMessageLoop::JoinEndedThread()
{
    if (!m_joinable)
        return;
    m_thread.Wait(-1);
    m_joinable = false;
}

void CMessageLoop::Clear()
{
    std::list<SQueuedCommand> queue;
    {
        CScopedLock lock(m_queueLock);
        queue.swap(m_queue);
    }
    for (SQueuedCommand& queued : queue)
    {
        queued.command.Reset();
        // A caller still waiting in Invoke learns that its command never ran.
        if (queued.sync)
            queued.sync->done.Set();
    }

    boost::unordered_map<Core::ICommand*, CTimerEntryRef> timers;
    {
        CScopedLock lock(m_timerLock);
        timers.swap(m_timers);
        for (const CTimerEntryRef& entry : m_due)
            entry->due = false;
        m_due.clear();
    }
    for (auto& timer : timers)
        RetireEntry(*timer.second);
}

bool CMessageLoop::RunNextCommand()
{
    std::list<SQueuedCommand> taken;
    {
        CScopedLock lock(m_queueLock);
        if (m_queue.empty())
            return false;
        taken.splice(taken.end(), m_queue, m_queue.begin());
    }
    SQueuedCommand& queued = taken.front();
    queued.command.Get()->Execute();
    queued.command.Reset();
    if (queued.sync)
    {
        queued.sync->ran = true;
        queued.sync->done.Set();
    }
    return true;
}

bool CMessageLoop::RunNextDueTimer()
{
    CTimerEntryRef entry;
    {
        CScopedLock lock(m_timerLock);
        if (m_due.empty())
            return false;
        entry = std::move(m_due.front());
        m_due.pop_front();
        entry->due = false;
        // The next period counts from the start of this tick.
        entry->StartAt(CPreciseCPUWatch::Now());
    }
    CScopedLock lock(entry->lock);
    if (!entry->removed)
        entry->command->Execute();
    return true;
}

double CMessageLoop::ComputeNextWait()
{
    const uint64_t scanStart = CPreciseCPUWatch::Now();
    uint64_t deadline = UINT64_MAX;
    {
        CScopedLock lock(m_timerLock);
        if (m_timers.empty())
            return -1.0;
        for (auto& timer : m_timers)
        {
            STimerEntry& entry = *timer.second;
            if (entry.due)
                continue; // still waiting for its turn in this pass
            const uint64_t now = CPreciseCPUWatch::Now();
            const uint64_t elapsed = std::min(entry.GetElapsedTicks(now), kLongestPeriod);
            int64_t remaining = static_cast<int64_t>(entry.period) - static_cast<int64_t>(elapsed);
            if (remaining <= 0)
            {
                // Not found due again until it has run.
                entry.StopEmptyAt(now);
                entry.due = true;
                m_due.push_back(timer.second);
                remaining = 0;
            }
            deadline = std::min(deadline, (now - scanStart) + static_cast<uint64_t>(remaining));
        }
        if (!m_due.empty())
            deadline = 0;
    }
    const uint64_t end = scanStart + std::min(deadline, UINT64_MAX - scanStart);
    const uint64_t now = CPreciseCPUWatch::Now();
    return end > now ? m_clock.TicksToMilliseconds(end - now) : 0.0;
}

void CMessageLoop::Run()
{
    const CMessageLoop* outer = t_currentLoop;
    t_currentLoop = this;
    m_active.store(true, std::memory_order_release);
    m_started.Set();

    // The first pass looks at once at what was queued or came due while the
    // loop was stopped.
    double wait = 0.0;
    for (;;)
    {
        m_wake.Wait(wait);
        while (m_running.load(std::memory_order_acquire))
        {
            const bool ranCommand = RunNextCommand();
            // A command that stopped the loop is the last work item.
            if (!m_running.load(std::memory_order_acquire))
                break;
            const bool ranTimer = RunNextDueTimer();
            if (!ranCommand && !ranTimer)
                break;
        }
        if (!m_running.load(std::memory_order_acquire))
            break;
        wait = ComputeNextWait();
        if (!m_running.load(std::memory_order_acquire))
            break;
    }

    m_started.Reset();
    m_active.store(false, std::memory_order_release);
    t_currentLoop = outer;
}

CMessageLoopThread::CMessageLoopThread()
{
    Start(-1.0f);
}

} // namespace Orrin::System

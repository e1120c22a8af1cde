/*
 * Keeps asynchronous commands in a first-in, first-out queue that Execute drains. InvokeAsync
 * appends and, without a timer, posts this object to the target only when the queue was empty;
 * with a timer, the provider's ticks call Execute instead. Start and Stop switch the running flag
 * under the run lock, which Execute holds for a whole batch, so they wait for a batch in progress
 * on another thread.
 */
#include "core/system/thread_invoker_serializer.h"

namespace Orrin::System {

CThreadInvokerSerializer::CThreadInvokerSerializer(IThreadInvoker* target, ITimerProvider* provider,
                                                   unsigned refreshTimeMilliseconds)
    : m_provider(provider), m_target(target), m_refreshTime(refreshTimeMilliseconds)
{
}

CThreadInvokerSerializer::~CThreadInvokerSerializer()
{
    Flush();
}

bool CThreadInvokerSerializer::Invoke(Core::ICommand* command, bool deleteIt)
{
    if (!m_target)
    {
        if (deleteIt)
            delete command;
        return false;
    }
    return m_target->Invoke(command, deleteIt);
}

bool CThreadInvokerSerializer::IsInvokerThread() const
{
    return m_target && m_target->IsInvokerThread();
}

bool CThreadInvokerSerializer::IsQueueEmpty()
{
    CScopedLock lock(m_queueLock);
    return m_queue.empty();
}

void CThreadInvokerSerializer::PostToTarget()
{
    if (m_target)
        m_target->InvokeAsync(this, false);
}

bool CThreadInvokerSerializer::InvokeAsync(Core::ICommand* command, bool deleteIt)
{
    bool post = false;
    {
        CScopedLock lock(m_queueLock);
        if (!m_accepting)
        {
            // An invoker owns a flagged command from the call on: one it cannot
            // run is deleted, never handed back.
            if (deleteIt)
                delete command;
            return false;
        }
        const bool wasEmpty = m_queue.empty();
        m_queue.push_back(std::make_unique<CHolder>(command, deleteIt));
        // Only the command that finds the queue empty posts: of three queued in a row the first
        // posts, and the batch it starts also takes the other two.
        post = wasEmpty && !UsesTimer();
    }
    // Posted outside the queue lock: a target that runs commands at once would
    // otherwise take the run lock after the queue lock, against the lock order.
    if (post)
        PostToTarget();
    return true;
}

void CThreadInvokerSerializer::Execute()
{
    CScopedLock run(m_runLock);
    for (;;)
    {
        std::unique_ptr<CHolder> holder;
        {
            CScopedLock lock(m_queueLock);
            if (m_queue.empty() || !m_running)
                return;
            holder = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (Core::ICommand* command = holder->Get())
            command->Execute();
    }
}

void CThreadInvokerSerializer::Start()
{
    {
        CScopedLock run(m_runLock);
        m_running = true;
    }
    // Posts made while stopped found the running flag clear and left their commands queued. As the
    // queue is then not empty, later commands post nothing, so the batch has to be posted here.
    if (UsesTimer())
        m_provider->AddTimer(SaturatedTimerPeriod(m_refreshTime), this);
    else if (!IsQueueEmpty())
        PostToTarget();
}

void CThreadInvokerSerializer::Stop()
{
    {
        CScopedLock run(m_runLock);
        m_running = false;
    }
    if (UsesTimer())
        m_provider->RemoveTimer(this, false);
}

void CThreadInvokerSerializer::SetRefreshTime(unsigned milliseconds)
{
    if (milliseconds == m_refreshTime)
        return;
    // Read before the new time is stored, because UsesTimer depends on it: going from 50 to 0
    // would otherwise leave the old timer registered.
    const bool hadTimer = UsesTimer();
    m_refreshTime.store(milliseconds);
    {
        CScopedLock run(m_runLock);
        if (!m_running)
            return;
        m_running = false;
    }
    if (hadTimer)
        m_provider->RemoveTimer(this, false);
    {
        CScopedLock run(m_runLock);
        m_running = true;
    }
    if (UsesTimer())
        m_provider->AddTimer(SaturatedTimerPeriod(m_refreshTime), this);
    else if (!IsQueueEmpty())
        PostToTarget();
}

void CThreadInvokerSerializer::ExecuteAndFlush()
{
    {
        CScopedLock lock(m_queueLock);
        m_accepting = false;
    }
    // Does nothing while stopped; Flush then deletes the queued commands without their having run.
    Execute();
    Flush();
    {
        CScopedLock lock(m_queueLock);
        m_accepting = true;
    }
}

void CThreadInvokerSerializer::Flush()
{
    // Declared outside the locked block, so the dropped commands are deleted after both locks are
    // released.
    std::list<std::unique_ptr<CHolder>> dropped;
    {
        CScopedLock run(m_runLock);
        CScopedLock lock(m_queueLock);
        dropped.swap(m_queue);
    }
}

} // namespace Orrin::System

#include "core/system/single_thread_invoker.h"

namespace Orrin::System {

CSingleThreadInvoker::CSingleThreadInvoker(float priority)
    : m_threadBody(&CSingleThreadInvoker::CommandLoop, this), m_thread(&m_threadBody, false, false)
{
    m_thread.Start(priority);
    // Start's result also reports a refused priority, which leaves a running
    // thread; only a missing handle means there is no thread.
    m_started = m_thread.GetHandle() != pthread_t{};
    if (!m_started)
        m_pending = false; // no ready signal will ever come
}

CSingleThreadInvoker::~CSingleThreadInvoker()
{
    if (!m_started)
        return;
    m_running.store(false, std::memory_order_release);
    m_posted.Signal();
    m_ended.Wait(-1);
    // Reap the thread; it returns right after setting the event.
    m_thread.Wait(-1);
    // A command still held and owned by the slot (never run) goes with the
    // slot's holder.
}

void CSingleThreadInvoker::RunHere(Core::ICommand* command, bool owned)
{
    Core::TOwnership<Core::ICommand> holder(command, owned);
    if (command)
        command->Execute();
}

void CSingleThreadInvoker::ConsumePending()
{
    if (!m_pending)
        return;
    m_done.Wait(-1);
    m_pending = false;
}

void CSingleThreadInvoker::Post(Core::ICommand* command, bool owned)
{
    ConsumePending();
    // Deletes an owned command left in the slot unless it is this one; the
    // thread empties the slot after each command, so this is a safeguard.
    m_slot.Set(command, owned);
    m_handOffs.fetch_add(1, std::memory_order_relaxed);
    m_posted.Signal();
}

bool CSingleThreadInvoker::Invoke(Core::ICommand* command, bool owned)
{
    if (!m_started || IsInvokerThread())
    {
        RunHere(command, owned);
        return true;
    }
    Post(command, owned);
    m_done.Wait(-1);
    return true;
}

bool CSingleThreadInvoker::InvokeAsync(Core::ICommand* command, bool owned)
{
    if (!m_started || IsInvokerThread())
    {
        RunHere(command, owned);
        return true;
    }
    Post(command, owned);
    m_pending = true;
    return true;
}

void CSingleThreadInvoker::WaitPending()
{
    ConsumePending();
}

bool CSingleThreadInvoker::TryWaitPending()
{
    if (!m_pending)
        return true;
    if (!m_done.TryWait())
        return false;
    m_pending = false;
    return true;
}

void CSingleThreadInvoker::SetWorkgroup(os_workgroup_t workgroup)
{
    // With nothing pending the thread has given its last signal and reads
    // the request again only after the next post.
    ConsumePending();
    if (!m_requestedWorkgroup.IsSame(workgroup))
        m_requestedWorkgroup.Assign(workgroup);
}

void CSingleThreadInvoker::SyncWorkgroup()
{
    if (m_joinToken.IsJoinedTo(m_requestedWorkgroup.Get()))
        return;
    m_joinToken.Leave();
    // A refused join leaves the token empty, so it is tried again before the
    // next command.
    m_joinToken.Join(m_requestedWorkgroup.Get());
}

void CSingleThreadInvoker::CommandLoop()
{
    SyncWorkgroup();
    do
    {
        m_done.Signal();
        m_posted.Wait(-1);
        if (Core::ICommand* command = m_slot.Get())
        {
            SyncWorkgroup();
            command->Execute();
            // Empties the slot, deleting an owned command.
            m_slot.Reset();
        }
    } while (m_running.load(std::memory_order_acquire));
    m_joinToken.Leave();
    m_ended.Set();
}

} // namespace Orrin::System

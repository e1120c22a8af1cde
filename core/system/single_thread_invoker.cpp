#include "core/system/single_thread_invoker.h"

#include <utility>

namespace Orrin::System {

CSingleThreadInvoker::CSingleThreadInvoker(float priority)
    : m_threadBody(&CSingleThreadInvoker::CommandLoop, this), m_thread(&m_threadBody, false, false)
{
    m_thread.Start(priority);
}

CSingleThreadInvoker::~CSingleThreadInvoker()
{
    m_running.store(false);
    m_posted.Signal();
    m_ended.Wait(-1);
    // Reap the thread; it returns right after setting the event.
    m_thread.Wait(-1);
    // A command still held and owned by the slot (never run) goes with the
    // slot's holder.
}

void CSingleThreadInvoker::Post(Core::ICommand* command, bool owned)
{
    if (m_pending)
    {
        m_done.Wait(-1);
        m_pending = false;
    }
    // Deletes an owned command left in the slot unless it is this one; the
    // thread empties the slot after each command, so this is a safeguard.
    m_slot.Set(command, owned);
    m_posted.Signal();
}

bool CSingleThreadInvoker::Invoke(Core::ICommand* command, bool owned)
{
    if (IsInvokerThread())
    {
        Core::TOwnership<Core::ICommand> holder(command, owned);
        if (command)
            command->Execute();
        return true;
    }
    Post(command, owned);
    m_done.Wait(-1);
    return true;
}

bool CSingleThreadInvoker::InvokeAsync(Core::ICommand* command, bool owned)
{
    if (IsInvokerThread())
    {
        Core::TOwnership<Core::ICommand> holder(command, owned);
        if (command)
            command->Execute();
        return true;
    }
    Post(command, owned);
    m_pending = true;
    return true;
}

void CSingleThreadInvoker::WaitPending()
{
    if (!m_pending)
        return;
    m_done.Wait(-1);
    m_pending = false;
}

void CSingleThreadInvoker::SetWorkgroup(os_workgroup_t workgroup)
{
    CObjCRef old;
    {
        std::lock_guard<std::mutex> lock(m_workgroupLock);
        if (m_requestedWorkgroup.IsSame(workgroup))
            return;
        old = std::move(m_requestedWorkgroup);
        m_requestedWorkgroup.Assign(workgroup);
    }
    // `old` releases its reference outside the lock.
}

void CSingleThreadInvoker::SyncWorkgroup()
{
    CObjCRef requested;
    {
        std::lock_guard<std::mutex> lock(m_workgroupLock);
        requested = m_requestedWorkgroup;
    }
    if (m_joinToken.IsJoinedTo(requested.Get()))
        return;
    m_joinToken.Leave();
    // A refused join leaves the token empty, so it is tried again before the
    // next command.
    m_joinToken.Join(requested.Get());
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
    } while (m_running.load());
    m_joinToken.Leave();
    m_ended.Set();
}

} // namespace Orrin::System

#include "audio/plugin/cancellable_thread_invoker.h"

#include <atomic>
#include <list>

#include "core/ownership.h"

namespace Orrin::System {

struct CCancellableThreadInvoker::SShared
{
    CCriticalSection lock;
    std::list<CCancellableCommand*> pending;
    bool enabled = true;
};

// The caller's command with its ownership, a done flag that exactly one
// runner claims, and a count of two references: the pending list's and the
// queued wrapper's.
class CCancellableThreadInvoker::CCancellableCommand : public Core::ICommand
{
public:
    CCancellableCommand(Core::ICommand* command, bool owned, std::shared_ptr<SShared> shared)
        : m_command(command, owned), m_shared(std::move(shared))
    {
    }

    // The one place the caller's command runs: whoever swaps the flag first.
    void Execute() override
    {
        if (!m_done.exchange(true))
            m_command.Get()->Execute();
    }

    // On the target thread: run, then leave the list unless a flush took it.
    void RunFromTarget()
    {
        Execute();
        LeaveList();
    }

    // Drops the list's reference when the command is still listed.
    void LeaveList()
    {
        bool listed = false;
        {
            CScopedLock scope(m_shared->lock);
            listed = m_listed;
            if (listed)
            {
                m_shared->pending.erase(m_position);
                m_listed = false;
            }
        }
        if (listed)
            Release();
    }

    // Under the shared lock.
    void Listed(std::list<CCancellableCommand*>::iterator position)
    {
        m_position = position;
        m_listed = true;
    }
    void Unlisted() { m_listed = false; }

    void AddRef() { m_count.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    ~CCancellableCommand() override = default;

    Core::TOwnership<Core::ICommand> m_command;
    std::shared_ptr<SShared> m_shared;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_count{1};
    // Guarded by the shared lock.
    bool m_listed = false;
    std::list<CCancellableCommand*>::iterator m_position;
};

// What the target queues: one reference to a command.
class CCancellableThreadInvoker::CCancellableCommandWrapper : public Core::ICommand
{
public:
    explicit CCancellableCommandWrapper(CCancellableCommand* command) : m_command(command) { m_command->AddRef(); }
    ~CCancellableCommandWrapper() override { m_command->Release(); }
    CCancellableCommandWrapper(const CCancellableCommandWrapper&) = delete;
    CCancellableCommandWrapper& operator=(const CCancellableCommandWrapper&) = delete;
    void Execute() override { m_command->RunFromTarget(); }

private:
    CCancellableCommand* m_command;
};

CCancellableThreadInvoker::CCancellableThreadInvoker(IThreadInvoker* target)
    : m_target(target), m_shared(std::make_shared<SShared>())
{
}

CCancellableThreadInvoker::~CCancellableThreadInvoker()
{
    CScopedLock scope(m_shared->lock);
    m_shared->pending.clear();
}

bool CCancellableThreadInvoker::Invoke(Core::ICommand* command, bool deleteIt)
{
    return m_target->Invoke(command, deleteIt);
}

bool CCancellableThreadInvoker::IsInvokerThread() const
{
    return m_target->IsInvokerThread();
}

void CCancellableThreadInvoker::SetEnabled(bool enabled)
{
    CScopedLock scope(m_shared->lock);
    m_shared->enabled = enabled;
}

bool CCancellableThreadInvoker::InvokeAsync(Core::ICommand* command, bool deleteIt)
{
    CCancellableCommand* tracked = nullptr;
    {
        CScopedLock scope(m_shared->lock);
        if (m_shared->enabled)
        {
            tracked = new CCancellableCommand(command, deleteIt, m_shared);
            tracked->Listed(m_shared->pending.insert(m_shared->pending.end(), tracked));
        }
    }
    if (!tracked)
    {
        // An owned command is the invoker's from the call on.
        if (deleteIt)
            delete command;
        return false;
    }
    if (m_target->InvokeAsync(new CCancellableCommandWrapper(tracked), true))
        return true;
    // The target refused (and deleted the wrapper): the command will never
    // run, so it must not wait for a flush either.
    tracked->LeaveList();
    return false;
}

void CCancellableThreadInvoker::FlushPendingCommands()
{
    CScopedLock scope(m_shared->lock);
    while (!m_shared->pending.empty())
    {
        CCancellableCommand* command = m_shared->pending.front();
        m_shared->pending.pop_front();
        command->Unlisted();
        command->Execute();
        command->Release();
    }
}

} // namespace Orrin::System

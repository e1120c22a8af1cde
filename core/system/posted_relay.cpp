/*
 * Wraps each posted command in another one that shares the relay and is handed to the target
 * invoker to delete. When the wrapper runs, it goes back through the relay, which decides whether
 * the real command still executes. Merged posts also use one atomic flag per command, set on
 * posting and cleared when the wrapper starts or is destroyed unrun.
 */
#include "core/system/posted_relay.h"

#include "core/ownership.h"

namespace Orrin::System {

class CPostedRelay::CPostedCommand : public Core::ICommand
{
public:
    CPostedCommand(std::shared_ptr<CPostedRelay> relay, Core::ICommand& command, bool owned, int merged)
        : m_relay(std::move(relay)), m_command(&command, owned), m_merged(merged)
    {
    }

    // An invoker that drops the command unrun must not leave later changes
    // waiting for a merged post that never comes.
    ~CPostedCommand() override
    {
        if (!m_ran)
            m_relay->Unpost(m_merged);
    }

    void Execute() override
    {
        // Set before Run clears the flag: a newer post may set it again during the delivery, and
        // the destructor must not clear it for that one.
        m_ran = true;
        m_relay->Run(*m_command.Get(), m_merged);
    }

private:
    // Keeps the relay and its lock alive even when the command destroys the object that made the
    // relay.
    std::shared_ptr<CPostedRelay> m_relay;
    Core::TOwnership<Core::ICommand> m_command;
    int m_merged;
    bool m_ran = false;
};

CPostedRelay::CPostedRelay(std::initializer_list<Core::ICommand*> mergedCommands)
    : m_mergedCommands(mergedCommands), m_posted(new std::atomic<bool>[mergedCommands.size()])
{
    for (std::size_t i = 0; i < m_mergedCommands.size(); ++i)
        m_posted[i].store(false);
}

bool CPostedRelay::Post(const std::shared_ptr<CPostedRelay>& relay, IThreadInvoker& invoker, Core::ICommand& command,
                        bool owned)
{
    return invoker.InvokeAsync(new CPostedCommand(relay, command, owned, -1), true);
}

bool CPostedRelay::PostMerged(const std::shared_ptr<CPostedRelay>& relay, IThreadInvoker& invoker, int index)
{
    // Testing and setting in one step lets a single one of several posting threads through; the
    // others rely on the post already outstanding.
    if (relay->m_posted[index].exchange(true))
        return true;
    return invoker.InvokeAsync(new CPostedCommand(relay, *relay->m_mergedCommands[index], false, index), true);
}

void CPostedRelay::Detach()
{
    CScopedLock lock(m_lock);
    m_attached = false;
}

bool CPostedRelay::IsAttached() const
{
    CScopedLock lock(m_lock);
    return m_attached;
}

void CPostedRelay::Run(Core::ICommand& command, int merged)
{
    // Cleared before the delivery reads its object's flags: a change made
    // from here on posts again.
    Unpost(merged);
    // Checking and running under one lock leaves no gap in which another thread could detach and
    // destroy the object.
    CScopedLock lock(m_lock);
    if (m_attached)
        command.Execute();
}

void CPostedRelay::Unpost(int merged)
{
    if (merged >= 0)
        m_posted[merged].store(false);
}

CRelayedThreadInvoker::CRelayedThreadInvoker(IThreadInvoker& target)
    : m_target(target), m_relay(std::make_shared<CPostedRelay>())
{
}

bool CRelayedThreadInvoker::Invoke(Core::ICommand* command, bool deleteIt)
{
    return m_target.Invoke(command, deleteIt);
}

bool CRelayedThreadInvoker::InvokeAsync(Core::ICommand* command, bool deleteIt)
{
    // Post takes a reference, so null has to be turned away here.
    if (!command)
        return false;
    return CPostedRelay::Post(m_relay, m_target, *command, deleteIt);
}

} // namespace Orrin::System

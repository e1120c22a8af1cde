#include "core/system/timer_with_thread_synchronization.h"

namespace Orrin::System {

// Carries one tick to the target thread. It holds the provider's life record
// rather than the provider, so a hand-over still queued when the provider is
// destroyed finds it gone and runs nothing.
class CTimerWithThreadSynchronization::CHandOver : public Core::ICommand
{
public:
    CHandOver(std::shared_ptr<SLife> life, Core::ICommand* command, uint64_t registration)
        : m_life(std::move(life)), m_command(command), m_registration(registration)
    {
    }

    void Execute() override
    {
        CScopedLock lock(m_life->lock);
        if (m_life->owner)
            m_life->owner->OnTargetTick(m_command, m_registration);
    }

private:
    std::shared_ptr<SLife> m_life;
    Core::ICommand* m_command;
    uint64_t m_registration;
};

CTimerWithThreadSynchronization::CThreadSyncCommandAdapter::CThreadSyncCommandAdapter(
    Core::ICommand* command, CTimerWithThreadSynchronization* owner, uint64_t registration)
    : m_command(command), m_owner(owner), m_registration(registration)
{
}

void CTimerWithThreadSynchronization::CThreadSyncCommandAdapter::Execute()
{
    {
        CScopedLock lock(m_lock);
        if (!m_delivered && m_skipCount < kMaxSkippedTicks)
        {
            ++m_skipCount;
            return;
        }
        m_delivered = false;
    }
    m_skipCount = 0;
    m_owner->HandOver(m_command, m_registration);
}

void CTimerWithThreadSynchronization::CThreadSyncCommandAdapter::SetDelivered()
{
    CScopedLock lock(m_lock);
    m_delivered = true;
}

CTimerWithThreadSynchronization::CTimerWithThreadSynchronization(ITimerProvider* source, IThreadInvoker* target)
    : m_source(source), m_target(target), m_life(std::make_shared<SLife>())
{
    m_life->owner = this;
}

CTimerWithThreadSynchronization::~CTimerWithThreadSynchronization()
{
    for (auto& adapter : m_adapters)
    {
        if (m_source)
            m_source->RemoveTimer(adapter.second, true);
        else
            delete adapter.second;
    }
    m_adapters.clear();
    // Waits for a hand-over running on another thread.
    CScopedLock lock(m_life->lock);
    m_life->owner = nullptr;
}

void CTimerWithThreadSynchronization::HandOver(Core::ICommand* command, uint64_t registration)
{
    // The target deletes the hand-over after running it, or when it cannot;
    // the adapter then stays undelivered and retries at the 17th tick.
    if (m_target)
        m_target->InvokeAsync(new CHandOver(m_life, command, registration), true);
}

void CTimerWithThreadSynchronization::AddTimer(int periodMilliseconds, Core::ICommand* command)
{
    if (!command)
        return;
    auto found = m_adapters.find(command);
    if (found != m_adapters.end())
    {
        // The source replaces the registration: one adapter, a new period.
        if (m_source)
            m_source->AddTimer(periodMilliseconds, found->second);
        return;
    }
    auto* adapter = new CThreadSyncCommandAdapter(command, this, ++m_lastRegistration);
    if (!m_adapters.emplace(command, adapter).second)
    {
        delete adapter;
        return;
    }
    if (m_source)
        m_source->AddTimer(periodMilliseconds, adapter);
}

void CTimerWithThreadSynchronization::RemoveTimer(Core::ICommand* command, bool deleteIt)
{
    auto found = command ? m_adapters.find(command) : m_adapters.end();
    if (found != m_adapters.end())
    {
        CThreadSyncCommandAdapter* adapter = found->second;
        m_adapters.erase(found);
        // The source deletes the adapter once a tick in progress is over.
        if (m_source)
            m_source->RemoveTimer(adapter, true);
        else
            delete adapter;
    }
    if (deleteIt)
        delete command;
}

void CTimerWithThreadSynchronization::OnTargetTick(Core::ICommand* command, uint64_t registration)
{
    if (!command || m_adapters.empty())
        return;
    // Removed after the hand-over was queued, and perhaps registered anew
    // since (the same command again, or another at its address).
    auto found = m_adapters.find(command);
    if (found == m_adapters.end() || found->second->GetRegistration() != registration)
        return;
    // Delivered before the command runs: the next tick may hand over again
    // meanwhile, and that hand-over queues behind this one.
    found->second->SetDelivered();
    command->Execute();
}

} // namespace Orrin::System

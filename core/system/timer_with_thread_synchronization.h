// CTimerWithThreadSynchronization keeps time on one thread and runs the
// timer commands on another: each command gets an adapter that a source
// provider (a message loop) ticks, and each tick hands the command over to
// the target thread through its invoker.
//
// A busy target thread must not drown in queued ticks: while a timer's last
// hand-over has not been taken up, its ticks are skipped, but never more than
// 16 in a row, so at the 17th a further hand-over queues behind the first.
//
// AddTimer, RemoveTimer and the deliveries touch the adapter table without a
// lock: use the provider on the target thread only. A hand-over that arrives
// after its command was removed, or after the provider is gone, runs nothing;
// hand-overs carry their registration's number, so one left over from a
// removed registration never reaches a later registration of a command at
// the same address.
#pragma once

#include <cstdint>
#include <memory>

#include <boost/unordered/unordered_map.hpp>

#include "core/system/critical_section.h"
#include "core/system/thread_invoker.h"
#include "core/system/timer_provider.h"

namespace Orrin::System {

class CTimerWithThreadSynchronization : public ITimerProvider
{
public:
    static constexpr int kMaxSkippedTicks = 16;

    // The per-timer command that the source ticks, on the source's thread.
    class CThreadSyncCommandAdapter : public Core::ICommand
    {
    public:
        CThreadSyncCommandAdapter(Core::ICommand* command, CTimerWithThreadSynchronization* owner,
                                  uint64_t registration);

        void Execute() override;
        // The last hand-over has been taken up on the target thread.
        void SetDelivered();
        uint64_t GetRegistration() const { return m_registration; }

    private:
        Core::ICommand* m_command;
        CTimerWithThreadSynchronization* m_owner;
        const uint64_t m_registration;
        CCriticalSection m_lock;
        bool m_delivered = true;
        // Touched only on the source's thread.
        int m_skipCount = 0;
    };

    // Neither is owned.
    CTimerWithThreadSynchronization(ITimerProvider* source, IThreadInvoker* target);
    // Removes every adapter from the source (waiting for a tick in progress)
    // and disarms the hand-overs still queued on the target.
    ~CTimerWithThreadSynchronization() override;
    CTimerWithThreadSynchronization(const CTimerWithThreadSynchronization&) = delete;
    CTimerWithThreadSynchronization& operator=(const CTimerWithThreadSynchronization&) = delete;

    // A null command is ignored; a registered one changes its period.
    void AddTimer(int periodMilliseconds, Core::ICommand* command) override;
    void RemoveTimer(Core::ICommand* command, bool deleteIt) override;

    // A hand-over of the given registration, taken up on the target thread.
    void OnTargetTick(Core::ICommand* command, uint64_t registration);

private:
    // Shared with the queued hand-overs, which may outlive the provider.
    struct SLife
    {
        CCriticalSection lock;
        CTimerWithThreadSynchronization* owner;
    };
    class CHandOver;

    void HandOver(Core::ICommand* command, uint64_t registration);

    ITimerProvider* m_source;
    IThreadInvoker* m_target;
    boost::unordered_map<Core::ICommand*, CThreadSyncCommandAdapter*> m_adapters;
    std::shared_ptr<SLife> m_life;
    // Numbers the adapters; touched on the target thread only.
    uint64_t m_lastRegistration = 0;
};

} // namespace Orrin::System

// An invoker in front of another that keeps track of the commands it sent
// asynchronously, so that their owner can shut down cleanly: it can refuse
// further commands and settle every command still waiting in the target
// thread. Every command sent through it runs exactly once: on the target
// thread if that gets to it first, otherwise in the flush.
//
// Shutdown order of an owner: stop its own worker, SetEnabled(false),
// FlushPendingCommands(), then delete the invoker. Commands still queued in
// the target only share the list's block with the invoker, never the
// invoker itself, so deleting it after the flush is safe.
#pragma once

#include <memory>

#include "core/system/critical_section.h"
#include "core/system/thread_invoker.h"

namespace Orrin::System {

class CCancellableThreadInvoker : public IThreadInvoker
{
public:
    class CCancellableCommand;
    class CCancellableCommandWrapper;

    // The target is not owned.
    explicit CCancellableThreadInvoker(IThreadInvoker* target);
    // Forgets the pending list; flush first.
    ~CCancellableThreadInvoker() override;
    CCancellableThreadInvoker(const CCancellableThreadInvoker&) = delete;
    CCancellableThreadInvoker& operator=(const CCancellableThreadInvoker&) = delete;

    // Forwarded unchanged (synchronous, not tracked).
    bool Invoke(Core::ICommand* command, bool deleteIt) override;
    // False while disabled or when the target refuses: an owned command is
    // then deleted, an unowned one left to the caller.
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override;
    bool IsInvokerThread() const override;

    void SetEnabled(bool enabled);
    // Runs here, under the lock (which is recursive), every command the
    // target has not run yet; their queued wrappers then do nothing.
    void FlushPendingCommands();

    // The lock and the pending list, shared with the commands.
    struct SShared;

private:
    IThreadInvoker* m_target;
    std::shared_ptr<SShared> m_shared;
};

} // namespace Orrin::System

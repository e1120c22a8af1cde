// A liveness token between an object and the commands it posts to another
// thread's invoker. Each post is a small command owned by the invoker that
// shares the relay; once the object has detached the relay (first thing in
// its destructor), a post that is still queued does nothing when it runs, so
// no command reaches an object that is gone.
//
// Posts come in two forms:
// - merged: the relay is built with a list of the object's commands (not
//   owned), and a post names one by its index. At most one post of each is
//   outstanding: a post is skipped while an earlier one has not started
//   running, which folds a burst of changes into one hand-over without losing
//   a change that arrives while it runs;
// - plain: every post runs its command once, in order (counts, one event per
//   source event).
//
// Relays are shared: create them with std::make_shared.
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/command.h"
#include "core/system/critical_section.h"
#include "core/system/thread_invoker.h"

namespace Orrin::System {

class CPostedRelay
{
public:
    explicit CPostedRelay(std::initializer_list<Core::ICommand*> mergedCommands = {});
    CPostedRelay(const CPostedRelay&) = delete;
    CPostedRelay& operator=(const CPostedRelay&) = delete;

    // Hands the command over to run on the invoker's thread, unless the relay
    // is detached by then. With `owned` the posted command deletes it after
    // running it, or unrun when detached or refused. True when the invoker
    // took the post. Allocates one command.
    static bool Post(const std::shared_ptr<CPostedRelay>& relay, IThreadInvoker& invoker, Core::ICommand& command,
                     bool owned = false);
    // Posts the merged command of that index unless one is outstanding; true
    // when a post is (now or already) on its way.
    static bool PostMerged(const std::shared_ptr<CPostedRelay>& relay, IThreadInvoker& invoker, int index);

    // From here on posts do nothing when they run; waits for a delivery in
    // progress on another thread. A delivery may detach its own relay.
    void Detach();
    bool IsAttached() const;

private:
    class CPostedCommand;

    // Runs a delivered command unless detached; `merged` is its index or -1.
    void Run(Core::ICommand& command, int merged);
    void Unpost(int merged);

    // Held while a delivery runs and while detaching.
    mutable CCriticalSection m_lock;
    bool m_attached = true;
    std::vector<Core::ICommand*> m_mergedCommands;
    std::unique_ptr<std::atomic<bool>[]> m_posted;
};

// An invoker that posts through a relay: an object that hands a third party
// an invoker to post to (an event proxy, say) gives it this one, so the
// third party's queued posts die with the object's relay. Synchronous calls
// go straight through; the caller waits for those.
class CRelayedThreadInvoker : public IThreadInvoker
{
public:
    // The target invoker must outlive this one.
    explicit CRelayedThreadInvoker(IThreadInvoker& target);

    bool Invoke(Core::ICommand* command, bool deleteIt) override;
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override;
    bool IsInvokerThread() const override { return m_target.IsInvokerThread(); }

    // Queued posts do nothing from here on (owned ones are deleted).
    void Detach() { m_relay->Detach(); }

private:
    IThreadInvoker& m_target;
    std::shared_ptr<CPostedRelay> m_relay;
};

} // namespace Orrin::System

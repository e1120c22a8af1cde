// CSingleThreadInvoker: runs commands on one thread of its own, one at a
// time. A client hands over a command and either waits until it has run
// (Invoke) or returns at once and waits later (InvokeAsync, then WaitPending
// or its next call). Nothing is queued: at most one command is in flight, and
// each hand-over is a rendezvous of two auto-reset events, so it allocates
// nothing and takes no lock (fit for an audio thread that waits for a
// real-time worker).
//
// Before each command the thread joins the OS audio workgroup named by
// SetWorkgroup (or leaves its workgroup when none is named), so a host's
// scheduler counts the work as part of its audio deadline.
//
// One client at a time: Invoke, InvokeAsync, WaitPending and SetWorkgroup are
// not to be called from two threads at once. An owned command is deleted once:
// after it ran, or by the destructor when it never ran. A command that never
// returns blocks its client and the destructor for good.
#pragma once

#include <atomic>
#include <mutex>

#include "core/command.h"
#include "core/ownership.h"
#include "core/system/event.h"
#include "core/system/objc_ref.h"
#include "core/system/thread.h"
#include "core/system/thread_invoker.h"
#include "core/system/waitable_event.h"
#include "core/system/workgroup_join_token.h"

namespace Orrin::System {

class CSingleThreadInvoker : public IThreadInvoker
{
public:
    // Starts the thread at once, at `priority` (see CThread::Start: negative
    // keeps the system default, 1 is real time), without waiting for it.
    explicit CSingleThreadInvoker(float priority);
    // Waits for a running command, then ends the thread.
    ~CSingleThreadInvoker() override;
    CSingleThreadInvoker(const CSingleThreadInvoker&) = delete;
    CSingleThreadInvoker& operator=(const CSingleThreadInvoker&) = delete;

    // Runs the command on the thread and returns after it ran; on the
    // thread itself, at once inline. Always true.
    bool Invoke(Core::ICommand* command, bool owned) override;
    // Hands the command over and returns at once. Always true.
    bool InvokeAsync(Core::ICommand* command, bool owned) override;
    bool IsInvokerThread() const override { return m_thread.IsCurrentThread(); }

    // Returns after the command of the last InvokeAsync has run; at once when
    // nothing is pending.
    void WaitPending();
    // The workgroup (retained, may be null) that the thread joins before its
    // next command; the same one again changes nothing. Does not wake the
    // thread.
    void SetWorkgroup(os_workgroup_t workgroup);
    void SetWorkgroup(const CObjCRef& workgroup) { SetWorkgroup(workgroup.Get()); }

private:
    void CommandLoop();
    // Brings the thread's membership in line with the requested workgroup.
    void SyncWorkgroup();
    // Steps shared by Invoke and InvokeAsync: consume the pending signal,
    // fill the slot, wake the thread.
    void Post(Core::ICommand* command, bool owned);

    Core::TCommand<CSingleThreadInvoker> m_threadBody;
    CCommandThread m_thread;
    // Cleared by the destructor while a command may still be running on the
    // thread, which reads it after the command: atomic, not a plain flag.
    std::atomic<bool> m_running{true};
    // A completion signal of the thread is still to be consumed (its first
    // "ready" signal, or the end of an asynchronous command).
    bool m_pending = true;
    Core::TOwnership<Core::ICommand> m_slot;
    CWaitableEvent m_posted;
    CWaitableEvent m_done;
    CEvent m_ended;
    // SetWorkgroup may come while an asynchronous command is being picked up,
    // when the thread reads the request: a short lock around the reference,
    // held only to copy or swap it.
    std::mutex m_workgroupLock;
    CObjCRef m_requestedWorkgroup;
    CWorkgroupJoinToken m_joinToken;
};

} // namespace Orrin::System

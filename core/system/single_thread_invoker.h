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
//
// When the system refuses to create the thread, commands run on the caller
// and no call waits, so an owner (the filter on its audio thread) never hangs
// on signals nobody gives.
#pragma once

#include <atomic>
#include <cstdint>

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
    // Commands handed to the thread so far, each a wake of the thread; those
    // run inline are not counted.
    uint64_t GetHandOffsCount() const { return m_handOffs.load(std::memory_order_relaxed); }

    // Returns after the command of the last InvokeAsync has run; at once when
    // nothing is pending.
    void WaitPending();
    // WaitPending without waiting: true when nothing is pending any more,
    // false while the command still runs (or its end is being signalled).
    bool TryWaitPending();
    // The workgroup (retained, may be null) that the thread joins before its
    // next command; the same one again changes nothing. Does not wake the
    // thread, but first waits for a pending command, as every client call
    // does: the thread reads the request only while one of its signals is
    // still due to the client, so the audio thread can set it before every
    // block without a lock.
    void SetWorkgroup(os_workgroup_t workgroup);
    void SetWorkgroup(const CObjCRef& workgroup) { SetWorkgroup(workgroup.Get()); }

private:
    void CommandLoop();
    // Brings the thread's membership in line with the requested workgroup.
    void SyncWorkgroup();
    // Brings the client back to nothing pending: consumes the thread's last
    // completion signal when one is still due.
    void ConsumePending();
    // Steps shared by Invoke and InvokeAsync: consume the pending signal,
    // fill the slot, wake the thread.
    void Post(Core::ICommand* command, bool owned);
    // Runs the command on the calling thread, deleting it when owned.
    static void RunHere(Core::ICommand* command, bool owned);

    Core::TCommand<CSingleThreadInvoker> m_threadBody;
    CCommandThread m_thread;
    // False when the thread could not be created. Set by the constructor
    // before any client call and never by the thread.
    bool m_started = false;
    // Cleared by the destructor while a command may still be running on the
    // thread, which reads it after the command: atomic, released by the
    // destructor and acquired by the thread.
    std::atomic<bool> m_running{true};
    // A completion signal of the thread is still to be consumed (its first
    // "ready" signal, or the end of an asynchronous command).
    bool m_pending = true;
    std::atomic<uint64_t> m_handOffs{0};
    Core::TOwnership<Core::ICommand> m_slot;
    CWaitableEvent m_posted;
    CWaitableEvent m_done;
    CEvent m_ended;
    // Written by the client only with nothing pending; read by the thread
    // only before its ready signal and after taking `posted`. The events
    // order both sides, as they do for the slot.
    CObjCRef m_requestedWorkgroup;
    CWorkgroupJoinToken m_joinToken;
};

} // namespace Orrin::System

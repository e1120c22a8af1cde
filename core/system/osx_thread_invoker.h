// Thread invokers that deliver to a Cocoa thread through its run loop.
//
// COSXThreadInvoker hands each command to its target NSThread inside an
// instance of a run-time callback class; the target runs it when its run loop
// turns. Pending commands can be cancelled (CancelPending) or run at once on
// the calling thread when the target goes away (Detach); exactly one of
// delivery, cancellation and detachment disposes of each hand-over.
// CMainThreadInvoker is bound to the main thread.
//
// An InvokeAsync made on the main thread to itself runs only in the default
// and modal-panel modes, so not while a menu or a drag tracks the mouse; from
// any other thread commands run in the common modes. A synchronous Invoke
// from another thread blocks until the target's run loop has run it: never
// Invoke the main thread from a thread the main thread waits for.
//
// CancelPending, Detach and the destructor may run on any thread while a
// delivery is under way on the target: the destructor waits until deliveries
// that already found their hand-over have finished. A command delivered by an
// invoker must therefore not destroy that invoker.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "core/ownership.h"
#include "core/system/critical_section.h"
#include "core/system/thread_invoker.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class COSXThreadInvoker : public System::IThreadInvoker
{
public:
    // The name of the callback class (before the module suffix) and of its
    // instance variable that holds the pending hand-over.
    static constexpr const char* kCallbackClassName = "COSXThreadInvoker_ObjCCallback";
    static constexpr const char* kCallbackDataIvar = "ObjCCallbackClass_callbackData";

    // One hand-over: the command, its delete flag, the callback object that
    // carries it and the invoker it belongs to.
    class CPendingCommand : public Core::TOwnership<Core::ICommand>
    {
    public:
        CPendingCommand(Core::ICommand* command, bool deleteIt, COSXThreadInvoker* invoker)
            : TOwnership(command, deleteIt), m_invoker(invoker)
        {
        }

        id m_callbackObject = nil;
        COSXThreadInvoker* m_invoker;
        // The order of the hand-over among the invoker's.
        uint64_t m_order = 0;
    };
    // A command a detachment took out, with its delete flag; the hand-over
    // that carried it is gone.
    struct SDetachedCommand
    {
        Core::ICommand* command;
        bool deleteIt;
    };
    // In the order they were handed over.
    using TDetached = std::vector<SDetachedCommand>;

    // `thread` is an NSThread object (not retained); may be nil.
    explicit COSXThreadInvoker(id thread = nil);
    // Cancels what is still pending.
    ~COSXThreadInvoker() override;
    COSXThreadInvoker(const COSXThreadInvoker&) = delete;
    COSXThreadInvoker& operator=(const COSXThreadInvoker&) = delete;

    // False, deleting a flagged command, when there is no target NSThread.
    bool Invoke(Core::ICommand* command, bool deleteIt) override;
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override;
    bool IsInvokerThread() const override;

    void SetThread(id thread);
    id GetThread() const { return m_thread.load(); }
    // Drops every pending command without running it (flagged ones are
    // deleted); deliveries still queued in the run loop then find nothing.
    void CancelPending();
    // Clears the target, then runs every pending command once on the calling
    // thread, in the order they were handed over, and drops them.
    void Detach();
    // Detach in two steps, for an owner that must finish going before what
    // was posted to it runs: the target is cleared and the pending commands
    // taken out now, and run and dropped by RunDetached, which touches
    // nothing of the invoker: a command may end its owner.
    TDetached DetachPending();
    static void RunDetached(TDetached& pending);
    // The delivery of a hand-over carried by `callbackObject`, on the target
    // thread; a hand-over cancelled or flushed meanwhile runs nothing.
    void OnCallback(CPendingCommand* holder, id callbackObject);
    // The OnCallback method of the callback class: finds the hand-over the
    // object carries and has its invoker deliver it.
    static void DeliverCallback(id callbackObject);

    // Made and registered on first use, once per loaded module.
    static Class GetCallbackClass();

private:
    bool HandOver(Core::ICommand* command, bool deleteIt, bool wait);
    // Clears the callback object's reference to the holder and deletes it
    // (with its command when flagged). Called under both locks.
    static void Dispose(CPendingCommand* holder);
    // The holder a callback object carries, or null once it is gone.
    static CPendingCommand* ReadHolder(id callbackObject);

    std::set<CPendingCommand*> m_pending;
    uint64_t m_nextOrder = 0;
    System::CCriticalSection m_setLock;
    // Held while a delivered command runs and while pending commands are
    // cancelled or detached, so those wait for a running command. Taken
    // before the set lock, everywhere.
    System::CCriticalSection m_deliveryLock;
    std::atomic<id> m_thread;
    // Deliveries that have read their holder and not yet finished; guarded by
    // the process-wide lock over the callback objects' holder references.
    int m_deliveriesInFlight = 0;
};

class CMainThreadInvoker : public COSXThreadInvoker
{
public:
    CMainThreadInvoker();
};

} // namespace Orrin::GUI

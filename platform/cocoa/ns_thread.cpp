/*
 * Gives a thread an object that holds its run loop, and delivers messages to threads as blocks
 * queued on that loop. Both perform functions share Perform, which sends directly when a thread
 * would wait for itself and otherwise queues a Delivery. Destroying the Delivery drops its
 * references and wakes a waiting sender, so the wait ends whether the block ran or was discarded.
 * Whether a thread is the main one is decided by comparing run loops.
 */
#include "platform/cocoa/ns_thread.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/cocoa/foundation_support.h"
#include "platform/objc/hidden_state.h"

namespace {

using namespace StandIn::Cocoa::Detail;

// A thread object's state: its thread's run loop, retained.
class ThreadState final : public StandIn::ObjC::HiddenState
{
public:
    explicit ThreadState(CFRunLoopRef runLoop) : m_runLoop(runLoop) { CFRetain(runLoop); }
    ~ThreadState() override { CFRelease(m_runLoop); }

    CFRunLoopRef GetRunLoop() const { return m_runLoop; }

private:
    CFRunLoopRef m_runLoop;
};

Class ThreadClass();

// The caller owns the returned object: the main thread's is kept for good, another thread's is
// released by its Holder.
id MakeThread(CFRunLoopRef runLoop)
{
    id thread = class_createInstance(ThreadClass(), 0);
    StandIn::ObjC::SetHiddenState(thread, new ThreadState(runLoop));
    return thread;
}

// Lets a waiting sender go once its delivery has run or has been dropped.
struct Completion
{
    void Signal()
    {
        // The flag changes under the mutex, so a waiter cannot test it and then miss the
        // notification.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        condition.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a signal that came before the wait as well as spurious wake-ups.
        condition.wait(lock, [this] { return done; });
    }

    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
};

// Keeps the receiver and the argument retained until the delivery is over,
// whether it ran or its thread ended first.
class Delivery
{
public:
    Delivery(id receiver, SEL selector, id argument, std::shared_ptr<Completion> completion)
        : m_receiver(objc_retain(receiver)), m_selector(selector), m_argument(objc_retain(argument)),
          m_completion(std::move(completion))
    {
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    // The references go before the signal, so once the sender wakes, the delivery no longer holds
    // the receiver or the argument.
    ~Delivery()
    {
        objc_release(m_argument);
        objc_release(m_receiver);
        if (m_completion)
            m_completion->Signal();
    }

    void Perform() const { Send(m_receiver, m_selector, m_argument); }

    static void Send(id receiver, SEL selector, id argument)
    {
        if (argument)
            objc_msgSend<void, id>(receiver, selector, argument);
        else
            objc_msgSend<void>(receiver, selector);
    }

private:
    id m_receiver;
    SEL m_selector;
    id m_argument;
    std::shared_ptr<Completion> m_completion;
};

void Perform(id receiver, SEL selector, id thread, id argument, BOOL wait, CFTypeRef modes)
{
    if (!receiver || !selector || !thread)
        return;
    // Queuing here would deadlock: the block needs this thread to run its loop while the thread
    // sits in Wait. Without `wait`, a message to the current thread is queued like any other.
    if (wait && thread == NSThread_currentThread())
    {
        Delivery::Send(receiver, selector, argument);
        return;
    }
    auto completion = wait ? std::make_shared<Completion>() : nullptr;
    auto delivery = std::make_shared<Delivery>(receiver, selector, argument, completion);
    CFRunLoopPerformBlock(StandIn::Cocoa::GetThreadRunLoop(thread), modes, [delivery] { delivery->Perform(); });
    // Drops the local reference so that the block holds the last one. The signal comes from the
    // destructor; a reference kept here would make Wait block forever.
    delivery.reset();
    if (completion)
        completion->Wait();
}

id ClassCurrentThread(id, SEL)
{
    return NSThread_currentThread();
}

id ClassMainThread(id, SEL)
{
    return NSThread_mainThread();
}

BOOL ClassIsMainThread(id, SEL)
{
    return NSThread_isMainThread();
}

BOOL IsMainThread(id self, SEL)
{
    return self == NSThread_mainThread() ? YES : NO;
}

Class ThreadClass()
{
    static const Class cls = [] {
        Class made = StandIn::ObjC::GetBuiltInClass("NSThread", objc_getClass("NSObject"));
        AddClassMethod(made, "currentThread", ClassCurrentThread, "@@:");
        AddClassMethod(made, "mainThread", ClassMainThread, "@@:");
        AddClassMethod(made, "isMainThread", ClassIsMainThread, "c@:");
        AddMethod(made, "isMainThread", IsMainThread, "c@:");
        return made;
    }();
    return cls;
}

const InstallAtLoad g_install(ThreadClass);

} // namespace

id NSThread_mainThread()
{
    // C++ runs this initialization once even when several threads arrive together, so they all get
    // the same object.
    static const id mainThread = MakeThread(CFRunLoopGetMain());
    return mainThread;
}

id NSThread_currentThread()
{
    CFRunLoopRef runLoop = CFRunLoopGetCurrent();
    if (runLoop == CFRunLoopGetMain())
        return NSThread_mainThread();
    // Thread-local, so its destructor releases the object when the thread ends. Callers get a
    // borrowed reference and must retain the object to use it beyond that point.
    struct Holder
    {
        ~Holder() { objc_release(thread); }
        id thread = nil;
    };
    thread_local Holder current;
    if (!current.thread)
        current.thread = MakeThread(runLoop);
    return current.thread;
}

BOOL NSThread_isMainThread()
{
    return CFRunLoopGetCurrent() == CFRunLoopGetMain() ? YES : NO;
}

void NSObject_performSelectorOnThread(id receiver, SEL selector, id thread, id argument, BOOL wait)
{
    Perform(receiver, selector, thread, argument, wait, kCFRunLoopCommonModes);
}

void NSObject_performSelectorOnThreadModes(id receiver, SEL selector, id thread, id argument, BOOL wait,
                                           CFArrayRef modes)
{
    Perform(receiver, selector, thread, argument, wait, modes);
}

CFRunLoopRef StandIn::Cocoa::GetThreadRunLoop(id thread)
{
    // An object without a ThreadState gives a null run loop. The result is borrowed and lives as
    // long as the thread object's state.
    const auto* state = dynamic_cast<const ThreadState*>(StandIn::ObjC::GetHiddenState(thread));
    return state ? state->GetRunLoop() : nullptr;
}

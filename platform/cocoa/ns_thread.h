// Stand-in for the Cocoa thread calls: NSThread objects (instances of the
// run-time class "NSThread"), the main and the current thread, and the
// performSelector:onThread: forms, delivered through the target thread's run
// loop (CFRunLoopPerformBlock), so they run when that thread runs its loop in
// a matching mode.
//
// Header-only: it sits on both the run-time and the run-loop stand-ins, and
// its code is compiled into the code that calls it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_run_loop.h"
#include "platform/objc/runtime.h"

namespace StandIn::Cocoa::Detail {

inline constexpr const char* kRunLoopIvar = "_runLoop";

inline void ThreadDealloc(id self, SEL selector)
{
    void* runLoop = nullptr;
    object_getInstanceVariable(self, kRunLoopIvar, &runLoop);
    if (runLoop)
        CFRelease(runLoop);
    const objc_super super{self, class_getSuperclass(objc_getClass("NSThread"))};
    objc_msgSendSuper(&super, selector);
}

inline Class ThreadClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "NSThread", 0);
        if (!made)
            return objc_getClass("NSThread");
        class_addIvar(made, kRunLoopIvar, sizeof(void*), 3, "^v");
        class_addMethod(made, sel_registerName("dealloc"), reinterpret_cast<IMP>(ThreadDealloc), "v@:");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

inline id MakeThread(CFRunLoopRef runLoop)
{
    id thread = class_createInstance(ThreadClass(), 0);
    object_setInstanceVariable(thread, kRunLoopIvar, const_cast<void*>(CFRetain(runLoop)));
    return thread;
}

inline CFRunLoopRef RunLoopOf(id thread)
{
    void* runLoop = nullptr;
    object_getInstanceVariable(thread, kRunLoopIvar, &runLoop);
    return static_cast<CFRunLoopRef>(runLoop);
}

// Lets a waiting sender go once its delivery has run or has been dropped.
struct Completion
{
    void Signal()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        condition.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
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

inline void Perform(id receiver, SEL selector, id thread, id argument, BOOL wait, CFTypeRef modes);

} // namespace StandIn::Cocoa::Detail

// [NSThread mainThread]: made on first use from any thread, never freed.
inline id NSThread_mainThread()
{
    static const id mainThread = StandIn::Cocoa::Detail::MakeThread(CFRunLoopGetMain());
    return mainThread;
}

// [NSThread currentThread]: the main thread's object on the main thread;
// on any other thread an object made on first use and released when the
// thread ends.
inline id NSThread_currentThread()
{
    CFRunLoopRef runLoop = CFRunLoopGetCurrent();
    if (runLoop == CFRunLoopGetMain())
        return NSThread_mainThread();
    struct Holder
    {
        ~Holder() { objc_release(thread); }
        id thread = nil;
    };
    thread_local Holder current;
    if (!current.thread)
        current.thread = StandIn::Cocoa::Detail::MakeThread(runLoop);
    return current.thread;
}

inline BOOL NSThread_isMainThread()
{
    return CFRunLoopGetCurrent() == CFRunLoopGetMain() ? YES : NO;
}

// [receiver performSelector:selector onThread:thread withObject:argument
// waitUntilDone:wait]: in the common modes. Waiting on the target thread
// itself sends the message at once; otherwise the message waits for the
// target's run loop, and a waiting sender blocks until it has run.
inline void NSObject_performSelectorOnThread(id receiver, SEL selector, id thread, id argument, BOOL wait)
{
    StandIn::Cocoa::Detail::Perform(receiver, selector, thread, argument, wait, kCFRunLoopCommonModes);
}

// The same with the run-loop modes (a CFArray of mode strings) in which the
// message may be delivered.
inline void NSObject_performSelectorOnThreadModes(id receiver, SEL selector, id thread, id argument, BOOL wait,
                                                  CFArrayRef modes)
{
    StandIn::Cocoa::Detail::Perform(receiver, selector, thread, argument, wait, modes);
}

inline void StandIn::Cocoa::Detail::Perform(id receiver, SEL selector, id thread, id argument, BOOL wait,
                                            CFTypeRef modes)
{
    if (!receiver || !selector || !thread)
        return;
    if (wait && thread == NSThread_currentThread())
    {
        Delivery::Send(receiver, selector, argument);
        return;
    }
    auto completion = wait ? std::make_shared<Completion>() : nullptr;
    auto delivery = std::make_shared<Delivery>(receiver, selector, argument, completion);
    CFRunLoopPerformBlock(RunLoopOf(thread), modes, [delivery] { delivery->Perform(); });
    delivery.reset();
    if (completion)
        completion->Wait();
}

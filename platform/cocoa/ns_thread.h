// Stand-in for the Cocoa thread calls: NSThread objects (instances of the
// run-time class "NSThread"), the main and the current thread, and the
// performSelector:onThread: forms, delivered through the target thread's run
// loop (CFRunLoopPerformBlock), so they run when that thread runs its loop in
// a matching mode.
//
// The class answers "currentThread", "mainThread" and "isMainThread"; its
// instances "isMainThread". NSObject's perform selectors (ns_object.h) and the
// free functions below share one delivery.
#pragma once

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_run_loop.h"
#include "platform/objc/runtime.h"

// [NSThread mainThread]: made on first use from any thread, never freed.
id NSThread_mainThread();

// [NSThread currentThread]: the main thread's object on the main thread;
// on any other thread an object made on first use and released when the
// thread ends.
id NSThread_currentThread();

BOOL NSThread_isMainThread();

// [receiver performSelector:selector onThread:thread withObject:argument
// waitUntilDone:wait]: in the common modes. Waiting on the target thread
// itself sends the message at once; otherwise the message waits for the
// target's run loop, and a waiting sender blocks until it has run. The
// receiver and the argument stay retained until the delivery is over, whether
// it ran or its thread ended first.
void NSObject_performSelectorOnThread(id receiver, SEL selector, id thread, id argument, BOOL wait);

// The same with the run-loop modes (a CFArray of mode strings) in which the
// message may be delivered.
void NSObject_performSelectorOnThreadModes(id receiver, SEL selector, id thread, id argument, BOOL wait,
                                           CFArrayRef modes);

namespace StandIn::Cocoa {

// The run loop of a thread object.
CFRunLoopRef GetThreadRunLoop(id thread);

} // namespace StandIn::Cocoa

/*
 * Checks the thread objects and the delivery of selectors to a chosen thread, through both the C
 * functions and the matching messages. The tests send "poke" to an object whose method counts its
 * calls and records the thread it ran on. A delivery that does not run at once waits until the
 * target thread serves its run loop in one of the requested modes, so the tests run that loop
 * themselves and read the count before and after.
 */
#include "platform/cocoa/ns_thread.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/objc/stand_in.h"
#include "tests/platform/cocoa/foundation_test_support.h"

namespace {

// A plain int is enough: poke runs on the main thread in these tests, and the sender thread reads
// the count only after its waiting call has returned.
int g_pokes = 0;
std::thread::id g_pokedOn;

void Poke(id, SEL)
{
    ++g_pokes;
    g_pokedOn = std::this_thread::get_id();
}

Class PokeClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "NSThreadTest_Poke", 0);
        // The method takes no argument, so the nil object passed along by the perform calls is not
        // read.
        class_addMethod(made, sel_registerName("poke"), reinterpret_cast<IMP>(Poke), "v@:");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// Serves the main run loop in the default mode until `done` or a generous bound.
template <typename Done>
bool PumpMainUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each turn lasts at most 0.05 seconds and returns early once a source was handled, so done()
    // is asked again soon after every delivery.
    while (!done() && std::chrono::steady_clock::now() < deadline)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, true);
    // Asked once more, so that a condition met just as the time ran out still counts.
    return done();
}

TEST(NSThreadTest, MainAndCurrentThreadObjects)
{
    id main = NSThread_mainThread();
    EXPECT_EQ(NSThread_currentThread(), main);
    EXPECT_TRUE(NSThread_isMainThread());
    EXPECT_TRUE((objc_msgSend<BOOL, Class>(main, sel_registerName("isKindOfClass:"), objc_getClass("NSThread"))));
    id seenMain = nil;
    id workerCurrent = nil;
    // Starts with the wrong answer, so the check below fails if the worker never sets it.
    bool workerIsMain = true;
    std::thread([&] {
        seenMain = NSThread_mainThread();
        workerCurrent = NSThread_currentThread();
        workerIsMain = NSThread_isMainThread();
        // Asking twice on one thread has to give the same object.
        EXPECT_EQ(NSThread_currentThread(), workerCurrent);
    }).join();
    EXPECT_EQ(seenMain, main);
    // Only the pointer is compared. The worker has ended, so its thread object is not sent any
    // message here.
    EXPECT_NE(workerCurrent, main);
    EXPECT_FALSE(workerIsMain);
}

TEST(NSThreadTest, WaitingPerformOnTheCurrentThreadRunsAtOnce)
{
    g_pokes = 0;
    id object = class_createInstance(PokeClass(), 0);
    // Waiting for oneself cannot go through the run loop: the thread that should serve it would be
    // the one blocked. The selector has to be sent directly.
    NSObject_performSelectorOnThread(object, sel_registerName("poke"), NSThread_currentThread(), nil, YES);
    EXPECT_EQ(g_pokes, 1);

    NSObject_performSelectorOnThread(object, sel_registerName("poke"), NSThread_currentThread(), nil, NO);
    // Without waiting, even a call aimed at the current thread is queued and has not run yet.
    EXPECT_EQ(g_pokes, 1);
    CFRunLoopRunInMode(NSEventTrackingRunLoopMode, 0, false); // a common mode
    EXPECT_EQ(g_pokes, 2);
    objc_release(object);
}

TEST(NSThreadTest, PerformKeepsTheReceiverUntilDelivered)
{
    g_pokes = 0;
    id object = class_createInstance(PokeClass(), 0);
    const void* names[] = {NSModalPanelRunLoopMode};
    CFArrayRef modes = CFArrayCreate(kCFAllocatorDefault, names, 1, &kCFTypeArrayCallBacks);
    NSObject_performSelectorOnThreadModes(object, sel_registerName("poke"), NSThread_mainThread(), nil, NO, modes);
    // The test gives up its array before the delivery, which still has to know its modes
    // afterwards.
    CFRelease(modes);
    objc_release(object); // the pending delivery still holds it
    // An absolute count, so it relies on the other tests having released their PokeClass objects.
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(PokeClass()), 1);
    // The default mode is not in the array, so running it must leave the delivery pending.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(g_pokes, 0);
    CFRunLoopRunInMode(NSModalPanelRunLoopMode, 0, false);
    EXPECT_EQ(g_pokes, 1);
    // The delivery held the last reference, and running it frees the object.
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(PokeClass()), 0);
}

TEST(NSThreadTest, WaitingPerformFromAnotherThreadBlocksUntilTheTargetRunsIt)
{
    g_pokes = 0;
    id object = class_createInstance(PokeClass(), 0);
    // Atomic because the sender sets it while the main thread polls it.
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        NSObject_performSelectorOnThread(object, sel_registerName("poke"), NSThread_mainThread(), nil, YES);
        EXPECT_EQ(g_pokes, 1);
        returned = true;
    });
    EXPECT_TRUE(PumpMainUntil([&] { return returned.load(); }));
    // Joined only after the pump. Joining first would deadlock, with the sender waiting for a run
    // loop that the main thread is no longer serving.
    sender.join();
    // Poke ran on this thread although another one asked for it.
    EXPECT_EQ(g_pokedOn, std::this_thread::get_id());
    objc_release(object);
}

TEST(NSThreadTest, TheClassAndNSObjectAnswerTheThreadMessages)
{
    id threadClass = reinterpret_cast<id>(objc_getClass("NSThread"));
    id main = objc_msgSend<id>(threadClass, sel_registerName("mainThread"));
    EXPECT_EQ(main, NSThread_mainThread());
    EXPECT_EQ(objc_msgSend<id>(threadClass, sel_registerName("currentThread")), main);
    EXPECT_TRUE(objc_msgSend<BOOL>(threadClass, sel_registerName("isMainThread")));
    EXPECT_TRUE(objc_msgSend<BOOL>(main, sel_registerName("isMainThread")));
    bool workerIsMain = true;
    std::thread([&] {
        id current = objc_msgSend<id>(threadClass, sel_registerName("currentThread"));
        // Asks both the thread object and the class; a YES from either one fails the check below.
        workerIsMain = objc_msgSend<BOOL>(current, sel_registerName("isMainThread")) ||
                       objc_msgSend<BOOL>(threadClass, sel_registerName("isMainThread"));
    }).join();
    EXPECT_FALSE(workerIsMain);

    g_pokes = 0;
    id object = class_createInstance(PokeClass(), 0);
    const void* names[] = {NSModalPanelRunLoopMode};
    CFArrayRef modes = CFArrayCreate(kCFAllocatorDefault, names, 1, &kCFTypeArrayCallBacks);
    // The template arguments after the return type are those of the message itself: selector,
    // object, wait flag and modes. The receiver and the message's own selector are not listed.
    objc_msgSend<void, SEL, id, BOOL, id>(
        object, sel_registerName("performSelectorOnMainThread:withObject:waitUntilDone:modes:"),
        sel_registerName("poke"), nil, NO, StandIn::Cocoa::Testing::AsObject(modes));
    CFRelease(modes);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(g_pokes, 0);
    CFRunLoopRunInMode(NSModalPanelRunLoopMode, 0, false);
    EXPECT_EQ(g_pokes, 1);
    objc_msgSend<void, SEL, id, id, BOOL>(object,
                                          sel_registerName("performSelector:onThread:withObject:waitUntilDone:"),
                                          sel_registerName("poke"), main, nil, YES);
    EXPECT_EQ(g_pokes, 2); // waiting on the current thread sends at once
    objc_release(object);
}

} // namespace

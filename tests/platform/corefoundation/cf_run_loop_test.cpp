/*
 * Checks how a run loop picks work by mode: queued blocks, timers, nested runs, stopping, and work
 * arriving from other threads. A block or timer is attached to one mode, several modes or the
 * common modes, and CFRunLoopRunInMode serves what matches the mode it runs. Most runs last 0
 * seconds, which makes one pass over work already due and returns. The timer tests use a fixture
 * with a manual clock, so time moves when Elapse moves it. The main loop is shared by the tests,
 * so they empty it of what they add.
 */
#include "platform/corefoundation/cf_run_loop.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/stand_in.h"

namespace {

// Copies the names into an array of untyped pointers, as CFArrayCreate expects. The result retains
// the strings and belongs to the caller.
CFArrayRef MakeModes(std::vector<CFStringRef> modes)
{
    std::vector<const void*> values(modes.begin(), modes.end());
    return CFArrayCreate(kCFAllocatorDefault, values.data(), static_cast<CFIndex>(values.size()),
                         &kCFTypeArrayCallBacks);
}

TEST(CFRunLoopTest, BlocksRunOnlyInTheirModes)
{
    const CFStringRef custom = CFSTR("CustomMode");
    CFArrayRef defaultAndModal = MakeModes({kCFRunLoopDefaultMode, NSModalPanelRunLoopMode});
    struct SCase
    {
        CFTypeRef queuedFor;
        CFStringRef runIn;
        bool runs;
    };
    // The common modes cover the default, event tracking and modal panel modes but not a custom
    // one until it is added. A block queued for an array of modes runs in the modes listed and no
    // others.
    const SCase cases[] = {
        {kCFRunLoopDefaultMode, kCFRunLoopDefaultMode, true},
        {kCFRunLoopDefaultMode, NSEventTrackingRunLoopMode, false},
        {kCFRunLoopCommonModes, NSEventTrackingRunLoopMode, true},
        {kCFRunLoopCommonModes, NSModalPanelRunLoopMode, true},
        {kCFRunLoopCommonModes, custom, false},
        {defaultAndModal, NSModalPanelRunLoopMode, true},
        {defaultAndModal, NSEventTrackingRunLoopMode, false},
        {custom, custom, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(CFStringGetCStringPtr(c.runIn, kCFStringEncodingUTF8));
        int runs = 0;
        CFRunLoopPerformBlock(CFRunLoopGetCurrent(), c.queuedFor, [&] { ++runs; });
        EXPECT_EQ(StandIn::CoreFoundation::HasPendingWork(CFRunLoopGetCurrent(), c.runIn), c.runs);
        // A block counts as a handled source, so the run ends with that result; with nothing to
        // do, the 0 seconds run out.
        EXPECT_EQ(CFRunLoopRunInMode(c.runIn, 0, true),
                  c.runs ? kCFRunLoopRunHandledSource : kCFRunLoopRunTimedOut);
        EXPECT_EQ(runs, c.runs ? 1 : 0);
        // A block that did not match is still queued and refers to this iteration's counter, so it
        // has to run before the counter goes out of scope.
        CFRunLoopRunInMode(custom, 0, false); // drains what is left
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    }
    CFRelease(defaultAndModal);

    // A mode made common later is served by common-mode work (on a thread of
    // its own, so the main loop's modes stay as they were).
    int runs = 0;
    std::thread([&] {
        CFRunLoopAddCommonMode(CFRunLoopGetCurrent(), custom);
        CFRunLoopPerformBlock(CFRunLoopGetCurrent(), kCFRunLoopCommonModes, [&] { ++runs; });
        CFRunLoopRunInMode(custom, 0, false);
    }).join();
    EXPECT_EQ(runs, 1);
}

TEST(CFRunLoopTest, StopEndsTheInnermostRun)
{
    SInt32 nested = 0;
    CFRunLoopPerformBlock(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, [&] {
        CFRunLoopPerformBlock(CFRunLoopGetCurrent(), NSModalPanelRunLoopMode,
                              [] { CFRunLoopStop(CFRunLoopGetCurrent()); });
        // The inner run could wait 60 s, but the block queued just before stops it. The outer run
        // must not see that stop: its mode is current again afterwards and it ends as having
        // handled a source.
        nested = CFRunLoopRunInMode(NSModalPanelRunLoopMode, 60, false);
        CFStringRef mode = CFRunLoopCopyCurrentMode(CFRunLoopGetCurrent());
        EXPECT_TRUE(CFEqual(mode, kCFRunLoopDefaultMode));
        CFRelease(mode);
    });
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true), kCFRunLoopRunHandledSource);
    EXPECT_EQ(nested, kCFRunLoopRunStopped);
    // Outside a run there is no current mode, so there is nothing to release.
    EXPECT_EQ(CFRunLoopCopyCurrentMode(CFRunLoopGetCurrent()), nullptr);
}

TEST(CFRunLoopTest, WorkFromAnotherThreadWakesAWaitingLoop)
{
    CFRunLoopRef loop = nullptr;
    SInt32 result = 0;
    bool ranThere = false;
    std::thread::id workerId;
    std::atomic<bool> ready{false};
    std::thread worker([&] {
        loop = CFRunLoopGetCurrent();
        workerId = std::this_thread::get_id();
        // Set last: the atomic store makes loop and workerId visible to the thread that sees ready
        // turn true.
        ready = true;
        // The block may arrive before or during the wait, and both end in the same result. The 60
        // s limit keeps a missed wake-up from hanging the test forever.
        result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 60, true);
    });
    while (!ready)
        std::this_thread::yield();
    CFRunLoopPerformBlock(loop, kCFRunLoopDefaultMode, [&] { ranThere = std::this_thread::get_id() == workerId; });
    // Joining first makes result and ranThere readable without a lock.
    worker.join();
    EXPECT_EQ(result, kCFRunLoopRunHandledSource);
    EXPECT_TRUE(ranThere);
}

TEST(CFRunLoopTest, WorkQueuedOnAnEndedThreadIsDestroyedUnrun)
{
    CFRunLoopRef loop = nullptr;
    std::thread([&] {
        loop = CFRunLoopGetCurrent();
        // The extra reference keeps the loop object usable after its thread has ended.
        CFRetain(loop);
    }).join();
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    // The block holds a copy of token. Once the local one is reset, watch can expire only if the
    // block itself has been destroyed.
    CFRunLoopPerformBlock(loop, kCFRunLoopCommonModes, [token] { ADD_FAILURE() << "ran on a dead loop"; });
    token.reset();
    EXPECT_TRUE(watch.expired());
    CFRelease(loop);
}

TEST(CFRunLoopTest, TheMainRunLoopIsTheInitialThreadsFromAnyThread)
{
    CFRunLoopRef fromWorker = nullptr;
    CFRunLoopRef workerOwn = nullptr;
    std::thread([&] {
        fromWorker = CFRunLoopGetMain();
        // Kept for comparing addresses and not used as a loop, because its thread ends here.
        workerOwn = CFRunLoopGetCurrent();
    }).join();
    EXPECT_EQ(fromWorker, CFRunLoopGetMain());
    EXPECT_EQ(CFRunLoopGetCurrent(), CFRunLoopGetMain());
    EXPECT_NE(workerOwn, CFRunLoopGetMain());
}

class CFRunLoopTimerTest : public ::testing::Test
{
protected:
    // A fixed start of 500 s makes fire dates predictable: a timer due in 1.0 s fires at 501.
    void SetUp() override { StandIn::CoreFoundation::UseManualClock(500.0); }
    void TearDown() override { StandIn::CoreFoundation::UseSystemClock(); }

    static void Count(CFRunLoopTimerRef, void* info) { ++*static_cast<int*>(info); }

    // The timer gets the address of fired as its info pointer, with no retain callback, so it must
    // not fire after the fixture is gone. The caller owns the returned timer; an interval of 0
    // makes it fire once.
    CFRunLoopTimerRef MakeTimer(double firstIn, double interval)
    {
        CFRunLoopTimerContext context{0, &fired, nullptr, nullptr, nullptr};
        return CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + firstIn, interval, 0, 0,
                                    &Count, &context);
    }

    // Moves the clock, then makes a single pass in the given mode so timers that came due can
    // fire.
    static void Elapse(double seconds, CFStringRef mode = kCFRunLoopDefaultMode)
    {
        StandIn::CoreFoundation::AdvanceClock(seconds);
        EXPECT_EQ(CFRunLoopRunInMode(mode, 0, true), kCFRunLoopRunTimedOut); // timers are not sources
    }

    int fired = 0;
};

TEST_F(CFRunLoopTimerTest, RepeatingTimerSkipsMissedFirings)
{
    CFRunLoopTimerRef timer = MakeTimer(1.0, 1.0);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    Elapse(0.5);
    EXPECT_EQ(fired, 0);
    Elapse(3.0); // 3.5 s in: due since 1.0, three firings missed
    EXPECT_EQ(fired, 1);
    // The clock stands at 503.5 and the timer keeps to its original steps of 501, 502, 503, so the
    // next date is 504.0, not one second after the late firing. The next half second lands exactly
    // on it.
    EXPECT_DOUBLE_EQ(CFRunLoopTimerGetNextFireDate(timer), 504.0);
    Elapse(0.5);
    EXPECT_EQ(fired, 2);
    CFRunLoopTimerInvalidate(timer);
    Elapse(2.0);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
    CFRelease(timer);
}

TEST_F(CFRunLoopTimerTest, OneShotTimerFiresOnceAndIsInvalidated)
{
    CFRunLoopTimerRef timer = MakeTimer(1.0, 0);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopCommonModes);
    // Event tracking is a common mode, so a timer added for the common modes fires here. The
    // second pass shows that it does not fire again.
    Elapse(1.5, NSEventTrackingRunLoopMode);
    Elapse(1.5, NSEventTrackingRunLoopMode);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
    // Invalidation also takes the timer out of the loop; the test's own reference keeps it
    // readable until the release below.
    EXPECT_FALSE(CFRunLoopContainsTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopCommonModes));
    CFRelease(timer);
}

TEST_F(CFRunLoopTimerTest, TimerFiresOnlyInTheModesItIsIn)
{
    CFRunLoopTimerRef timer = MakeTimer(1.0, 1.0);
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    CFRunLoopAddTimer(loop, timer, kCFRunLoopDefaultMode);
    CFRunLoopAddTimer(loop, timer, NSModalPanelRunLoopMode);
    CFRelease(timer); // the run loop keeps it
    // At 501.5 the timer is due, but it is not in this mode. It stays due, so the modal run that
    // follows fires it without the clock moving.
    Elapse(1.5, NSEventTrackingRunLoopMode);
    EXPECT_EQ(fired, 0);
    CFRunLoopRunInMode(NSModalPanelRunLoopMode, 0, false);
    EXPECT_EQ(fired, 1);
    CFRunLoopRemoveTimer(loop, timer, NSModalPanelRunLoopMode);
    // Removal from one mode leaves the others alone, and the default mode now holds the reference
    // that keeps the pointer valid.
    EXPECT_TRUE(CFRunLoopContainsTimer(loop, timer, kCFRunLoopDefaultMode));
    Elapse(1.0, NSModalPanelRunLoopMode);
    EXPECT_EQ(fired, 1);
    // Due since 502, the timer fires at 502.5 as soon as a mode it is still in runs.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(fired, 2);
    CFRunLoopRemoveTimer(loop, timer, kCFRunLoopDefaultMode); // frees it
}

} // namespace

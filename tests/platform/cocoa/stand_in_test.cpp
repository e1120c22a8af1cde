/*
 * Checks that one virtual clock drives both CFAbsoluteTimeGetCurrent and mach_absolute_time, and
 * that moving it makes a run loop timer due. The clocks are process-wide, so the test puts the
 * system ones back at the end.
 */
#include "platform/cocoa/stand_in.h"

#include <gtest/gtest.h>

#include "platform/corefoundation/cf_date.h"
#include "platform/corefoundation/cf_run_loop.h"
#include "platform/corefoundation/stand_in.h"
#include "platform/mach/mach_time.h"
#include "platform/mach/stand_in.h"

namespace {

int g_fired = 0;

void Fire(CFRunLoopTimerRef, void*)
{
    ++g_fired;
}

TEST(CocoaStandInTest, TheVirtualClockMovesTheCFAndMachClocksTogether)
{
    // With a 1/1 timebase a Mach tick is one nanosecond, so 1.5 s must show up as 1500000000
    // ticks.
    StandIn::Mach::SetTimebase(1, 1);
    StandIn::Cocoa::UseVirtualClock();
    const CFAbsoluteTime cfStart = CFAbsoluteTimeGetCurrent();
    const uint64_t machStart = mach_absolute_time();
    EXPECT_EQ(CFAbsoluteTimeGetCurrent(), cfStart); // standing still
    EXPECT_EQ(mach_absolute_time(), machStart);

    g_fired = 0;
    // An interval of 0 makes the timer fire once, so nothing is pending after the run below.
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(kCFAllocatorDefault, cfStart + 1.5, 0, 0, 0, Fire, nullptr);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer, kCFRunLoopDefaultMode);
    EXPECT_FALSE(StandIn::CoreFoundation::HasPendingWork(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode));
    StandIn::Cocoa::AdvanceVirtualClock(1.5);
    EXPECT_DOUBLE_EQ(CFAbsoluteTimeGetCurrent() - cfStart, 1.5);
    EXPECT_EQ(mach_absolute_time() - machStart, 1500000000u);
    EXPECT_TRUE(StandIn::CoreFoundation::HasPendingWork(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode));
    // The timer was added to the default mode alone, so being due does not count as work in the
    // modal one.
    EXPECT_FALSE(StandIn::CoreFoundation::HasPendingWork(CFRunLoopGetCurrent(), NSModalPanelRunLoopMode));
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(g_fired, 1);
    EXPECT_FALSE(StandIn::CoreFoundation::HasPendingWork(CFRunLoopGetCurrent(), kCFRunLoopDefaultMode));
    CFRelease(timer);

    StandIn::Cocoa::UseSystemClocks();
    StandIn::Mach::Reset();
}

} // namespace

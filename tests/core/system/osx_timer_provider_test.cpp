/*
 * Runs commands from timers on the main run loop, with time that moves only when a test calls
 * Elapse. A test registers a command with a period in milliseconds, steps the clock and compares
 * the run count with the fire dates passed. The fixture switches the clock before each test and
 * restores it afterwards.
 */
#include "core/system/osx_timer_provider.h"

#include <gtest/gtest.h>

#include "platform/corefoundation/stand_in.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::GUI {
namespace {

using Testing::CFunctionCommand;

// Run-loop timers on the main thread with a clock the test moves.
class OSXTimerProviderTest : public ::testing::Test
{
protected:
    void SetUp() override { StandIn::CoreFoundation::UseManualClock(1000.0); }
    void TearDown() override { StandIn::CoreFoundation::UseSystemClock(); }

    // Moves the clock and lets the main run loop serve what is due in `mode`.
    static void Elapse(double seconds, CFRunLoopMode mode = kCFRunLoopDefaultMode)
    {
        // The clock must move first: a run of zero seconds makes a single pass and serves only
        // what is due by then.
        StandIn::CoreFoundation::AdvanceClock(seconds);
        CFRunLoopRunInMode(mode, 0, false);
    }
};

TEST_F(OSXTimerProviderTest, FiresEveryPeriodInTheDefaultModalAndTrackingModes)
{
    COSXTimerProvider provider(CFRunLoopGetMain());
    CFunctionCommand command(nullptr);
    provider.AddTimer(100, &command);
    // Steps that stay clear of the fire dates, which the clock's rounding
    // would make a matter of luck.
    Elapse(0.06);
    EXPECT_EQ(command.runs, 0);
    Elapse(0.06);
    EXPECT_EQ(command.runs, 1);
    Elapse(0.1, NSEventTrackingRunLoopMode);
    EXPECT_EQ(command.runs, 2);
    Elapse(0.1, NSModalPanelRunLoopMode);
    EXPECT_EQ(command.runs, 3);
    // Time goes from 0.32 to 0.42 s, past the fire date at 0.4, but in a mode the timer is not
    // served in.
    Elapse(0.1, CFSTR("SomeOtherMode"));
    EXPECT_EQ(command.runs, 3);
    provider.RemoveTimer(&command, false);
    Elapse(0.1);
    EXPECT_EQ(command.runs, 3);
}

TEST_F(OSXTimerProviderTest, AddingARegisteredCommandReplacesItsTimer)
{
    COSXTimerProvider provider(CFRunLoopGetMain());
    CFunctionCommand command(nullptr);
    provider.AddTimer(100, &command);
    provider.AddTimer(300, &command);
    // At 0.15 s the replaced 100 ms timer would have fired; at 0.35 only the 300 ms one has come
    // due.
    Elapse(0.15);
    EXPECT_EQ(command.runs, 0); // the first timer is gone
    Elapse(0.2);
    EXPECT_EQ(command.runs, 1); // and only one timer fires
}

TEST_F(OSXTimerProviderTest, RemovalDeletesWhenFlaggedEvenIfNotRegistered)
{
    COSXTimerProvider provider(CFRunLoopGetMain());
    bool registeredDestroyed = false;
    bool strayDestroyed = false;
    auto* registered = new CFunctionCommand(nullptr, &registeredDestroyed);
    provider.AddTimer(100, registered);
    provider.RemoveTimer(registered, true);
    provider.RemoveTimer(new CFunctionCommand(nullptr, &strayDestroyed), true);
    EXPECT_TRUE(registeredDestroyed);
    EXPECT_TRUE(strayDestroyed);
    // Passes the old fire date at 0.1 s, where a leftover timer would execute the deleted command.
    Elapse(0.2);
}

TEST_F(OSXTimerProviderTest, TimersWaitForARunLoopAndLeaveWithTheProvider)
{
    CFunctionCommand command(nullptr);
    {
        COSXTimerProvider provider(nullptr);
        provider.AddTimer(100, &command);
        Elapse(0.2);
        EXPECT_EQ(command.runs, 0);
        provider.SetRunLoop(CFRunLoopGetMain());
        Elapse(0.1);
        EXPECT_EQ(command.runs, 1);
        provider.SetRunLoop(nullptr);
        Elapse(0.1);
        EXPECT_EQ(command.runs, 1);
        // Attached again so that the provider is destroyed with a live timer; the command outlives
        // it and can still count a stray run.
        provider.SetRunLoop(CFRunLoopGetMain());
    }
    Elapse(0.2);
    EXPECT_EQ(command.runs, 1);
}

TEST_F(OSXTimerProviderTest, CommandMayRemoveItsOwnTimerWhileFiring)
{
    COSXTimerProvider provider(CFRunLoopGetMain());
    bool destroyed = false;
    CFunctionCommand* command = nullptr;
    // The lambda holds the pointer by reference, so it sees the value assigned here. Passing true
    // would delete the command while it executes.
    command = new CFunctionCommand([&] { provider.RemoveTimer(command, false); }, &destroyed);
    provider.AddTimer(100, command);
    Elapse(0.15);
    Elapse(0.1);
    EXPECT_EQ(command->runs, 1);
    delete command;
}

} // namespace
} // namespace Orrin::GUI

/*
 * Checks that the adapter merges any number of Execute calls into at most one run of its target
 * per timer tick. No real time passes: the recording provider keeps the registered commands with
 * their periods and logs each call, and a test runs the registered command by hand as the tick.
 * The tests also follow ownership, from the timer command that is replaced with each new period to
 * the target that dies with the adapter only if it was handed over.
 */
#include "core/system/timer_command_adapter.h"

#include <climits>

#include <gtest/gtest.h>

#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Testing::CFunctionCommand;
using Testing::CRecordingTimerProvider;

// The command the adapter registered, which the test runs as the provider's tick.
Core::ICommand* Registered(const CRecordingTimerProvider& provider)
{
    // Null unless exactly one command is registered, so the checks for non-null also catch a
    // replaced command that stayed behind.
    return provider.registered.size() == 1 ? provider.registered.begin()->first : nullptr;
}

TEST(TimerCommandAdapterTest, ManyRequestsWithinAPeriodRunTheTargetOnce)
{
    CRecordingTimerProvider provider;
    int runs = 0;
    CTimerCommandAdapter adapter(&provider, new CFunctionCommand([&] { ++runs; }), true);
    ASSERT_NE(Registered(provider), nullptr);
    EXPECT_EQ(provider.registered.begin()->second, 50);
    EXPECT_EQ(adapter.GetRefreshTime(), 50u);

    Registered(provider)->Execute();
    EXPECT_EQ(runs, 0); // nothing asked

    for (int i = 0; i < 100; ++i)
        adapter.Execute();
    EXPECT_EQ(runs, 0); // only on the tick
    Registered(provider)->Execute();
    EXPECT_EQ(runs, 1);
    Registered(provider)->Execute();
    EXPECT_EQ(runs, 1);
}

TEST(TimerCommandAdapterTest, PeriodsBeyondTheIntRangeSaturate)
{
    CRecordingTimerProvider provider;
    CTimerCommandAdapter adapter(&provider, new CFunctionCommand(nullptr), true);
    // The provider takes an int, so 0x80000000 is the first period that no longer fits and must
    // stop at INT_MAX instead of turning negative. GetRefreshTime still returns the unsigned value
    // that was asked for.
    for (unsigned milliseconds : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
    {
        adapter.SetRefreshTime(milliseconds);
        ASSERT_NE(Registered(provider), nullptr);
        EXPECT_EQ(provider.registered.begin()->second, INT_MAX) << milliseconds;
        EXPECT_EQ(adapter.GetRefreshTime(), milliseconds);
    }
}

TEST(TimerCommandAdapterTest, NewRefreshTimeReplacesTheTimerCommand)
{
    CRecordingTimerProvider provider;
    bool targetDestroyed = false;
    int runs = 0;
    {
        CTimerCommandAdapter adapter(&provider, new CFunctionCommand([&] { ++runs; }, &targetDestroyed), true);
        Core::ICommand* first = Registered(provider);
        adapter.SetRefreshTime(20);
        EXPECT_EQ(adapter.GetRefreshTime(), 20u);
        // The three calls are the add from the constructor, the removal of the old command and the
        // add of the new one.
        ASSERT_EQ(provider.calls.size(), 3u);
        EXPECT_FALSE(provider.calls[1].add);
        // Only the address is compared, because the removal gave the old command away for
        // deletion.
        EXPECT_EQ(provider.calls[1].command, first);
        EXPECT_TRUE(provider.calls[1].deleteIt);
        ASSERT_NE(Registered(provider), nullptr);
        EXPECT_EQ(provider.registered.begin()->second, 20);

        adapter.Execute();
        Registered(provider)->Execute();
        EXPECT_EQ(runs, 1);
    }
    EXPECT_TRUE(provider.registered.empty());
    EXPECT_TRUE(provider.calls.back().deleteIt);
    EXPECT_TRUE(targetDestroyed);

    // A target that is not owned is left alone (deleting this one would free
    // stack memory).
    CFunctionCommand kept(nullptr);
    {
        CTimerCommandAdapter adapter(&provider, &kept, false);
        adapter.Execute();
        Registered(provider)->Execute();
    }
    EXPECT_EQ(kept.runs, 1);
}

} // namespace
} // namespace Orrin::System

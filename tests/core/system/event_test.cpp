#include "core/system/event.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/waitable_event.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

TEST(EventTest, SignalledEventStaysSignalledUntilReset)
{
    CEvent event(true);
    for (int timeout : {0, 10, -1, 0})
        EXPECT_TRUE(event.Wait(timeout)) << timeout;
    EXPECT_TRUE(event.Reset());
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, TimedWaitThatRunsOutReportsNotSignalled)
{
    CEvent event(false);
    EXPECT_FALSE(event.Wait(10));
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Wait(10));
}

TEST(EventTest, SetReleasesEveryWaiter)
{
    CEvent event(false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&, i] {
            if (event.Wait(i == 0 ? -1 : 60000))
                ++released;
        });
    EXPECT_TRUE(event.Set());
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released, 3);
}

TEST(WaitableEventTest, TwoSignalsBeforeAWaitReleaseOneWait)
{
    CWaitableEvent event(false);
    EXPECT_TRUE(event.Signal());
    EXPECT_TRUE(event.Signal());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(WaitableEventTest, WaitConsumesAPendingSignalWhateverTheTimeOut)
{
    struct SCase
    {
        bool pending;
        double milliseconds;
        bool expected;
    };
    const SCase cases[] = {
        {true, 0.0, true},
        {false, 0.0, false},
        {false, 0.5, false},
        {true, -1.0, true},
        {true, std::nan(""), true},
        {true, 1e300, true}, // too long for the clock: must not overflow
        {true, std::numeric_limits<double>::infinity(), true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.milliseconds);
        CWaitableEvent event(c.pending);
        EXPECT_EQ(event.Wait(c.milliseconds), c.expected);
        EXPECT_FALSE(event.Wait(0)); // consumed either way
    }
    CWaitableEvent initiallySignalled(true);
    EXPECT_TRUE(initiallySignalled.Wait(0));
}

TEST(WaitableEventTest, OneSignalReleasesOneOfTwoWaiters)
{
    CWaitableEvent event(false);
    std::atomic<int> released{0};
    Testing::CFlag firstReleased;
    auto wait = [&] {
        if (event.Wait(-1) && ++released == 1)
            firstReleased.Set();
    };
    std::thread a(wait);
    std::thread b(wait);
    event.Signal();
    ASSERT_TRUE(firstReleased.Wait());
    // The signal was consumed by that one wait, not left for the other.
    EXPECT_FALSE(event.Wait(0));
    event.Signal();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
}

} // namespace
} // namespace Orrin::System

#include "core/system/event.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/waitable_event.h"
#include "tests/core/system/loop_test_support.h"
#include "tests/core/system/system_test_support.h"
#include "tests/core/system/thread_state.h"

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
    constexpr int kWaiters = 3;
    std::atomic<pid_t> ids[kWaiters] = {};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&, i] {
            ids[i] = Testing::CurrentThreadId();
            // One waits without limit, the others with a time-out.
            if (event.Wait(i == 0 ? -1 : 60000))
                ++released;
        });
    // Every waiter waits before Set: one that came later would find the event
    // signalled, whether or not Set woke the others.
    for (std::atomic<pid_t>& id : ids)
        EXPECT_TRUE(Testing::WaitUntil([&] { return id != 0 && Testing::IsThreadAsleep(id); }));
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(Testing::WaitUntil([&] { return released == kWaiters; }));
    // Should Set have woken only some, the rest get further wake-ups here
    // rather than hang the test.
    while (released < kWaiters)
        event.Set();
    for (std::thread& waiter : waiters)
        waiter.join();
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
    Orrin::Testing::CFlag firstReleased;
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

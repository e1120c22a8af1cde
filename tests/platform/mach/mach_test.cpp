#include <errno.h>
#include <time.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/mach/mach_time.h"
#include "platform/mach/stand_in.h"
#include "platform/mach/sysctl.h"
#include "platform/mach/thread_policy.h"

namespace {

// An independent reading of the clock. Taken before and after a call, it gives the bounds within
// which the converted ticks must lie.
uint64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

TEST(MachStandInTest, AbsoluteTimeFollowsTheTimebase)
{
    // With 1/1 a tick is a nanosecond. With 125/3 it is about 41.67 ns, so a conversion with numer
    // and denom swapped would show.
    for (auto [numer, denom] : {std::pair<uint32_t, uint32_t>{1, 1}, {125, 3}})
    {
        StandIn::Mach::SetTimebase(numer, denom);
        mach_timebase_info_data_t timebase{};
        ASSERT_EQ(mach_timebase_info(&timebase), KERN_SUCCESS);
        EXPECT_EQ(timebase.numer, numer);
        EXPECT_EQ(timebase.denom, denom);
        const uint64_t before = MonotonicNanoseconds();
        const uint64_t ticks = mach_absolute_time();
        const uint64_t after = MonotonicNanoseconds();
        // Multiplying first keeps the fraction that an early division would drop.
        const uint64_t nanoseconds = ticks * timebase.numer / timebase.denom;
        // Whole ticks can fall short by just under one tick, about 42 ns at 125/3, which the added
        // 125 more than covers.
        EXPECT_GE(nanoseconds + numer, before); // a tick's worth of rounding
        EXPECT_LE(nanoseconds, after);
    }
    StandIn::Mach::Reset();
}

TEST(MachStandInTest, ManualClockStandsStillAndMovesOnlyWhenAdvanced)
{
    constexpr uint64_t kHour = 3600ull * 1000000000u;
    StandIn::Mach::SetTimebase(125, 3);
    const uint64_t before = MonotonicNanoseconds();
    StandIn::Mach::UseManualClock();
    const uint64_t frozen = mach_absolute_time();
    EXPECT_GE(frozen * 125 / 3 + 125, before); // stopped at the present reading
    EXPECT_LE(frozen * 125 / 3, MonotonicNanoseconds());
    EXPECT_EQ(mach_absolute_time(), frozen);
    StandIn::Mach::UseManualClock(); // already in use: stays where it is
    EXPECT_EQ(mach_absolute_time(), frozen);
    // 1000000 * 3 / 125 is exactly 24000, so the comparison needs no allowance for rounding.
    StandIn::Mach::AdvanceClock(1000000); // 24000 units of 125/3 ns
    EXPECT_EQ(mach_absolute_time() - frozen, 24000u);

    // Both ways back to the monotonic clock leave a manual one far ahead of it.
    for (const bool reset : {false, true})
    {
        SCOPED_TRACE(reset ? "Reset" : "UseSystemClock");
        StandIn::Mach::AdvanceClock(kHour);
        if (reset)
            StandIn::Mach::Reset();
        else
            StandIn::Mach::UseSystemClock();
        // Read again instead of assuming 125/3, because the conversion must use whatever timebase
        // is in force after either call.
        mach_timebase_info_data_t timebase{};
        mach_timebase_info(&timebase);
        const uint64_t earliest = MonotonicNanoseconds();
        const uint64_t nanoseconds = mach_absolute_time() * timebase.numer / timebase.denom;
        EXPECT_GE(nanoseconds + timebase.numer, earliest);
        // A clock still running an hour ahead would break this upper bound.
        EXPECT_LE(nanoseconds, MonotonicNanoseconds());
    }
}

TEST(MachStandInTest, SysctlAnswersSizesAndRefusals)
{
    size_t size = 0;
    // A null buffer asks only for the size of the value.
    ASSERT_EQ(sysctlbyname("hw.logicalcpu", nullptr, &size, nullptr, 0), 0);
    EXPECT_EQ(size, sizeof(int32_t));
    // Two bytes cannot hold the version text, so the call fails with ENOMEM.
    char small[2];
    size = sizeof(small);
    EXPECT_EQ(sysctlbyname("kern.osproductversion", small, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);
    char version[32];
    // The size is both input and output, so it is set to the buffer's capacity again before the
    // next call.
    size = sizeof(version);
    StandIn::Mach::SetSystemVersion("10.15.7");
    ASSERT_EQ(sysctlbyname("kern.osproductversion", version, &size, nullptr, 0), 0);
    EXPECT_EQ(std::string(version), "10.15.7");
    EXPECT_EQ(sysctlbyname("hw.nothing", version, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    StandIn::Mach::Reset();
}

TEST(MachStandInTest, SchedulingKeepsAPerThreadRecordInThePlatformRange)
{
    // The number of recorded calls is checked exactly below, so the test starts from an empty
    // record.
    StandIn::Mach::Reset();
    int policy = -1;
    sched_param parameters{};
    ASSERT_EQ(Darwin::pthread_getschedparam(pthread_self(), &policy, &parameters), 0);
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_EQ(parameters.sched_priority, 31);
    // 48 is refused and 40 accepted. Both attempts are recorded, which gives the count of 2 below.
    // The error is the return value, not errno.
    parameters.sched_priority = 48;
    EXPECT_EQ(Darwin::pthread_setschedparam(pthread_self(), SCHED_OTHER, &parameters), EINVAL);
    parameters.sched_priority = 40;
    EXPECT_EQ(Darwin::pthread_setschedparam(pthread_self(), SCHED_OTHER, &parameters), 0);
    Darwin::pthread_getschedparam(pthread_self(), &policy, &parameters);
    EXPECT_EQ(parameters.sched_priority, 40);
    EXPECT_EQ(StandIn::Mach::GetSchedParamCalls().size(), 2u);

    // The structure is given four values but the count passed is 3, and the call must be refused.
    thread_time_constraint_policy_data_t data{1, 2, 3, 0};
    EXPECT_EQ(thread_policy_set(pthread_mach_thread_np(pthread_self()), THREAD_TIME_CONSTRAINT_POLICY,
                                reinterpret_cast<thread_policy_t>(&data), 3),
              KERN_INVALID_ARGUMENT);
    EXPECT_EQ(pthread_mach_thread_np(pthread_self()), pthread_mach_thread_np(pthread_self()));
    StandIn::Mach::Reset();
}

} // namespace

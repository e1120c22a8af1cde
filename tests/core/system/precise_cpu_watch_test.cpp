/*
 * Checks a stopwatch that counts ticks and reports milliseconds, under two timebases. The
 * measuring tests bracket Start and Stop with steady clock readings and bound the result by them,
 * so they need no exact timing. The idle tests cover a watch that was never started and the
 * conversions in both directions, including values that do not fit a tick count.
 */
#include "core/system/precise_cpu_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/mach/stand_in.h"

namespace Orrin::System {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Returns once at least the given time has passed since `from`. It may overshoot by any amount, so
// callers take upper bounds from fresh clock readings.
void SpinUntilPassed(Clock::time_point from, double milliseconds)
{
    while (Milliseconds(Clock::now() - from) < milliseconds)
    {
    }
}

class PreciseCPUWatch : public ::testing::TestWithParam<mach_timebase_info_data_t>
{
protected:
    // Must come before a test creates its watch, which reads the timebase at construction.
    void SetUp() override { StandIn::Mach::SetTimebase(GetParam().numer, GetParam().denom); }
    void TearDown() override { StandIn::Mach::SetTimebase(1, 1); }
};

// The stand-in's absolute clock and the steady clock read the same monotonic
// time, so a measured interval lies between the reference readings taken
// just inside and just outside it, whatever the timebase.
constexpr double kConversionSlack = 0.001;

TEST_P(PreciseCPUWatch, MeasuresTheIntervalFromStartToStopAndKeepsIt)
{
    CPreciseCPUWatch watch;
    const auto beforeStart = Clock::now();
    watch.Start();
    const auto afterStart = Clock::now();
    SpinUntilPassed(afterStart, 5.0);
    const auto beforeStop = Clock::now();
    watch.Stop();
    const auto afterStop = Clock::now();

    const double elapsed = watch.GetElapsed();
    // The span from afterStart to beforeStop lies inside the measured one, the span from
    // beforeStart to afterStop around it.
    EXPECT_GE(elapsed, Milliseconds(beforeStop - afterStart) - kConversionSlack);
    EXPECT_LE(elapsed, Milliseconds(afterStop - beforeStart) + kConversionSlack);
    EXPECT_FALSE(watch.IsRunning());

    // Lets time move on, so that a watch still counting would give a different reading.
    SpinUntilPassed(afterStop, 1.0);
    EXPECT_EQ(watch.GetElapsed(), elapsed);
    watch.Stop(); // a second Stop changes nothing
    EXPECT_EQ(watch.GetElapsed(), elapsed);
}

TEST_P(PreciseCPUWatch, ReadsGrowWhileRunningAndStartRestartsFromNow)
{
    CPreciseCPUWatch watch;
    watch.Start();
    const auto started = Clock::now();
    SpinUntilPassed(started, 2.0);
    const double first = watch.GetElapsed();
    SpinUntilPassed(Clock::now(), 1.0);
    const double second = watch.GetElapsed();
    EXPECT_GE(first, 2.0 - kConversionSlack);
    EXPECT_GE(second, first + 1.0 - kConversionSlack);

    const auto beforeRestart = Clock::now();
    // Restarts without a Stop. Had the earlier time been kept, the reading would include the 3 ms
    // or more already spun and break the bound below.
    watch.Start();
    EXPECT_TRUE(watch.IsRunning());
    const double sinceRestart = watch.GetElapsed();
    EXPECT_LE(sinceRestart, Milliseconds(Clock::now() - beforeRestart) + kConversionSlack);
}

INSTANTIATE_TEST_SUITE_P(Timebases, PreciseCPUWatch,
                         ::testing::Values(mach_timebase_info_data_t{1, 1}, mach_timebase_info_data_t{125, 3}),
                         [](const auto& info) {
                             // Gives names such as "125over3", as a slash is not allowed in a test
                             // name.
                             return std::to_string(info.param.numer) + "over" + std::to_string(info.param.denom);
                         });

TEST(PreciseCPUWatchIdle, AWatchNeverStartedReportsZeroEvenAfterStop)
{
    CPreciseCPUWatch watch;
    EXPECT_EQ(watch.GetElapsed(), 0.0);
    watch.Stop();
    EXPECT_EQ(watch.GetElapsed(), 0.0);
    EXPECT_FALSE(watch.IsRunning());
}

TEST(PreciseCPUWatchIdle, ConvertsDurationsWithTheTimebaseReadAtConstruction)
{
    StandIn::Mach::SetTimebase(125, 3);
    CPreciseCPUWatch watch;
    // Changed after construction: a watch that read the timebase on each call would turn 1 ms into
    // 1000000 ticks, not 24000.
    StandIn::Mach::SetTimebase(1, 1);

    // 24 units of 125/3 ns make one microsecond.
    EXPECT_EQ(watch.MillisecondsToTicks(1.0), 24000u);
    EXPECT_DOUBLE_EQ(watch.TicksToMilliseconds(24000), 1.0);
    struct SCase
    {
        double milliseconds;
        uint64_t ticks;
    };
    // Negative values and NaN give 0, and values too large give the maximum. Each needs its own
    // check, since converting an out-of-range double to an integer is undefined.
    for (const SCase& c : {SCase{-5.0, 0}, SCase{0.0, 0}, SCase{std::nan(""), 0},
                           SCase{std::numeric_limits<double>::infinity(), UINT64_MAX}, SCase{1e300, UINT64_MAX}})
        EXPECT_EQ(watch.MillisecondsToTicks(c.milliseconds), c.ticks) << c.milliseconds;
}

} // namespace
} // namespace Orrin::System

/*
 * Checks a curve that records a parameter on a timer, with time in seconds up to 0 on the x axis
 * and the parameter's range on the y axis. Duration and refresh time set the size of the ring that
 * holds the samples. Each tick adds the parameter's current value and raises a change event unless
 * the recorder is paused or disconnected. Times older than the recording read as the parameter's
 * default, or as 0 after a disconnect.
 */
#include "datamodel/objects/curve_from_param_over_time.h"

#include <climits>
#include <memory>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "tests/datamodel/objects/link_test_support.h"
#include "tests/datamodel/objects/time_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

class CurveOverTimeTest : public ::testing::Test, protected Testing::CTimeFixture
{
protected:
    CurveOverTimeTest()
    {
        // Maximum, default and value all differ, so a test can tell a recorded sample of 0.5 from
        // the fallback of 0.3.
        param.GetWritableInfo().SetMax(1.0);
        param.GetWritableInfo().SetDefault(0.3);
        param.SetValue(0.5);
    }

    // The curve follows this parameter by address, so the parameter is declared first and outlives
    // it.
    CCaptureParam param;
    CCurveFromParamOverTime curve{&param, &timers};
};

TEST_F(CurveOverTimeTest, TheRecordingIsSizedForTheDurationAtThePeriod)
{
    EXPECT_EQ(timers.GetPeriod(), 50);
    EXPECT_EQ(curve.GetRefreshTime(), 50u);
    EXPECT_EQ(curve.GetRecording().GetRingSize(), 256) << "10 s at 50 ms: 200 samples";
    // 5000 ms at 50 ms is 100 samples, which fit in 128; 2000 ms is 40 samples, which fit in 64.
    // The duration also sets the start of the time axis, here -2 s.
    curve.SetDurationMs(5000);
    EXPECT_EQ(curve.GetRecording().GetRingSize(), 128);
    curve.SetDurationMs(2000);
    EXPECT_EQ(curve.GetRecording().GetRingSize(), 64);
    const IConstParamInfo& time = curve.GetInfo().GetXParamInfo();
    EXPECT_STREQ(time.GetName(), "time");
    EXPECT_STREQ(time.GetUnit(), "s");
    EXPECT_EQ(time.GetMin(), -2.0);
    EXPECT_EQ(time.GetMax(), 0.0);
    EXPECT_EQ(time.GetDefault(), 0.0);
}

TEST_F(CurveOverTimeTest, APeriodBelowOneMillisecondIsKeptAsOneAndNeverRegisteredAtZero)
{
    curve.SetRefreshTime(0);
    EXPECT_EQ(curve.GetRefreshTime(), 1u);
    EXPECT_EQ(timers.GetPeriod(), 1);
    EXPECT_EQ(curve.GetRecording().GetRingSize(), 16384) << "10000 samples";
}

TEST_F(CurveOverTimeTest, AnUnreasonableDurationIsHeldToABoundedRecording)
{
    curve.SetRefreshTime(1);
    // At 1 ms this asks for more than two billion samples, so the ring stops at its upper limit.
    // The negative duration below ends at the lower limit of 2.
    curve.SetDurationMs(INT_MAX);
    EXPECT_EQ(curve.GetRecording().GetRingSize(), CCurveFromParamOverTime::kMaxPointsCount);
    curve.SetDurationMs(-5000);
    EXPECT_EQ(curve.GetRecording().GetRingSize(), 2);
    // Calls the size calculation directly with a quotient far beyond the range of an int, which
    // must be limited before any conversion.
    EXPECT_EQ(GetSweptPointsCount(1e300, 1.0), CCurveFromParamOverTime::kMaxPointsCount);
}

TEST_F(CurveOverTimeTest, BeforeTheFirstSampleTheCurveIsTheParametersDefault)
{
    // The points include one older than the 10 s history and one after time 0; with no samples
    // they all get the fallback.
    for (double x : {-5.0, -0.1, 0.0, 1.0})
        EXPECT_EQ(curve.GetValue().GetValue(x), 0.3) << x;
}

TEST_F(CurveOverTimeTest, EveryTickAddsTheValueAndRaisesValueChanged)
{
    CChangeCounter changes(curve.GetValueChangedEvent());
    Tick(50);
    param.SetValue(0.7);
    Tick(50);
    EXPECT_EQ(changes.count, 2);
    const Math::IFunction& trace = curve.GetValue();
    // Sample times are single-precision seconds.
    EXPECT_DOUBLE_EQ(trace.GetValue(0.0), 0.7);
    EXPECT_NEAR(trace.GetValue(-0.05), 0.5, 1e-6);
    // The samples are 0.5 at -0.05 s and 0.7 at 0, and the curve is linear between them, so the
    // midpoint gives 0.6.
    EXPECT_NEAR(trace.GetValue(-0.025), 0.6, 1e-6);
    EXPECT_EQ(trace.GetValue(-1.0), 0.3) << "before the oldest sample";
}

TEST_F(CurveOverTimeTest, APausedRecorderAddsNoSampleAndRaisesNothing)
{
    CChangeCounter changes(curve.GetValueChangedEvent());
    curve.SetPaused(true);
    EXPECT_TRUE(curve.IsPaused());
    Tick(50);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(curve.GetRecording().GetPointsCount(), 0);
    // Resuming doesn't make up for the tick missed during the pause: the next tick adds a single
    // sample.
    curve.SetPaused(false);
    Tick(50);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(curve.GetRecording().GetPointsCount(), 1);
}

TEST_F(CurveOverTimeTest, TheYAxisFollowsTheParametersInfo)
{
    EXPECT_EQ(curve.GetInfo().GetYParamInfo().GetMax(), 1.0);
    param.GetWritableInfo().SetMax(4.0);
    param.GetWritableInfo().SetDefault(2.0);
    EXPECT_EQ(curve.GetInfo().GetYParamInfo().GetMax(), 4.0);
    EXPECT_EQ(curve.GetValue().GetValue(0.0), 2.0) << "the fallback is the new default";
}

TEST_F(CurveOverTimeTest, DisconnectKeepsTheRecordingButStopsAddingWithoutAnEvent)
{
    Tick(50);
    CChangeCounter changes(curve.GetValueChangedEvent());
    // Unlike the surface recorded from a curve, this one disconnects silently, so listeners aren't
    // told that the fallback has changed.
    curve.Disconnect();
    EXPECT_EQ(changes.count, 0);
    Tick(50);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(curve.GetRecording().GetPointsCount(), 1);
    EXPECT_EQ(curve.GetValue().GetValue(0.0), 0.5);
    EXPECT_EQ(curve.GetValue().GetValue(-1.0), 0.0) << "the fallback is 0 once disconnected";
    param.GetWritableInfo().SetDefault(0.9);
    EXPECT_EQ(curve.GetValue().GetValue(-1.0), 0.0) << "the parameter's info is no longer followed";
}

TEST_F(CurveOverTimeTest, TheTimerGoesWithTheObject)
{
    {
        CCurveFromParamOverTime other(&param, &timers);
        // With a second recorder alive GetPeriod answers -1. Its return to 50 after the inner
        // scope shows that the destroyed recorder's timer is gone and the fixture's remains.
        EXPECT_EQ(timers.GetPeriod(), -1);
    }
    EXPECT_EQ(timers.GetPeriod(), 50);
}

TEST_F(CurveOverTimeTest, TheCaptureStateIsNeverSetAndTheTextIsTheName)
{
    EXPECT_FALSE(curve.IsCapturing());
    const std::unique_ptr<char[]> text(curve.GetValueAsText());
    EXPECT_STREQ(text.get(), "");
}

} // namespace
} // namespace Orrin::DataModel::Objects

/*
 * Checks a surface that records a curve on a timer, with time in seconds up to 0 on its x axis and
 * the curve's own x and y axes as its y and z axes. The fixture gives the curve its axis ranges
 * and connects it; the tests then advance the clock with Tick and read the result through GetValue
 * and GetRecording. A change counter attached in mid-test counts just the notifications raised
 * after that point.
 */
#include "datamodel/objects/capture_surface_from_curve_over_time.h"

#include <gtest/gtest.h>

#include "datamodel/objects/capture_curve.h"
#include "math/formula/formula_builder.h"
#include "tests/datamodel/objects/time_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

CParamInfo Range(const char* name, double min, double max, double defaultValue)
{
    return CParamInfo(kParamTypeContinuous, name, nullptr, nullptr, nullptr, min, max, defaultValue);
}

class SurfaceOverTimeTest : public ::testing::Test, protected Testing::CTimeFixture
{
protected:
    SurfaceOverTimeTest()
    {
        curve.GetWritableInfo().SetXParamInfo(Range("frequency", 20.0, 20000.0, 1000.0));
        curve.GetWritableInfo().SetYParamInfo(Range("level", -60.0, 0.0, -6.0));
        surface.SetCurve(&curve);
    }

    // The surface keeps following the curve it was given by address, so the curve is declared
    // first and is destroyed last.
    CCaptureCurve curve;
    CCaptureSurfaceFromCurveOverTime surface{nullptr, &timers};
};

TEST_F(SurfaceOverTimeTest, TheRecordingIsSizedForTheDefaultHistory)
{
    EXPECT_EQ(timers.GetPeriod(), 100);
    EXPECT_EQ(surface.GetRecording().GetRingSize(), 128) << "10 s at 100 ms: 100 curves";
    CChangeCounter changes(surface.GetValueChangedEvent());
    surface.SetDurationMs(2000);
    EXPECT_EQ(changes.count, 1) << "unlike the curve, the surface announces a new duration";
    EXPECT_EQ(surface.GetInfo().GetXParamInfo().GetMin(), -2.0);
    // 2000 ms at 100 ms makes 20 curves, and the ring grows in powers of two, so 32 is the
    // smallest that holds them.
    EXPECT_EQ(surface.GetRecording().GetRingSize(), 32);
    // A period of 0 is raised to 1 ms, both in the value read back and in the timer registered.
    surface.SetRefreshTime(0);
    EXPECT_EQ(surface.GetRefreshTime(), 1u);
    EXPECT_EQ(timers.GetPeriod(), 1);
}

TEST_F(SurfaceOverTimeTest, TheYAndZAxesFollowTheCurvesXAndYAxes)
{
    EXPECT_STREQ(surface.GetInfo().GetYParamInfo().GetName(), "frequency");
    EXPECT_STREQ(surface.GetInfo().GetZParamInfo().GetName(), "level");
    EXPECT_EQ(surface.GetValue().GetValue(0.0, 500.0), -6.0) << "before the first sample: the y-axis default";
    CChangeCounter changes(surface.GetValueChangedEvent());
    curve.GetWritableInfo().SetXParamInfo(Range("note", 0.0, 127.0, 60.0));
    curve.GetWritableInfo().SetYParamInfo(Range("gain", 0.0, 2.0, 1.0));
    EXPECT_STREQ(surface.GetInfo().GetYParamInfo().GetName(), "note");
    EXPECT_EQ(surface.GetInfo().GetYParamInfo().GetMax(), 127.0);
    EXPECT_STREQ(surface.GetInfo().GetZParamInfo().GetName(), "gain");
    EXPECT_EQ(surface.GetValue().GetValue(0.0, 500.0), 1.0);
    EXPECT_EQ(changes.count, 0) << "following the info raises no value change";
}

TEST_F(SurfaceOverTimeTest, EveryTickStoresTheCurveAsItIs)
{
    CChangeCounter changes(surface.GetValueChangedEvent());
    // The first tick stores the identity and the second stores 2*x, so two different curves lie
    // 100 ms apart in the history.
    Tick(100);
    const std::unique_ptr<Math::IFunction> doubled(Math::BuildFunctionFromFormula("2*x", "x"));
    curve.SetValue(*doubled);
    Tick(100);
    EXPECT_EQ(changes.count, 2);
    const Math::IBinaryFunction& history = surface.GetValue();
    EXPECT_DOUBLE_EQ(history.GetValue(0.0, 3.0), 6.0);
    // Sample times are single-precision seconds.
    EXPECT_NEAR(history.GetValue(-0.1, 3.0), 3.0, 1e-5) << "the identity curve of the first sample";
    // Halfway between the samples the surface interpolates: at y = 3 the curves give 3 and 6,
    // hence 4.5.
    EXPECT_NEAR(history.GetValue(-0.05, 3.0), 4.5, 1e-5);
    surface.SetPaused(true);
    Tick(100);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(surface.GetRecording().GetPointsCount(), 2);
}

TEST_F(SurfaceOverTimeTest, DisconnectRaisesValueChangedAndFallsBackToFlatZero)
{
    CChangeCounter changes(surface.GetValueChangedEvent());
    // No tick has run yet, so the recording is empty and the lookup shows the fallback, which
    // drops from the level default of -6 to 0.
    surface.Disconnect();
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(surface.GetValue().GetValue(-1.0, 5.0), 0.0);
    Tick(100);
    EXPECT_EQ(changes.count, 1);
    EXPECT_FALSE(surface.IsCapturing());
}

} // namespace
} // namespace Orrin::DataModel::Objects

/*
 * Checks parameters whose value is computed from other captured objects: a curve read at one
 * parameter, or a surface read at two. Changes and gestures of the inputs are passed on as the
 * value's own events, which change counters tally. When an input is missing, the value falls back
 * to the default of the output axis, and that axis also supplies the info. The tests connect, swap
 * and disconnect inputs, some in the middle of a gesture, to pin down which events still arrive.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_curve_value_param.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_surface.h"
#include "datamodel/objects/capture_surface_value_param.h"
#include "math/binary_functions.h"
#include "math/constant.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

class CurveValueParamTest : public ::testing::Test
{
protected:
    CurveValueParamTest()
    {
        // The range is wide enough for the values the tests set, negative ones included, and the
        // default of -6 for the y axis can't be mistaken for a plain 0.
        x.GetWritableInfo().SetMin(-10.0);
        x.GetWritableInfo().SetMax(10.0);
        curve.GetWritableInfo().SetYParamInfo(
            CParamInfo(kParamTypeContinuous, "level", "dB", nullptr, nullptr, -60.0, 0.0, -6.0));
    }

    CCaptureParam x;
    CCaptureCurve curve; // the identity
};

TEST_F(CurveValueParamTest, OverTheIdentityTheValueFollowsTheXParameter)
{
    CCaptureCurveValueParam value(&curve, &x);
    CChangeCounter changes(value.GetValueChangedEvent());
    for (double v : {-3.5, 0.25, 7.0})
    {
        x.SetValue(v);
        EXPECT_EQ(value.GetValue(), v);
    }
    EXPECT_EQ(changes.count, 3);
}

TEST_F(CurveValueParamTest, OverAConstantCurveEveryChangeOfXIsStillAnnounced)
{
    // The second argument of 1 hands the constant over to the curve, which then deletes it.
    CCaptureCurve flat(new Math::CConstantFunction(4.0), 1);
    CCaptureCurveValueParam value(&flat, &x);
    CChangeCounter changes(value.GetValueChangedEvent());
    x.SetValue(1.0);
    // The result stays 4 for both writes, so the count of 2 shows that the parameter announces the
    // change of its input without comparing results.
    x.SetValue(2.0);
    EXPECT_EQ(value.GetValue(), 4.0);
    EXPECT_EQ(changes.count, 2);
}

TEST_F(CurveValueParamTest, AMissingInputGivesTheInfosDefault)
{
    CCaptureCurveValueParam none;
    EXPECT_EQ(none.GetValue(), 0.0);
    CCaptureCurveValueParam value(&curve, nullptr);
    EXPECT_EQ(value.GetValue(), -6.0) << "the curve's y-axis default";
    // Connecting the missing input later is enough to leave the fallback: the identity at 2 gives
    // 2.
    value.SetXParam(&x);
    x.SetValue(2.0);
    EXPECT_EQ(value.GetValue(), 2.0);
}

TEST_F(CurveValueParamTest, TheInfoFollowsTheCurvesYAxis)
{
    CCaptureCurveValueParam value(&curve, &x);
    x.SetValue(-3.0);
    // The new range starts at 0 while x is still -3, so the text shows at once whether the value
    // is clamped to the new axis and whether the new unit is used.
    curve.GetWritableInfo().SetYParamInfo(
        CParamInfo(kParamTypeContinuous, "gain", "%", nullptr, nullptr, 0.0, 100.0, 50.0));
    EXPECT_EQ(value.GetInfo().GetMax(), 100.0);
    const std::unique_ptr<char[]> text(value.GetValueAsText());
    EXPECT_STREQ(text.get(), "-3.00 %") << "neither clamped nor cached";
}

TEST_F(CurveValueParamTest, OverlappingGesturesGiveOneBeginAndOneEnd)
{
    CCaptureCurveValueParam value(&curve, &x);
    CChangeCounter begins(value.GetBeginCaptureEvent());
    CChangeCounter ends(value.GetEndCaptureEvent());
    x.BeginCapture();
    curve.BeginCapture();
    // The curve is still in its gesture, so the capture goes on until the last input lets go.
    x.EndCapture();
    EXPECT_TRUE(value.IsCapturing());
    EXPECT_EQ(ends.count, 0);
    curve.EndCapture();
    EXPECT_FALSE(value.IsCapturing());
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
}

TEST_F(CurveValueParamTest, AnInputLetGoMidGestureEndsItsPartOfTheGesture)
{
    CCaptureCurveValueParam value(&curve, &x);
    CChangeCounter begins(value.GetBeginCaptureEvent());
    CChangeCounter ends(value.GetEndCaptureEvent());
    x.BeginCapture();
    CCaptureParam other;
    // The old x was the one input in a gesture, so replacing it must close the gesture; otherwise
    // the begin would stay without an end.
    value.SetXParam(&other);
    EXPECT_FALSE(value.IsCapturing());
    EXPECT_EQ(ends.count, 1);
    x.EndCapture();
    EXPECT_EQ(ends.count, 1) << "the old input no longer reaches the parameter";

    // An input already in a gesture when connected joins with its next one.
    curve.BeginCapture();
    value.Disconnect();
    EXPECT_EQ(ends.count, 2);
    // The curve is reconnected while its gesture still runs. That gesture isn't counted, so its
    // end below must not raise a third end event.
    value.SetCurve(&curve);
    EXPECT_FALSE(value.IsCapturing());
    curve.EndCapture();
    EXPECT_EQ(ends.count, 2);
    EXPECT_EQ(begins.count, 2);
}

TEST(SurfaceValueParamTest, TheValueIsTheSurfaceAtBothParametersOrTheDefault)
{
    // Passing 0 leaves the sum function with its provider, so the surface doesn't delete it.
    CCaptureSurface surface(Math::GetSumFunction(), 0);
    surface.GetWritableInfo().SetZParamInfo(
        CParamInfo(kParamTypeContinuous, "z", nullptr, nullptr, nullptr, 0.0, 10.0, 2.5));
    CCaptureParam x;
    CCaptureParam y;
    x.GetWritableInfo().SetMax(10.0);
    y.GetWritableInfo().SetMax(10.0);
    x.SetValue(3.0);
    y.SetValue(4.0);
    CCaptureSurfaceValueParam value(&surface, &x);
    EXPECT_EQ(value.GetValue(), 2.5) << "without the y parameter: the z axis default";
    value.SetYParam(&y);
    EXPECT_EQ(value.GetValue(), 7.0);
    CChangeCounter changes(value.GetValueChangedEvent());
    CChangeCounter begins(value.GetBeginCaptureEvent());
    CChangeCounter ends(value.GetEndCaptureEvent());
    y.SetValue(5.0);
    EXPECT_EQ(value.GetValue(), 8.0);
    // Three gestures overlap without a gap, so they merge into one begin and one end, and the
    // change count stays at the single write to y.
    y.BeginCapture();
    surface.BeginCapture();
    x.BeginCapture();
    y.EndCapture();
    surface.EndCapture();
    x.EndCapture();
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    surface.GetWritableInfo().SetZParamInfo(CParamInfo(kParamTypeContinuous, "z", nullptr, nullptr, nullptr, 0, 1, 0.5));
    EXPECT_EQ(value.GetInfo().GetMax(), 1.0);
    // The z axis info outlives the connection: the fallback is its latest default, 0.5, and no
    // longer the 2.5 from the start.
    value.Disconnect();
    EXPECT_EQ(value.GetValue(), 0.5);
    x.SetValue(1.0);
    EXPECT_EQ(changes.count, 1);
}

} // namespace
} // namespace Orrin::DataModel::Objects

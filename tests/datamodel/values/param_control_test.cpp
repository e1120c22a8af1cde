/*
 * Checks the viewer and the control that sit between a parameter and a widget working in positions
 * from 0 to 1. Values travel from the parameter to the position through the info's range, and the
 * control also writes positions back as values. Gestures run both ways: the viewer reports those
 * made on the parameter, while the control passes its own on to the parameter. The tests register
 * their counters and logs before the action they measure, because the expected counts include
 * events raised by connecting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "datamodel/objects/capture_param.h"
#include "datamodel/values/param_control.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Controls {
namespace {

using Objects::CCaptureParam;
using Objects::kParamTypeContinuous;
using Objects::kParamTypeInteger;

// Fills in the parameter's own info. The tests call it before they set a value, so that the range
// is already in place when the value arrives.
void Describe(CCaptureParam& param, unsigned type, double min, double max, double defaultValue)
{
    Objects::CParamInfo& info = param.GetWritableInfo();
    info.SetType(type);
    info.SetMin(min);
    info.SetMax(max);
    info.SetDefault(defaultValue);
}

TEST(ParamViewer, FollowsTheValueAndMirrorsTheParametersGestures)
{
    CCaptureParam param;
    Describe(param, kParamTypeContinuous, 0.0, 10.0, 0.0);
    param.SetValue(5.0);
    CParamViewer viewer;
    // Watching starts before Connect, so the first event counted is the one raised by connecting:
    // 5.0 in 0..10 moves the position to 0.5.
    Testing::CChangeCounter moved(viewer.GetParamChangedEvent());
    viewer.Connect(param);
    EXPECT_EQ(viewer.GetPosition(), 0.5);
    EXPECT_EQ(moved.count, 1);

    param.SetValue(2.0);
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.2);
    EXPECT_EQ(moved.count, 2);
    viewer.SetReverse(true); // a configuration change moves it too
    EXPECT_DOUBLE_EQ(viewer.GetPosition(), 0.8);

    // A gesture on the parameter shows up in the viewer's GetParamCapture, while the viewer's own
    // capture state stays untouched.
    param.BeginCapture();
    EXPECT_TRUE(viewer.GetParamCapture().IsCapturing());
    EXPECT_FALSE(viewer.IsCapturing());
    param.EndCapture();
    EXPECT_FALSE(viewer.GetParamCapture().IsCapturing());

    viewer.Disconnect();
    param.SetValue(9.0);
    // The three events are the connection, the value 2.0 and the reversal. Setting 9.0 after
    // Disconnect adds none.
    EXPECT_EQ(moved.count, 3);
    EXPECT_EQ(viewer.GetParam(), nullptr);
    EXPECT_FALSE(viewer.IsValueVisible());
}

TEST(ParamViewer, TellsWhetherTheValueIsInRangeAndInView)
{
    CCaptureParam param;
    // With clipping off the parameter can hold 1.5, above its maximum of 1.0.
    param.SetClipValue(false);
    Describe(param, kParamTypeContinuous, 0.0, 1.0, 0.0);
    CParamViewer viewer(&param);
    param.SetValue(1.5);
    EXPECT_TRUE(viewer.IsValueOutOfRange());
    EXPECT_FALSE(viewer.IsValueVisible());
    param.SetValue(0.8);
    EXPECT_FALSE(viewer.IsValueOutOfRange());
    EXPECT_TRUE(viewer.IsValueVisible());
    viewer.SetZoom(2.0); // the lower half is shown
    // Visible and in range are separate answers: 0.8 is still inside 0..1, but the zoomed view
    // ends at 0.5.
    EXPECT_FALSE(viewer.IsValueVisible());
}

TEST(ParamControl, GesturesBracketTheParametersGestures)
{
    CCaptureParam param;
    CParamControl control(&param);
    Testing::CEventLog log;
    log.Watch(control.GetBeginCaptureEvent(), "control-begin");
    log.Watch(control.GetEndCaptureEvent(), "control-end");
    log.Watch(param.GetBeginCaptureEvent(), "param-begin");
    log.Watch(param.GetEndCaptureEvent(), "param-end");

    control.BeginCapture();
    // A second begin during an open gesture adds nothing to the log, and the two ends below
    // likewise log one pair. The order is nested: the control opens first and closes last.
    control.BeginCapture();
    EXPECT_EQ(log.Take(), "control-begin param-begin");
    control.EndCapture();
    control.EndCapture();
    EXPECT_EQ(log.Take(), "param-end control-end");
}

TEST(ParamControl, AReconnectionMovesAnOpenGestureToTheNewParameter)
{
    CCaptureParam first;
    CCaptureParam second;
    CParamControl control(&first);
    control.BeginCapture();
    // The gesture is closed on the old parameter and opened on the new one, so neither is left
    // with an unmatched begin. Disconnect closes it on the parameter, but the control's own
    // gesture stays open until its EndCapture.
    control.Connect(second);
    EXPECT_FALSE(first.IsCapturing());
    EXPECT_TRUE(second.IsCapturing());
    control.Disconnect();
    EXPECT_FALSE(second.IsCapturing());
    EXPECT_TRUE(control.IsCapturing());
}

TEST(ParamControl, SetsPositionsAndDefaultsOnlyWhileEnabled)
{
    CCaptureParam param;
    Describe(param, kParamTypeInteger, 0.0, 10.0, 4.0);
    CParamControl control(&param);
    control.MapPosition(0.34);
    // 0.34 of 0..10 is 3.4, which the integer type rounds to 3. The position 7.0 below is past the
    // end and gives the maximum.
    EXPECT_EQ(param.GetValue(), 3.0);
    control.MapPosition(7.0);
    EXPECT_EQ(param.GetValue(), 10.0);
    // What a wheel step over a single position computes (0 / 0).
    control.MapPosition(std::nan(""));
    EXPECT_EQ(param.GetValue(), 10.0);
    // The same with a continuous type, which does no rounding, and with the sign of the NaN
    // flipped: the old value has to stay.
    CCaptureParam continuous;
    Describe(continuous, kParamTypeContinuous, 0.0, 1.0, 0.5);
    continuous.SetValue(0.25);
    CParamControl continuousControl(&continuous);
    continuousControl.MapPosition(-std::nan(""));
    EXPECT_EQ(continuous.GetValue(), 0.25);
    control.ResetToDefault();
    EXPECT_EQ(param.GetValue(), 4.0);

    Testing::CChangeCounter enabledChanged(control.GetEnabledChangedEvent());
    control.SetEnabled(false);
    control.SetEnabled(false);
    EXPECT_EQ(enabledChanged.count, 1);
    control.MapPosition(0.0);
    // Disabling the control does not lock the parameter itself. 6.0 differs from the default 4.0,
    // so a reset that got through would show.
    param.SetValue(6.0);
    control.ResetToDefault();
    EXPECT_EQ(param.GetValue(), 6.0);
    EXPECT_EQ(control.GetCoarseRatio(), 5.0);
}

TEST(ParamControl, FineSteps)
{
    CCaptureParam continuous;
    Describe(continuous, kParamTypeContinuous, 0.0, 1.0, 0.0);
    CParamControl unbounded(&continuous);
    unbounded.SetFineSteps(true);
    EXPECT_TRUE(unbounded.IsFineSteps());
    // A continuous range has no number of steps, reported as -1, so there is no limit that fine
    // steps could exceed.
    EXPECT_EQ(unbounded.GetStepsCount(), -1);

    // 0..10 allows 11 steps, not 101: refused.
    CCaptureParam small;
    Describe(small, kParamTypeInteger, 0.0, 10.0, 0.0);
    CParamControl refused(&small);
    Testing::CChangeCounter configChanged(refused.GetConfigChangedEvent());
    refused.SetFineSteps(true);
    EXPECT_FALSE(refused.IsFineSteps());
    EXPECT_EQ(refused.GetStepsCount(), 11);
    // A refused request leaves the configuration as it was and raises no event.
    EXPECT_EQ(configChanged.count, 0);

    CCaptureParam wide;
    Describe(wide, kParamTypeInteger, 0.0, 1000.0, 0.0);
    CParamControl fine(&wide);
    // 11 steps are 10 intervals. The factor of 10 makes them 100 intervals, or 101 steps, which
    // fit into the 1001 whole numbers of 0..1000.
    fine.SetStepsCount(11);
    fine.SetFineSteps(true);
    EXPECT_TRUE(fine.IsFineSteps());
    EXPECT_EQ(fine.GetStepsCount(), 101);
    fine.SetFineStepsFactor(5); // re-applied with the new factor
    // 10 intervals times 5, plus 1. The factor applies to the original 11 steps, not to the 101
    // already in force.
    EXPECT_EQ(fine.GetStepsCount(), 51);
    fine.SetFineSteps(false);
    EXPECT_EQ(fine.GetStepsCount(), 11);
    // A factor below 1 would leave no intervals, so 0 is raised to 1.
    fine.SetFineStepsFactor(0);
    EXPECT_EQ(fine.GetFineStepsFactor(), 1);
}

} // namespace
} // namespace Orrin::DataModel::Controls

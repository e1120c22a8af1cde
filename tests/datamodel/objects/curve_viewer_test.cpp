/*
 * Drives a curve viewer and compares the events it raises, in order, with an expected list. The
 * fixture records each event as a short string; a case typically connects the curve, clears what
 * connecting recorded, then acts on the viewer, an axis config or the curve itself. Heights are
 * read with GetPositionAt, clipped or not, for the curve 2*x over x and y ranges of 0 to 1.
 */
#include "datamodel/objects/curve_viewer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_curve.h"
#include "math/formula/formula_builder.h"
#include "tests/datamodel/values/event_recorder.h"

namespace Orrin::DataModel::Controls {
namespace {

using Objects::CCaptureCurve;
using Objects::CParamInfo;
using Objects::kParamTypeContinuous;

using Seen = std::vector<std::string>;

class CurveViewerTest : public ::testing::Test
{
protected:
    CurveViewerTest()
    {
        // The curve is not connected yet, so the range changes that follow leave no entry in
        // events.
        Testing::WatchViewer(events, viewer);
        curve.GetWritableInfo().SetXParamInfo(CParamInfo(kParamTypeContinuous, "x", nullptr, nullptr, nullptr, 0, 1, 0));
        curve.GetWritableInfo().SetYParamInfo(CParamInfo(kParamTypeContinuous, "y", nullptr, nullptr, nullptr, 0, 1, 0));
    }

    // Declared before viewer and so destroyed after it: a test may end while still connected, and
    // the curve outlives the viewer.
    CCaptureCurve curve{Math::BuildFunctionFromFormula("2*x", "x"), 1};
    CCurveViewer viewer;
    Testing::CEventRecorder events;
};

TEST_F(CurveViewerTest, ConnectingRaisesOneUpdateAndDisconnectingNothing)
{
    viewer.Connect(curve);
    EXPECT_EQ(events.seen, Seen{"update"}) << "binding the axes is not a configuration change of the viewer";
    EXPECT_EQ(viewer.GetCurve(), &curve);
    EXPECT_EQ(viewer.GetYAxisConfig().GetInfo(), &curve.GetInfo().GetYParamInfo());
    viewer.Disconnect();
    // The list still holds just the update from Connect, so Disconnect added nothing.
    EXPECT_EQ(events.seen, Seen{"update"});
    EXPECT_EQ(viewer.GetCurve(), nullptr);
    EXPECT_EQ(viewer.GetYAxisConfig().GetInfo(), nullptr);
}

TEST_F(CurveViewerTest, AYZoomRaisesZoomChangedThenConfigChangedAndUpdate)
{
    viewer.Connect(curve);
    // Drops the update raised by Connect, leaving the list to what the zoom causes.
    events.seen.clear();
    viewer.GetYAxisConfig().SetZoom(2.0);
    EXPECT_EQ(events.seen, (Seen{"zoom", "config", "update"}));
}

TEST_F(CurveViewerTest, SetVerticalTwiceRaisesOneConfigChangedAndOneUpdate)
{
    viewer.SetVertical(true);
    viewer.SetVertical(true);
    EXPECT_TRUE(viewer.IsVertical());
    // The second call finds the flag already set and must stay silent.
    EXPECT_EQ(events.seen, (Seen{"config", "update"}));
}

TEST_F(CurveViewerTest, TheCurvesChangesAndGesturesReachTheWidget)
{
    viewer.Connect(curve);
    events.seen.clear();
    curve.BeginCapture();
    EXPECT_TRUE(viewer.IsCapturing());
    const std::unique_ptr<Math::IFunction> half(Math::BuildFunctionFromFormula("x/2", "x"));
    curve.SetValue(*half);
    curve.EndCapture();
    EXPECT_EQ(events.seen, (Seen{"begin", "update", "end"}));
    viewer.Disconnect();
    curve.BeginCapture();
    // Still the three entries from before: the curve's second gesture no longer reaches the
    // disconnected viewer.
    EXPECT_EQ(events.seen.size(), 3u);
    EXPECT_FALSE(viewer.IsCapturing());
}

TEST_F(CurveViewerTest, ClippingHoldsTheHeightWithinTheRange)
{
    viewer.Connect(curve);
    for (double p : {0.0, 0.25, 0.5, 0.75, 1.0})
    {
        EXPECT_LE(viewer.GetPositionAt(true, p), 1.0) << p;
        // Unclipped, 0.75 gives 1.5, above the y range's maximum of 1; the clipped height stops at
        // 1.
        EXPECT_DOUBLE_EQ(viewer.GetPositionAt(false, p), 2.0 * p);
    }
    EXPECT_EQ(viewer.GetPositionAt(true, 0.75), 1.0);
}

TEST_F(CurveViewerTest, WithoutACurveThePositionIsTheYAxisDefault)
{
    EXPECT_EQ(viewer.GetPositionAt(false, 0.5), 0.0);
    EXPECT_FALSE(viewer.IsCapturing());
    const CParamInfo range(kParamTypeContinuous, "y", nullptr, nullptr, nullptr, 0.0, 2.0, 0.5);
    viewer.GetYAxisConfig().SetInfo(&range);
    // The default is mapped into its range, (0.5 - 0) / (2 - 0) = 0.25, and the position 0.9 plays
    // no part.
    EXPECT_EQ(viewer.GetPositionAt(false, 0.9), 0.25);
    // The axis config was given the address of range, a local that dies before the fixture's
    // viewer, so the viewer is disconnected while range still exists.
    viewer.Disconnect();
}

TEST_F(CurveViewerTest, ResetStepsTakesTheStepsFromTheRangesAgain)
{
    viewer.Connect(curve);
    viewer.GetXAxisConfig().SetStepsCount(5);
    viewer.ResetSteps();
    // With the hand-set 5 dropped, -1 is what the axis reports for the curve's continuous x range.
    EXPECT_EQ(viewer.GetXAxisConfig().GetStepsCount(), -1);
}

} // namespace
} // namespace Orrin::DataModel::Controls

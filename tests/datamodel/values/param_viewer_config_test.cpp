/*
 * Checks how a viewer configuration converts between a parameter's value and a control position,
 * where 0 to 1 is the visible span. A CParamInfo supplies the type and range, and the config's
 * zoom, step, direction and scale settings shape the result. The config keeps using the info it
 * was given rather than a snapshot, so a later SetMax on the info changes the conversions. Change
 * counters attached to the config's events show how often the setters raise them.
 */
#include <climits>

#include <gtest/gtest.h>

#include "datamodel/values/param_viewer_config.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Controls {
namespace {

using Objects::CParamInfo;
using Objects::kParamTypeBoolean;
using Objects::kParamTypeContinuous;
using Objects::kParamTypeInteger;

TEST(ParamViewerConfig, ABooleanRoundsThePositionToItsStepBeforeTheValue)
{
    const CParamInfo info(kParamTypeBoolean, nullptr, nullptr, nullptr, nullptr, -1.0, 1.0);
    const CParamViewerConfig config(&info);
    EXPECT_EQ(config.GetStepsCount(), 2);
    // With two steps, 0.6 rounds to step 1 and gives the max 1.0, while 0.4 rounds to step 0 and
    // gives -1.0. The tie at 0.5 goes up.
    EXPECT_EQ(config.PositionToValue(0.6), 1.0);
    EXPECT_EQ(config.PositionToValue(0.4), -1.0);
    EXPECT_EQ(config.PositionToValue(0.5), 1.0);
    EXPECT_EQ(config.ValueToPosition(true, 1.0), 1.0);
}

TEST(ParamViewerConfig, AnIntegerRangeHasOnePositionPerValue)
{
    const CParamInfo info(kParamTypeInteger, nullptr, nullptr, nullptr, nullptr, 0.0, 10.0);
    const CParamViewerConfig config(&info);
    EXPECT_EQ(config.GetPositionsCount(), 11);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(true, 3.0), 0.3);
    // 0.34 x 10 is 3.4, which rounds to the integer 3.
    EXPECT_EQ(config.PositionToValue(0.34), 3.0);
    EXPECT_EQ(config.PositionToValue(2.0), 20.0); // positions are not limited here
}

TEST(ParamViewerConfig, ZoomShowsTheMiddleOfTheRange)
{
    const CParamInfo info(kParamTypeContinuous, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0);
    CParamViewerConfig config(&info);
    config.SetZoom(2.0);
    config.SetZoomPosition(0.5);
    // Zoom 2 shows half of the range and zoom position 0.5 centres it, so the window runs from
    // 0.25 to 0.75 and a position is (value - 0.25) x 2.
    EXPECT_DOUBLE_EQ(config.ValueToPosition(false, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(false, 0.25), 0.0);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(false, 0.75), 1.0);
    // With true the result is held within 0 to 1: (0.9 - 0.25) x 2 is 1.3 and comes back as 1.
    EXPECT_EQ(config.ValueToPosition(true, 0.9), 1.0);
    EXPECT_DOUBLE_EQ(config.PositionToValue(0.0), 0.25);
    // -1 stands for no ticks, since this continuous parameter has no steps set.
    EXPECT_DOUBLE_EQ(config.GetTickCount(), -1.0);
}

TEST(ParamViewerConfig, StepCountsFollowTheTypeAndSaturate)
{
    CParamInfo integer(kParamTypeInteger, nullptr, nullptr, nullptr, nullptr, 0.0, 10.0);
    CParamViewerConfig config(&integer);
    struct SCase
    {
        int requested;
        int stored;
    };
    // The range 0 to 10 allows 11 steps at most. 5 is kept, 50 is cut to 11, a negative request
    // gives the full 11, and 0 is raised to 1.
    for (const SCase c : {SCase{5, 5}, SCase{50, 11}, SCase{-3, 11}, SCase{0, 1}})
    {
        config.SetStepsCount(c.requested);
        EXPECT_EQ(config.GetStepsCount(), c.stored) << c.requested;
    }

    // The default count range of a collection: one more step than an int holds.
    integer.SetMax(2147483647.0);
    config.ResetStepsCount();
    EXPECT_EQ(config.GetStepsCount(), INT_MAX);
    config.SetZoomSteps(true);
    config.SetZoom(4.0);
    // Four times the steps would overflow an int as well, so the zoomed product needs its own
    // limit, not just the step count.
    EXPECT_EQ(config.GetPositionsCount(), INT_MAX);

    const CParamInfo continuous(kParamTypeContinuous, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0);
    CParamViewerConfig unbounded(&continuous);
    EXPECT_EQ(unbounded.GetStepsCount(), -1);
    unbounded.SetStepsCount(7);
    EXPECT_EQ(unbounded.GetStepsCount(), 7);
    // Without a natural limit a positive count is taken as given, while a negative one is stored
    // as -1 whatever its size.
    unbounded.SetStepsCount(-5);
    EXPECT_EQ(unbounded.GetStepsCount(), -1);
}

TEST(ParamViewerConfig, ZoomStepsMultiplyThePositions)
{
    const CParamInfo info(kParamTypeInteger, nullptr, nullptr, nullptr, nullptr, 0.0, 10.0);
    CParamViewerConfig config(&info);
    config.SetZoom(3.5);
    EXPECT_EQ(config.GetPositionsCount(), 11);
    config.SetZoomSteps(true);
    EXPECT_EQ(config.GetPositionsCount(), 31);           // floor(3.5) x 10 + 1
    // 30 intervals over the whole range, divided by zoom 3.5, leave about 8.57 in view; one more
    // for the closing tick gives about 9.57.
    EXPECT_DOUBLE_EQ(config.GetTickCount(), 10 * 3 / 3.5 + 1);
    config.SetZoomStepsBase(2);
    EXPECT_EQ(config.GetPositionsCount(), 21);           // 2^floor(log2 3.5) x 10 + 1
    // The cap holds the factor 2 down to 1, so the count drops back to 1 x 10 + 1.
    config.SetMaxZoomStepsFactor(1);
    EXPECT_EQ(config.GetPositionsCount(), 11);
}

TEST(ParamViewerConfig, SettersRaiseTheirEventsOnlyOnChange)
{
    const CParamInfo info(kParamTypeContinuous, nullptr, nullptr, nullptr, nullptr, 0.0, 1.0);
    CParamViewerConfig config(&info);
    Testing::CChangeCounter configChanged(config.GetConfigChangedEvent());
    Testing::CChangeCounter zoomChanged(config.GetZoomChangedEvent());
    Testing::CChangeCounter reverseChanged(config.GetReverseChangedEvent());

    config.SetZoom(0.5); // below 1 is no zoom: unchanged
    config.SetReverse(false);
    EXPECT_EQ(configChanged.count, 0);
    config.SetZoom(2.0);
    EXPECT_EQ(zoomChanged.count, 1);
    config.SetReverse(true);
    EXPECT_EQ(reverseChanged.count, 1);
    // One for the zoom and one for the reversal: the specific event comes together with a config
    // event, not in place of it.
    EXPECT_EQ(configChanged.count, 2);
    // Reversed, the max comes first: at 0, the min at the zoomed end.
    EXPECT_EQ(config.GetStartPosition(false), 0.0);
    // Unzoomed and reversed, the min sits at position 1. Zoom 2 with the window still at the start
    // doubles that to 2, which false leaves unlimited.
    EXPECT_EQ(config.GetEndPosition(false), 2.0);
    config.SetResponseCurve(6);
    EXPECT_EQ(configChanged.count, 3);
}

TEST(ParamViewerConfig, WithoutInfoEveryConversionIsZero)
{
    CParamViewerConfig config;
    EXPECT_EQ(config.ValueToPosition(false, 5.0), 0.0);
    EXPECT_EQ(config.PositionToValue(0.7), 0.0);
    EXPECT_EQ(config.GetDefaultPosition(false), 0.0);

    CParamInfo info(kParamTypeContinuous, nullptr, nullptr, nullptr, nullptr, 0.0, 10.0);
    config.SetInfo(&info);
    // Attached after SetInfo, so the count covers the change of the max alone.
    Testing::CChangeCounter configChanged(config.GetConfigChangedEvent());
    info.SetMax(20.0);
    EXPECT_EQ(configChanged.count, 1);
    EXPECT_DOUBLE_EQ(config.ValueToPosition(false, 5.0), 0.25);
    // The info is declared after the config and is destroyed first, so the link is cut before the
    // scope ends. From here on the config behaves as it did without info.
    config.Disconnect();
    info.SetMax(40.0);
    EXPECT_EQ(configChanged.count, 1);
    EXPECT_EQ(config.ValueToPosition(false, 5.0), 0.0);
}

TEST(ParamViewerConfig, LogScaleMapsRatiosLinearly)
{
    const CParamInfo info(kParamTypeContinuous, nullptr, nullptr, nullptr, nullptr, 10.0, 1000.0);
    CParamViewerConfig config(&info);
    config.SetLogScale(true);
    // log(100 / 10) / log(1000 / 10) is 1/2, so the geometric middle of the range lands at 0.5.
    // The min is the divisor here and must not be 0.
    EXPECT_DOUBLE_EQ(config.ValueToPosition(false, 100.0), 0.5);
    EXPECT_DOUBLE_EQ(config.PositionToValue(0.5), 100.0);
}

} // namespace
} // namespace Orrin::DataModel::Controls

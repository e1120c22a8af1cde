/*
 * Checks CCaptureParamLink, which writes a source parameter's value into a target in one
 * direction, through optional curve, reverse, normalized and difference modes. The tests change an
 * option, the source or the target's range and read what arrives in the target. Changing an option
 * can itself trigger a write, while modify-only mode holds back everything except real source
 * changes.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_param_link.h"
#include "datamodel/objects/param_value_curve.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/objects/link_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;
using Testing::SetRange;

TEST(CaptureParamLink, SetReverseOnADisabledLinkWritesUnlessModifyOnly)
{
    for (const bool modifyOnly : {false, true})
    {
        SCOPED_TRACE(modifyOnly);
        CCaptureParam source, target;
        SetRange(source, 0, 1, 0.2);
        SetRange(target, 0, 1, 0.5);
        CCaptureParamLink link(&source, &target);
        link.SetModifyOnly(modifyOnly);
        CChangeCounter reversed(link.GetReverseChangedEvent());

        link.SetReverse(true);
        // The link was never enabled, yet setting reverse writes 1 - 0.2 = 0.8. Modify-only mode
        // keeps the 0.5.
        EXPECT_DOUBLE_EQ(target.GetValue(), modifyOnly ? 0.5 : 0.8);
        // Setting the same state again raises no second event.
        link.SetReverse(true);
        EXPECT_EQ(reversed.count, 1);
    }
}

TEST(CaptureParamLink, DiffModeAddsTheChangeClampedToTheTargetRange)
{
    CCaptureParam source, target;
    SetRange(source, 0, 1, 0.2);
    SetRange(target, 0, 1, 0.9);
    CCaptureParamLink link(&source, &target);
    link.SetDiffMode(true);
    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.9);

    source.SetValue(0.5);
    // The source rose by 0.3, and 0.9 + 0.3 is clamped to 1.0.
    EXPECT_DOUBLE_EQ(target.GetValue(), 1.0);
    source.SetValue(0.3);
    // The change of -0.2 is added to the clamped 1.0. The excess cut off before is not remembered,
    // or the result would be 1.0.
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.8);

    // Back to normal mode, the mapped source is written again.
    link.SetDiffMode(false);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.3);
}

TEST(CaptureParamLink, MapsThroughCurveReverseAndPositions)
{
    CCaptureParam source, target;
    SetRange(source, 0, 100, 12);
    SetRange(target, 10, 20, 10);
    CCaptureParamLink link(&source, &target);
    link.SetEnabled(true);

    // Raw values: reversed within the target range.
    link.SetReverse(true);
    // The raw 12 is mirrored between the target's limits: 10 + 20 - 12 = 18.
    EXPECT_DOUBLE_EQ(target.GetValue(), 18);

    // Positions: 12 of 0..100 is 0.12, reversed 0.88, which is 18.8 in 10..20.
    link.SetNormalized(true);
    EXPECT_DOUBLE_EQ(target.GetValue(), 18.8);

    int alive = 0;
    // Passing true hands the curve to the link, which deletes it when another curve replaces it;
    // alive follows that.
    link.SetCurve(new Testing::CCountedFunction(0.5, &alive), true);
    EXPECT_EQ(alive, 1);
    // The curve is applied before the reversal: 0.12 becomes 0.06, reversed 0.94, which is 19.4 in
    // 10..20.
    EXPECT_DOUBLE_EQ(target.GetValue(), 19.4);
    link.SetResponseCurve(kParamValueCurveLinear);
    EXPECT_EQ(alive, 0);
    EXPECT_DOUBLE_EQ(target.GetValue(), 18.8);
}

TEST(CaptureParamLink, ATargetInfoChangeReappliesTheLink)
{
    CCaptureParam source, target;
    SetRange(source, 0, 1, 0.5);
    SetRange(target, 0, 1, 0);
    CCaptureParamLink link(&source, &target);
    link.SetNormalized(true);
    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.5);

    target.GetWritableInfo().SetMax(10);
    // The source's position 0.5 is mapped again, now into 0..10.
    EXPECT_DOUBLE_EQ(target.GetValue(), 5);

    // Detached from the old target's info once it is let go.
    link.SetTarget(nullptr);
    target.GetWritableInfo().SetMax(20);
    // A link still listening would have written half of 20, which is 10.
    EXPECT_DOUBLE_EQ(target.GetValue(), 5);
}

TEST(CaptureParamLink, ANaNSourceInModifyOnlyModeWritesNothing)
{
    Testing::CRawParam source;
    source.SetRaw(0.3);
    CCaptureParam target;
    SetRange(target, 0, 1, 0.1);
    CCaptureParamLink link(&source, &target);
    link.SetModifyOnly(true);
    link.SetEnabled(true);
    // Attached after enabling, which wrote nothing in this mode, so the count covers the source
    // changes alone.
    CChangeCounter written(target.GetValueChangedEvent());

    source.SetRaw(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(written.count, 0);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.1);

    // The NaN is not remembered: the next real change still gets through.
    source.SetRaw(0.6);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.6);
    source.SetRaw(0.6);
    // Repeating 0.6 is no change, so the count stays at one.
    EXPECT_EQ(written.count, 1);
}

} // namespace
} // namespace Orrin::DataModel::Objects

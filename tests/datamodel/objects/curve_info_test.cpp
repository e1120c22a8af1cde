/*
 * Exercises a curve info by replacing its ranges and its default function while a counter listens
 * to its changed event. Until a default is set, the default function is flat at the y range's
 * default value, so a new y range moves it. SetDefaultFunction and CopyFrom end that link: from
 * then on the info keeps its own clone, whatever range comes later.
 */
#include "datamodel/objects/curve_info.h"

#include <gtest/gtest.h>

#include "math/constant.h"
#include "math/unary_functions.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

// The cases look at the numbers alone, so the four pointer arguments stay null.
CParamInfo Range(double min, double max, double defaultValue)
{
    return CParamInfo(kParamTypeContinuous, nullptr, nullptr, nullptr, nullptr, min, max, defaultValue);
}

TEST(CurveInfo, TheAutomaticDefaultFollowsTheYRange)
{
    CCurveInfo info;
    info.SetYParamInfo(Range(0, 1, 0.5));
    // The automatic default is flat, so 7 is an arbitrary x: it gives 0.5, the y range's default
    // value.
    EXPECT_DOUBLE_EQ(info.GetDefaultFunction().GetValue(7), 0.5);

    CChangeCounter changed(info.GetChangedEvent());
    info.SetYParamInfo(Range(0, 1, 0.25));
    EXPECT_DOUBLE_EQ(info.GetDefaultFunction().GetValue(7), 0.25);
    // The y range and the default both changed, yet listeners must hear one event, not two.
    EXPECT_EQ(changed.count, 1);

    // A change of the x range is a change of the info too.
    info.SetXParamInfo(Range(-1, 1, 0));
    EXPECT_EQ(changed.count, 2);
    EXPECT_DOUBLE_EQ(info.GetXParamInfo().GetMin(), -1);
}

TEST(CurveInfo, AnExplicitDefaultIsACloneAndNoLongerFollowsTheRange)
{
    CCurveInfo info;
    CChangeCounter changed(info.GetChangedEvent());
    const Math::IFunction* square = Math::GetSquareFunction();
    info.SetDefaultFunction(*square);
    EXPECT_EQ(changed.count, 1);
    // The info holds a clone at another address, so the caller's function is not tied to the
    // info's lifetime.
    EXPECT_NE(&info.GetDefaultFunction(), square);
    EXPECT_DOUBLE_EQ(info.GetDefaultFunction().GetValue(3), 9);

    info.SetYParamInfo(Range(0, 1, 0.75));
    EXPECT_DOUBLE_EQ(info.GetDefaultFunction().GetValue(3), 9);

    // The info's own default handed back keeps an equivalent clone.
    info.SetDefaultFunction(info.GetDefaultFunction());
    // The argument was the info's own function, so freeing the old default before cloning the new
    // one would read a dead object.
    EXPECT_DOUBLE_EQ(info.GetDefaultFunction().GetValue(3), 9);
}

TEST(CurveInfo, CopyFromTakesEverythingWithOneChangeEvent)
{
    CCurveInfo source("Gain curve", "maps gain");
    source.SetXParamInfo(Range(-10, 10, 0));
    source.SetYParamInfo(Range(0, 2, 1.5));

    CCurveInfo target;
    target.SetDefaultFunction(*Math::GetSquareFunction());
    CChangeCounter changed(target.GetChangedEvent());
    target.CopyFrom(static_cast<const IConstCurveInfo&>(source));
    EXPECT_EQ(changed.count, 1);
    EXPECT_STREQ(target.GetName(), "Gain curve");
    EXPECT_STREQ(target.GetDescription(), "maps gain");
    EXPECT_DOUBLE_EQ(target.GetXParamInfo().GetMin(), -10);
    EXPECT_DOUBLE_EQ(target.GetYParamInfo().GetMax(), 2);
    // The source's (automatic) default became the target's explicit one.
    EXPECT_DOUBLE_EQ(target.GetDefaultFunction().GetValue(5), 1.5);
    // A default still following the range would now drop from 1.5 to 0.1.
    target.SetYParamInfo(Range(0, 2, 0.1));
    EXPECT_DOUBLE_EQ(target.GetDefaultFunction().GetValue(5), 1.5);

    // After the copy the ranges still report to the info, once each.
    EXPECT_EQ(changed.count, 2);

    // The copy constructor has to carry the default over as well: 1.5 comes from source's y range.
    CCurveInfo copy(source);
    EXPECT_STREQ(copy.GetName(), "Gain curve");
    EXPECT_DOUBLE_EQ(copy.GetDefaultFunction().GetValue(0), 1.5);
}

} // namespace
} // namespace Orrin::DataModel::Objects

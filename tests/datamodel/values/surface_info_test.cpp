/*
 * Checks a surface info's default function, which is either automatic, a constant taken from the y
 * range's default, or an explicit clone that ranges leave alone. The tests change ranges, set
 * functions and copy infos, then evaluate the default at a point where the candidates give
 * different results.
 */
#include "datamodel/values/surface_info.h"

#include <gtest/gtest.h>

#include "math/binary_functions.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

CParamInfo Range(double min, double max, double defaultValue)
{
    return CParamInfo(kParamTypeContinuous, nullptr, nullptr, nullptr, nullptr, min, max, defaultValue);
}

TEST(SurfaceInfo, TheAutomaticDefaultFollowsTheYRangeAndEveryRangeChangeRebuildsIt)
{
    CSurfaceInfo info;
    info.SetYParamInfo(Range(0, 4, 2));
    // The automatic default is constant: any point gives the y default, here 2.
    EXPECT_DOUBLE_EQ(info.GetDefaultFunction().GetValue(5, 6), 2);

    CChangeCounter changed(info.GetChangedEvent());
    // A z range raises the event as well, but the value still comes from y and stays 2.
    info.SetZParamInfo(Range(-1, 1, 0));
    EXPECT_EQ(changed.count, 1);
    EXPECT_DOUBLE_EQ(info.GetDefaultFunction().GetValue(5, 6), 2);
    info.SetYParamInfo(Range(0, 4, 3));
    EXPECT_DOUBLE_EQ(info.GetDefaultFunction().GetValue(5, 6), 3);
    EXPECT_EQ(changed.count, 2);
}

TEST(SurfaceInfo, AnExplicitDefaultIsACloneThatRangesNoLongerChange)
{
    CSurfaceInfo info;
    const Math::IBinaryFunction* sum = Math::GetSumFunction();
    CChangeCounter changed(info.GetChangedEvent());
    info.SetDefaultFunction(*sum);
    EXPECT_EQ(changed.count, 1);
    // The info holds a clone, so later reads do not depend on the function passed in.
    EXPECT_NE(&info.GetDefaultFunction(), sum);
    info.SetYParamInfo(Range(0, 1, 1));
    // Still the sum, 2 + 3 = 5; an automatic default would now give 1.
    EXPECT_DOUBLE_EQ(info.GetDefaultFunction().GetValue(2, 3), 5);
}

TEST(SurfaceInfo, CopyFromRaisesOneEventAndKeepsTheExplicitDefault)
{
    CSurfaceInfo source("Terrain", "height map");
    source.SetXParamInfo(Range(-1, 1, 0));
    source.SetYParamInfo(Range(0, 10, 7));
    source.SetZParamInfo(Range(0, 100, 50));
    // At (2, 3) the product gives 6, a value neither target may show after CopyFrom.
    source.SetDefaultFunction(*Math::GetProductFunction());

    CSurfaceInfo withDefault;
    withDefault.SetDefaultFunction(*Math::GetSumFunction());
    CSurfaceInfo automatic;
    EXPECT_DOUBLE_EQ(automatic.GetDefaultFunction().GetValue(2, 3), 0);

    for (CSurfaceInfo* target : {&withDefault, &automatic})
    {
        CChangeCounter changed(target->GetChangedEvent());
        // Through the interface, names and ranges are taken over but not the source's function:
        // one target keeps its sum, the other rebuilds its default from y.
        target->CopyFrom(static_cast<const IConstSurfaceInfo&>(source));
        EXPECT_EQ(changed.count, 1);
        EXPECT_STREQ(target->GetName(), "Terrain");
        EXPECT_DOUBLE_EQ(target->GetXParamInfo().GetMin(), -1);
        EXPECT_DOUBLE_EQ(target->GetZParamInfo().GetMax(), 100);
    }
    EXPECT_DOUBLE_EQ(withDefault.GetDefaultFunction().GetValue(2, 3), 5);
    // The automatic default follows the y range it now has.
    EXPECT_DOUBLE_EQ(automatic.GetDefaultFunction().GetValue(2, 3), 7);

    const CSurfaceInfo copy(source);
    // The copy constructor, unlike CopyFrom, does take the explicit default along: 2 * 3 = 6.
    EXPECT_DOUBLE_EQ(copy.GetDefaultFunction().GetValue(2, 3), 6);
    EXPECT_DOUBLE_EQ(copy.GetYParamInfo().GetDefault(), 7);
}

} // namespace
} // namespace Orrin::DataModel::Objects

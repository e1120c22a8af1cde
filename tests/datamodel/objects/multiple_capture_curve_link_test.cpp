#include <gtest/gtest.h>

#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/multiple_capture_curve_link.h"
#include "math/functions_aggregate.h"
#include "math/functions_library.h"
#include "tests/datamodel/objects/capture_test_support.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CCountedFunction;

TEST(MultipleCaptureCurveLink, CombinesTheSourcesAndSkipsTheChangedSource)
{
    int alive = 0;
    CCaptureCurve first(new CCountedFunction(2, &alive), 1);
    CCaptureCurve second(new CCountedFunction(3, &alive), 1);
    CCaptureCurve target;
    CMultipleCaptureCurveLink link;
    link.AddSource(&first);
    link.AddSource(&second);
    link.AddTarget(&first);
    link.AddTarget(&target);
    link.SetEnabled(true);
    // The full update wrote the sum into both targets.
    EXPECT_DOUBLE_EQ(target.GetValue().GetValue(1), 5);
    EXPECT_DOUBLE_EQ(first.GetValue().GetValue(1), 5);

    first.SetValue(CCountedFunction(4, &alive));
    EXPECT_DOUBLE_EQ(target.GetValue().GetValue(1), 7);
    EXPECT_DOUBLE_EQ(first.GetValue().GetValue(1), 4);
    EXPECT_EQ(link.GetOperation().GetCount(), 0);

    // The link keeps its own empty copy of the operation. Writing `first`, a
    // source, must not disturb the operands the later target receives.
    Math::TFunctionsOperation<&Math::FunctionsLibrary::Product> product(1, true);
    product.SetFunction(0, new CCountedFunction(10, &alive));
    link.SetOperation(product);
    EXPECT_EQ(product.GetCount(), 1);
    EXPECT_DOUBLE_EQ(target.GetValue().GetValue(2), 8 * 6);
    EXPECT_DOUBLE_EQ(first.GetValue().GetValue(2), 8 * 6);
    EXPECT_STREQ(link.GetOperation().GetTypeGUID(), product.GetTypeGUID());
}

} // namespace
} // namespace Orrin::DataModel::Objects

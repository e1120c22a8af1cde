/*
 * Checks the plain constants taking zero, one and two arguments. Values set after construction
 * must come back exactly from both kinds of storage, and a missing value is judged by whether the
 * stream is partial or complete.
 */
#include "math/constant.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/serialization/empty_data_object.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

using Serialization::CEmptyDataObject;

TEST(ConstantTest, EachPlainConstantKeepsItsValueThroughXmlAndMemoryDataObjects)
{
    CConstant constant(1.0);
    CConstantFunction curve(1.0);
    CConstantBinaryFunction surface(1.0);
    constant.SetValue(2.5);
    curve.SetValue(-3.25);
    // So small that text with a fixed number of decimals would turn it into 0; the exact
    // comparison below would show that.
    surface.SetValue(1e-300);

    for (Testing::EStorage storage : {Testing::EStorage::kXmlText, Testing::EStorage::kMemory})
    {
        const auto constantBack = Testing::RoundTrip<IConstant>(&constant, storage);
        const auto curveBack = Testing::RoundTrip<IFunction>(&curve, storage);
        const auto surfaceBack = Testing::RoundTrip<IBinaryFunction>(&surface, storage);
        ASSERT_TRUE(constantBack && curveBack && surfaceBack);
        EXPECT_EQ(constantBack->GetValue(), 2.5);
        EXPECT_EQ(curveBack->GetValue(123.0), -3.25);
        EXPECT_EQ(surfaceBack->GetValue(1.0, 2.0), 1e-300);
    }

    std::unique_ptr<IFunction> clone(curve.Clone());
    curve.SetValue(0.0);
    EXPECT_EQ(clone->GetValue(0.0), -3.25);
}

TEST(ConstantTest, AMissingValueResetsOnACompleteStreamAndIsKeptOnAPartialOne)
{
    CConstant constant(4.0);
    // The flag marks the empty object as partial: nothing to read is fine and 4.0 stays. As a
    // complete stream it answers false and resets the value to 0.
    EXPECT_TRUE(constant.DeSerialize(CEmptyDataObject(true)));
    EXPECT_EQ(constant.GetValue(), 4.0);
    EXPECT_FALSE(constant.DeSerialize(CEmptyDataObject(false)));
    EXPECT_EQ(constant.GetValue(), 0.0);

    CConstantFunction curve(4.0);
    EXPECT_FALSE(curve.DeSerialize(CEmptyDataObject(false)));
    EXPECT_EQ(curve.GetValue(1.0), 0.0);
}

} // namespace
} // namespace Orrin::Math

/*
 * Checks that a composed surface runs its two-argument function first and its curve on the result.
 * Members are written into an XML document and read back through a partial view, where unreadable
 * ones keep their old value, or as a complete stream, where they fall back to defaults.
 */
#include "math/binary_function_composition.h"

#include <gtest/gtest.h>

#include <memory>

#include "math/binary_functions.h"
#include "math/unary_functions.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

using Testing::CXmlDataObject;

TEST(BinaryFunctionCompositionTest, AppliesTheCurveToTheSurfaceNotTheOtherWayRound)
{
    CBinaryFunctionComposition composition;
    // The defaults are average and identity, so (3 + 5) / 2 = 4.
    EXPECT_EQ(composition.GetValue(3.0, 5.0), 4.0);

    CXmlDataObject document("Root");
    WriteFunctionMember(document, "function", GetSquareFunction());
    EXPECT_TRUE(composition.DeSerialize(*Testing::PartialView(document)));
    EXPECT_EQ(composition.GetValue(3.0, 5.0), 16.0); // ((3 + 5) / 2)^2, not (9 + 25) / 2
    EXPECT_EQ(composition.GetBinaryFunction(), GetAverageFunction());

    const auto restored = Testing::RoundTrip<IBinaryFunction>(&composition);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->GetValue(3.0, 5.0), 16.0);
}

TEST(BinaryFunctionCompositionTest, UnreadableMembersOfACompleteStreamFallBackToBorrowedDefaults)
{
    CXmlDataObject document("Root");
    WriteFunctionMember(document, "function", nullptr);
    WriteFunctionMember(document, "binaryFunction", GetProductFunction());

    CBinaryFunctionComposition composition(GetNegateFunction()->Clone(), GetSumFunction()->Clone(), true);
    EXPECT_TRUE(composition.DeSerialize(*Testing::PartialView(document)));
    // The null curve leaves negate in place and the product replaces the sum: -(3 * 5) = -15.
    EXPECT_EQ(composition.GetValue(3.0, 5.0), -15.0);

    EXPECT_FALSE(composition.DeSerialize(document));
    // The complete stream swaps negate for the shared identity, so 15 loses its sign.
    EXPECT_EQ(composition.GetFunction(), GetIdentityFunction());
    EXPECT_EQ(composition.GetValue(3.0, 5.0), 15.0);

    std::unique_ptr<IBinaryFunction> clone(composition.Clone());
    EXPECT_EQ(clone->GetValue(3.0, 5.0), 15.0);
}

} // namespace
} // namespace Orrin::Math

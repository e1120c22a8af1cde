/*
 * Checks a constant whose value is a function applied to another constant. The tests store and
 * restore it, read damaged members as a partial and as a complete stream, and change the inner
 * constant after cloning.
 */
#include "math/constant_composition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "math/constant.h"
#include "math/unary_functions.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

using Testing::CXmlDataObject;

TEST(ConstantCompositionTest, ADefaultCompositionIsTheIdentityOfZeroAndReadsNewMembers)
{
    CConstantComposition composition;
    EXPECT_EQ(composition.GetValue(), 0.0);

    const CConstantComposition written(GetExpFunction()->Clone(), new CConstant(1.0), true);
    const auto stored = Testing::StoreContent(written);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(composition.DeSerialize(*stored));
    EXPECT_DOUBLE_EQ(composition.GetValue(), std::exp(1.0));

    const auto restored = Testing::RoundTrip<IConstant>(&written);
    ASSERT_TRUE(restored);
    EXPECT_DOUBLE_EQ(restored->GetValue(), std::exp(1.0));
}

TEST(ConstantCompositionTest, UnreadableOrNullMembersGetDefaultsOnlyFromACompleteStream)
{
    CXmlDataObject document("Root");
    // One member can't be read and the other is null; both count as missing. The partial read
    // therefore keeps square and 3, giving 9.
    Testing::WriteUnknownMember(document, "function");
    WriteFunctionMember(document, "constFunction", nullptr);

    CConstantComposition composition(GetSquareFunction()->Clone(), new CConstant(3.0), true);
    EXPECT_TRUE(composition.DeSerialize(*Testing::PartialView(document)));
    EXPECT_EQ(composition.GetValue(), 9.0);

    EXPECT_FALSE(composition.DeSerialize(document));
    EXPECT_EQ(composition.GetFunction(), GetIdentityFunction());
    ASSERT_NE(composition.GetConstant(), nullptr);
    // The default is an object of the composition's own, not the shared zero.
    EXPECT_NE(composition.GetConstant(), GetZeroConstant());
    EXPECT_EQ(composition.GetValue(), 0.0);
}

TEST(ConstantCompositionTest, CloneIsDeep)
{
    auto* constant = new CConstant(2.0);
    CConstantComposition composition(GetSquareFunction()->Clone(), constant, true);
    std::unique_ptr<IConstant> clone(composition.Clone());
    // The composition holds this very object, so its value becomes 5 * 5 = 25. The clone has its
    // own copy and stays at 2 * 2 = 4.
    constant->SetValue(5.0);
    EXPECT_EQ(composition.GetValue(), 25.0);
    EXPECT_EQ(clone->GetValue(), 4.0);
}

} // namespace
} // namespace Orrin::Math

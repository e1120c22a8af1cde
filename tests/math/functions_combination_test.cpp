/*
 * Checks the one-variable and two-variable curves that hand the same argument to two operands and
 * pass both results, first operand first, to a combining surface. The tests go through evaluation,
 * a stored round trip, loading with members missing or null, and cloning. Ownership links them: a
 * combination built with true takes over the clones handed to it, while a default-built one
 * borrows shared instances and has to swap them for clones before it owns its members.
 */
#include "math/functions_combination.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "math/binary_functions.h"
#include "math/constant.h"
#include "math/unary_functions.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

using Testing::CXmlDataObject;

TEST(FunctionsCombinationTest, EvaluatesTheCombiningSurfaceOverItsOperandsInOrder)
{
    // The default surface averages, so identical operands cancel out: (3 + 3) / 2 = 3 here, and (4
    // + 4) / 2 = 4 for the pair 3 and 5.
    EXPECT_EQ(CFunctionsCombination().GetValue(3.0), 3.0);
    EXPECT_EQ(CBinaryFunctionsCombination().GetValue(3.0, 5.0), 4.0);

    const CFunctionsCombination product(GetSinFunction()->Clone(), GetCosFunction()->Clone(),
                                        GetProductFunction()->Clone(), true);
    // A difference shows the operand order where a product cannot: at 0.3 it gives about -0.66,
    // and swapped operands would give +0.66.
    const CFunctionsCombination difference(GetSinFunction()->Clone(), GetCosFunction()->Clone(),
                                           GetDifferenceFunction()->Clone(), true);
    const CBinaryFunctionsCombination surfaces(GetXFunction()->Clone(), GetYFunction()->Clone(),
                                               GetDivisionFunction()->Clone(), true);
    for (double x : {0.3, 2.0})
    {
        EXPECT_DOUBLE_EQ(product.GetValue(x), std::sin(x) * std::cos(x));
        EXPECT_DOUBLE_EQ(difference.GetValue(x), std::sin(x) - std::cos(x));
        const auto restored = Testing::RoundTrip<IFunction>(&difference);
        ASSERT_TRUE(restored);
        EXPECT_DOUBLE_EQ(restored->GetValue(x), std::sin(x) - std::cos(x));
    }
    // 6 / 3 = 2, whereas swapped operands would give 0.5.
    EXPECT_EQ(surfaces.GetValue(6.0, 3.0), 2.0);
    const auto restoredSurfaces = Testing::RoundTrip<IBinaryFunction>(&surfaces, Testing::EStorage::kMemory);
    ASSERT_TRUE(restoredSurfaces);
    EXPECT_EQ(restoredSurfaces->GetValue(6.0, 3.0), 2.0);
}

TEST(FunctionsCombinationTest, AMissingCombiningSurfaceIsTheAverageFromACompleteStreamAndKeptFromAPartialOne)
{
    // The intact object gives 9 + 1 = 10 at 3, so the results 9 and 5 below tell which surface
    // replaced the sum.
    const CFunctionsCombination written(GetSquareFunction()->Clone(), new CConstantFunction(1.0),
                                        GetSumFunction()->Clone(), true);
    auto stored = Testing::StoreContent(written);
    ASSERT_TRUE(stored);
    stored->RemoveValue("combineFunction");

    CFunctionsCombination partial(GetIdentityFunction()->Clone(), GetIdentityFunction()->Clone(),
                                  GetProductFunction()->Clone(), true);
    // Partial data may leave members out, so the read succeeds and the product already held stays
    // in use.
    EXPECT_TRUE(partial.DeSerialize(*Testing::PartialView(*stored)));
    EXPECT_EQ(partial.GetValue(3.0), 9.0); // 3^2 * 1

    CFunctionsCombination complete;
    // False reports the missing member, yet the object stays usable because the default fills the
    // gap.
    EXPECT_FALSE(complete.DeSerialize(*stored));
    EXPECT_TRUE(complete.OwnsMembers());
    // A different address with the same type identifier means a clone of the default; owning the
    // shared instance itself would end in deleting it for everybody.
    EXPECT_NE(complete.GetCombineFunction(), GetAverageFunction());
    EXPECT_STREQ(complete.GetCombineFunction()->GetTypeGUID(), GetAverageFunction()->GetTypeGUID());
    EXPECT_EQ(complete.GetValue(3.0), 5.0); // (9 + 1) / 2
}

TEST(FunctionsCombinationTest, APartialReadOfABorrowingCombinationWorksOnClones)
{
    // Three ways to give no usable member: func1 is absent, func2 is null and combineFunction
    // names an unregistered class.
    CXmlDataObject document("Root");
    WriteFunctionMember(document, "func2", nullptr);
    Testing::WriteUnknownMember(document, "combineFunction");

    CFunctionsCombination combination;
    EXPECT_TRUE(combination.DeSerialize(*Testing::PartialView(document)));
    EXPECT_TRUE(combination.OwnsMembers());
    EXPECT_NE(combination.GetOperand1(), GetIdentityFunction());
    ASSERT_NE(combination.GetOperand2(), nullptr);
    EXPECT_NE(combination.GetOperand2(), GetIdentityFunction());
    EXPECT_NE(combination.GetCombineFunction(), GetAverageFunction());
    EXPECT_EQ(combination.GetValue(4.0), 4.0);
}

TEST(FunctionsCombinationTest, ANullOperandFromACompleteStreamBecomesTheDefaultOperand)
{
    CXmlDataObject document("Root");
    WriteFunctionMember(document, "func1", GetXFunction());
    WriteFunctionMember(document, "func2", nullptr);
    WriteFunctionMember(document, "combineFunction", GetSumFunction());

    CBinaryFunctionsCombination combination;
    // In a complete stream a null operand counts as a failure, even though a default takes its
    // place.
    EXPECT_FALSE(combination.DeSerialize(document));
    ASSERT_NE(combination.GetOperand2(), nullptr);
    EXPECT_NE(combination.GetOperand2(), GetAverageFunction());
    EXPECT_EQ(combination.GetValue(2.0, 4.0), 2.0 + 3.0); // x + (x + y) / 2
}

TEST(FunctionsCombinationTest, CloneOfABorrowingCombinationOwnsClonesOfTheSharedInstances)
{
    const CFunctionsCombination borrowing;
    std::unique_ptr<IFunction> copy(borrowing.Clone());
    auto* clone = dynamic_cast<CFunctionsCombination*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->OwnsMembers());
    EXPECT_NE(clone->GetOperand1(), GetIdentityFunction());
    EXPECT_NE(clone->GetCombineFunction(), GetAverageFunction());
    // Destroying the owning clone must leave the shared instances alive, because the borrowing
    // original still evaluates through them.
    copy.reset();
    EXPECT_EQ(borrowing.GetValue(2.0), 2.0);
}

} // namespace
} // namespace Orrin::Math

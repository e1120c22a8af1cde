/*
 * Exercises a constant whose value comes from applying a two-argument function to two operand
 * constants. Such an object either owns its operands and function or borrows shared instances, and
 * the tests follow that ownership through storing, complete and partial reads, and cloning. A
 * complete read with a missing or bad operand reports false but still leaves a usable object that
 * owns its members.
 */
#include "math/constants_combination.h"

#include <gtest/gtest.h>

#include <memory>

#include "math/binary_functions.h"
#include "math/constant.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

using Testing::CXmlDataObject;

TEST(ConstantsCombinationTest, KeepsTheOrderOfItsOperandsThroughAStoredDocument)
{
    // The last argument hands over the heap operands and the cloned function. Difference depends
    // on operand order: 5 - 3 is 2, while swapped operands would give -2.
    const CConstantsCombination difference(new CConstant(5.0), new CConstant(3.0),
                                           GetDifferenceFunction()->Clone(), true);
    EXPECT_EQ(difference.GetValue(), 2.0);
    for (Testing::EStorage storage : {Testing::EStorage::kXmlText, Testing::EStorage::kMemory})
    {
        const auto restored = Testing::RoundTrip<IConstant>(&difference, storage);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->GetValue(), 2.0);
    }

    CConstantsCombination read;
    const auto stored = Testing::StoreContent(difference);
    EXPECT_TRUE(read.DeSerialize(*stored));
    EXPECT_EQ(read.GetValue(), 2.0);
    EXPECT_TRUE(read.OwnsMembers());
}

TEST(ConstantsCombinationTest, OperandsMissingFromACompleteStreamBecomeNewZeroConstants)
{
    CXmlDataObject document("Root");
    // Only the function is written, so both operands are absent and the read must supply them.
    WriteFunctionMember(document, "combineFunction", GetSumFunction());

    CConstantsCombination combination;
    EXPECT_EQ(combination.GetValue(), 0.0);
    EXPECT_FALSE(combination.DeSerialize(document));
    EXPECT_TRUE(combination.OwnsMembers());
    for (const IConstant* operand : {combination.GetOperand1(), combination.GetOperand2()})
    {
        ASSERT_NE(operand, nullptr);
        // The supplied zero must be a separate object: the combination owns its members, and
        // owning the shared zero would mean deleting it.
        EXPECT_NE(operand, GetZeroConstant());
        EXPECT_EQ(operand->GetValue(), 0.0);
    }
    EXPECT_STREQ(combination.GetCombineFunction()->GetTypeGUID(), GetSumFunction()->GetTypeGUID());
}

TEST(ConstantsCombinationTest, AnUnknownOrNullOperandInstallsAZeroConstant)
{
    CXmlDataObject unknown("Root");
    Testing::WriteUnknownMember(unknown, "func1");
    WriteFunctionMember(unknown, "func2", GetZeroConstant());
    WriteFunctionMember(unknown, "combineFunction", GetSumFunction());

    CXmlDataObject null("Root");
    WriteFunctionMember(null, "func1", nullptr);
    WriteFunctionMember(null, "func2", GetZeroConstant());
    WriteFunctionMember(null, "combineFunction", GetSumFunction());

    for (CXmlDataObject* document : {&unknown, &null})
    {
        // Starting from 7 + 1 = 8 makes a leftover operand visible: keeping either one would show
        // in the sum, which must be 0.
        CConstantsCombination combination(new CConstant(7.0), new CConstant(1.0), GetSumFunction()->Clone(), true);
        EXPECT_FALSE(combination.DeSerialize(*document));
        ASSERT_NE(combination.GetOperand1(), nullptr);
        EXPECT_EQ(combination.GetValue(), 0.0);
    }
}

TEST(ConstantsCombinationTest, APartialReadOfABorrowingCombinationNeverChangesTheSharedZero)
{
    CXmlDataObject document("Root");
    Testing::WriteValueChange(document, "func1", 7.0);
    WriteFunctionMember(document, "func2", nullptr);

    CConstantsCombination combination;
    EXPECT_TRUE(combination.DeSerialize(*Testing::PartialView(document)));
    EXPECT_EQ(GetZeroConstant()->GetValue(), 0.0);
    // The document holds no function, so averaging stays in effect, and the null second operand
    // counts as 0: (7 + 0) / 2 = 3.5.
    EXPECT_EQ(combination.GetValue(), 3.5);
    EXPECT_TRUE(combination.OwnsMembers());
    EXPECT_NE(combination.GetOperand1(), GetZeroConstant());
    EXPECT_NE(combination.GetOperand2(), GetZeroConstant());
    EXPECT_NE(combination.GetCombineFunction(), GetAverageFunction());
}

TEST(ConstantsCombinationTest, CloneOfABorrowingCombinationOwnsClones)
{
    const CConstantsCombination combination;
    std::unique_ptr<IConstant> copy(combination.Clone());
    auto* clone = dynamic_cast<CConstantsCombination*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->OwnsMembers());
    EXPECT_NE(clone->GetOperand1(), GetZeroConstant());
    EXPECT_NE(clone->GetCombineFunction(), GetAverageFunction());
    // Deleting the clone must leave intact the shared instances that the original still uses.
    copy.reset();
    EXPECT_EQ(combination.GetValue(), 0.0);
}

} // namespace
} // namespace Orrin::Math

/*
 * Checks conditional constants, curves and surfaces, in which the value of the first member
 * decides whether the second or the third one supplies the result. Objects built with true own
 * their members, while default-built ones borrow shared instances and must move to clones when
 * they are loaded or copied. Loading from a complete document fills gaps with defaults and returns
 * false; loading from partial data keeps the current members and succeeds.
 */
#include "math/if_function.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "math/binary_functions.h"
#include "math/constant.h"
#include "math/functions_combination.h"
#include "math/unary_functions.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

using Testing::CCountingFunction;
using Testing::CXmlDataObject;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(IfFunctionTest, OnlyAConditionOtherThanZeroAndNaNTakesTheSecondMemberAndOnlyTheChosenBranchRuns)
{
    // NaN belongs with the zeros here, although NaN != 0 is true in C++, so a bare comparison with
    // zero would choose the wrong branch.
    struct
    {
        double condition;
        double expected;
    } const cases[] = {{0.5, 1.0}, {-2.0, 1.0}, {0.0, 2.0}, {-0.0, 2.0}, {kNaN, 2.0}};
    for (const auto& c : cases)
    {
        const CConstantsIf constant(new CConstant(c.condition), new CConstant(1.0), new CConstant(2.0), true);
        EXPECT_EQ(constant.GetValue(), c.expected) << c.condition;

        // Declared before the curve because its branches keep pointers to these counters and must
        // not outlive them.
        int whenTrue = 0;
        int whenFalse = 0;
        const CFunctionsIf curve(new CConstantFunction(c.condition), new CCountingFunction(1.0, &whenTrue),
                                 new CCountingFunction(2.0, &whenFalse), true);
        EXPECT_EQ(curve.GetValue(9.0), c.expected) << c.condition;
        // A total of one shows that the branch not taken was never evaluated, which the returned
        // value alone could not reveal.
        EXPECT_EQ(whenTrue + whenFalse, 1) << c.condition;
        EXPECT_EQ(whenTrue, c.expected == 1.0 ? 1 : 0) << c.condition;
    }
}

TEST(IfFunctionTest, AnAbsoluteValueBuiltFromAConditionKeepsItsMeaningThroughAStoredDocument)
{
    // if(x > 0, x, -x)
    const CFunctionsIf absolute(
        new CFunctionsCombination(GetIdentityFunction()->Clone(), new CConstantFunction(0.0),
                                  GetGreaterThanFunction()->Clone(), true),
        GetIdentityFunction()->Clone(), GetNegateFunction()->Clone(), true);
    // -3 > 0 yields 0, so the third member runs and negates -3 to 3.
    EXPECT_EQ(absolute.GetValue(-3.0), 3.0);
    EXPECT_EQ(absolute.GetValue(3.0), 3.0);

    CFunctionsIf read;
    const auto stored = Testing::StoreContent(absolute);
    EXPECT_TRUE(read.DeSerialize(*stored));
    EXPECT_TRUE(read.OwnsMembers());
    for (double x : {-3.0, 0.0, 2.5})
        EXPECT_EQ(read.GetValue(x), absolute.GetValue(x)) << x;
    // The object read above began by borrowing shared defaults; loading must replace them and not
    // write into the shared identity.
    EXPECT_EQ(GetIdentityFunction()->GetValue(-1.0), -1.0);
}

TEST(IfFunctionTest, DefaultsOfTheObjectFactory)
{
    const CFunctionsIf curve;
    // At 2 the condition is nonzero and at 0 it is zero, so these two calls go through different
    // branches.
    EXPECT_EQ(curve.GetValue(2.0), 2.0);
    EXPECT_EQ(curve.GetValue(0.0), 0.0);
    EXPECT_FALSE(curve.OwnsMembers());
    EXPECT_EQ(CBinaryFunctionsIf().GetValue(3.0, 6.0), 4.5);
    EXPECT_EQ(CConstantsIf().GetValue(), 0.0);
}

TEST(IfFunctionTest, AMissingBranchGetsTheDefaultFromACompleteStreamAndStaysFromAPartialOne)
{
    const CConstantsIf written(new CConstant(1.0), new CConstant(5.0), new CConstant(6.0), true);
    auto stored = Testing::StoreContent(written);
    ASSERT_TRUE(stored);
    stored->RemoveValue("func2");

    // The stored condition is 1 and the one here is 0. Getting 8 therefore needs both the new
    // condition to be read and the old second member to be kept; without the former the result
    // would be 0.
    CConstantsIf partial(new CConstant(0.0), new CConstant(8.0), new CConstant(0.0), true);
    EXPECT_TRUE(partial.DeSerialize(*Testing::PartialView(*stored)));
    EXPECT_EQ(partial.GetValue(), 8.0);

    CConstantsIf complete(new CConstant(0.0), new CConstant(8.0), new CConstant(0.0), true);
    EXPECT_FALSE(complete.DeSerialize(*stored));
    // Condition 1 selects the second member, now the default zero. The old value would give 8 and
    // the other branch 6.
    EXPECT_EQ(complete.GetValue(), 0.0);
    EXPECT_NE(complete.GetValueWhenTrue(), GetZeroConstant());
}

TEST(IfFunctionTest, ANullMemberNeverLeavesANullOrASharedInstanceOwned)
{
    // func1 is null, func2 carries just a new value without a type, and func3 is absent.
    CXmlDataObject document("Root");
    WriteFunctionMember(document, "func1", nullptr);
    Testing::WriteValueChange(document, "func2", 4.0);

    // Partial: the borrowed members become owned clones; the null one keeps its value.
    CConstantsIf partial;
    EXPECT_TRUE(partial.DeSerialize(*Testing::PartialView(document)));
    EXPECT_TRUE(partial.OwnsMembers());
    for (const IConstant* member : {partial.GetCondition(), partial.GetValueWhenTrue(), partial.GetValueWhenFalse()})
    {
        ASSERT_NE(member, nullptr);
        EXPECT_NE(member, GetZeroConstant());
    }
    EXPECT_EQ(partial.GetValueWhenTrue()->GetValue(), 4.0);
    // The 4 must go into a clone. Applied before the borrowed member was replaced, it would change
    // the zero constant for all its users.
    EXPECT_EQ(GetZeroConstant()->GetValue(), 0.0);

    // Complete: the null member gets the default.
    CFunctionsIf complete;
    CXmlDataObject nullCondition("Root");
    WriteFunctionMember(nullCondition, "func1", nullptr);
    WriteFunctionMember(nullCondition, "func2", GetSquareFunction());
    WriteFunctionMember(nullCondition, "func3", GetNegateFunction());
    EXPECT_FALSE(complete.DeSerialize(nullCondition));
    ASSERT_NE(complete.GetCondition(), nullptr);
    EXPECT_NE(complete.GetCondition(), GetIdentityFunction());
    // The default condition is the identity, so 3 selects the square and 0 selects the negation.
    EXPECT_EQ(complete.GetValue(3.0), 9.0);
    EXPECT_EQ(complete.GetValue(0.0), -0.0);
}

TEST(IfFunctionTest, CloneOfABorrowingObjectOwnsClonesOfTheDefaults)
{
    const CBinaryFunctionsIf borrowing;
    std::unique_ptr<IBinaryFunction> clone(borrowing.Clone());
    auto* copy = dynamic_cast<CBinaryFunctionsIf*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->OwnsMembers());
    EXPECT_NE(copy->GetCondition(), GetAverageFunction());
    // Deleting the copy may delete only its own clones; both lines below still evaluate the shared
    // average, (1 + 2) / 2 = 1.5.
    clone.reset();
    EXPECT_EQ(GetAverageFunction()->GetValue(1.0, 2.0), 1.5);
    EXPECT_EQ(borrowing.GetValue(1.0, 2.0), 1.5);
}

} // namespace
} // namespace Orrin::Math

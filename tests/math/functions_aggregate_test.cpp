/*
 * Checks curves built from a list of other curves, either folded with an operator or applied one
 * after another. The elements are owned or borrowed as a whole and may be null. The tests follow
 * them through evaluation, resizing, cloning and reading from stored data. Complete streams may
 * empty the list or report failure, while the partial ones here return true and keep what they
 * don't mention. A borrowed element is replaced by a clone before the aggregate changes or owns
 * it.
 */
#include "math/functions_aggregate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "math/constant.h"
#include "math/unary_functions.h"
#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

namespace Lib = FunctionsLibrary;
using Testing::CXmlDataObject;
using Testing::MakeWriter;

using CSum = TFunctionsOperation<&Lib::Sum>;
using CDifference = TFunctionsOperation<&Lib::Difference>;
using CProduct = TFunctionsOperation<&Lib::Product>;
using CDivision = TFunctionsOperation<&Lib::Division>;

// An owning aggregate of constant curves; a NaN stands for a null element.
template <typename Aggregate>
std::unique_ptr<Aggregate> Of(std::initializer_list<double> values)
{
    // The slots must exist before they are filled, because setting an index beyond the count is
    // ignored.
    auto aggregate = std::make_unique<Aggregate>(static_cast<int>(values.size()), true);
    int i = 0;
    for (double v : values)
    {
        // The aggregate was made as an owner, so it deletes the curves allocated here.
        aggregate->SetFunction(i++, std::isnan(v) ? nullptr : new CConstantFunction(v));
    }
    return aggregate;
}

// NaN serves as the marker because ordinary numbers are valid curve values. It has to be detected
// with isnan, since it doesn't compare equal even to itself.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

// The "functions" object of a stored aggregate, written by hand.
template <typename Write>
void WriteFunctions(CXmlDataObject& document, Write write)
{
    document.WriteObject("functions", MakeWriter(write));
}

TEST(FunctionsAggregateTest, OperationsFoldFromTheLeftSkippingNullElements)
{
    // Grouping matters for difference and division: (8 - 3) - 2 = 3, whereas 8 - (3 - 2) would be
    // 7. A null first element makes the fold start from 0, so the sum gives 0 + 2 + 3 = 5 but the
    // product 0 * 2 * 3 = 0. A null further on is skipped, giving 2 * 3 = 6.
    struct
    {
        const char* what;
        double actual;
        double expected;
    } const cases[] = {
        {"empty sum", CSum().GetValue(5.0), 0.0},
        {"empty product", CProduct().GetValue(5.0), 0.0},
        {"empty division", CDivision().GetValue(5.0), 0.0},
        {"difference (8 - 3) - 2", Of<CDifference>({8, 3, 2})->GetValue(0.0), 3.0},
        {"division (8 / 4) / 2", Of<CDivision>({8, 4, 2})->GetValue(0.0), 1.0},
        {"sum of [null, 2, 3]", Of<CSum>({kNull, 2, 3})->GetValue(0.0), 5.0},
        {"product with a null first element", Of<CProduct>({kNull, 2, 3})->GetValue(0.0), 0.0},
        {"product skipping a null", Of<CProduct>({2, kNull, 3})->GetValue(0.0), 6.0},
        {"division by zero", Of<CDivision>({1, 0})->GetValue(0.0), std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    // 0 / 0 is NaN, which the equality check of the table can't express.
    EXPECT_TRUE(std::isnan(Of<CDivision>({0, 0})->GetValue(0.0)));
}

TEST(FunctionsAggregateTest, AChainAppliesItsFirstElementFirst)
{
    // Without elements the chain returns its input.
    EXPECT_EQ(CFunctionsComposition().GetValue(2.5), 2.5);

    CFunctionsComposition chain(2, true);
    chain.SetFunction(0, GetSquareFunction()->Clone());
    chain.SetFunction(1, GetSinFunction()->Clone());
    // The order shows in the result: for 1.7, squaring first gives sin(2.89), about 0.25, while
    // taking the sine first would give about 0.98.
    for (double x : {0.5, 1.7})
        EXPECT_DOUBLE_EQ(chain.GetValue(x), std::sin(x * x)) << x;
    // A null link is skipped.
    chain.SetCount(3);
    EXPECT_DOUBLE_EQ(chain.GetValue(1.7), std::sin(1.7 * 1.7));

    // The chain now has three slots, so the null link passes through storage as well.
    for (Testing::EStorage storage : {Testing::EStorage::kXmlText, Testing::EStorage::kMemory})
    {
        const auto restored = Testing::RoundTrip<IFunction>(&chain, storage);
        ASSERT_TRUE(restored);
        EXPECT_DOUBLE_EQ(restored->GetValue(1.7), std::sin(1.7 * 1.7));
    }
}

TEST(FunctionsAggregateTest, SetCountDeletesOwnedElementsAndAddsNullOnes)
{
    auto sum = Of<CSum>({1, 2, 3, 4});
    sum->SetCount(2);
    // Growing back to four must give null slots, not the curves 3 and 4 that were deleted, so the
    // sum is 1 + 2 = 3.
    sum->SetCount(4);
    EXPECT_EQ(sum->GetCount(), 4);
    EXPECT_EQ(sum->GetFunction(2), nullptr);
    EXPECT_EQ(sum->GetFunction(3), nullptr);
    EXPECT_EQ(sum->GetValue(0.0), 3.0);
    // Beyond the elements: ignored, and the curve stays the caller's.
    CConstantFunction outside(1.0);
    // Valid indices are 0 to 3. Had the owning sum accepted this curve, it would later delete an
    // object that lives on the stack.
    sum->SetFunction(4, &outside);
    sum->SetFunction(-1, &outside);
    EXPECT_EQ(sum->GetCount(), 4);
}

TEST(FunctionsAggregateTest, AStoredAggregateComesBackElementForElementWithItsNulls)
{
    const auto written = Of<CSum>({1, kNull, 3});
    const auto stored = Testing::StoreContent(*written);
    ASSERT_TRUE(stored);

    // Starts longer and with other values, so that any leftover seven would show in the count or
    // the sum: 1 + 3 = 4.
    auto read = Of<CSum>({7, 7, 7, 7, 7});
    EXPECT_TRUE(read->DeSerialize(*stored));
    ASSERT_EQ(read->GetCount(), 3);
    EXPECT_EQ(read->GetFunction(1), nullptr);
    EXPECT_EQ(read->GetValue(0.0), 4.0);

    CSum borrowing;
    EXPECT_TRUE(borrowing.DeSerialize(*stored));
    // The curves built while reading have no other owner, so the aggregate must own them
    // afterwards.
    EXPECT_TRUE(borrowing.OwnsFunctions());
    EXPECT_EQ(borrowing.GetValue(0.0), 4.0);
}

TEST(FunctionsAggregateTest, WithoutItsListAnAggregateEmptiesFromACompleteStreamAndStaysFromAPartialOne)
{
    CXmlDataObject document("Root");
    auto aggregate = Of<CSum>({1, 2});
    // A partial stream without the list says nothing about it and succeeds. The complete read
    // below treats the same absence as a failure and empties the aggregate.
    EXPECT_TRUE(aggregate->DeSerialize(*Testing::PartialView(document)));
    EXPECT_EQ(aggregate->GetCount(), 2);
    EXPECT_FALSE(aggregate->DeSerialize(document));
    EXPECT_EQ(aggregate->GetCount(), 0);
}

TEST(FunctionsAggregateTest, ANegativeCountIsRefused)
{
    CXmlDataObject document("Root");
    WriteFunctions(document, [](Serialization::IWriteDataStream& list) { return list.WriteInt32("itemCount", -3); });

    auto partial = Of<CSum>({1, 2});
    // A refused count leaves both elements in place here, while the complete read ends with none.
    EXPECT_TRUE(partial->DeSerialize(*Testing::PartialView(document)));
    EXPECT_EQ(partial->GetCount(), 2);
    EXPECT_EQ(partial->GetValue(0.0), 3.0);

    auto complete = Of<CSum>({1, 2});
    EXPECT_FALSE(complete->DeSerialize(document));
    EXPECT_EQ(complete->GetCount(), 0);
}

TEST(FunctionsAggregateTest, MissingEntriesKeepExistingElementsAndAppendNothing)
{
    // A count far beyond the entries that are there: only those are read.
    CXmlDataObject document("Root");
    // Item 1 is absent between two stored entries. The huge count also shows that no slots are
    // allocated on the strength of the number alone.
    WriteFunctions(document, [](Serialization::IWriteDataStream& list) {
        const CConstantFunction ten(10.0);
        const CConstantFunction twenty(20.0);
        return list.WriteInt32("itemCount", 2000000000) && WriteFunctionMember(list, "item0", &ten) &&
               WriteFunctionMember(list, "item2", &twenty);
    });

    auto longer = Of<CSum>({1, 2, 3, 4});
    EXPECT_FALSE(longer->DeSerialize(document));
    ASSERT_EQ(longer->GetCount(), 4);
    // Items 0 and 2 are replaced, while elements 1 and 3 have no entry and stay as they were.
    EXPECT_EQ(longer->GetValue(0.0), 10.0 + 2.0 + 20.0 + 4.0);

    auto shorter = Of<CSum>({1});
    EXPECT_FALSE(shorter->DeSerialize(document));
    // Item 0 replaces the one element. Item 2 is not appended, since that would leave a gap where
    // item 1 is missing.
    ASSERT_EQ(shorter->GetCount(), 1);
    EXPECT_EQ(shorter->GetValue(0.0), 10.0);

    CSum borrowing;
    EXPECT_TRUE(borrowing.DeSerialize(*Testing::PartialView(document)));
    EXPECT_EQ(borrowing.GetCount(), 1);
}

TEST(FunctionsAggregateTest, ASmallerCountDropsTheElementsBeyondIt)
{
    const auto written = Of<CSum>({1, 2, 3});
    const auto stored = Testing::StoreContent(*written);
    auto read = Of<CSum>({5, 5, 5, 5, 5});
    EXPECT_TRUE(read->DeSerialize(*stored));
    EXPECT_EQ(read->GetCount(), 3);
    EXPECT_EQ(read->GetValue(0.0), 6.0);
}

TEST(FunctionsAggregateTest, ABorrowingAggregateNeverChangesWhatItBorrows)
{
    CConstantFunction first(1.0);
    CConstantFunction second(2.0);
    CSum borrowing(2, false);
    borrowing.SetFunction(0, &first);
    borrowing.SetFunction(1, &second);

    CXmlDataObject document("Root");
    WriteFunctions(document, [](Serialization::IWriteDataStream& list) {
        // Holds a new value for item 1 and no entry for item 0.
        return list.WriteInt32("itemCount", 2) && Testing::WriteValueChange(list, "item1", 9.0);
    });
    EXPECT_TRUE(borrowing.DeSerialize(*Testing::PartialView(document)));
    EXPECT_TRUE(borrowing.OwnsFunctions());
    // 1 + 9 = 10, with the 9 held in a clone while the caller's curve still returns 2.
    EXPECT_EQ(borrowing.GetValue(0.0), 10.0);
    EXPECT_EQ(second.GetValue(0.0), 2.0);
    // Ownership applies to the whole list, so the unchanged element has to be cloned too;
    // otherwise the aggregate would delete the caller's curve.
    EXPECT_NE(borrowing.GetFunction(0), &first);

    // A complete read that keeps an element gives the aggregate a clone of it.
    CSum keeping(2, false);
    keeping.SetFunction(0, &first);
    keeping.SetFunction(1, &second);
    // The same document read as complete fails: the lone value change is not applied, and both
    // elements keep their values, 1 + 2 = 3.
    EXPECT_FALSE(keeping.DeSerialize(document));
    EXPECT_TRUE(keeping.OwnsFunctions());
    EXPECT_NE(keeping.GetFunction(0), &first);
    EXPECT_NE(keeping.GetFunction(1), &second);
    EXPECT_EQ(keeping.GetValue(0.0), 3.0);
}

TEST(FunctionsAggregateTest, CloneOwnsClonesAndKeepsNulls)
{
    CConstantFunction shared(4.0);
    CProduct borrowing(3, false);
    // One curve may fill two slots while it is borrowed. An owner holding the same pointer twice
    // would delete it twice, so the copy needs clones.
    borrowing.SetFunction(0, &shared);
    borrowing.SetFunction(2, &shared);

    std::unique_ptr<IFunction> copy(borrowing.Clone());
    auto* clone = dynamic_cast<CProduct*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->OwnsFunctions());
    EXPECT_EQ(clone->GetFunction(1), nullptr);
    EXPECT_NE(clone->GetFunction(0), &shared);
    // The null slot is skipped in the copy as well: 4 * 4 = 16.
    EXPECT_EQ(clone->GetValue(0.0), 16.0);
    copy.reset();
    EXPECT_EQ(shared.GetValue(0.0), 4.0);
}

} // namespace
} // namespace Orrin::Math

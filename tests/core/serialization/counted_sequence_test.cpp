/*
 * Checks how a counted sequence names its entries and how its count is stored and read. The names
 * come from a prefix, and a refused count leaves the caller's variable untouched.
 */
#include "core/serialization/counted_sequence.h"

#include <gtest/gtest.h>

#include "core/serialization/xml_data_object.h"

namespace Orrin::Serialization {
namespace {

TEST(CountedSequenceTest, NamesAreThePrefixFollowedByCountOrTheDecimalIndex)
{
    CCountedSequenceNames item("item");
    EXPECT_STREQ(item.GetCountName(), "itemCount");
    EXPECT_STREQ(item.GetItemName(0), "item0");
    EXPECT_STREQ(item.GetItemName(12), "item12");

    CCountedSequenceNames empty("");
    EXPECT_STREQ(empty.GetCountName(), "Count");
    EXPECT_STREQ(empty.GetItemName(7), "7");
    // A null prefix acts like an empty one.
    EXPECT_STREQ(CCountedSequenceNames(nullptr).GetItemName(3), "3");
}

TEST(CountedSequenceTest, ACountReadsBackAndANegativeOneIsRefused)
{
    CXmlDataObject document("Root");
    ASSERT_TRUE(WriteSequenceCount(document, "id", 5));
    int32_t count = -1;
    EXPECT_TRUE(ReadSequenceCount(document, "id", count));
    EXPECT_EQ(count, 5);

    // Writing accepts the negative count and reading refuses it. The 5 from the earlier read must
    // survive this and the missing "other" count.
    ASSERT_TRUE(WriteSequenceCount(document, "id", -2));
    EXPECT_FALSE(ReadSequenceCount(document, "id", count));
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(ReadSequenceCount(document, "other", count));
    EXPECT_EQ(count, 5);
}

} // namespace
} // namespace Orrin::Serialization

/*
 * Checks that CMemMessageLog keeps each message's type and text in logging order, counts them in
 * total and by type, and can drop one type or everything. The last test also bounds the
 * allocations made while 100000 messages are logged.
 */
#include "core/files/mem_message_log.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/allocation_counter.h"

using Orrin::CoreUtilities::CMemMessageLog;

TEST(MemMessageLogTest, CountsMessagesByType)
{
    CMemMessageLog log;
    EXPECT_EQ(log.GetCount(), 0u);
    log.LogMessage(0, "bad", 0);
    log.LogMessage(2, "note", 0xFFFFFFFFu);
    EXPECT_EQ(log.GetCount(), 2u);
    EXPECT_EQ(log.GetCountOfType(0), 1u);
    EXPECT_EQ(log.GetCountOfType(1), 0u);
    log.Clear();
    EXPECT_EQ(log.GetCount(), 0u);
}

TEST(MemMessageLogTest, RemoveMessagesOfTypeKeepsTheOthersInOrder)
{
    CMemMessageLog log;
    log.LogMessage(2, "i1", 0);
    log.LogMessage(0, "e1", 0);
    log.LogMessage(2, "i2", 0);
    log.LogMessage(1, "w1", 0);
    log.LogMessage(0, "e2", 0);
    // Removal closes the gaps, so indexes taken earlier no longer fit: "w1" moves from 3 to 1, and
    // its type has to move with it.
    log.RemoveMessagesOfType(2);
    ASSERT_EQ(log.GetCount(), 3u);
    EXPECT_STREQ(log.GetMessage(0).text, "e1");
    EXPECT_STREQ(log.GetMessage(1).text, "w1");
    EXPECT_STREQ(log.GetMessage(2).text, "e2");
    EXPECT_EQ(log.GetMessage(1).type, 1);
}

TEST(MemMessageLogTest, FillsInLinearTimeAndKeepsEveryRecord)
{
    // A record costs its text's allocation; the table's growth adds one per
    // doubling. Growing one record at a time copies every text at every
    // record, so the count runs away within the first thousand.
    constexpr int kRecords = 100000;
    // Where allocations cannot be counted, only the bound is skipped; the records are still
    // checked.
    const bool counting = Orrin::Testing::AllocationCountingAvailable();
    CMemMessageLog log;
    Orrin::Testing::CAllocationCount allocations;
    for (int i = 0; i < kRecords; ++i)
    {
        log.LogMessage(i % 3, ("record " + std::to_string(i)).c_str(), 0);
        if (counting && (i + 1) % 1000 == 0)
        {
            const auto records = static_cast<std::size_t>(i + 1);
            // Doubling up to 100000 records takes about 17 steps, so 64 leaves slack for the
            // table's growth.
            ASSERT_LE(allocations.GetAllocations(), records + 64) << "after " << records;
        }
    }
    allocations.Stop();
    ASSERT_EQ(log.GetCount(), static_cast<uint32_t>(kRecords));
    for (const int i : {0, 1, 4711, kRecords / 2, kRecords - 1})
    {
        EXPECT_EQ(log.GetMessage(i).type, i % 3);
        EXPECT_EQ(std::string(log.GetMessage(i).text), "record " + std::to_string(i));
    }
    // Types cycle through 0, 1 and 2, and the one record left over has type 0, so type 1 has
    // exactly 33333.
    EXPECT_EQ(log.GetCountOfType(1), static_cast<uint32_t>(kRecords / 3));
}

#include "core/files/mem_message_log.h"

#include <gtest/gtest.h>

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
    log.RemoveMessagesOfType(2);
    ASSERT_EQ(log.GetCount(), 3u);
    EXPECT_STREQ(log.GetMessage(0).text, "e1");
    EXPECT_STREQ(log.GetMessage(1).text, "w1");
    EXPECT_STREQ(log.GetMessage(2).text, "e2");
    EXPECT_EQ(log.GetMessage(1).type, 1);
}

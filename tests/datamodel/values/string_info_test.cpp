/*
 * Checks that a string info owns its default text, never hands out null for it, and raises one
 * changed event for each setter call or whole assignment.
 */
#include "datamodel/values/string_info.h"

#include <gtest/gtest.h>

#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

TEST(StringInfo, TheDefaultReadsAsEmptyTextNeverNull)
{
    CStringInfo info;
    ASSERT_NE(info.GetDefaultValue(), nullptr);
    EXPECT_STREQ(info.GetDefaultValue(), "");

    // A real text comes first, so that the null has something to clear.
    info.SetDefaultValue("abc");
    info.SetDefaultValue(nullptr);
    ASSERT_NE(info.GetDefaultValue(), nullptr);
    EXPECT_STREQ(info.GetDefaultValue(), "");
}

TEST(StringInfo, SettersNotifyEvenWithoutAChange)
{
    CStringInfo info(nullptr, nullptr, "abc");
    CChangeCounter changed(info.GetChangedEvent());
    info.SetDefaultValue("abc");
    EXPECT_EQ(changed.count, 1);
    // Its own buffer handed back keeps the text.
    info.SetDefaultValue(info.GetDefaultValue());
    // The argument was the very text being replaced, so a setter that released the old text before
    // copying would read freed memory.
    EXPECT_STREQ(info.GetDefaultValue(), "abc");
    EXPECT_EQ(changed.count, 2);
}

TEST(StringInfo, CopiesTakeNamesAndDefaultWithOneEvent)
{
    const CStringInfo source("Path", "file path", "/tmp");
    CStringInfo target(nullptr, nullptr, "old");
    CChangeCounter changed(target.GetChangedEvent());
    target = source;
    // Two names and a default arrive together, yet listeners hear of them once.
    EXPECT_EQ(changed.count, 1);
    EXPECT_STREQ(target.GetName(), "Path");
    EXPECT_STREQ(target.GetDescription(), "file path");
    EXPECT_STREQ(target.GetDefaultValue(), "/tmp");

    const CStringInfo copy(source);
    EXPECT_STREQ(copy.GetDefaultValue(), "/tmp");
    // Different addresses show that each info has a buffer of its own, so neither depends on the
    // other's lifetime.
    EXPECT_NE(copy.GetDefaultValue(), source.GetDefaultValue());
}

} // namespace
} // namespace Orrin::DataModel::Objects

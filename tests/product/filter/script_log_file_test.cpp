/*
 * Checks that log files are named after a tick value, that a taken name leads to a numbered one,
 * and that failure gives an empty path.
 */
#include "product/filter/script_log_file.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/core/scoped_temp_directory.h"

namespace PluginsFilters {
namespace {

using Orrin::Testing::CScopedTempDirectory;

TEST(ScriptLogFileTest, ANameTakenInTheSameTickGetsASuffixAndTheOtherFileStaysUntouched)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string first = CreateScriptLogFile(folder.Path().c_str(), 1234).GetString();
    EXPECT_EQ(first, folder / "dsplog-1234.txt");
    // Gives the first file known content, so that a later call reopening or emptying it would
    // show.
    folder.WriteFile("dsplog-1234.txt", "another filter's lines\n");

    // The tick stays 1234, so only the suffix can keep the names apart.
    const std::string second = CreateScriptLogFile(folder.Path().c_str(), 1234).GetString();
    const std::string third = CreateScriptLogFile(folder.Path().c_str(), 1234).GetString();
    EXPECT_EQ(second, folder / "dsplog-1234-1.txt");
    EXPECT_EQ(third, folder / "dsplog-1234-2.txt");
    EXPECT_EQ(CScopedTempDirectory::ReadFile(first), "another filter's lines\n");
    EXPECT_EQ(CScopedTempDirectory::ReadFile(third), "");
}

TEST(ScriptLogFileTest, AFolderThatCannotHoldTheFileGivesNoPath)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    // The subfolder was never made, and the call is expected to fail without creating it.
    EXPECT_STREQ(CreateScriptLogFile((folder / "missing").c_str(), 1).GetString(), "");
}

} // namespace
} // namespace PluginsFilters

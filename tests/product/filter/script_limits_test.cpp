/*
 * Checks how count limits for scripts are read from a config.ini below the user's Documents
 * folder. Each test points HOME at a temporary directory, writes files there and compares the
 * limits that come back. ReadLimitsFile picks up the file present at the time of the call, while
 * GetProcessScriptLimits has to keep its first answer for the whole process.
 */
#include "product/filter/script_limits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/file_functions.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"

namespace PluginsFilters {
namespace {

using Orrin::Testing::CScopedEnvironmentVariable;
using Orrin::Testing::CScopedTempDirectory;

constexpr const char* kDefaultFolder = "Documents/Quenlo Audio/Quenlo's Korvane/";

// The folder must end with a slash, because the file name is appended to it directly.
void WriteConfig(const CScopedTempDirectory& home, const std::string& folder, const std::string& content)
{
    home.MakeDirectory(folder);
    home.WriteFile(folder + "config.ini", content);
}

TEST(ScriptLimitsTest, TheFileInTheProductFolderChangesTheDefaults)
{
    struct SCase
    {
        const char* name;
        const char* content; // null: no file
        ScriptLimits expected;
    };
    // An empty expected value means the defaults, 48, 32, 16 and 16. A key in the file replaces
    // only its own count, and a value that is not a number counts as 0 instead of falling back to
    // the default. Keys below a section header have no effect.
    const std::vector<SCase> cases = {
        {"no file", nullptr, {}},
        {"one key", "maxOutputStringsCount=4\n", {48, 32, 16, 4}},
        {"all keys, any case", "MAXINPUTPARAMSCOUNT=64\nmaxoutputparamscount = 8\nmaxInputStringsCount=2\n"
                               "maxOutputStringsCount=0\n",
         {64, 8, 2, 0}},
        {"a word", "maxInputParamsCount=many\n", {0, 32, 16, 16}},
        {"number then text", "maxInputParamsCount=  12 parameters\n", {12, 32, 16, 16}},
        {"keys under a section", "[limits]\nmaxInputParamsCount=3\n", {}},
        {"negative and huge counts stay within bounds", "maxInputParamsCount=-5\nmaxOutputParamsCount=99999999999\n",
         {0, ScriptLimits::kMaxCount, 16, 16}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A fresh home for each case keeps the file of one case from reaching the next.
        CScopedTempDirectory home;
        ASSERT_TRUE(home.IsValid());
        // Declared after home, so it is destroyed first, while the directory object still exists.
        CScopedEnvironmentVariable variable("HOME", home.Path().c_str());
        if (test.content)
            WriteConfig(home, kDefaultFolder, test.content);
        const ScriptLimits limits = ReadLimitsFile("", "");
        EXPECT_EQ(limits.maxInputParamsCount, test.expected.maxInputParamsCount);
        EXPECT_EQ(limits.maxOutputParamsCount, test.expected.maxOutputParamsCount);
        EXPECT_EQ(limits.maxInputStringsCount, test.expected.maxInputStringsCount);
        EXPECT_EQ(limits.maxOutputStringsCount, test.expected.maxOutputStringsCount);
        // Reading makes no folder.
        if (!test.content)
        {
            EXPECT_FALSE(Orrin::System::FileExists((home / "Documents").c_str()));
        }
    }
}

// Each folder holds a different number, so the result tells which file was read. The two names
// fall back separately: with ".." as manufacturer the product name still counts and gives 7, while
// an unfit product name beside the default manufacturer gives 5.
TEST(ScriptLimitsTest, NamesUnfitAsFolderNamesStandForTheDefaults)
{
    CScopedTempDirectory home;
    ASSERT_TRUE(home.IsValid());
    CScopedEnvironmentVariable variable("HOME", home.Path().c_str());
    WriteConfig(home, kDefaultFolder, "maxInputParamsCount=5\n");
    WriteConfig(home, "Documents/Maker/Product/", "maxInputParamsCount=6\n");
    WriteConfig(home, "Documents/Quenlo Audio/Product/", "maxInputParamsCount=7\n");

    EXPECT_EQ(ReadLimitsFile("Maker", "Product").maxInputParamsCount, 6);
    EXPECT_EQ(ReadLimitsFile("..", "Product").maxInputParamsCount, 7);
    EXPECT_EQ(ReadLimitsFile("a/b", "Product").maxInputParamsCount, 7);
    EXPECT_EQ(ReadLimitsFile(".", "..").maxInputParamsCount, 5);
    EXPECT_EQ(ReadLimitsFile("Quenlo Audio", "x\\y").maxInputParamsCount, 5);
}

TEST(ScriptLimitsTest, TheProcessReadsTheLimitsOnce)
{
    CScopedTempDirectory home;
    ASSERT_TRUE(home.IsValid());
    CScopedEnvironmentVariable variable("HOME", home.Path().c_str());
    // Kept as a copy, since comparing a reference to shared limits with itself would prove
    // nothing. The later results are held against this copy and not against fixed numbers, so the
    // test also holds when something earlier in the process has already read the limits.
    const ScriptLimits first = GetProcessScriptLimits("", "");
    WriteConfig(home, kDefaultFolder, "maxInputParamsCount=3\nmaxOutputStringsCount=1\n");
    WriteConfig(home, "Documents/Maker/Product/", "maxInputParamsCount=2\n");
    for (const char* manufacturer : {"", "Maker"})
    {
        const ScriptLimits& again = GetProcessScriptLimits(manufacturer, "Product");
        EXPECT_EQ(again.maxInputParamsCount, first.maxInputParamsCount);
        EXPECT_EQ(again.maxOutputParamsCount, first.maxOutputParamsCount);
        EXPECT_EQ(again.maxInputStringsCount, first.maxInputStringsCount);
        EXPECT_EQ(again.maxOutputStringsCount, first.maxOutputStringsCount);
    }
}

} // namespace
} // namespace PluginsFilters

/*
 * Checks how OpenFile turns a path and an application name into the argument list of the open
 * command, and how its result follows from the process it starts. The first test records the lists
 * through a hook, and the second runs real programs and looks at their exit status and side
 * effects.
 */
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/open_file.h"
#include "platform/coreservices/open_command.h"
#include "tests/core/scoped_temp_directory.h"

namespace Orrin::System {
namespace {

using Arguments = std::vector<std::string>;

int Record(const Arguments& arguments, void* context)
{
    // The context is the vector handed over with the recorder, so the lists pile up in call order
    // and can be compared by index.
    static_cast<std::vector<Arguments>*>(context)->push_back(arguments);
    return 0;
}

TEST(OpenFileTest, EachFormReachesTheOpenCommandAsSeparateUnchangedArguments)
{
    struct Case
    {
        const char* path;
        const char* application;
        Arguments arguments;
    };
    // An empty application counts as none. "Finder" with a path becomes -R, but without a path, or
    // spelled "finder", it is an ordinary -a name. One pair of enclosing quotes is removed, while
    // a lone quote is kept.
    const Case cases[] = {
        {"/tmp/a b.txt", nullptr, {"open", "/tmp/a b.txt"}},
        {"/tmp/a", "", {"open", "/tmp/a"}},
        {"/tmp/a", "Finder", {"open", "-R", "/tmp/a"}},
        {nullptr, "Finder", {"open", "-a", "Finder"}},
        {"/tmp/a", "finder", {"open", "-a", "finder", "/tmp/a"}},
        {"/tmp/a", "\"Text Edit\"", {"open", "-a", "Text Edit", "/tmp/a"}},
        {"\"/tmp/quoted name\"", nullptr, {"open", "/tmp/quoted name"}},
        {"\"", nullptr, {"open", "\""}},
        {"http://x/$(touch y)\"; touch z; \"`id`\\", nullptr, {"open", "http://x/$(touch y)\"; touch z; \"`id`\\"}},
        {nullptr, nullptr, {"open"}},
    };
    std::vector<Arguments> seen;
    StandIn::CoreServices::SetOpenCommandRecorder(&Record, &seen);
    for (const Case& test : cases)
        OpenFile(test.path, test.application);
    // The recorder holds a pointer to the local vector, so it is removed before the vector goes,
    // and ahead of the ASSERT that could leave the test early.
    StandIn::CoreServices::SetOpenCommandRecorder(nullptr, nullptr);
    ASSERT_EQ(std::size(cases), seen.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(cases[i].arguments, seen[i]) << i;
}

TEST(OpenFileTest, TheResultIsTheExitStatusOfAProcessStartedWithoutAShell)
{
    Orrin::Testing::CScopedTempDirectory folder;
    const std::string marker = folder / "made";
    // Each string would create the marker file if a shell interpreted it, so a failing stat below
    // shows that none did.
    const std::string injections[] = {"$(touch " + marker + ")", "\"; touch " + marker + "; \"",
                                      "`touch " + marker + "`"};
    for (const std::string& path : injections)
        EXPECT_TRUE(OpenFile(path.c_str(), "true")) << path;
    struct stat status;
    EXPECT_NE(0, stat(marker.c_str(), &status));
    // An exit status other than zero, a program that cannot be started and a call with neither
    // path nor application all give false.
    EXPECT_FALSE(OpenFile("x", "false"));
    EXPECT_FALSE(OpenFile("x", "no-such-program-for-open-file"));
    EXPECT_FALSE(OpenFile(nullptr, nullptr));
}

} // namespace
} // namespace Orrin::System

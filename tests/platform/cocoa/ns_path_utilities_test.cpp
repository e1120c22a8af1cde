/*
 * Checks that the temporary directory follows TMPDIR, falls back to /tmp when the variable is
 * empty or unset, and ends in exactly one slash.
 */
#include "platform/cocoa/ns_path_utilities.h"

#include <gtest/gtest.h>

#include "platform/objc/autorelease_pool.h"
#include "tests/core/scoped_environment_variable.h"

namespace {

using Orrin::Testing::CScopedEnvironmentVariable;

TEST(NSPathUtilitiesTest, TheTemporaryDirectoryIsTMPDIROrTmpAndEndsWithASeparator)
{
    struct Case
    {
        const char* tmpdir;
        const char* folder;
    };
    const Case cases[] = {
        {"/var/tmp/user", "/var/tmp/user/"},
        {"/var/tmp/user/", "/var/tmp/user/"},
        {"", "/tmp/"},
        {nullptr, "/tmp/"},
    };
    for (const Case& c : cases)
    {
        // A null value stands for an unset variable. The object lives for one round, so each case
        // sets its own value before the folder is asked for.
        CScopedEnvironmentVariable environment("TMPDIR", c.tmpdir);
        void* pool = objc_autoreleasePoolPush();
        CFStringRef folder = NSTemporaryDirectory();
        char text[256] = {};
        ASSERT_TRUE(CFStringGetCString(folder, text, sizeof text, kCFStringEncodingUTF8));
        EXPECT_STREQ(text, c.folder) << (c.tmpdir ? c.tmpdir : "<unset>");
        objc_autoreleasePoolPop(pool);
    }
}

} // namespace

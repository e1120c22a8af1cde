/*
 * Converts paths to file URL strings and back, then checks which strings are refused as URLs. Text
 * and Make bridge between C++ literals and CFStringRef, so the tests can state their expectations
 * as plain strings. URLs and strings obtained from Create or Copy calls are released by the test.
 */
#include "platform/corefoundation/cf_url.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string Text(CFStringRef string)
{
    char buffer[256] = {};
    // A null string or a failed conversion gives "<null>", so a mismatch is reported as text. The
    // buffer is copied into the returned std::string before it goes out of scope.
    return string && CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<null>";
}

CFStringRef Make(const char* text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

TEST(CFURLTest, URLStringsRoundTripFilePaths)
{
    // A space becomes %20, a percent sign %25 and each byte of é its own escape. A directory gains
    // a trailing slash, which is dropped again from the path on the way back.
    struct Case
    {
        const char* path;
        bool directory;
        const char* string;
    } cases[] = {
        {"/tmp/a b/c%d.txt", false, "file:///tmp/a%20b/c%25d.txt"},
        {"/Users/\xc3\xa9t\xc3\xa9", true, "file:///Users/%C3%A9t%C3%A9/"},
        {"/x-y_z.~", false, "file:///x-y_z.~"},
    };
    for (const Case& c : cases) {
        CFStringRef path = Make(c.path);
        CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, c.directory);
        EXPECT_EQ(Text(CFURLGetString(url)), c.string);
        CFURLRef back = CFURLCreateWithString(kCFAllocatorDefault, CFURLGetString(url), nullptr);
        ASSERT_NE(back, nullptr) << c.string;
        EXPECT_EQ(CFURLHasDirectoryPath(back), c.directory);
        CFStringRef backPath = CFURLCopyFileSystemPath(back, kCFURLPOSIXPathStyle);
        EXPECT_EQ(Text(backPath), c.path);
        CFRelease(backPath);
        CFRelease(back);
        CFRelease(url);
        CFRelease(path);
    }
}

TEST(CFURLTest, OnlyWellFormedFileURLStringsMakeURLs)
{
    // In order: another scheme, a foreign host, a cut escape, non-hex digits, no path, an encoded
    // NUL and no scheme.
    for (const char* string : {"http://example.com/a", "file://host/a", "file:///a%2", "file:///a%zz", "file://",
                               "file:///a%00b", "/plain/path"}) {
        CFStringRef text = Make(string);
        EXPECT_EQ(CFURLCreateWithString(kCFAllocatorDefault, text, nullptr), nullptr) << string;
        CFRelease(text);
    }
    CFStringRef local = Make("file://localhost/a");
    CFURLRef url = CFURLCreateWithString(kCFAllocatorDefault, local, nullptr);
    EXPECT_STREQ(StandIn::CoreFoundation::GetURLPath(url), "/a");
    CFRelease(url);
    CFRelease(local);
    EXPECT_EQ(CFURLGetString(nullptr), nullptr);
}

} // namespace

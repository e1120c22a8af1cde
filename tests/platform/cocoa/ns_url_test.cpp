/*
 * Checks that a file URL made from a path gives that path back, and that it counts as a folder
 * only when the path names one that exists. The same object is read through NSURL messages and
 * through CFURL functions.
 */
#include "platform/cocoa/ns_url.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/objc/autorelease_pool.h"
#include "tests/platform/cocoa/foundation_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

// The string is autoreleased, so callers need a pool in place and must not release it.
id MakeString(const char* text)
{
    return objc_msgSend<id, const char*>(ClassObject("NSString"), Sel("stringWithUTF8String:"), text);
}

const char* UTF8(id string)
{
    return objc_msgSend<const char*>(string, Sel("UTF8String"));
}

TEST(NSURLTest, FileURLsKeepTheirPath)
{
    void* pool = objc_autoreleasePoolPush();
    const SEL fileURLWithPath = Sel("fileURLWithPath:");
    // Nothing exists at this path, so it is taken as a file, and its spaces come back unescaped.
    id file = objc_msgSend<id, id>(ClassObject("NSURL"), fileURLWithPath, MakeString("/no such folder/a file.txt"));
    ASSERT_NE(file, nil);
    EXPECT_STREQ(UTF8(objc_msgSend<id>(file, Sel("path"))), "/no such folder/a file.txt");
    EXPECT_FALSE(CFURLHasDirectoryPath(reinterpret_cast<CFURLRef>(file)));

    // An existing folder gives a directory URL, whose path has no "/" at the end.
    id folder = objc_msgSend<id, id>(ClassObject("NSURL"), fileURLWithPath, MakeString("/tmp"));
    EXPECT_TRUE(CFURLHasDirectoryPath(reinterpret_cast<CFURLRef>(folder)));
    EXPECT_STREQ(UTF8(objc_msgSend<id>(folder, Sel("path"))), "/tmp");

    // Neither an empty path nor nil makes a URL.
    EXPECT_EQ((objc_msgSend<id, id>(ClassObject("NSURL"), fileURLWithPath, MakeString(""))), nil);
    EXPECT_EQ((objc_msgSend<id, id>(ClassObject("NSURL"), fileURLWithPath, nil)), nil);
    objc_autoreleasePoolPop(pool);
}

} // namespace

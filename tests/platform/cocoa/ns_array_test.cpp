/*
 * Checks the array classes through messages and, since the same object is also handed to
 * CFArrayGetCount, through the Core Foundation interface. Ownership is observed by reading the
 * retain counts of the strings put in, so every expected count is the test's own reference plus
 * one for each array holding the string.
 */
#include "platform/cocoa/ns_array.h"

#include <gtest/gtest.h>

#include "platform/corefoundation/cf_string.h"
#include "platform/objc/autorelease_pool.h"
#include "tests/platform/cocoa/foundation_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

// Returns a string the caller owns and must release, so its retain count starts at 1.
CFStringRef MakeString(const char* text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

TEST(NSArrayTest, AMutableArrayHoldsItsObjects)
{
    id allocated = objc_msgSend<id>(ClassObject("NSMutableArray"), Sel("alloc"));
    id array = objc_msgSend<id, NSUInteger>(allocated, Sel("initWithCapacity:"), 3);
    ASSERT_EQ(array, allocated);
    CFStringRef first = MakeString("first");
    CFStringRef second = MakeString("second");
    objc_msgSend<void, id>(array, Sel("addObject:"), AsObject(first));
    objc_msgSend<void, id>(array, Sel("addObject:"), AsObject(second));
    // One reference is the test's and one the array's.
    EXPECT_EQ(CFGetRetainCount(first), 2);
    EXPECT_EQ(objc_msgSend<NSUInteger>(array, Sel("count")), 2u);
    EXPECT_EQ(CFArrayGetCount(reinterpret_cast<CFArrayRef>(array)), 2);
    EXPECT_EQ((objc_msgSend<id, NSUInteger>(array, Sel("objectAtIndex:"), 1)), AsObject(second));

    // Found by equality, not by address.
    CFStringRef equal = MakeString("second");
    CFStringRef absent = MakeString("third");
    EXPECT_EQ((objc_msgSend<NSUInteger, id>(array, Sel("indexOfObject:"), AsObject(equal))), 1u);
    EXPECT_EQ((objc_msgSend<NSUInteger, id>(array, Sel("indexOfObject:"), AsObject(absent))),
              static_cast<NSUInteger>(NSNotFound));

    // An immutable copy keeps the objects after the array is emptied.
    id copy = objc_msgSend<id>(array, Sel("copy"));
    objc_msgSend(array, Sel("removeAllObjects"));
    EXPECT_EQ(objc_msgSend<NSUInteger>(array, Sel("count")), 0u);
    EXPECT_EQ(objc_msgSend<NSUInteger>(copy, Sel("count")), 2u);
    EXPECT_EQ(object_getClass(copy), objc_getClass("NSArray"));
    // Emptying the array dropped its reference, but the copy took one of its own: 1 + 1 = 2.
    // Releasing the copy then leaves the test's alone.
    EXPECT_EQ(CFGetRetainCount(first), 2);
    CFRelease(copy);
    EXPECT_EQ(CFGetRetainCount(first), 1);

    objc_release(array);
    for (CFStringRef string : {first, second, equal, absent})
        CFRelease(string);
}

TEST(NSArrayTest, ConvenienceArraysAreOfTheReceivingClass)
{
    void* pool = objc_autoreleasePoolPush();
    CFStringRef only = MakeString("only");
    id array = objc_msgSend<id, id>(ClassObject("NSArray"), Sel("arrayWithObject:"), AsObject(only));
    id mutableArray = objc_msgSend<id, id>(ClassObject("NSMutableArray"), Sel("arrayWithObject:"), AsObject(only));
    EXPECT_EQ(object_getClass(array), objc_getClass("NSArray"));
    EXPECT_EQ(object_getClass(mutableArray), objc_getClass("NSMutableArray"));
    EXPECT_EQ((objc_msgSend<id, NSUInteger>(array, Sel("objectAtIndex:"), 0)), AsObject(only));
    // The test and the two arrays hold one reference each. Both arrays are autoreleased, so
    // popping the pool frees them and the count falls from 3 to 1.
    EXPECT_EQ(CFGetRetainCount(only), 3);
    objc_autoreleasePoolPop(pool);
    EXPECT_EQ(CFGetRetainCount(only), 1);
    CFRelease(only);
}

TEST(NSArrayDeathTest, AnIndexOutOfRangeEndsTheProcess)
{
    // The threadsafe style runs the test program anew for the dying child instead of continuing
    // from a bare fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The array is empty, so even index 0 is out of range.
    id array = New("NSArray");
    EXPECT_DEATH((objc_msgSend<id, NSUInteger>(array, Sel("objectAtIndex:"), 0)), "NSRangeException");
    objc_release(array);
}

} // namespace

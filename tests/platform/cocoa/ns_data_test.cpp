/*
 * Checks that NSData and NSNumber objects also work as their Core Foundation counterparts: the
 * same pointer, merely cast, is passed to CF functions and compared with other objects of its
 * kind.
 */
#include "platform/cocoa/ns_data.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_number.h"
#include "platform/objc/autorelease_pool.h"
#include "tests/platform/cocoa/foundation_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

TEST(NSDataTest, DataCopiesItsBytesAndIsACFData)
{
    char bytes[] = "payload";
    id allocated = objc_msgSend<id>(ClassObject("NSData"), Sel("alloc"));
    // The spelled-out argument types pass the array as a plain pointer and 7 as an NSUInteger. The
    // length leaves out the terminating zero of the array.
    id data = objc_msgSend<id, const void*, NSUInteger>(allocated, Sel("initWithBytes:length:"), bytes, 7);
    // Had the object kept the pointer instead of copying, the comparison below would see
    // "Xayload".
    bytes[0] = 'X';
    EXPECT_EQ(objc_msgSend<NSUInteger>(data, Sel("length")), 7u);
    EXPECT_EQ(std::memcmp(objc_msgSend<const void*>(data, Sel("bytes")), "payload", 7), 0);
    EXPECT_EQ(CFDataGetLength(reinterpret_cast<CFDataRef>(data)), 7);

    CFDataRef same = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>("payload"), 7);
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_TRUE((objc_msgSend<BOOL, id>(data, Sel("isEqual:"), AsObject(same))));
    CFRelease(same);
    // Balances the alloc above: CFRelease gives up the same reference that objc_release would.
    CFRelease(data);

    id empty = New("NSData");
    EXPECT_EQ(objc_msgSend<NSUInteger>(empty, Sel("length")), 0u);
    // Empty data has no buffer at all, so its pointer is null and only the length may be relied
    // on.
    EXPECT_EQ(objc_msgSend<const void*>(empty, Sel("bytes")), nullptr);
    objc_release(empty);
}

TEST(NSNumberTest, NumbersFromIntsAreCFNumbers)
{
    // numberWithInt: returns objects the test does not own; they stay valid until the pool is
    // popped after their last use.
    void* pool = objc_autoreleasePoolPush();
    id number = objc_msgSend<id, int>(ClassObject("NSNumber"), Sel("numberWithInt:"), -42);
    SInt32 value = 0;
    EXPECT_TRUE(CFNumberGetValue(reinterpret_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value));
    EXPECT_EQ(value, -42);
    id same = objc_msgSend<id, int>(ClassObject("NSNumber"), Sel("numberWithInt:"), -42);
    EXPECT_TRUE((objc_msgSend<BOOL, id>(number, Sel("isEqual:"), same)));
    objc_autoreleasePoolPop(pool);
}

} // namespace

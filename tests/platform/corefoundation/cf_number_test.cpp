/*
 * Checks how CFNumber converts between integer and floating types, and that equality goes by value
 * whatever type was stored. CFNumberGetValue reports a lossy conversion by returning false but
 * still writes its closest result, so the tests check both the return value and the output.
 */
#include "platform/corefoundation/cf_number.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

CFNumberRef MakeDouble(double value)
{
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &value);
}

TEST(CFNumberTest, ConversionsReportWhetherTheyLoseSomething)
{
    // Fractions are cut towards zero (-2.5 gives -2), values out of range stop at the nearest
    // limit (3e9 gives the SInt32 maximum), and NaN gives 0. 3e9 is still exact as a float,
    // because its significant bits fit in 24.
    const struct
    {
        double value;
        bool exactInt32;
        SInt32 int32;
        bool exactFloat32;
    } cases[] = {
        {7, true, 7, true},
        {-2.5, false, -2, true},
        {0.1, false, 0, false},
        {3e9, false, std::numeric_limits<SInt32>::max(), true},
        {-3e9, false, std::numeric_limits<SInt32>::min(), true},
        {std::nan(""), false, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        CFNumberRef number = MakeDouble(c.value);
        // Starts at 1, a value no case expects, so an expected 0 proves that the output was
        // written.
        SInt32 int32 = 1;
        EXPECT_EQ(CFNumberGetValue(number, kCFNumberSInt32Type, &int32), c.exactInt32);
        EXPECT_EQ(int32, c.int32);
        float float32 = 0;
        EXPECT_EQ(CFNumberGetValue(number, kCFNumberFloat32Type, &float32), c.exactFloat32);
        EXPECT_TRUE(CFNumberIsFloatType(number));
        CFRelease(number);
    }

    const SInt64 big = std::numeric_limits<SInt64>::max();
    CFNumberRef integer = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &big);
    double wide = 0;
    // The largest SInt64 needs 63 bits and a double holds 53, so it would round up to 2^63 and the
    // loss is reported.
    EXPECT_FALSE(CFNumberGetValue(integer, kCFNumberFloat64Type, &wide));
    SInt64 back = 0;
    EXPECT_TRUE(CFNumberGetValue(integer, kCFNumberSInt64Type, &back));
    EXPECT_EQ(back, big);
    EXPECT_FALSE(CFNumberIsFloatType(integer));
    // An unknown number type yields null rather than a number.
    EXPECT_EQ(CFNumberCreate(kCFAllocatorDefault, 99, &big), nullptr);
    CFRelease(integer);
}

TEST(CFNumberTest, NumbersCompareByValue)
{
    const SInt32 two = 2;
    CFNumberRef integer = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &two);
    CFNumberRef real = MakeDouble(2.0);
    CFNumberRef other = MakeDouble(2.5);
    EXPECT_TRUE(CFEqual(integer, real));
    EXPECT_FALSE(CFEqual(integer, other));
    EXPECT_EQ(CFGetTypeID(integer), CFNumberGetTypeID());
    for (CFNumberRef number : {integer, real, other})
        CFRelease(number);
}

} // namespace

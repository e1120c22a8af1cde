/*
 * Fixes the number conversions that value wrappers rely on, in both directions. Writing narrows a
 * double to the property's type with a defined result even for NaN, infinities and values out of
 * range, where a plain C++ cast to an integer would be undefined. Reading widens to double. Set
 * and Get only shorten the template calls, and text pointers pass through untouched.
 */
#include "datamodel/wrappers/default_get_value_converter.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace Orrin::DataModel {
namespace {

// The fixed underlying type makes each int a valid value of the enumeration, which the saturation
// check with 1e12 needs.
enum EAlign : int { kLeft = 0, kCenter = 1, kRight = 2, kJustify = 3, kNegative = -1 };

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr long long kLongMax = std::numeric_limits<long long>::max();
constexpr long long kLongMin = std::numeric_limits<long long>::min();

template <typename T>
T Set(double value)
{
    return DefaultGetValueConverter<T, double, T>::FromValue(value);
}

template <typename T>
double Get(T value)
{
    return DefaultGetValueConverter<T, double, T>::ToValue(value);
}

TEST(DefaultGetValueConverter, WritesNarrowEveryDoubleToADefinedValue)
{
    struct SBool { double in; bool out; };
    // Only zero of either sign and NaN give false; -1e-300 is tiny but not zero, so it gives true.
    for (const SBool& row : {SBool{0.5, true}, SBool{-0.0, false}, SBool{0.0, false}, SBool{kNaN, false},
                             SBool{-1e-300, true}, SBool{kInfinity, true}})
        EXPECT_EQ(Set<bool>(row.in), row.out) << row.in;

    struct SInt { double in; int out; };
    // Fractions are cut towards zero and NaN becomes 0. The last two rows sit just past the
    // limits: 2147483647.9 still ends at the largest int, and -2147483648.9 at the smallest.
    for (const SInt& row : {SInt{-2.7, -2}, SInt{2.7, 2}, SInt{-0.5, 0}, SInt{kNaN, 0}, SInt{kInfinity, kIntMax},
                            SInt{-kInfinity, kIntMin}, SInt{3e9, kIntMax}, SInt{-3e9, kIntMin},
                            SInt{2147483647.9, kIntMax}, SInt{-2147483648.9, kIntMin}})
        EXPECT_EQ(Set<int>(row.in), row.out) << row.in;

    struct SLong { double in; long long out; };
    // 9223372036854775808.0 is 2^63, one more than the largest long long, so it has to saturate;
    // -2^63 is itself the smallest value and fits exactly.
    for (const SLong& row : {SLong{-2.7, -2}, SLong{1e15 + 0.5, 1000000000000000LL}, SLong{kNaN, 0},
                             SLong{1e19, kLongMax}, SLong{-1e19, kLongMin}, SLong{9223372036854775808.0, kLongMax},
                             SLong{-9223372036854775808.0, kLongMin}})
        EXPECT_EQ(Set<long long>(row.in), row.out) << row.in;

    struct SEnum { double in; EAlign out; };
    for (const SEnum& row : {SEnum{3.9, kJustify}, SEnum{1.2, kCenter}, SEnum{-1.5, kNegative}, SEnum{kNaN, kLeft}})
        EXPECT_EQ(Set<EAlign>(row.in), row.out) << row.in;
    EXPECT_EQ(static_cast<int>(Set<EAlign>(1e12)), kIntMax) << "out of range saturates like int";

    EXPECT_EQ(Set<float>(0.1), 0.1f) << "rounded to the nearest float";
    // Neighbouring floats just above 1 are about 1.2e-7 apart, so an excess of 1e-9 is lost.
    EXPECT_EQ(Set<float>(1.0 + 1e-9), 1.0f);
    EXPECT_EQ(Set<double>(0.1), 0.1);
}

TEST(DefaultGetValueConverter, ReadsWidenToDouble)
{
    EXPECT_EQ(Get(true), 1.0);
    EXPECT_EQ(Get(false), 0.0);
    EXPECT_EQ(Get(-7), -7.0);
    // 2^63 - 1 has no exact double, so the read rounds up to 2^63.
    EXPECT_EQ(Get(kLongMax), 9223372036854775808.0) << "the nearest double";
    EXPECT_EQ(Get(0.1f), static_cast<double>(0.1f));
    EXPECT_EQ(Get(kRight), 2.0);
    // Writing -1.5 stores -1, but reading that gives 2^32 - 1, so a negative enumerator does not
    // read back as the number written.
    EXPECT_EQ(Get(kNegative), 4294967295.0) << "enumerations read as unsigned 32-bit numbers";

    // A read-only wrapper's converter passes the model value unchanged.
    EXPECT_EQ((DefaultGetValueConverter<bool, double, double>::FromValue(0.5)), 0.5);
    const char* text = "abc";
    // Pointers are compared here, so equality means the text was not copied.
    EXPECT_EQ((DefaultGetValueConverter<const char*, const char*, const char*>::ToValue(text)), text);
    EXPECT_EQ((DefaultGetValueConverter<const char*, const char*, const char*>::FromValue(text)), text);
}

} // namespace
} // namespace Orrin::DataModel

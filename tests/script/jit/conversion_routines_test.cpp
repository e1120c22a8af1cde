/*
 * Runs the conversion routines directly, through the one untyped signature they share, and
 * compares the bits they produce with those the x86-64 conversions give. Convert passes a routine
 * separate source and result storage, Bits turns the result into a 64-bit pattern, and a table
 * pairs that pattern with the expected one. The second test passes one address as both source and
 * result.
 */
#include "script/jit/conversion_routines.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace jit {
namespace {

using Routine = void (*)(const void*, void*);

// To must be as wide as what the routine writes, or the write runs past result. From is deduced
// from the argument, so a literal has to carry the source type: 3e9f for a float routine,
// int32_t{-1} for an int one.
template <typename To, typename From>
To Convert(Routine routine, From value)
{
    To result;
    // A routine that writes only part of the result leaves 0xEE bytes behind, and the comparison
    // fails.
    std::memset(&result, 0xEE, sizeof result);
    routine(&value, &result);
    return result;
}

// T may be at most eight bytes wide. A narrower value lands in the low bytes and the rest stays
// zero, so int32_t -2 gives 0x00000000FFFFFFFE, without sign extension.
template <typename T>
uint64_t Bits(T value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return bits;
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr double NaNd = std::numeric_limits<double>::quiet_NaN();

// In the tie case, floats near 2^63 are 2^40 apart and 0x8000008000000001 is one past the midpoint
// 2^63 + 2^39, so it must round up to 2^63 + 2^40. If halving dropped the lowest bit, an exact tie
// would remain and round to even, down to 2^63.
TEST(ConversionRoutinesTest, ConvertAsTheProcessorDoesAlsoOutOfRange)
{
    struct Case
    {
        const char* name;
        uint64_t got;
        uint64_t expected;
    };
    // The routines run while this table is initialized; the loop below only compares.
    const Case cases[] = {
        // Truncation toward zero.
        {"float -2.7 to int", Bits(Convert<int32_t>(ConvertFloatToInt, -2.7f)), Bits(int32_t{-2})},
        {"double 2.9 to int", Bits(Convert<int32_t>(ConvertDoubleToInt, 2.9)), Bits(int32_t{2})},
        // Out of range and NaN: the integer indefinite.
        {"float 3e9 to int", Bits(Convert<int32_t>(ConvertFloatToInt, 3e9f)), 0x80000000},
        {"float NaN to int", Bits(Convert<int32_t>(ConvertFloatToInt, NaN)), 0x80000000},
        {"double -1e20 to int", Bits(Convert<int32_t>(ConvertDoubleToInt, -1e20)), 0x80000000},
        {"float 1e30 to int64", Bits(Convert<int64_t>(ConvertFloatToInt64, 1e30f)), 0x8000000000000000},
        {"double NaN to int64", Bits(Convert<int64_t>(ConvertDoubleToInt64, NaNd)), 0x8000000000000000},
        // To uint and uint64 through int and int64, as the VM converts:
        // beyond the signed range, the signed indefinite.
        {"float 3e9 to uint", Bits(Convert<uint32_t>(ConvertFloatToUInt, 3e9f)), 0x80000000},
        {"double 3e9 to uint", Bits(Convert<uint32_t>(ConvertDoubleToUInt, 3e9)), 0x80000000},
        {"double 2147483647.9 to uint", Bits(Convert<uint32_t>(ConvertDoubleToUInt, 2147483647.9)), 0x7FFFFFFF},
        {"double -1 to uint", Bits(Convert<uint32_t>(ConvertDoubleToUInt, -1.0)), 0xFFFFFFFF},
        {"double NaN to uint", Bits(Convert<uint32_t>(ConvertDoubleToUInt, NaNd)), 0x80000000},
        {"float 2^63 to uint64", Convert<uint64_t>(ConvertFloatToUInt64, 9223372036854775808.0f), 0x8000000000000000},
        {"double 1.5*2^63 to uint64", Convert<uint64_t>(ConvertDoubleToUInt64, 13835058055282163712.0),
         0x8000000000000000},
        {"double 2^63-1024 to uint64", Convert<uint64_t>(ConvertDoubleToUInt64, 9223372036854774784.0),
         0x7FFFFFFFFFFFFC00},
        {"double -1 to uint64", Convert<uint64_t>(ConvertDoubleToUInt64, -1.0), 0xFFFFFFFFFFFFFFFF},
        {"float 7.9 to uint64", Convert<uint64_t>(ConvertFloatToUInt64, 7.9f), 7},
        // Integer widths.
        {"int -1 to int64", Convert<uint64_t>(ConvertIntToInt64, int32_t{-1}), 0xFFFFFFFFFFFFFFFF},
        {"uint 0xFFFFFFFF to int64", Convert<uint64_t>(ConvertUIntToInt64, uint32_t{0xFFFFFFFF}), 0x00000000FFFFFFFF},
        {"int64 to int keeps the low half", Bits(Convert<uint32_t>(ConvertInt64ToInt, uint64_t{0x123456789})),
         0x23456789},
        // To floating point.
        {"uint 0xFFFFFFFF to float", Bits(Convert<float>(ConvertUIntToFloat, uint32_t{0xFFFFFFFF})), Bits(4294967296.0f)},
        {"uint 0xFFFFFFFF to double", Bits(Convert<double>(ConvertUIntToDouble, uint32_t{0xFFFFFFFF})),
         Bits(4294967295.0)},
        {"int64 -3 to float", Bits(Convert<float>(ConvertInt64ToFloat, int64_t{-3})), Bits(-3.0f)},
        {"int64 min to double", Bits(Convert<double>(ConvertInt64ToDouble, std::numeric_limits<int64_t>::min())),
         Bits(-9223372036854775808.0)},
        {"uint64 max to float", Bits(Convert<float>(ConvertUInt64ToFloat, ~uint64_t{0})), Bits(18446744073709551616.0f)},
        {"uint64 2^63+1 to float", Bits(Convert<float>(ConvertUInt64ToFloat, 0x8000000000000001)),
         Bits(9223372036854775808.0f)},
        // Halving keeps the lowest bit, so ties are not mistaken for exact halves.
        {"uint64 just above a float tie", Bits(Convert<float>(ConvertUInt64ToFloat, 0x8000008000000001)),
         Bits(9223373136366403584.0f)},
        {"uint64 small to float", Bits(Convert<float>(ConvertUInt64ToFloat, uint64_t{12345})), Bits(12345.0f)},
        {"uint64 max to double", Bits(Convert<double>(ConvertUInt64ToDouble, ~uint64_t{0})),
         Bits(18446744073709551616.0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(ConversionRoutinesTest, InPlaceConversionsReadTheWholeSourceFirst)
{
    // Eight bytes hold the wider side of both conversions.
    unsigned char slot[8];
    const double value = -7.9;
    std::memcpy(slot, &value, sizeof value);
    ConvertDoubleToInt(slot, slot);
    int32_t result;
    std::memcpy(&result, slot, sizeof result);
    EXPECT_EQ(result, -7);

    const int32_t small = -5;
    std::memcpy(slot, &small, sizeof small);
    // The copy above replaced only the low four bytes, so the routine has to write all eight for
    // the sign to reach the upper half.
    ConvertIntToInt64(slot, slot);
    int64_t wide;
    std::memcpy(&wide, slot, sizeof wide);
    EXPECT_EQ(wide, -5);
}

} // namespace
} // namespace jit

#include "datamodel/values/param_rounding.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace Orrin::DataModel::Objects {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RoundToSignificantDigits, FollowsTheTruncatedExponent)
{
    const struct
    {
        int digits;
        double value;
        double rounded;
    } cases[] = {
        // n = digits - trunc(log10(x) + 1); x rounded at 10^-n.
        {2, 0.0123, 0.01},     // trunc(-0.91) = 0: only two decimals
        {2, 0.00456, 0.005},   // trunc(-1.34) = -1: three decimals
        {2, 123.0, 120.0},
        {2, -123.0, -120.0},   // negatives mirror positives
        {3, 1234.5, 1230.0},
        {3, 0.98765, 0.988},
        {1, 0.05, 0.1},
        {1, 950.0, 1000.0},
        {4, 3.14159265, 3.142},
        {0, 2.5, 3.0},         // 0 or fewer digits: whole numbers, halves away from zero
        {0, -2.5, -3.0},
        {-1, 2.4, 2.0},
        {-1, 0.5, 1.0},
        {-1, -0.5, -1.0},
        {INT_MIN, 2.6, 3.0},
        {5, 0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundToSignificantDigits(c.digits, c.value), c.rounded) << c.digits << " " << c.value;
}

TEST(RoundToSignificantDigits, ValuesItCannotScaleComeBackUnchanged)
{
    EXPECT_TRUE(std::isnan(RoundToSignificantDigits(3, std::nan(""))));
    EXPECT_EQ(RoundToSignificantDigits(3, kInf), kInf);
    EXPECT_EQ(RoundToSignificantDigits(3, -kInf), -kInf);
    EXPECT_EQ(RoundToSignificantDigits(-1, kInf), kInf);
    // The scale 10^(digits - exponent) overflows.
    EXPECT_EQ(RoundToSignificantDigits(INT_MAX, 1.5), 1.5);
    EXPECT_EQ(RoundToSignificantDigits(INT_MAX, -1.5), -1.5);
    // The scale is finite but the scaled value is not.
    EXPECT_EQ(RoundToSignificantDigits(600, 1e300), 1e300);
    // Scale and scaled value are finite, but rounding up leaves the range.
    EXPECT_EQ(RoundToSignificantDigits(2, DBL_MAX), DBL_MAX);
    EXPECT_EQ(RoundToSignificantDigits(2, -DBL_MAX), -DBL_MAX);
    EXPECT_TRUE(std::signbit(RoundToSignificantDigits(3, -0.0)));
}

TEST(RoundValueForType, SnapsToWhatTheTypeHolds)
{
    const struct
    {
        unsigned type;
        double value;
        double min;
        double max;
        double rounded;
    } cases[] = {
        {0, 0.5, 0.0, 1.0, 0.0},        // the midpoint gives the minimum
        {0, 0.5000001, 0.0, 1.0, 1.0},
        {0, -5.0, 0.0, 1.0, 0.0},
        {0, 3.0, 2.0, 4.0, 2.0},
        {0, 3.1, 2.0, 4.0, 4.0},
        {3, 0.7, 0.0, 1.0, 1.0},
        {3, 0.5, 0.0, 1.0, 0.0},
        {1, -2.5, 0.0, 10.0, -3.0},     // halves away from zero; the range plays no part
        {1, 2.5, 0.0, 1.0, 3.0},
        {1, 2.4, 0.0, 10.0, 2.0},
        {2, 2.4, 0.0, 1.0, 2.4},
        {7, 2.4, 0.0, 1.0, 2.4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundValueForType(c.type, c.value, c.min, c.max), c.rounded) << c.type << " " << c.value;
}

} // namespace
} // namespace Orrin::DataModel::Objects

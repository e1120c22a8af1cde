/*
 * Feeds tables of inputs and expected results to the functions of the maths library. The rows are
 * evaluated while a table is built, and ExpectCases then compares them one after another, either
 * within a tolerance or for equality with NaN matching NaN. Much of the weight lies on the edges:
 * halves, values outside the integer range, NaN, infinities, division by zero and negative zero.
 */
#include "math/functions_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/math/math_test_support.h"

namespace Orrin::Math {
namespace {

namespace Lib = FunctionsLibrary;
using Testing::SameValue;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// This is -2^31, which a double holds exactly, so results can be compared with it without a
// tolerance.
constexpr double kIntMin = -2147483648.0;

// One table row. The call under test has already run when the row exists, so the text in what is
// needed to tell in a failure message which call it was.
struct CCase
{
    const char* what;
    double actual;
    double expected;
    // An absolute margin, not a relative one. Rows that leave it out ask for equality.
    double tolerance = 0.0;
};

// Uses non-fatal expectations, so one wrong row does not hide the rows after it.
void ExpectCases(std::initializer_list<CCase> cases)
{
    for (const CCase& c : cases)
    {
        // Rows expecting NaN must keep the tolerance at zero, because a nearness check fails for
        // NaN. The equality branch takes 0.0 and -0.0 as the same value, so a zero's sign has to
        // be checked elsewhere.
        if (c.tolerance > 0.0)
            EXPECT_NEAR(c.actual, c.expected, c.tolerance) << c.what;
        else
            EXPECT_TRUE(SameValue(c.actual, c.expected)) << c.what << " gave " << c.actual;
    }
}

TEST(FunctionsLibraryTest, RoundGoesHalfAwayFromZeroAndMapsWhatAnIntCannotHoldToItsMinimum)
{
    // The limit applies to the rounded value: 2147483646.6 becomes 2147483647 and still fits,
    // while 2147483647.5 would become 2147483648 and falls back to the minimum. As -2147483648.4
    // properly rounds to that same minimum, a caller cannot tell the two outcomes apart by the
    // result.
    ExpectCases({
        {"Round(2.5)", Lib::Round(2.5), 3.0},
        {"Round(-2.5)", Lib::Round(-2.5), -3.0},
        {"Round(2.4)", Lib::Round(2.4), 2.0},
        {"Round(-2.4)", Lib::Round(-2.4), -2.0},
        {"Round(0)", Lib::Round(0.0), 0.0},
        {"Round(largest int)", Lib::Round(2147483646.6), 2147483647.0},
        {"Round(smallest int)", Lib::Round(-2147483648.4), kIntMin},
        {"Round(just above the range)", Lib::Round(2147483647.5), kIntMin},
        {"Round(3e9)", Lib::Round(3e9), kIntMin},
        {"Round(-3e9)", Lib::Round(-3e9), kIntMin},
        {"Round(inf)", Lib::Round(kInf), kIntMin},
        {"Round(-inf)", Lib::Round(-kInf), kIntMin},
        {"Round(NaN)", Lib::Round(kNaN), kIntMin},
    });
}

TEST(FunctionsLibraryTest, BitValueMasksWithTwiceYWrappedAndSignExtendedFrom32Bits)
{
    // The result is 1 when x shares a set bit with the mask 2 * y. For x = 5 (binary 101), y = 2
    // gives mask 4 and a match, while y = 1 gives mask 2 and none. Fractions are dropped: 6.9 and
    // 1.9 act as 6 and 1, so mask 2 meets binary 110.
    ExpectCases({
        {"5 AND 4", Lib::BitValue(5, 2), 1.0},
        {"5 AND 2", Lib::BitValue(5, 1), 0.0},
        {"5 AND 0", Lib::BitValue(5, 0), 0.0},
        {"6 AND 2", Lib::BitValue(6, 1), 1.0},
        {"truncation toward zero", Lib::BitValue(6.9, 1.9), 1.0},
        {"negative x", Lib::BitValue(-1, 3), 1.0},
        // 2 * 2^30 wraps to -2^31, widened to 0xFFFFFFFF80000000: bit 32 is in.
        {"sign-extended mask", Lib::BitValue(4294967296.0, 1073741824.0), 1.0},
        // y = 2^31 does not fit 32 bits: -2^31, doubled to 0.
        {"y out of range", Lib::BitValue(-1, 2147483648.0), 0.0},
        {"y NaN", Lib::BitValue(-1, kNaN), 0.0},
        // x out of range is -2^63: only the mask's sign bits meet it.
        {"x out of range, small mask", Lib::BitValue(1e300, 1), 0.0},
        {"x out of range, sign-extended mask", Lib::BitValue(1e300, 1073741824.0), 1.0},
        {"x NaN", Lib::BitValue(kNaN, 1), 0.0},
    });
}

TEST(FunctionsLibraryTest, NormalizedCurvesMatchTheirClosedFormsAndInvertEachOther)
{
    // The values at 0.5 agree with (b^x - 1) / (b - 1) for b = 2, 11, 101 and 1001; with b = 11
    // that is (3.31662 - 1) / 10 = 0.231662. The symmetric rows need no tolerance, since 0.25,
    // 0.375 and 0.5 are exact in binary.
    ExpectCases({
        {"NormExp(0.5)", Lib::NormExp(0.5), std::sqrt(2.0) - 1.0, 1e-15},
        {"NormExp1(0.5)", Lib::NormExp1(0.5), 0.2316625, 1e-7},
        {"NormExp2(0.5)", Lib::NormExp2(0.5), 0.0904988, 1e-7},
        {"NormExp3(0.5)", Lib::NormExp3(0.5), 0.0306386, 1e-7},
        {"NormLog(NormExp(0.5))", Lib::NormLog(Lib::NormExp(0.5)), 0.5, 1e-15},
        {"NormLog1(NormExp1(0.5))", Lib::NormLog1(Lib::NormExp1(0.5)), 0.5, 1e-15},
        {"NormLog2(NormExp2(0.5))", Lib::NormLog2(Lib::NormExp2(0.5)), 0.5, 1e-15},
        {"NormLog3(NormExp3(0.5))", Lib::NormLog3(Lib::NormExp3(0.5)), 0.5, 1e-15},
        {"NormSymSquare(0.25)", Lib::NormSymSquare(0.25), 0.375},
        {"NormSymSquareRoot(0.375)", Lib::NormSymSquareRoot(0.375), 0.25},
        {"NormSymSquare(0.5)", Lib::NormSymSquare(0.5), 0.5},
    });
    // Whatever its shape, a normalized curve has to keep both ends of the unit interval in place,
    // so one loop over function pointers covers all ten.
    for (double (*curve)(double) : {Lib::NormExp, Lib::NormLog, Lib::NormExp1, Lib::NormLog1, Lib::NormExp2,
                                    Lib::NormLog2, Lib::NormExp3, Lib::NormLog3, Lib::NormSymSquare,
                                    Lib::NormSymSquareRoot})
    {
        EXPECT_NEAR(curve(0.0), 0.0, 1e-15);
        EXPECT_NEAR(curve(1.0), 1.0, 1e-14);
    }
}

TEST(FunctionsLibraryTest, DecibelsAndRoots)
{
    // Decibels here are 20 * log10 of the ratio, so -6 gives 10^(-0.3) = 0.5011872. A negative
    // input makes the logarithms NaN but SquareRoot 0, while SquareRoot still passes NaN through.
    // The signed pair keeps the sign, which lets it invert itself below zero as well.
    ExpectCases({
        {"FromdB(20)", Lib::FromdB(20), 10.0, 1e-12},
        {"FromdB(-6)", Lib::FromdB(-6), 0.5011872, 1e-7},
        {"FromdB(0)", Lib::FromdB(0), 1.0},
        {"TodB(1)", Lib::TodB(1), 0.0},
        {"TodB(10)", Lib::TodB(10), 20.0, 1e-12},
        {"TodB(0)", Lib::TodB(0), -kInf},
        {"TodB(-1)", Lib::TodB(-1), kNaN},
        {"Log(0)", Lib::Log(0), -kInf},
        {"Log(-1)", Lib::Log(-1), kNaN},
        {"SquareRoot(-4)", Lib::SquareRoot(-4), 0.0},
        {"SquareRoot(NaN)", Lib::SquareRoot(kNaN), kNaN},
        {"SignedSquareRoot(-4)", Lib::SignedSquareRoot(-4), -2.0},
        {"SignedSquare(-3)", Lib::SignedSquare(-3), -9.0},
        {"SignedSquare(SignedSquareRoot(-2))", Lib::SignedSquare(Lib::SignedSquareRoot(-2)), -2.0, 1e-15},
    });
}

TEST(FunctionsLibraryTest, ComparisonsAndLogicWithNaN)
{
    // Max and Min return their second argument when the comparison with NaN fails, so swapping the
    // arguments changes the result. NaN counts as true in neither And nor Or, yet Not(NaN) is 0
    // too, so Not cannot be used to detect it.
    ExpectCases({
        {"Max(NaN, 1)", Lib::Max(kNaN, 1), 1.0},
        {"Max(1, NaN)", Lib::Max(1, kNaN), kNaN},
        {"Min(NaN, 1)", Lib::Min(kNaN, 1), 1.0},
        {"Min(1, NaN)", Lib::Min(1, kNaN), kNaN},
        {"Max(2, 1)", Lib::Max(2, 1), 2.0},
        {"Min(2, 1)", Lib::Min(2, 1), 1.0},
        {"And(NaN, 1)", Lib::And(kNaN, 1), 0.0},
        {"And(2, -1)", Lib::And(2, -1), 1.0},
        {"Or(NaN, 0)", Lib::Or(kNaN, 0), 0.0},
        {"Or(NaN, 3)", Lib::Or(kNaN, 3), 1.0},
        {"Not(NaN)", Lib::Not(kNaN), 0.0},
        {"Not(-0)", Lib::Not(-0.0), 1.0},
        {"Not(2)", Lib::Not(2), 0.0},
        {"Equality(NaN, NaN)", Lib::Equality(kNaN, kNaN), 0.0},
        {"NotEqual(NaN, NaN)", Lib::NotEqual(kNaN, kNaN), 1.0},
        {"LowerThan(NaN, 1)", Lib::LowerThan(kNaN, 1), 0.0},
        {"LowerThanEqual(1, 1)", Lib::LowerThanEqual(1, 1), 1.0},
        {"GreaterThanEqual(NaN, NaN)", Lib::GreaterThanEqual(kNaN, kNaN), 0.0},
        {"GreaterThan(2, 1)", Lib::GreaterThan(2, 1), 1.0},
    });
}

TEST(FunctionsLibraryTest, ArithmeticKeepsOperandOrderAndIeeeResults)
{
    // Modulo takes the sign of the dividend: -7 = -2 * 3 - 1 gives -1. Normalize divides by the
    // width of the range, (5 - 0) / (10 - 0) = 0.5, but merely subtracts the lower bound when the
    // width is zero or NaN: 5 - 2 = 3 and 5 - 1 = 4.
    ExpectCases({
        {"Difference(5, 3)", Lib::Difference(5, 3), 2.0},
        {"Division(6, 3)", Lib::Division(6, 3), 2.0},
        {"Division(1, 0)", Lib::Division(1, 0), kInf},
        {"Division(0, 0)", Lib::Division(0, 0), kNaN},
        {"Modulo(-7, 3)", Lib::Modulo(-7, 3), -1.0},
        {"Modulo(1, 0)", Lib::Modulo(1, 0), kNaN},
        {"Power(2, 10)", Lib::Power(2, 10), 1024.0},
        {"Power(-8, 1/3)", Lib::Power(-8, 1.0 / 3.0), kNaN},
        {"Module(3, 4)", Lib::Module(3, 4), 5.0},
        {"Distance(2, 5)", Lib::Distance(2, 5), 3.0},
        {"X(3, NaN)", Lib::X(3, kNaN), 3.0},
        {"Y(NaN, 4)", Lib::Y(kNaN, 4), 4.0},
        {"Average(1, 4)", Lib::Average(1, 4), 2.5},
        {"Normalize(5, 2, 2)", Lib::Normalize(5, 2, 2), 3.0},
        {"Normalize(5, 0, 10)", Lib::Normalize(5, 0, 10), 0.5},
        {"Normalize(5, 1, NaN)", Lib::Normalize(5, 1, kNaN), 4.0},
        {"Floor(-inf)", Lib::Floor(-kInf), -kInf},
        {"Ceil(NaN)", Lib::Ceil(kNaN), kNaN},
    });
    // Equality cannot see the sign of a zero, hence signbit. Computing 0 - x would give +0.0 for
    // Negate(0.0), and negating only when x < 0 would leave Abs(-0.0) negative.
    EXPECT_TRUE(std::signbit(Lib::Negate(0.0)));
    EXPECT_FALSE(std::signbit(Lib::Abs(-0.0)));
}

} // namespace
} // namespace Orrin::Math

#include "math/functions_library.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Orrin::Math::FunctionsLibrary {

namespace {

double Sign(double v)
{
    return v >= 0.0 ? 1.0 : -1.0;
}

double Truth(bool condition)
{
    return condition ? 1.0 : 0.0;
}

// A NaN is neither true nor false in IEEE comparisons; the logic operators
// count it as false.
bool IsTrue(double v)
{
    return v != 0.0 && !std::isnan(v);
}

// Truncation toward zero into a signed integer type. A value the type cannot
// hold (NaN included) has no defined C++ conversion; it gives the type's
// minimum, the value x86 conversions produce, so results stay the same
// whatever the compiler makes of the cast.
template <typename Int>
Int TruncateTo(double v)
{
    // 2^digits, exact in a double. For 64 bits the lower bound rounds to
    // -2^63, which the fallback maps to the same minimum anyway.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (!(v > -kLimit - 1.0 && v < kLimit))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(v);
}

} // namespace

double Identity(double x)
{
    return x;
}

double Negate(double x)
{
    return -x;
}

double Not(double x)
{
    return Truth(x == 0.0);
}

double Square(double x)
{
    return x * x;
}

double SquareRoot(double x)
{
    if (x < 0.0)
        x = 0.0;
    return std::sqrt(x);
}

double SignedSquare(double x)
{
    return Sign(x) * x * x;
}

double SignedSquareRoot(double x)
{
    const double s = Sign(x);
    return s * std::sqrt(s * x);
}

double NormSymSquare(double x)
{
    const double d = x - 0.5;
    return 2.0 * Sign(d) * d * d + 0.5;
}

double NormSymSquareRoot(double x)
{
    const double d = x * 0.5 - 0.25;
    const double s = Sign(d);
    return s * std::sqrt(s * d) + 0.5;
}

double Exp(double x)
{
    return std::exp(x);
}

double Log(double x)
{
    return std::log(x);
}

// The constants are ln b and 1 / ln b, and the scale 1 / (b - 1).
double NormExp(double x)
{
    return std::exp(x * 0.6931471805599453) - 1.0;
}

double NormLog(double x)
{
    return std::log(x + 1.0) * 1.4426950408889634;
}

double NormExp1(double x)
{
    return std::exp(x * 2.3978952727983707) * 0.1 - 0.1;
}

double NormLog1(double x)
{
    return std::log(x * 10.0 + 1.0) * 0.4170323914242463;
}

double NormExp2(double x)
{
    return std::exp(x * 4.61512051684126) * 0.01 - 0.01;
}

double NormLog2(double x)
{
    return std::log(x * 100.0 + 1.0) * 0.21667906533553166;
}

double NormExp3(double x)
{
    return std::exp(x * 6.90875477931522) * 0.001 - 0.001;
}

double NormLog3(double x)
{
    return std::log(x * 1000.0 + 1.0) * 0.1447438839476537;
}

double TodB(double x)
{
    return 20.0 * std::log10(x);
}

// 10^(x / 20) as 2^(x log2(10) / 20).
double FromdB(double x)
{
    return std::exp2(x * 0.16609640474436813);
}

double Sin(double x)
{
    return std::sin(x);
}

double Cos(double x)
{
    return std::cos(x);
}

double Tan(double x)
{
    return std::tan(x);
}

double Sinh(double x)
{
    return std::sinh(x);
}

double Cosh(double x)
{
    return std::cosh(x);
}

double Tanh(double x)
{
    return std::tanh(x);
}

double Floor(double x)
{
    return std::floor(x);
}

double Ceil(double x)
{
    return std::ceil(x);
}

double Round(double x)
{
    const double shifted = x > 0.0 ? x + 0.5 : x - 0.5;
    return static_cast<double>(TruncateTo<int32_t>(shifted));
}

double Abs(double x)
{
    return std::fabs(x);
}

double Average(double x, double y)
{
    return (x + y) * 0.5;
}

double Max(double x, double y)
{
    return x > y ? x : y;
}

double Min(double x, double y)
{
    return x < y ? x : y;
}

double Sum(double x, double y)
{
    return x + y;
}

double Difference(double x, double y)
{
    return x - y;
}

double Product(double x, double y)
{
    return x * y;
}

double Power(double x, double y)
{
    return std::pow(x, y);
}

double Division(double x, double y)
{
    return x / y;
}

double Module(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

double Distance(double x, double y)
{
    return std::fabs(x - y);
}

double Equality(double x, double y)
{
    return Truth(x == y);
}

double NotEqual(double x, double y)
{
    return Truth(x != y);
}

double LowerThan(double x, double y)
{
    return Truth(x < y);
}

double LowerThanEqual(double x, double y)
{
    return Truth(x <= y);
}

double GreaterThan(double x, double y)
{
    return Truth(x > y);
}

double GreaterThanEqual(double x, double y)
{
    return Truth(x >= y);
}

double And(double x, double y)
{
    return Truth(IsTrue(x) && IsTrue(y));
}

double Or(double x, double y)
{
    return Truth(IsTrue(x) || IsTrue(y));
}

double Modulo(double x, double y)
{
    return std::fmod(x, y);
}

double X(double x, double)
{
    return x;
}

double Y(double, double y)
{
    return y;
}

// The doubling wraps in 32 bits as two's complement (so y = 2^31 and above,
// and y = -2^31, give an empty mask) instead of overflowing.
double BitValue(double x, double y)
{
    const int64_t a = TruncateTo<int64_t>(x);
    const uint32_t doubled = static_cast<uint32_t>(TruncateTo<int32_t>(y)) * 2u;
    const int64_t mask = static_cast<int32_t>(doubled);
    return Truth((a & mask) != 0);
}

double Normalize(double value, double low, double high)
{
    if (high == low || std::isnan(low) || std::isnan(high))
        return value - low;
    return (value - low) / (high - low);
}

} // namespace Orrin::Math::FunctionsLibrary

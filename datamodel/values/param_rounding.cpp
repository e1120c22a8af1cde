#include "datamodel/values/param_rounding.h"

#include <cmath>

namespace Orrin::DataModel::Objects {

double RoundValueForType(unsigned type, double value, double min, double max)
{
    switch (type)
    {
    case kParamTypeBoolean:
    case kParamTypeBooleanLike:
        return (max - min) * 0.5 < value - min ? max : min;
    case kParamTypeInteger:
        return RoundToSignificantDigits(-1, value);
    default:
        return value;
    }
}

double RoundToSignificantDigits(int digits, double value)
{
    // Zero and NaN compare equal to their negation.
    if (value == -value || !std::isfinite(value))
        return value;
    if (value < 0)
        return -RoundToSignificantDigits(digits, -value);
    if (digits <= 0)
        return std::floor(value + 0.5);

    // Kept in double: digits minus the exponent overflows an int for huge
    // digit counts.
    const double n = static_cast<double>(digits) - std::trunc(std::log10(value) + 1.0);
    // 2^(n * log2(10)) is 10^n.
    const double scale = std::pow(2.0, n * 3.321928094887362);
    const double scaled = value * scale;
    if (!std::isfinite(scale) || scale == 0.0 || !std::isfinite(scaled))
        return value;
    // Rounding up near the top of the range (DBL_MAX to two digits is 1.8e308)
    // would leave it.
    const double rounded = std::floor(scaled + 0.5) / scale;
    return std::isfinite(rounded) ? rounded : value;
}

} // namespace Orrin::DataModel::Objects

// The conversion between a property's own type and the model value type of
// the wrapper that publishes it: double for parameters, a text for strings.
//
// Reading widens to double (an enumeration reads as an unsigned 32-bit
// number). Writing narrows: bool is true for anything but zero (a NaN gives
// false), whole-number types truncate toward zero, float rounds to nearest.
// Skins, scripts and stored states write any double, so the whole-number
// types never meet an undefined conversion: NaN gives 0 and values beyond the
// type's range saturate at its limits. Enumerations are set through int.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Orrin::DataModel {

namespace ConverterDetail {

// Truncation toward zero; NaN gives 0, out-of-range values the nearest limit.
template <typename I>
I TruncateSaturating(double value)
{
    static_assert(std::is_integral_v<I> && std::is_signed_v<I>);
    if (std::isnan(value))
        return 0;
    // The limits are powers of two, so both bounds are exact doubles.
    constexpr double kLowest = static_cast<double>(std::numeric_limits<I>::min());
    if (value <= kLowest)
        return std::numeric_limits<I>::min();
    if (value >= -kLowest)
        return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

template <typename T>
double ToDouble(T value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? 1.0 : 0.0;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<double>(static_cast<std::uint32_t>(static_cast<std::underlying_type_t<T>>(value)));
    else
    {
        static_assert(std::is_arithmetic_v<T>, "a number, a bool or an enumeration");
        return static_cast<double>(value);
    }
}

template <typename T>
T FromDouble(double value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value < 0.0 || value > 0.0;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(TruncateSaturating<int>(value));
    else if constexpr (std::is_integral_v<T>)
        return TruncateSaturating<T>(value);
    else
    {
        static_assert(std::is_floating_point_v<T>, "a number, a bool or an enumeration");
        return static_cast<T>(value);
    }
}

} // namespace ConverterDetail

// GetT: what the getter returns; V: the model value type; SetT: what the
// setter takes (V itself for read-only wrappers). Texts pass unchanged: the
// target's own pointer, not a copy.
template <typename GetT, typename V, typename SetT>
struct DefaultGetValueConverter
{
    static V ToValue(GetT value)
    {
        if constexpr (std::is_same_v<V, double>)
            return ConverterDetail::ToDouble(value);
        else
            return value;
    }

    static SetT FromValue(V value)
    {
        if constexpr (std::is_same_v<V, double> && !std::is_same_v<SetT, double>)
            return ConverterDetail::FromDouble<SetT>(value);
        else
            return value;
    }
};

} // namespace Orrin::DataModel

/*
 * Turns scalars into stored text and back, and decodes binary text. Formatting prints into a fixed
 * buffer returned by value. The numeric parsers share one template that leaves blank text alone
 * and converts the rest under the C locale, so a decimal point reads the same on every thread.
 */
#include "core/serialization/value_text.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "core/text/base64.h"
#include "core/text/c_locale.h"

namespace Orrin::Serialization {

namespace {

bool IsBlank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != '\f' && *text != '\v')
            return false;
    return true;
}

template <typename T>
T ParseNumber(const char* text)
{
    const Core::CCLocale cLocale;
    // The end position is never examined, which makes parsing lenient: "12abc" gives 12 and "abc"
    // gives 0.
    char* end = nullptr;
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, &end);
    else if constexpr (std::is_same_v<T, double>)
        return std::strtod(text, &end);
    else
    {
        // strtoll saturates at the 64-bit range; narrower types saturate here.
        const long long value = std::strtoll(text, &end, 10);
        // For int32_t, "3000000000" becomes 2147483647. For int64_t neither comparison can hold,
        // as strtoll has already saturated.
        if (value > static_cast<long long>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        if (value < static_cast<long long>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        return static_cast<T>(value);
    }
}

template <typename T>
bool Parse(const char* text, T& value)
{
    if (!text)
        return false;
    // Blank text still succeeds, so a default the caller put in the value beforehand survives.
    if (!IsBlank(text))
        value = ParseNumber<T>(text);
    return true;
}

CValueText FormatReal(double value, int precision)
{
    CValueText result;
    const Core::CCLocale cLocale;
    // The longest result at 20 digits, such as a negative number with a three-digit exponent,
    // takes 27 characters and fits the buffer.
    std::snprintf(result.text, sizeof result.text, "%.*g", precision, value);
    return result;
}

} // namespace

CValueText FormatValueText(bool value)
{
    return CValueText{{value ? '1' : '0', '\0'}};
}

CValueText FormatValueText(int32_t value)
{
    CValueText result;
    std::snprintf(result.text, sizeof result.text, "%d", static_cast<int>(value));
    return result;
}

CValueText FormatValueText(int64_t value)
{
    CValueText result;
    std::snprintf(result.text, sizeof result.text, "%lld", static_cast<long long>(value));
    return result;
}

CValueText FormatValueText(float value)
{
    // Nine significant digits identify any float and 17 any double, so 11 here and 20 below
    // survive a round trip.
    return FormatReal(value, 11);
}

CValueText FormatValueText(double value)
{
    return FormatReal(value, 20);
}

bool ParseValueText(const char* text, bool& value)
{
    if (!text)
        return false;
    // The integer parse stops at a decimal point, so "0.5" is false while "2" and "-1" are true.
    if (!IsBlank(text))
        value = ParseNumber<int64_t>(text) != 0;
    return true;
}

bool ParseValueText(const char* text, int32_t& value)
{
    return Parse(text, value);
}

bool ParseValueText(const char* text, int64_t& value)
{
    return Parse(text, value);
}

bool ParseValueText(const char* text, float& value)
{
    return Parse(text, value);
}

bool ParseValueText(const char* text, double& value)
{
    return Parse(text, value);
}

// The text must not be null, since its length is taken first. Callers can ask for the size with a
// null buffer, allocate, then call again.
bool DecodeDataText(const char* text, void* buffer, size_t& size)
{
    // Base64DecodeInto writes exactly this many bytes: 0 for a malformed length.
    const size_t needed = Core::Base64DecodedSize(text, std::strlen(text));
    if (!buffer)
    {
        size = needed;
        return true;
    }
    // With 2 bytes offered for 3, nothing is decoded and the size becomes 3; an exact fit passes.
    if (size < needed)
    {
        size = needed;
        return false;
    }
    size = Core::Base64DecodeInto(static_cast<unsigned char*>(buffer), text);
    return true;
}

} // namespace Orrin::Serialization

/*
 * Converts text between UTF-8 and UTF-16, replacing malformed input before it can reach the UTF-8
 * library's encoding and conversion calls.
 */
#include "hosting/vst3/utf16_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <utf8.h>

namespace Orrin::Audio::VST3Host {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

Core::CCharString UTF16ToUTF8(const char16_t* text, int maxUnits)
{
    std::string out;
    if (text)
    {
        for (int i = 0; i < maxUnits && text[i] != 0; ++i)
        {
            const char16_t unit = text[i];
            uint32_t codePoint = unit;
            if (IsHighSurrogate(unit))
            {
                // A pair counts only when both halves lie within maxUnits; a high half in the last
                // unit becomes U+FFFD.
                if (i + 1 < maxUnits && IsLowSurrogate(text[i + 1]))
                {
                    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
                    ++i;
                }
                else
                    codePoint = kReplacement;
            }
            else if (IsLowSurrogate(unit))
                codePoint = kReplacement;
            utf8::append(codePoint, std::back_inserter(out));
        }
    }
    return Core::CCharString(out.c_str());
}

std::u16string UTF8ToUTF16(const char* text)
{
    std::u16string out;
    if (!text)
        return out;
    std::string valid;
    const char* end = text + std::strlen(text);
    // Repaired first because utf8to16 throws on invalid input.
    utf8::replace_invalid(text, end, std::back_inserter(valid), kReplacement);
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

void UTF8ToUTF16(const char* text, char16_t* buffer, int units)
{
    if (!buffer || units < 1)
        return;
    const std::u16string wide = UTF8ToUTF16(text);
    // One unit is kept for the terminator. With units = 4 and a text of a, b and a surrogate pair,
    // count starts at 3, wide[2] is a high half, and only a and b are copied.
    size_t count = std::min(wide.size(), static_cast<size_t>(units - 1));
    // Never split a surrogate pair.
    if (count > 0 && count < wide.size() && IsHighSurrogate(wide[count - 1]))
        --count;
    std::memcpy(buffer, wide.data(), count * sizeof(char16_t));
    buffer[count] = 0;
}

} // namespace Orrin::Audio::VST3Host

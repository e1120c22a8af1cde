/*
 * Records where the first three dot-separated parts begin, then packs them by the number of dots:
 * two or more read whole numbers through FieldAt, a single dot reads the minor part digit by
 * digit.
 */
#include "shells/au/version_from_text.h"

#include <cstring>

namespace OrrinExt::AUPlugin {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading number of a part, held to 0-255: a sign of minus reads as 0.
uint32_t FieldAt(const char* part)
{
    bool negative = false;
    if (*part == '-' || *part == '+')
        negative = *part++ == '-';
    uint32_t value = 0;
    // Once past 255 the value sticks at 256, so a long run of digits cannot wrap around to a small
    // number: "300" and "99999999999" both end as 255.
    for (; IsDigit(*part); ++part)
        value = value >= 256 ? 256 : value * 10 + static_cast<uint32_t>(*part - '0');
    if (negative)
        return 0;
    return value > 255 ? 255 : value;
}

} // namespace

uint32_t VersionFromText(const char* text)
{
    if (!text || !*text)
        return 0;
    const char* parts[3] = {text, nullptr, nullptr};
    int dots = 0;
    for (const char* c = text; *c; ++c)
        if (*c == '.')
        {
            if (dots < 2)
                parts[dots + 1] = c + 1;
            ++dots;
        }

    uint32_t version = FieldAt(parts[0]) << 16;
    if (dots >= 2)
        return version | FieldAt(parts[1]) << 8 | FieldAt(parts[2]);
    if (dots == 1)
    {
        const char* minor = parts[1];
        for (int shift = 8; shift >= 0 && IsDigit(*minor); shift -= 8, ++minor)
            version |= static_cast<uint32_t>(*minor - '0') << shift;
    }
    return version;
}

} // namespace OrrinExt::AUPlugin

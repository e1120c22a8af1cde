#include "graphics/hsv_color_range.h"

#include <algorithm>
#include <cmath>

namespace Orrin::Graphics {

namespace {

// The channels of one HSV colour by the hue's sector; a sector outside 0..5
// leaves the output as it was.
template <typename Channel, typename Convert>
void HSVToRGB(double hue, double saturation, double value, Channel rgb[3], Convert convert)
{
    if (saturation == 0)
    {
        rgb[0] = rgb[1] = rgb[2] = convert(value);
        return;
    }
    const double m = (1 - saturation) * value;
    const double c = value - m;
    // A hue far outside 0..6 (an extrapolated position) has no integer part
    // that int can hold; it falls in no sector either way.
    if (!(std::fabs(hue) < 1e9))
        return;
    double r, g, b;
    switch (static_cast<long long>(hue) % 256)
    {
    case 0: r = value, g = c * hue + m, b = m; break;
    case 1: r = c * (2 - hue) + m, g = value, b = m; break;
    case 2: r = m, g = value, b = c * (hue - 2) + m; break;
    case 3: r = m, g = c * (4 - hue) + m, b = value; break;
    case 4: r = c * (hue - 4) + m, g = m, b = value; break;
    case 5: r = value, g = m, b = c * (6 - hue) + m; break;
    default: return;
    }
    rgb[0] = convert(r);
    rgb[1] = convert(g);
    rgb[2] = convert(b);
}

// Truncated to an integer, then stored as a byte: the integer's low byte.
uint8_t ToByte(double channel)
{
    if (!(std::fabs(channel) < 2147483648.0))
        return 0;
    return static_cast<uint8_t>(static_cast<unsigned>(static_cast<int>(channel)) & 0xFF);
}

} // namespace

CHSVColorRange::SHSV CHSVColorRange::RGBToHSV(uint8_t r, uint8_t g, uint8_t b)
{
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    SHSV hsv;
    if (max == 0)
        return hsv;
    hsv.value = max;
    hsv.saturation = (max - min) / max;
    if (max == min)
        return hsv;
    const double range = max - min;
    if (r == max)
        hsv.hue = (double(g) - b) / range;
    else if (g == max)
        hsv.hue = (double(b) - r) / range + 2;
    else
        hsv.hue = (double(r) - g) / range + 4;
    if (hsv.hue < 0)
        hsv.hue += 6;
    return hsv;
}

void CHSVColorRange::SetLowColor(uint8_t r, uint8_t g, uint8_t b)
{
    m_low = RGBToHSV(r, g, b);
}

void CHSVColorRange::SetHighColor(uint8_t r, uint8_t g, uint8_t b)
{
    m_high = RGBToHSV(r, g, b);
}

CHSVColorRange::SHSV CHSVColorRange::Interpolate(double position) const
{
    return {m_low.hue + (m_high.hue - m_low.hue) * position,
            m_low.saturation + (m_high.saturation - m_low.saturation) * position,
            m_low.value + (m_high.value - m_low.value) * position};
}

void CHSVColorRange::GetColorAt(double position, uint8_t rgb[3]) const
{
    const SHSV hsv = Interpolate(position);
    HSVToRGB(hsv.hue, hsv.saturation, hsv.value, rgb, ToByte);
}

void CHSVColorRange::GetNormalizedColorAt(double position, double rgb[3]) const
{
    const SHSV hsv = Interpolate(position);
    HSVToRGB(hsv.hue, hsv.saturation, hsv.value / 255, rgb, [](double channel) { return channel; });
}

} // namespace Orrin::Graphics

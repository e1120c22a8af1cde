// A colour ramp between two colours, interpolated in HSV: colour scales and
// surface viewers take their colours from it. Hue runs over [0, 6),
// saturation over [0, 1], value over [0, 255].
#pragma once

#include <cstdint>

namespace Orrin::Graphics {

class CHSVColorRange
{
public:
    // Black to white.
    CHSVColorRange() = default;

    void SetLowColor(uint8_t r, uint8_t g, uint8_t b);
    void SetHighColor(uint8_t r, uint8_t g, uint8_t b);
    // Positions outside 0..1 extrapolate; each channel keeps the low byte of
    // its truncated value.
    void GetColorAt(double position, uint8_t rgb[3]) const;
    void GetNormalizedColorAt(double position, double rgb[3]) const;

    struct SHSV
    {
        double hue = 0;
        double saturation = 0;
        double value = 0;
    };
    const SHSV& GetLowColor() const { return m_low; }
    const SHSV& GetHighColor() const { return m_high; }

    static SHSV RGBToHSV(uint8_t r, uint8_t g, uint8_t b);

private:
    SHSV Interpolate(double position) const;

    SHSV m_low;
    SHSV m_high{0, 0, 255};
};

} // namespace Orrin::Graphics

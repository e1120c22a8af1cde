// The colour value of the user interface: three 8-bit components, red first,
// without alpha. The data model publishes one component at a time as a number
// from 0 to 1 through the float accessors.
#pragma once

#include <cstdint>

namespace Orrin::Core {

class CColor
{
public:
    constexpr CColor() = default;
    constexpr CColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) : r(r), g(g), b(b) {}

    float GetR() const { return ToUnit(r); }
    float GetG() const { return ToUnit(g); }
    float GetB() const { return ToUnit(b); }
    void SetR(float value) { r = FromUnit(value); }
    void SetG(float value) { g = FromUnit(value); }
    void SetB(float value) { b = FromUnit(value); }

    friend bool operator==(const CColor&, const CColor&) = default;

    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

private:
    static float ToUnit(std::uint8_t component) { return component * (1.0f / 255.0f); }

    // Rounds half up after limiting to the byte range; NaN reads as 0 rather
    // than reaching an undefined float-to-integer conversion.
    static std::uint8_t FromUnit(float value)
    {
        float scaled = value * 255.0f;
        if (!(scaled >= 0.0f))
            scaled = 0.0f;
        if (scaled > 255.0f)
            scaled = 255.0f;
        return static_cast<std::uint8_t>(scaled + 0.5f);
    }
};

} // namespace Orrin::Core

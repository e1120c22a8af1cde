/*
 * Checks a colour range that blends two RGB colours in HSV space and converts the result back to
 * bytes or to fractions of 1. Hue runs from 0 to 6, with red at 0, green at 2 and blue at 4, while
 * value stays on the scale of the bytes.
 */
#include "graphics/hsv_color_range.h"

#include <gtest/gtest.h>

#include <array>

namespace Orrin::Graphics {
namespace {

using RGB = std::array<uint8_t, 3>;

TEST(HSVColorRangeTest, PrimariesConvertToTheirSectors)
{
    struct SCase
    {
        RGB rgb;
        double hue, saturation, value;
    };
    const SCase cases[] = {
        {{255, 0, 0}, 0, 1, 255},     {{0, 0, 255}, 4, 1, 255},   {{0, 255, 0}, 2, 1, 255},
        {{255, 0, 128}, 6 - 128.0 / 255, 1, 255}, {{0, 0, 0}, 0, 0, 0}, {{90, 90, 90}, 0, 0, 90},
    };
    for (const SCase& c : cases)
    {
        const CHSVColorRange::SHSV hsv = CHSVColorRange::RGBToHSV(c.rgb[0], c.rgb[1], c.rgb[2]);
        EXPECT_DOUBLE_EQ(hsv.hue, c.hue) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_DOUBLE_EQ(hsv.saturation, c.saturation);
        EXPECT_DOUBLE_EQ(hsv.value, c.value);
    }
}

// The initial colour shows through when the range writes nothing.
RGB ColorAt(const CHSVColorRange& range, double position, RGB initial = {})
{
    RGB rgb = initial;
    range.GetColorAt(position, rgb.data());
    return rgb;
}

TEST(HSVColorRangeTest, InterpolatesInHSVAndTruncatesToBytes)
{
    CHSVColorRange range;
    // A new range runs from black to white, and 127.5 is cut to 127.
    EXPECT_EQ(ColorAt(range, 0.5), (RGB{127, 127, 127}));
    EXPECT_EQ(ColorAt(range, 1), (RGB{255, 255, 255}));
    double normalized[3];
    range.GetNormalizedColorAt(0.5, normalized);
    EXPECT_DOUBLE_EQ(normalized[0], 0.5);

    range.SetLowColor(255, 255, 255);
    range.SetHighColor(255, 0, 0);
    // Saturation is halfway from 0 to 1, so green and blue are 255 * 0.5 = 127.5, cut to 127.
    EXPECT_EQ(ColorAt(range, 0.5), (RGB{255, 127, 127}));
    range.GetNormalizedColorAt(0.5, normalized);
    EXPECT_DOUBLE_EQ(normalized[0], 1);
    EXPECT_DOUBLE_EQ(normalized[1], 0.5);
    EXPECT_DOUBLE_EQ(normalized[2], 0.5);
}

TEST(HSVColorRangeTest, PositionsOutsideTheRangeKeepTheLowByteAndUnknownSectorsLeaveTheOutput)
{
    CHSVColorRange range;
    // Value 510 and -255: the truncated integers' low bytes.
    EXPECT_EQ(ColorAt(range, 2), (RGB{254, 254, 254}));
    // 510 is 0x1FE, which leaves 0xFE or 254 above. -255 ends in the byte 0x01.
    EXPECT_EQ(ColorAt(range, -1), (RGB{1, 1, 1}));

    range.SetLowColor(255, 0, 0);
    range.SetHighColor(0, 0, 255);
    // Hue 8 lies in no sector.
    EXPECT_EQ(ColorAt(range, 2, RGB{1, 2, 3}), (RGB{1, 2, 3}));
    EXPECT_EQ(ColorAt(range, 1e300, RGB{4, 5, 6}), (RGB{4, 5, 6}));
}

} // namespace
} // namespace Orrin::Graphics

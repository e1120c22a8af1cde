/*
 * Pins the memory layout of CColor and its conversion between bytes and unit floats. One test
 * reads the object's raw bytes, one feeds SetG chosen floats including infinities and NaN, and one
 * sends each byte value through the getters and setters and expects it back.
 */
#include "core/color.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace Orrin::Core {
namespace {

TEST(CColor, ComponentsAreBytesRedFirst)
{
    static_assert(sizeof(CColor) == 3);
    const CColor c(0x12, 0x34, 0x56);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&c);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x56);
}

TEST(CColor, UnitComponentsScaleBy255AndRoundHalfUpWithinTheByteRange)
{
    const struct
    {
        float unit;
        int byte;
    } cases[] = {
        {0.0f, 0},
        {1.0f, 255},
        {0.5f, 128},             // 127.5 rounds up
        {0.499f, 127},           // 127.245
        {1.0f / 255.0f, 1},
        {-0.25f, 0},             // limited below
        {3.0f, 255},             // limited above
        {std::numeric_limits<float>::infinity(), 255},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::nanf(""), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unit);
        CColor color;
        color.SetG(c.unit);
        // Comparing the whole colour also proves that SetG leaves the zeroed red and blue alone.
        EXPECT_EQ(color, CColor(0, static_cast<std::uint8_t>(c.byte), 0));
    }
}

TEST(CColor, EveryByteSurvivesTheUnitRoundTrip)
{
    for (int byte = 0; byte <= 255; ++byte)
    {
        // Blue runs from 255 down while red runs up, so both pairs of accessors see the full byte
        // range.
        CColor color(static_cast<std::uint8_t>(byte), 0, static_cast<std::uint8_t>(255 - byte));
        EXPECT_FLOAT_EQ(color.GetR(), byte / 255.0f);
        color.SetR(color.GetR());
        color.SetB(color.GetB());
        EXPECT_EQ(color.r, byte);
        EXPECT_EQ(color.b, 255 - byte);
    }
}

} // namespace
} // namespace Orrin::Core

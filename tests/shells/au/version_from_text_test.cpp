#include "shells/au/version_from_text.h"

#include <gtest/gtest.h>

namespace {

using OrrinExt::AUPlugin::VersionFromText;

TEST(VersionFromTextTest, PacksTheProductVersionIntoThreeBytes)
{
    const struct
    {
        const char* text;
        uint32_t version;
    } cases[] = {
        {"1.23", 0x00010203},
        {"1.2.3", 0x00010203},
        {"1.05", 0x00010005},
        {"1.5", 0x00010500},
        {"2", 0x00020000},
        {"3.", 0x00030000},
        {"1.2.3.4", 0x00010203},
        {"10.11.12", 0x000A0B0C},
        {"1.2b", 0x00010200},
        {"", 0},
        {nullptr, 0},
        // A minor of three digits or more keeps its first two: nothing is
        // shifted below bit 0.
        {"1.234", 0x00010203},
        {"1.23456789", 0x00010203},
        // Numbers above 255 stay in their own byte.
        {"300.2.3", 0x00FF0203},
        {"1.1000.7", 0x0001FF07},
        {"1.2.99999999999999999999", 0x000102FF},
        {"-1.2.3", 0x00000203},
        {"4.x", 0x00040000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(VersionFromText(c.text), c.version);
    }
}

} // namespace

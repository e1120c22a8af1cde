/*
 * The test checks that HexEncodeInto writes two upper-case digits per byte and returns the number
 * of characters written.
 */
#include "core/text/hex_encode.h"

#include <gtest/gtest.h>

#include <string>

using namespace Orrin::Core;

TEST(HexEncodeTest, WritesUpperCaseDigitsWithoutTerminator)
{
    const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
    char out[8];
    std::fill(std::begin(out), std::end(out), '#');
    EXPECT_EQ(HexEncodeInto(out, bytes, 3), 6u);
    // The seventh character is still the filler, so nothing was written behind the six digits.
    EXPECT_EQ(std::string(out, 7), "00AB7F#");
    EXPECT_EQ(HexEncodeInto(out, bytes, 0), 0u);
}

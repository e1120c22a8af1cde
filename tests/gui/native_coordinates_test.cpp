/*
 * Pins the rule for turning y coordinates over: the result is height - 1 - y, so row 0 of 100
 * becomes 99 and back.
 */
#include "gui/native_coordinates.h"

#include <gtest/gtest.h>

namespace Orrin::GUI {
namespace {

TEST(NativeCoordinatesTest, TheLastRowIsTheReference)
{
    EXPECT_EQ(FlipY(0, 100), 99);
    EXPECT_EQ(FlipY(99, 100), 0);
    // Heights 0 and 1 count alike, as one row, which gives -7 in both cases.
    EXPECT_EQ(FlipY(7, 0), -7);
    EXPECT_EQ(FlipY(7, 1), -7);
    // A rectangle also loses its own height less one, 99 - 0 - 9 = 90, while a height of 0 takes
    // nothing off: 99 - 5 = 94.
    EXPECT_EQ(FlipRectY(0, 10, 100), 90);
    EXPECT_EQ(FlipRectY(5, 0, 100), 94);
    EXPECT_DOUBLE_EQ(FlipY(0.0, 100.0), 99.0);
    EXPECT_EQ(RoundNativeLength(9.5), 10);
    EXPECT_EQ(RoundNativeLength(9.4), 9);
}

} // namespace
} // namespace Orrin::GUI

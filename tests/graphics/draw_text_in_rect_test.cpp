/*
 * Checks text layout by the ink it leaves and not by computed positions. DrawAndMeasure draws
 * black text into a cleared bitmap and returns the bounds of the inked pixels as an SInk; Aligned
 * builds the options. The tests then compare bounds between runs, mostly with tolerances, because
 * exact glyph shapes depend on the font.
 */
#include "graphics/draw_text_in_rect.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/default_fonts.h"
#include "graphics/dib_bitmap.h"
#include "tests/graphics/image_test_support.h"

namespace Orrin::Graphics {
namespace {

struct SInk
{
    // The starting bounds are inverted so that the first inked pixel replaces all four. With no
    // ink, right stays -1, which the test for empty texts relies on, and Width() is negative.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The bounds of the pixels the text inked.
SInk DrawAndMeasure(const char* text, const Core::C2DRectangle& rectangle, const STextOptions& options,
                    int width = 120, int height = 80)
{
    CDIBBitmap bitmap(Core::C2DSize(width, height), 32);
    bitmap.Clear();
    {
        // The inner scope destroys the surface before the pixels are read.
        std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
        surface->GetFont().SetFont(GetDefaultFont());
        surface->GetSource().SetRGB(0, 0, 0);
        DrawTextInRect(*surface, text, rectangle, options, nullptr);
    }
    const std::vector<uint32_t> pixels = Testing::WordsOf(bitmap);
    SInk ink;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The text is black, so only the alpha in the top byte shows it. Values below 0x40,
            // about a quarter, are skipped so that faint antialiased edges do not widen the
            // bounds.
            if ((pixels[size_t(y) * width + x] >> 24) < 0x40)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

STextOptions Aligned(int horizontal, int vertical)
{
    STextOptions options;
    options.horizontalAlignment = horizontal;
    options.verticalAlignment = vertical;
    return options;
}

TEST(DrawTextInRectTest, AlignmentsPlaceTheTextInsideTheRectangle)
{
    // The rectangle covers columns 10 to 109 and rows 10 to 69, which is where the limits below
    // come from.
    const Core::C2DRectangle rectangle(10, 10, 100, 60);
    // In both directions 0 places the text at the start, 1 in the centre and 2 at the end.
    const SInk leftTop = DrawAndMeasure("HH", rectangle, Aligned(0, 0));
    const SInk centre = DrawAndMeasure("HH", rectangle, Aligned(1, 1));
    const SInk rightBottom = DrawAndMeasure("HH", rectangle, Aligned(2, 2));
    ASSERT_GT(leftTop.Width(), 0);
    EXPECT_LE(leftTop.left - 10, 3);
    EXPECT_LE(leftTop.top - 10, 8);
    EXPECT_GE(rightBottom.right, 105);
    EXPECT_LE(rightBottom.right, 109);
    EXPECT_LE(rightBottom.bottom, 69);
    EXPECT_GE(rightBottom.bottom, 60);
    // Centred: equal room on both sides, within a pixel.
    EXPECT_NEAR((centre.left - 10) - (109 - centre.right), 0, 2);
    EXPECT_LT(leftTop.top, centre.top);
    EXPECT_LT(centre.top, rightBottom.top);
    EXPECT_EQ(centre.Width(), leftTop.Width());
}

TEST(DrawTextInRectTest, AnAngleTurnsTheTextAndLinesBreakWithoutTheSingleLineFlag)
{
    const Core::C2DRectangle rectangle(0, 0, 120, 80);
    const SInk flat = DrawAndMeasure("HHHH", rectangle, Aligned(1, 1));
    STextOptions turned = Aligned(1, 1);
    turned.angle = 90;
    const SInk upright = DrawAndMeasure("HHHH", rectangle, turned);
    EXPECT_GT(flat.Width(), flat.Height());
    // A quarter turn swaps width and height, give or take two pixels because the glyphs are
    // rasterised anew.
    EXPECT_NEAR(upright.Height(), flat.Width(), 2);
    EXPECT_NEAR(upright.Width(), flat.Height(), 2);

    STextOptions lines = Aligned(1, 0);
    const SInk one = DrawAndMeasure("H", rectangle, lines);
    // With the single-line flag a line feed does not break the line.
    const SInk joined = DrawAndMeasure("H\nH", rectangle, lines);
    EXPECT_LT(joined.Height(), 2 * one.Height());
    // The default options carry the single-line flag, so clearing all flags is what lets the line
    // feed break the line. The gap between the lines makes the ink more than twice as high as one
    // letter.
    lines.flags = 0;
    const SInk two = DrawAndMeasure("H\nH", rectangle, lines);
    EXPECT_GT(two.Height(), 2 * one.Height());
    EXPECT_EQ(two.Width(), one.Width());
    // Word breaking wraps what is wider than the rectangle.
    lines.flags = STextOptions::kWordBreak;
    // One word fits into 40 pixels but two do not, so the second moves to a new line and the ink
    // is as wide as a single word.
    const SInk wrapped = DrawAndMeasure("HHH HHH", Core::C2DRectangle(0, 0, 40, 80), lines);
    const SInk word = DrawAndMeasure("HHH", Core::C2DRectangle(0, 0, 40, 80), lines);
    EXPECT_EQ(wrapped.Width(), word.Width());
    EXPECT_GT(wrapped.Height(), 2 * word.Height());
}

TEST(DrawTextInRectTest, EmptyOrNullTextsDrawNothing)
{
    EXPECT_EQ(DrawAndMeasure("", Core::C2DRectangle(0, 0, 50, 50), STextOptions()).right, -1);
    EXPECT_EQ(DrawAndMeasure(nullptr, Core::C2DRectangle(0, 0, 50, 50), STextOptions()).right, -1);
}

} // namespace
} // namespace Orrin::Graphics

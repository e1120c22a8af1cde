/*
 * Tests a rectangle outline by the pixels it leaves in a small bitmap, by the redraw requests it
 * raises, and by its answers to hit tests. The shape tests reduce each pixel to a coverage class,
 * so they don't depend on the colour. The colour test records the invalidations first, then draws
 * and reads the pixel words themselves.
 */
#include "graphics/2d_rectangle_graphics.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "tests/graphics/image_test_support.h"

namespace Orrin::Graphics {
namespace {

// Keeps the notified rectangles in order, so a test can check how many redraws were asked for as
// well as their areas.
struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

// The outline drawn into a cleared 12 x 8 bitmap: which pixels it covers at
// full strength (1), partly (2) or not at all (0).
std::vector<std::vector<int>> Coverage(C2DRectangleGraphics& graphics)
{
    CDIBBitmap bitmap(Core::C2DSize(12, 8), 32);
    bitmap.Clear();
    {
        // The inner scope ends the surface before the pixels are read, so no drawing can still be
        // outstanding on it.
        std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
        graphics.Draw(*surface);
    }
    const std::vector<uint32_t> words = Testing::WordsOf(bitmap);
    std::vector<std::vector<int>> rows(8, std::vector<int>(12));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            // The alpha is the top byte of a word. Only 0 and 255 are taken as exact; anything
            // between, as antialiasing gives, becomes 2.
            const uint32_t alpha = words[size_t(y * 12 + x)] >> 24;
            rows[size_t(y)][size_t(x)] = alpha == 255 ? 1 : alpha == 0 ? 0 : 2;
        }
    return rows;
}

TEST(RectangleGraphicsTest, StrokesTheOutlineThroughThePixelCentres)
{
    C2DRectangleGraphics graphics;
    graphics.SetSize(Core::C2DSize(10, 6));
    const auto rows = Coverage(graphics);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x < 10 && y < 6;
            // At 10 x 6 the outline lies on columns 0 and 9 and rows 0 and 5. A one-pixel line
            // through pixel centres fills whole pixels; along pixel borders it would spread over
            // two at partial strength and show up as 2.
            const bool edge = inside && (x == 0 || x == 9 || y == 0 || y == 5);
            EXPECT_EQ(rows[size_t(y)][size_t(x)], edge ? 1 : 0) << x << ", " << y;
        }
}

TEST(RectangleGraphicsTest, AnEmptyAreaStrokesNothingAndAOnePixelWideOneAVerticalLine)
{
    C2DRectangleGraphics graphics;
    // One side of 0 is enough to suppress the stroke, whatever the other side is.
    for (const Core::C2DSize size : {Core::C2DSize(0, 5), Core::C2DSize(5, 0), Core::C2DSize(0, 0)}) {
        graphics.SetSize(size);
        for (const auto& row : Coverage(graphics))
            for (int covered : row)
                EXPECT_EQ(covered, 0);
    }
    graphics.SetSize(Core::C2DSize(1, 5));
    // Only rows 1 to 3 must be full. Rows 0 and 4 hold the end points, where the coverage depends
    // on how the stroke ends, so they are left unchecked.
    const auto rows = Coverage(graphics);
    // The degenerate rectangle runs from (0.5, 0.5) to (0.5, 4.5).
    for (int y = 1; y < 4; ++y)
        EXPECT_EQ(rows[size_t(y)][0], 1) << y;
    for (int y = 0; y < 8; ++y)
        for (int x = 1; x < 12; ++x)
            EXPECT_EQ(rows[size_t(y)][size_t(x)], 0) << x << ", " << y;
    for (int y = 5; y < 8; ++y)
        EXPECT_EQ(rows[size_t(y)][0], 0) << y;
}

TEST(RectangleGraphicsTest, ColourAndOpacity)
{
    C2DRectangleGraphics graphics;
    graphics.SetSize(Core::C2DSize(4, 4));
    SInvalidations invalidations;
    graphics.GetInvalidateEventProvider().AddListener(&invalidations);
    EXPECT_EQ(graphics.GetColor(), Core::CColor(255, 255, 255));
    // White is already the colour, so setting it again must not ask for a redraw.
    graphics.SetColor(Core::CColor(255, 255, 255));
    EXPECT_TRUE(invalidations.rectangles.empty());
    // A real change invalidates the whole object in its own coordinates, from (0, 0) with its full
    // size.
    graphics.SetColor(Core::CColor(255, 0, 0));
    EXPECT_EQ(invalidations.rectangles, (std::vector<Core::C2DRectangle>{Core::C2DRectangle(0, 0, 4, 4)}));
    // Opacity is stored without a redraw request.
    EXPECT_TRUE(graphics.SetOpacity(0.5));
    EXPECT_EQ(invalidations.rectangles.size(), 1u);
    graphics.SetPenStyle(3);

    CDIBBitmap bitmap(Core::C2DSize(4, 4), 32);
    bitmap.Clear();
    {
        std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
        graphics.Draw(*surface);
    }
    // Premultiplied red at half alpha, solid whatever the pen style.
    const uint32_t corner = Testing::WordsOf(bitmap)[0];
    // 0.5 × 255 is 127.5, so a tolerance of 1 accepts either rounding. Red equals the alpha, and
    // green and blue stay 0.
    EXPECT_NEAR(int(corner >> 24), 128, 1);
    EXPECT_NEAR(int((corner >> 16) & 0xff), 128, 1);
    EXPECT_EQ(corner & 0xffff, 0u);
    // The next pixel along the top edge must match the corner; a gap of a dashed pen could fall
    // here.
    EXPECT_EQ(Testing::WordsOf(bitmap)[1], corner);

    // Comparisons with a NaN are false, so it can slip through a plain range check. The call
    // accepts it but stores full opacity.
    EXPECT_TRUE(graphics.SetOpacity(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(graphics.GetOpacity(), 1.0);
    graphics.GetInvalidateEventProvider().RemoveListener(&invalidations);
}

TEST(RectangleGraphicsTest, NeverTakesTheMouseNorHidesWhatLiesBeneath)
{
    C2DRectangleGraphics graphics;
    graphics.SetSize(Core::C2DSize(10, 10));
    // (0, 0) and (9, 0) lie on the stroke itself, so even the visible line lets the mouse through.
    for (const Core::C2DPoint& point : {Core::C2DPoint(0, 0), Core::C2DPoint(5, 5), Core::C2DPoint(9, 0)})
        EXPECT_FALSE(graphics.HitTest(point));
    EXPECT_TRUE(graphics.IsTransparent());
}

} // namespace
} // namespace Orrin::Graphics

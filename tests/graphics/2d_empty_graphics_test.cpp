/*
 * Checks a graphics object with a size but no picture in its two roles: answering mouse hits and
 * taking its area out of a surface's clip. The first constructor flag decides whether the clip is
 * cut, the second whether hits are answered. Each test varies one flag and holds the other, so a
 * mix-up of the two would show.
 */
#include "graphics/2d_empty_graphics.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"

namespace Orrin::Graphics {
namespace {

TEST(C2DEmptyGraphicsTest, HitsExactlyItsAreaOnlyWhenHitTestable)
{
    C2DEmptyGraphics hits(true, true);
    C2DEmptyGraphics misses(true, false);
    hits.SetSize(Core::C2DSize(100, 20));
    misses.SetSize(Core::C2DSize(100, 20));
    const struct
    {
        // The area is half open: at 100 x 20 the last hit is (99, 19), while x = 100 or y = 20
        // already lies outside.
        int x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {99, 19, true}, {100, 0, false}, {-1, 5, false}, {5, 20, false}, {5, -1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(hits.HitTest(Core::C2DPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
        EXPECT_FALSE(misses.HitTest(Core::C2DPoint(c.x, c.y)));
    }
    EXPECT_TRUE(hits.SetOpacity(0.25));
}

TEST(C2DEmptyGraphicsTest, OnlyAnOpaqueOneLeavesTheClip)
{
    CDIBBitmap bitmap(Core::C2DSize(20, 20), 32);
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    C2DEmptyGraphics transparent(true, false);
    transparent.SetSize(Core::C2DSize(20, 20));
    transparent.ExcludeOpaqueArea(*surface, Core::C2DPoint(0, 0), Core::C2DRectangle(0, 0, 20, 20));
    EXPECT_TRUE(surface->GetClipping().IsInClip(5, 5));

    C2DEmptyGraphics opaque(false, false);
    opaque.SetSize(Core::C2DSize(5, 5));
    // At (2, 2) with size 5 x 5 it covers 2 to 6 both ways, so (3, 3) goes and (8, 8) stays.
    opaque.ExcludeOpaqueArea(*surface, Core::C2DPoint(2, 2), Core::C2DRectangle(0, 0, 20, 20));
    EXPECT_FALSE(surface->GetClipping().IsInClip(3, 3));
    EXPECT_TRUE(surface->GetClipping().IsInClip(8, 8));
}

} // namespace
} // namespace Orrin::Graphics

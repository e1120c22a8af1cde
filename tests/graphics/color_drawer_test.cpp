/*
 * Checks that CColorDrawer fills its area with one colour and tells its listeners when that colour
 * changes. SInvalidations records the rectangles sent out through the invalidate event provider.
 * Listeners are registered by address and live on the stack, so the tests that add one remove it
 * again before returning. The drawing test renders into a cleared bitmap and compares its pixel
 * words.
 */
#include "graphics/color_drawer.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "tests/graphics/image_test_support.h"

namespace Orrin::Graphics {
namespace {

struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

TEST(ColorDrawerTest, AnswersItsHitTestFlagEverywhere)
{
    for (bool answer : {false, true})
    {
        CColorDrawer drawer(Core::CColor(1, 2, 3), answer);
        drawer.SetSize(Core::C2DSize(10, 10));
        // The last point lies outside the 10 by 10 area and still gets the same answer: position
        // plays no part.
        for (const Core::C2DPoint& point : {Core::C2DPoint(0, 0), Core::C2DPoint(9, 9), Core::C2DPoint(-5, 40)})
            EXPECT_EQ(drawer.HitTest(point), answer);
    }
}

TEST(ColorDrawerTest, RedrawsOnlyForAnotherColour)
{
    CColorDrawer drawer(Core::CColor(10, 20, 30), true);
    drawer.SetSize(Core::C2DSize(7, 5));
    SInvalidations invalidations;
    drawer.GetInvalidateEventProvider().AddListener(&invalidations);
    drawer.SetColor(Core::CColor(10, 20, 30));
    EXPECT_TRUE(invalidations.rectangles.empty());
    drawer.SetColor(Core::CColor(10, 20, 31));
    // One change gives one notification for the whole area, in the drawer's own coordinates from
    // (0, 0).
    EXPECT_EQ(invalidations.rectangles, (std::vector<Core::C2DRectangle>{Core::C2DRectangle(0, 0, 7, 5)}));
    EXPECT_EQ(drawer.GetColor(), Core::CColor(10, 20, 31));
    drawer.GetInvalidateEventProvider().RemoveListener(&invalidations);
}

TEST(ColorDrawerTest, AListenerThatSetsTheColourAgainIsNotCalledBackInside)
{
    CColorDrawer drawer(Core::CColor(0, 0, 0), true);
    struct SReentrant : Core::TIArgNotify<const Core::C2DRectangle&>
    {
        void Notify(const Core::C2DRectangle&) override
        {
            ++calls;
            // Runs while the outer SetColor is still notifying. The new colour (1, 0, 0) is kept,
            // but no second notification follows; otherwise each call would set yet another colour
            // and recurse.
            drawer->SetColor(Core::CColor(uint8_t(calls), 0, 0));
        }
        CColorDrawer* drawer;
        int calls = 0;
    } listener;
    listener.drawer = &drawer;
    drawer.GetInvalidateEventProvider().AddListener(&listener);
    drawer.SetColor(Core::CColor(9, 9, 9));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(drawer.GetColor(), Core::CColor(1, 0, 0));
    drawer.GetInvalidateEventProvider().RemoveListener(&listener);
}

TEST(ColorDrawerTest, FillsItsAreaAtItsOpacityAndStaysOpaque)
{
    CColorDrawer drawer(Core::CColor(255, 0, 0), true);
    drawer.SetSize(Core::C2DSize(2, 2));
    EXPECT_TRUE(drawer.SetOpacity(0.5));
    // IsTransparent does not follow the opacity: it stays false at 0.5.
    EXPECT_FALSE(drawer.IsTransparent());

    CDIBBitmap target(Core::C2DSize(3, 2), 32);
    target.Clear();
    std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface());
    drawer.Draw(*surface);
    // Ends the drawing before the bitmap's words are read.
    surface.reset();
    // Words run row by row, three to a row: index 4 is (1, 1) and index 2 is (2, 0).
    const std::vector<uint32_t> pixels = Testing::WordsOf(target);
    // Premultiplied half red; the third column is outside the area.
    EXPECT_EQ(pixels[0], 0x80800000u);
    EXPECT_EQ(pixels[4], 0x80800000u);
    EXPECT_EQ(pixels[2], 0u);
}

} // namespace
} // namespace Orrin::Graphics

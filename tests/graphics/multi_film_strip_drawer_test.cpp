/*
 * Checks how CMultiFilmStripDrawer finds one frame inside a strip of equal frames, stacked
 * vertically or laid side by side. Probe images log the source rectangle that is drawn and the
 * points that are hit-tested, and DrawnSource returns the last rectangle. One test draws a real
 * bitmap strip and compares pixels. The others cover sizing to one frame, frame counts below one
 * and the cases in which a redraw is requested.
 */
#include "graphics/multi_film_strip_drawer.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/shared_bitmap_resource.h"
#include "tests/graphics/image_test_support.h"
#include "tests/graphics/probe_image_resource.h"

namespace Orrin::Graphics {
namespace {

using Testing::CProbeResource;
using Testing::NativeImage;

// Records the redraw requests in order. It is declared after the drawer and so destroyed before
// it, which is why the test removes it at the end.
struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

// Draws into a surface large enough that the clip is only the element's.
Geometry::Rectangle<double> DrawnSource(CMultiFilmStripDrawer& drawer, CProbeResource::SLog& log)
{
    CDIBBitmap target(Core::C2DSize(200, 200), 32);
    std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface());
    log.draws.clear();
    drawer.Draw(*surface);
    // The rectangle of -1s means that nothing was drawn; it matches no expected source, so a
    // missing draw fails the comparison.
    return log.draws.empty() ? Geometry::Rectangle<double>(-1, -1, -1, -1) : log.draws.back();
}

TEST(MultiFilmStripDrawerTest, DrawsTheFrameAtItsExactOffsetAndHitTestsAtTheIntegerOne)
{
    auto log = std::make_shared<CProbeResource::SLog>();
    CMultiFilmStripDrawer drawer;
    drawer.GetCatalog().SetImagesCount(2);
    drawer.GetCatalog().SetImage(0, new CProbeResource(Core::C2DSize(64, 640), NativeImage(0), log), nullptr);
    drawer.SetFramesCount(10);
    drawer.SetFrameIndex(3);
    drawer.SetSize(Core::C2DSize(64, 64));
    // A frame is 640 / 10 = 64 pixels high, so frame 3 starts at 3 × 64 = 192.
    EXPECT_EQ(DrawnSource(drawer, *log), Geometry::Rectangle<double>(0, 192, 64, 64));

    // Horizontal strips move along x.
    drawer.GetCatalog().SetImage(1, new CProbeResource(Core::C2DSize(640, 64), NativeImage(1), log), nullptr);
    drawer.SetImageIndex(1);
    drawer.SetVertical(false);
    EXPECT_EQ(DrawnSource(drawer, *log), Geometry::Rectangle<double>(192, 0, 64, 64));

    // 7 frames in 100 pixels: drawn from 300 / 7, hit-tested at 42.
    auto maskLog = std::make_shared<CProbeResource::SLog>();
    // The mask has a log of its own, which keeps hit-tested points apart from the draws.
    drawer.GetCatalog().SetImage(0, new CProbeResource(Core::C2DSize(10, 100), NativeImage(0), log),
                                 new CProbeResource(Core::C2DSize(10, 100), NativeImage(2), maskLog));
    drawer.SetImageIndex(0);
    drawer.SetVertical(true);
    drawer.SetFramesCount(7);
    drawer.SetSize(Core::C2DSize(10, 14));
    const Geometry::Rectangle<double> source = DrawnSource(drawer, *log);
    EXPECT_NEAR(source.y, 300.0 / 7, 1e-6);
    EXPECT_NEAR(source.height, 14, 1e-6);
    EXPECT_TRUE(drawer.HitTest(Core::C2DPoint(2, 5)));
    ASSERT_EQ(maskLog->hits.size(), 1u);
    // Hit tests use whole pixels: 100 / 7 gives 14, frame 3 starts at 42, and 42 + 5 = 47. Drawing
    // starts at about 42.857 instead.
    EXPECT_EQ(maskLog->hits[0], Core::C2DPoint(2, 47));
    // Outside the drawer's area nothing is asked.
    for (const Core::C2DPoint& outside : {Core::C2DPoint(-1, 0), Core::C2DPoint(0, -1), Core::C2DPoint(10, 0),
                                          Core::C2DPoint(0, 14)})
        EXPECT_FALSE(drawer.HitTest(outside));
    // The right and bottom edges are exclusive, so x = 10 and y = 14 are already outside. An
    // unchanged count shows that the mask was not asked.
    EXPECT_EQ(maskLog->hits.size(), 1u);
}

TEST(MultiFilmStripDrawerTest, ShowsTheChosenFrameOfARealStrip)
{
    // Ten 4 × 4 frames stacked, frame k filled with blue level 10 × k.
    std::vector<uint32_t> words;
    // Sixteen words make one 4 × 4 frame; ten of them at a width of 4 give a strip 40 pixels high.
    for (uint32_t frame = 0; frame < 10; ++frame)
        words.insert(words.end(), 16, 0xFF000000u | (10 * frame));
    CMultiFilmStripDrawer drawer;
    drawer.GetCatalog().SetImagesCount(1);
    drawer.GetCatalog().SetImage(
        0, new CSharedBitmapResource(Testing::MakeBitmap(4, words).release(), false, 1.0, 1.0, false, "k.png", nullptr),
        nullptr);
    drawer.SetFramesCount(10);
    drawer.UpdateSizeFromImages();
    ASSERT_EQ(drawer.GetSize(), Core::C2DSize(4, 4));
    drawer.SetFrameIndex(3);

    CDIBBitmap target(Core::C2DSize(4, 4), 32);
    target.Clear();
    std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface());
    drawer.Draw(*surface);
    // Ends the drawing before the target's words are read.
    surface.reset();
    // Frame 3 has the blue level 10 × 3 = 30, which is 0x1E.
    EXPECT_EQ(Testing::WordsOf(target), std::vector<uint32_t>(16, 0xFF00001Eu));
}

TEST(MultiFilmStripDrawerTest, SizesToOneFrameAndTakesAFrameCountBelowOneAsOne)
{
    CMultiFilmStripDrawer drawer;
    drawer.GetCatalog().SetImagesCount(2);
    drawer.GetCatalog().SetImage(0, new CProbeResource(Core::C2DSize(64, 645), NativeImage(0)), nullptr);
    drawer.GetCatalog().SetImage(1, new CProbeResource(Core::C2DSize(60, 600), NativeImage(1)), nullptr);
    drawer.SetFramesCount(10);
    drawer.UpdateSizeFromImages();
    // 645 / 10 is rounded down to 64, so the 5 spare rows belong to no frame.
    EXPECT_EQ(drawer.GetSize(), Core::C2DSize(64, 64));
    drawer.SetVertical(false);
    drawer.UpdateSizeFromImages();
    // Now the width is divided, 64 / 10 = 6, and the height stays whole.
    EXPECT_EQ(drawer.GetSize(), Core::C2DSize(6, 645));

    // A skin may give 0 frames: no division by zero, the strip is one frame.
    for (int frames : {0, -3})
    {
        drawer.SetFramesCount(frames);
        // Switched back because the checks above left the drawer horizontal.
        drawer.SetVertical(true);
        drawer.UpdateSizeFromImages();
        EXPECT_EQ(drawer.GetSize(), Core::C2DSize(64, 645));
        drawer.SetFrameIndex(1);
        // With a single frame, index 1 would start at row 645, below the image, so the point
        // misses. Index 0 covers the whole strip and hits.
        EXPECT_FALSE(drawer.HitTest(Core::C2DPoint(3, 3)));
        drawer.SetFrameIndex(0);
        EXPECT_TRUE(drawer.HitTest(Core::C2DPoint(3, 3)));
    }
}

TEST(MultiFilmStripDrawerTest, RedrawsOnlyWhenTheShownImageOrFrameChanges)
{
    CMultiFilmStripDrawer drawer;
    drawer.SetSize(Core::C2DSize(8, 8));
    drawer.GetCatalog().SetImagesCount(3);
    drawer.GetCatalog().SetImage(0, new CProbeResource(Core::C2DSize(8, 80), NativeImage(0)), nullptr);
    // Has the same native image as index 0, though it is a separate resource.
    drawer.GetCatalog().SetImage(1, new CProbeResource(Core::C2DSize(8, 80), NativeImage(0)), nullptr);
    drawer.GetCatalog().SetImage(2, new CProbeResource(Core::C2DSize(8, 80), NativeImage(2)), nullptr);
    SInvalidations invalidations;
    drawer.GetInvalidateEventProvider().AddListener(&invalidations);

    drawer.SetImageIndex(1);
    // Going from index 0 to 1 shows the same native image, so no redraw is requested, but the new
    // index must still be stored.
    EXPECT_TRUE(invalidations.rectangles.empty());
    EXPECT_EQ(drawer.GetImageIndex(), 1);
    drawer.SetImageIndex(2);
    ASSERT_EQ(invalidations.rectangles.size(), 1u);
    EXPECT_EQ(invalidations.rectangles[0], Core::C2DRectangle(0, 0, 8, 8));
    // Frame 0 is the one already shown, so this adds nothing. Of the two calls with 4 below, only
    // the first counts.
    drawer.SetFrameIndex(0);
    EXPECT_EQ(invalidations.rectangles.size(), 1u);
    drawer.SetFrameIndex(4);
    drawer.SetFrameIndex(4);
    EXPECT_EQ(invalidations.rectangles.size(), 2u);
    drawer.GetInvalidateEventProvider().RemoveListener(&invalidations);
}

} // namespace
} // namespace Orrin::Graphics

/*
 * Checks that a drawer holding several images sizes itself from them, shows one by index and
 * reports the area to redraw. The probe image logs where it is drawn, and a listener records the
 * invalidated rectangles.
 */
#include "graphics/multi_image_drawer.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "tests/graphics/probe_image_resource.h"

namespace Orrin::Graphics {
namespace {

using Testing::CProbeResource;
using Testing::NativeImage;

// Keeps each reported rectangle in order, so a surplus notification fails the comparison as well
// as a wrong area.
struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

TEST(MultiImageDrawerTest, ShowsTheChosenImageOverItsWholeArea)
{
    auto log = std::make_shared<CProbeResource::SLog>();
    CMultiImageDrawer drawer;
    EXPECT_EQ(drawer.GetMaxImageSize(), Core::C2DSize());
    drawer.GetCatalog().SetImagesCount(3);
    drawer.GetCatalog().SetImage(0, new CProbeResource(Core::C2DSize(30, 5), NativeImage(0)), nullptr);
    drawer.GetCatalog().SetImage(2, new CProbeResource(Core::C2DSize(10, 20), NativeImage(2), log), nullptr);
    drawer.UpdateSizeFromImages();
    // Each axis takes its own maximum: widths 30 and 10, heights 5 and 20 give 30 x 20, a size
    // neither image has.
    EXPECT_EQ(drawer.GetSize(), Core::C2DSize(30, 20));

    SInvalidations invalidations;
    drawer.GetInvalidateEventProvider().AddListener(&invalidations);
    drawer.SetImageIndex(2);
    // Choosing the index already shown must not invalidate again, hence the single rectangle
    // expected below.
    drawer.SetImageIndex(2);
    EXPECT_EQ(invalidations.rectangles, (std::vector<Core::C2DRectangle>{Core::C2DRectangle(0, 0, 30, 20)}));
    drawer.GetInvalidateEventProvider().RemoveListener(&invalidations);

    CDIBBitmap target(Core::C2DSize(60, 60), 32);
    std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface());
    drawer.Draw(*surface);
    EXPECT_EQ(log->draws, (std::vector<Geometry::Rectangle<double>>{{0, 0, 30, 20}}));
    EXPECT_TRUE(drawer.HitTest(Core::C2DPoint(9, 19)));
    // The hit area is the image's own 10 x 20, although it was drawn 30 wide.
    EXPECT_FALSE(drawer.HitTest(Core::C2DPoint(10, 19)));
    // The empty slot: transparent, accepts any opacity.
    drawer.SetImageIndex(1);
    EXPECT_TRUE(drawer.IsTransparent());
    EXPECT_TRUE(drawer.SetOpacity(0.3));
}

} // namespace
} // namespace Orrin::Graphics

/*
 * Drives a widget graphics that picks one of several images by an integer state value, checking
 * which image it reports, sizes itself to and draws, and when it announces a redraw. Probe images
 * note their draws and deletion in logs that the test also holds, so a log can be read after its
 * image is gone. A listener on the invalidate event collects the announced rectangles. The state
 * value has to be declared before the graphics built on it.
 */
#include "graphics/pushable_image_widget_graphics.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/events/value.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "tests/graphics/probe_image_resource.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Graphics::Testing::CProbeResource;
using Graphics::Testing::NativeImage;

struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

TEST(PushableImageWidgetGraphicsTest, ShowsTheImageOfTheStateAndRedrawsOnlyForAnotherImage)
{
    Core::TValue<int> state(1);
    std::shared_ptr<CProbeResource::SLog> logs[5];
    auto graphics = std::make_unique<CPushableImageWidgetGraphics>(state);
    for (int i = 0; i < 5; ++i)
    {
        logs[i] = std::make_shared<CProbeResource::SLog>();
        // Normal and focused share one cached image.
        graphics->SetImage(i, new CProbeResource(Core::C2DSize(12, 8 + i), NativeImage(i == 2 ? 1 : i), logs[i]),
                           nullptr);
    }
    EXPECT_EQ(graphics->GetImageIndex(), 1);
    graphics->FitSizeToImages();
    // Heights run from 8 to 8 + 4 = 12, so the size fits the largest image and not the current
    // one, which is 9 high.
    EXPECT_EQ(graphics->GetSize(), Core::C2DSize(12, 12));

    SInvalidations invalidations;
    graphics->GetInvalidateEventProvider().AddListener(&invalidations);
    Graphics::CDIBBitmap target(Core::C2DSize(20, 20), 32);
    std::unique_ptr<Graphics::IDrawSurface> surface(target.CreateDrawSurface());

    state.SetValue(3);
    // The whole 12 × 12 area is announced, although image 3 is just 11 high.
    EXPECT_EQ(invalidations.rectangles, (std::vector<Core::C2DRectangle>{Core::C2DRectangle(0, 0, 12, 12)}));
    graphics->Draw(*surface);
    EXPECT_EQ(logs[3]->draws.size(), 1u);
    state.SetValue(4);
    EXPECT_EQ(invalidations.rectangles.size(), 2u);
    graphics->Draw(*surface);
    EXPECT_EQ(logs[4]->draws.size(), 1u);

    state.SetValue(1);
    EXPECT_EQ(invalidations.rectangles.size(), 3u);
    // State 2 was given the native image of state 1, so the index moves on but no fourth redraw is
    // announced.
    state.SetValue(2);
    EXPECT_EQ(invalidations.rectangles.size(), 3u);
    EXPECT_EQ(graphics->GetImageIndex(), 2);

    // The state value outlives the graphics, which stops listening to it.
    graphics->GetInvalidateEventProvider().RemoveListener(&invalidations);
    // The listener had to be removed first, because the event provider goes away with the
    // graphics.
    graphics.reset();
    state.SetValue(0);
    EXPECT_EQ(logs[0]->deletions, 1);
}

TEST(PushableImageWidgetGraphicsTest, ForwardsHitTestsOpacityAndTransparencyToTheStateImage)
{
    Core::TValue<int> state(4);
    CPushableImageWidgetGraphics graphics(state);
    auto* pushed = new CProbeResource(Core::C2DSize(5, 5), NativeImage(4));
    pushed->acceptsOpacity = false;
    pushed->transparent = true;
    graphics.SetImage(4, pushed, nullptr);
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(4, 4)));
    // The image is 5 wide, so x = 4 is its last column and x = 5 already misses.
    EXPECT_FALSE(graphics.HitTest(Core::C2DPoint(5, 4)));
    EXPECT_FALSE(graphics.SetOpacity(0.5));
    EXPECT_TRUE(graphics.IsTransparent());
    // Out of the five states: nothing is touched.
    graphics.SetImage(5, nullptr, nullptr);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

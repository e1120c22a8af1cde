/*
 * Checks which parts of the "off" and "on" images CMultiBitmapLinearDrawer shows for a value
 * between 0 and 1. SFixture sets up a drawer with one probe image in each catalog and margins of
 * 10, and its Draw() collects the source rectangles both probes were asked to draw. The tests
 * compare those rectangles for horizontal, vertical and reversed tracks. The others cover redraw
 * events, the area a value affects, hit tests and opacity.
 */
#include "graphics/multi_bitmap_linear_drawer.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "tests/graphics/probe_image_resource.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Graphics::Testing::CProbeResource;
using Graphics::Testing::NativeImage;
using Rect = Geometry::Rectangle<double>;

// Records the redraw requests in order. It must be removed from the drawer before it goes out of
// scope, since the drawer is declared earlier and lives longer.
struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

// A drawer whose "off" and "on" images are probes of its own size.
struct SFixture
{
    SFixture(bool horizontal, Core::C2DSize size, Core::C2DSize onSize)
    {
        drawer.SetOrientation(horizontal);
        drawer.GetOffCatalog().SetImagesCount(1);
        drawer.GetOnCatalog().SetImagesCount(1);
        // The raw pointer is kept after the catalog receives the probe, so that a test can still
        // change its answers. It is of use only while the image stays in the catalog.
        off = new CProbeResource(size, NativeImage(0), offLog);
        on = new CProbeResource(onSize, NativeImage(1), onLog);
        drawer.GetOffCatalog().SetImage(0, off, nullptr);
        drawer.GetOnCatalog().SetImage(0, on, nullptr);
        drawer.UpdateSizeFromImages();
        // Fixes the drawer to the "off" image's size, whatever size the "on" image has.
        drawer.SetSize(size);
        drawer.SetMarginBefore(10);
        drawer.SetMarginAfter(10);
    }

    void Draw()
    {
        // The logs are emptied first, so they hold the rectangles of this one draw.
        offLog->draws.clear();
        onLog->draws.clear();
        Graphics::CDIBBitmap target(Core::C2DSize(300, 300), 32);
        std::unique_ptr<Graphics::IDrawSurface> surface(target.CreateDrawSurface());
        drawer.Draw(*surface);
    }

    CMultiBitmapLinearDrawer drawer;
    // Set by its initialiser, before the constructor's body runs, so the probes made there can
    // already be given the log.
    std::shared_ptr<CProbeResource::SLog> offLog = std::make_shared<CProbeResource::SLog>();
    std::shared_ptr<CProbeResource::SLog> onLog = std::make_shared<CProbeResource::SLog>();
    CProbeResource* off;
    CProbeResource* on;
};

TEST(MultiBitmapLinearDrawerTest, HorizontalTracksShowOnUpToTheValueAndOffAfterIt)
{
    SFixture fixture(true, Core::C2DSize(100, 20), Core::C2DSize(100, 20));
    fixture.drawer.SetValue(0.5f);
    fixture.Draw();
    // Between the margins lie 100 - 10 - 10 = 80 pixels, and half of them is 40. "On" shows the
    // first margin and x from 10 to 50; "off" shows the rest from 50.
    EXPECT_EQ(fixture.onLog->draws, (std::vector<Rect>{Rect(0, 0, 10, 20), Rect(10, 0, 40, 20)}));
    EXPECT_EQ(fixture.offLog->draws, (std::vector<Rect>{Rect(50, 0, 40, 20), Rect(90, 0, 10, 20)}));

    fixture.drawer.SetValue(1);
    fixture.Draw();
    // At the full value the end margin changes to "on" as well, so one image draws all three
    // parts.
    EXPECT_EQ(fixture.onLog->draws, (std::vector<Rect>{Rect(0, 0, 10, 20), Rect(10, 0, 80, 20), Rect(90, 0, 10, 20)}));
    EXPECT_TRUE(fixture.offLog->draws.empty());

    fixture.drawer.SetValue(0);
    fixture.Draw();
    // At 0 even the first margin belongs to "off".
    EXPECT_TRUE(fixture.onLog->draws.empty());
    EXPECT_EQ(fixture.offLog->draws, (std::vector<Rect>{Rect(0, 0, 10, 20), Rect(10, 0, 80, 20), Rect(90, 0, 10, 20)}));

    // Reversed: the catalogs change roles.
    fixture.drawer.SetReversed(true);
    fixture.Draw();
    EXPECT_TRUE(fixture.offLog->draws.empty());
    EXPECT_EQ(fixture.onLog->draws.size(), 3u);
}

TEST(MultiBitmapLinearDrawerTest, AWiderOnImageIsShownFromItsRightPart)
{
    SFixture fixture(true, Core::C2DSize(100, 20), Core::C2DSize(110, 20));
    fixture.drawer.SetValue(0.5f);
    fixture.Draw();
    ASSERT_EQ(fixture.onLog->draws.size(), 2u);
    // The "on" image is 110 - 100 = 10 pixels wider, so its source starts at 10 + 10 = 20 instead
    // of 10.
    EXPECT_EQ(fixture.onLog->draws[1], Rect(20, 0, 40, 20));
}

TEST(MultiBitmapLinearDrawerTest, VerticalTracksGrowFromTheBottom)
{
    SFixture fixture(false, Core::C2DSize(20, 100), Core::C2DSize(20, 100));
    fixture.drawer.SetValue(0.5f);
    fixture.Draw();
    // The pieces run from top to bottom: "off" takes the upper margin and the upper 40 pixels of
    // the track, "on" the lower 40 and the lower margin.
    EXPECT_EQ(fixture.offLog->draws, (std::vector<Rect>{Rect(0, 0, 20, 10), Rect(0, 10, 20, 40)}));
    EXPECT_EQ(fixture.onLog->draws, (std::vector<Rect>{Rect(0, 50, 20, 40), Rect(0, 90, 20, 10)}));
}

TEST(MultiBitmapLinearDrawerTest, SettersRedrawOnlyOnRealChanges)
{
    SFixture fixture(true, Core::C2DSize(100, 20), Core::C2DSize(100, 20));
    SInvalidations invalidations;
    fixture.drawer.GetInvalidateEventProvider().AddListener(&invalidations);
    fixture.drawer.SetValue(0.25f);
    fixture.drawer.SetValue(0.25f);
    // The second call passes the same value and adds nothing. A change asks for the whole drawer
    // to be redrawn.
    EXPECT_EQ(invalidations.rectangles, (std::vector<Core::C2DRectangle>{Core::C2DRectangle(0, 0, 100, 20)}));
    // These five calls repeat the state set up by the fixture, so the count stays at 1.
    fixture.drawer.SetOrientation(true);
    fixture.drawer.SetMarginBefore(10);
    fixture.drawer.SetMarginAfter(10);
    fixture.drawer.SetImageIndex(0);
    fixture.drawer.SetReversed(false);
    EXPECT_EQ(invalidations.rectangles.size(), 1u);
    fixture.drawer.SetMarginAfter(5);
    // The catalogs hold a single image, so index 1 has none to show; going from an image to
    // nothing counts as a change too.
    fixture.drawer.SetImageIndex(1);
    fixture.drawer.SetReversed(true);
    fixture.drawer.SetOrientation(false);
    EXPECT_EQ(invalidations.rectangles.size(), 5u);
    fixture.drawer.GetInvalidateEventProvider().RemoveListener(&invalidations);
}

TEST(MultiBitmapLinearDrawerTest, ValueAreasCoverWhatTheValueChanges)
{
    struct SCase
    {
        bool horizontal;
        bool reversed;
        float value;
        Core::C2DRectangle area;
    };
    // Track 80 between margins of 10: e = 40 at 0.5.
    const SCase cases[] = {
        {true, false, 0.5f, Core::C2DRectangle(0, 0, 50, 20)},
        {true, false, 1.0f, Core::C2DRectangle(0, 0, 100, 20)},
        {true, false, 0.0f, Core::C2DRectangle(0, 0, 0, 20)},
        {true, true, 0.5f, Core::C2DRectangle(50, 0, 50, 20)},
        {true, true, 0.0f, Core::C2DRectangle(20, 0, 80, 20)},
        {false, false, 0.5f, Core::C2DRectangle(0, 50, 100, 50)},
        {false, true, 0.5f, Core::C2DRectangle(0, 0, 100, 50)},
    };
    // At 0.5 the area takes the margin and 40 pixels of track, so it is 50 wide. Reversed, it is
    // the other half, starting at 50. Vertical tracks measure from the bottom, so the same value
    // covers y from 50 to 100.
    for (const SCase& c : cases)
    {
        // Vertical cases use 100 × 100, which keeps the track at 80 in both directions.
        SFixture fixture(c.horizontal, Core::C2DSize(100, c.horizontal ? 20 : 100),
                         Core::C2DSize(100, c.horizontal ? 20 : 100));
        fixture.drawer.SetReversed(c.reversed);
        fixture.drawer.SetValue(c.value);
        EXPECT_EQ(fixture.drawer.GetValueArea(), c.area) << c.horizontal << c.reversed << c.value;
    }
}

TEST(MultiBitmapLinearDrawerTest, HitTestsAndOpacityReachTheImageUnderThePoint)
{
    SFixture fixture(true, Core::C2DSize(100, 20), Core::C2DSize(100, 20));
    fixture.drawer.SetValue(0.5f);
    fixture.on->hitAnswer = true;
    fixture.off->hitAnswer = false;
    // Margins take no part: the "off" image's width at the value decides.
    auto mask = [&](bool onCatalog) {
        return new CProbeResource(Core::C2DSize(100, 20), NativeImage(5), onCatalog ? fixture.onLog : fixture.offLog);
    };
    // Replaces the fixture's own images, so its on and off pointers no longer name what the drawer
    // shows and are not used below.
    fixture.drawer.GetOnCatalog().SetImage(0, new CProbeResource(Core::C2DSize(100, 20), NativeImage(1)), mask(true));
    CProbeResource* offMask = mask(false);
    offMask->hitAnswer = false;
    fixture.drawer.GetOffCatalog().SetImage(0, new CProbeResource(Core::C2DSize(100, 20), NativeImage(0)), offMask);
    // The border is 0.5 × 100 = 50: x = 49 asks the "on" mask, which hits, and x = 50 asks the
    // "off" mask, which was told to miss.
    EXPECT_TRUE(fixture.drawer.HitTest(Core::C2DPoint(49, 5)));
    EXPECT_FALSE(fixture.drawer.HitTest(Core::C2DPoint(50, 5)));

    auto* refusing = new CProbeResource(Core::C2DSize(100, 20), NativeImage(0));
    refusing->acceptsOpacity = false;
    EXPECT_TRUE(fixture.drawer.SetOpacity(0.5));
    fixture.drawer.GetOffCatalog().SetImage(0, refusing, nullptr);
    // One image that refuses is enough to make the whole call fail, although the "on" image
    // accepts.
    EXPECT_FALSE(fixture.drawer.SetOpacity(0.5));
    EXPECT_FALSE(fixture.drawer.IsTransparent());
    // Changed after the image was set: the drawer asks its images at the time of the call.
    refusing->transparent = true;
    EXPECT_TRUE(fixture.drawer.IsTransparent());
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

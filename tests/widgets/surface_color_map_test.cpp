/*
 * Checks how a colour map drawer samples a surface, colours the samples and reports its changes.
 * The viewer under it returns its x input as the surface value and counts the calls, so the number
 * of calls gives the size of the sample grid and the colours across the picture give the direction
 * of x. Drawing goes into an in-memory snapshot whose pixels are read back.
 */
#include "widgets/gui_surface_color_map.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/widgets/drawn_images.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

// A viewer whose surface is its x input, counting evaluations.
class CCountingViewer : public Controls::CSurfaceViewer
{
public:
    double GetPositionAt(bool, double x, double) const override
    {
        ++evaluations;
        return x;
    }
    // Mutable because the drawer evaluates through a const method.
    mutable int evaluations = 0;
};

class SurfaceColorMapTest : public ::testing::Test
{
protected:
    std::unique_ptr<Testing::CSnapshot> Drawn(int width, int height)
    {
        drawer.SetSize(Core::C2DSize(width, height));
        // One viewer serves all the cases, so the count restarts with each drawing.
        viewer.evaluations = 0;
        auto snapshot = std::make_unique<Testing::CSnapshot>(width, height);
        snapshot->Draw(drawer);
        return snapshot;
    }

    // Declared before the drawer, which is built on it and is destroyed first.
    CCountingViewer viewer;
    CGUISurfaceColorMapDrawer drawer{viewer};
};

TEST_F(SurfaceColorMapTest, EvaluationsFollowTheSampleRateAndThePositionsCounts)
{
    struct SCase
    {
        int width, height;
        float rate;
        int xSteps, ySteps;
        int evaluations;
    };
    // The sample rate scales the pixel size and the fraction is dropped: 50 rows at 0.25 give 12,
    // not 12.5. A steps count of 10 fixes the columns at 10 for widths of 100 and 300 alike, while
    // -1 leaves the count to the pixels.
    const SCase cases[] = {
        {100, 50, 1.0f, -1, -1, 100 * 50},
        {100, 50, 0.25f, -1, -1, 25 * 12},
        {100, 50, 1.0f, 10, -1, 10 * 50},
        {300, 50, 1.0f, 10, -1, 10 * 50},
        {100, 50, 1.0f, 100000, 2, CGUISurfaceColorMapDrawer::kMaxSamples * 2}, // capped
        {100, 50, -3.0f, -1, -1, 0},
        {100, 50, 1.0f, 1, -1, 0}, // one column: the bitmap is left as it was
    };
    for (const SCase& c : cases)
    {
        drawer.SetSampleRate(c.rate);
        viewer.GetXAxisConfig().SetStepsCount(c.xSteps);
        viewer.GetYAxisConfig().SetStepsCount(c.ySteps);
        Drawn(c.width, c.height);
        EXPECT_EQ(viewer.evaluations, c.evaluations) << c.width << " " << c.rate << " " << c.xSteps;
    }
}

TEST_F(SurfaceColorMapTest, ColoursRunThroughHueAndTransposingSwapsTheAxes)
{
    drawer.SetLowColor(Core::CColor(255, 0, 0));
    drawer.SetHighColor(Core::CColor(0, 0, 255));
    // Drawn unscaled, one sample per pixel: u 0, 1/4, 1/2, 3/4, 1 across.
    const std::unique_ptr<Testing::CSnapshot> across = Drawn(5, 2);
    // The sweep goes from red to blue through the hues between them, not by mixing the two: a
    // quarter of the way is yellow, the middle is green.
    const uint32_t sweep[] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF};
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(across->At(x, y) & 0xFFFFFF, sweep[x]) << x << "," << y;

    drawer.SetTransposed(1);
    // Square: the x samples are counted on the width even when they run up.
    const std::unique_ptr<Testing::CSnapshot> up = Drawn(5, 5);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(up->At(2, y) & 0xFFFFFF, sweep[4 - y]) << y; // x runs upward
}

TEST_F(SurfaceColorMapTest, ExtraPixelsAndEvents)
{
    drawer.SetSize(Core::C2DSize(200, 100));
    viewer.GetXAxisConfig().SetZoom(3.0);
    // The extra is the zoomed width less the visible one: 200 * 3 - 200 = 400. The y axis is not
    // zoomed, so it adds nothing.
    EXPECT_EQ(drawer.GetXExtraPixels(), 400.0);
    EXPECT_EQ(drawer.GetYExtraPixels(), 0.0);

    struct SCount : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } settings, extra;
    drawer.GetSettingsChangedEvent().AddListener(&settings);
    drawer.GetExtraPixelsChangedEvent().AddListener(&extra);
    drawer.SetSampleRate(0.5f);
    drawer.SetSampleRate(0.5f);
    drawer.SetAntiAlias(true);
    drawer.SetLowColor(Core::CColor(0, 0, 0)); // unchanged
    drawer.SetHighColor(Core::CColor(1, 2, 3));
    // Three of the five calls change something: the first rate, the anti-alias flag and the high
    // colour. The repeated rate and the unchanged low colour stay silent.
    EXPECT_EQ(settings.count, 3);
    viewer.GetYAxisConfig().SetZoom(2.0);
    drawer.SetSize(Core::C2DSize(50, 50));
    // One notification for the y zoom and one for the new size.
    EXPECT_EQ(extra.count, 2);
    // The drawer belongs to the fixture and outlives these local listeners, so they have to be
    // taken off before the test returns.
    drawer.GetSettingsChangedEvent().RemoveListener(&settings);
    drawer.GetExtraPixelsChangedEvent().RemoveListener(&extra);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

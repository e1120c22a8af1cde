/*
 * Checks a colour scale by drawing it on small in-memory canvases and reading single pixels back.
 * The scale draws from an axis that takes its range from a parameter info and counts its
 * conversions, so a test sees how many ramp pixels were computed as well as how they look. Drawn()
 * sets the size, clears the counter and draws, so colours, orientation and ticks must be set
 * before it.
 */
#include "widgets/gui_color_scale_viewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "datamodel/values/param_info.h"
#include "tests/widgets/graph_canvas.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::CGraphCanvas;

// An axis with a given tick count that counts its conversions.
class CCountingAxis : public Testing::CTestAxis
{
public:
    double PositionToValue(double position) const override
    {
        // The value is passed on unchanged, so counting can't alter the colours. The counter is
        // mutable because this override is const.
        ++conversions;
        return CTestAxis::PositionToValue(position);
    }
    mutable int conversions = 0;
};

class ColorScaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        info.SetMax(1.0);
        axis.SetInfo(&info);
    }
    void TearDown() override { axis.SetInfo(nullptr); }
    std::unique_ptr<CGraphCanvas> Drawn(int width, int height, bool transparent = false)
    {
        scale.SetSize(Core::C2DSize(width, height));
        // Cleared after SetSize and just before the drawing, so the count covers Draw alone.
        axis.conversions = 0;
        auto canvas = std::make_unique<CGraphCanvas>(width, height, transparent);
        scale.Draw(canvas->Surface());
        return canvas;
    }

    // Each member uses the one before it: the axis points to the info and the scale was built on
    // the axis. Destruction runs in reverse, users first.
    DataModel::Objects::CParamInfo info;
    CCountingAxis axis;
    CColorScaleGraphics scale{axis};
};

TEST_F(ColorScaleTest, TheRampRunsThroughTheHuesBetweenTheTwoColours)
{
    scale.SetLowColor(Core::CColor(255, 0, 0));
    scale.SetHighColor(Core::CColor(0, 0, 255));
    // Five pixels lie at positions 0, 1/4, 1/2, 3/4 and 1, so the hue moves 60 degrees a pixel:
    // red, yellow, green, cyan, blue. A straight blend of red and blue would give purple in the
    // middle, not green.
    const uint32_t sweep[] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF};
    {
        const auto canvas = Drawn(5, 3);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(canvas->At(x, 1), sweep[x]) << x;
    }
    // Vertical: low at the bottom, high at the top.
    scale.SetVertical(1);
    const auto canvas = Drawn(3, 5);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(canvas->At(1, y), sweep[4 - y]) << y;
    // Default colours: black to white.
    CColorScaleGraphics grey(axis);
    grey.SetSize(Core::C2DSize(3, 1));
    CGraphCanvas greyCanvas(3, 1);
    grey.Draw(greyCanvas.Surface());
    EXPECT_EQ(greyCanvas.At(0, 0), 0xFF000000u);
    EXPECT_EQ(greyCanvas.At(2, 0), 0xFFFFFFFFu);
}

TEST_F(ColorScaleTest, OneRampPixelPerPixelOrPerPositionStretchedOverTheArea)
{
    scale.SetLowColor(Core::CColor(0, 0, 0));
    scale.SetHighColor(Core::CColor(255, 255, 255));
    const struct
    {
        const char* what;
        double ticks;
        bool vertical;
        // One conversion for each ramp pixel. 0 also marks the cases that must draw nothing and
        // report themselves transparent.
        int conversions;
    } cases[] = {
        {"continuous, 200 pixels wide", -1, false, 200},
        {"continuous, vertical, 50 pixels high", -1, true, 50},
        {"5 positions", 5, false, 5},
        {"4.6 positions round to 5", 4.6, false, 5},
        {"one position", 1, false, 1},
        {"no position", 0, false, 0},
        {"beyond any bitmap", 1e9, false, 0},
        {"NaN", std::nan(""), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        axis.ticks = c.ticks;
        scale.SetVertical(c.vertical ? 1 : 0);
        const auto canvas = Drawn(200, 50, true);
        EXPECT_EQ(axis.conversions, c.conversions);
        EXPECT_EQ(scale.IsTransparent(), c.conversions == 0);
        // The low end is the bottom row, 49, when vertical and the left column when horizontal;
        // the high end is opposite.
        const uint32_t first = canvas->At(0, c.vertical ? 49 : 25);
        const uint32_t last = canvas->At(199, c.vertical ? 0 : 25);
        if (c.conversions == 0) {
            EXPECT_EQ(first, 0u);
        } else if (c.conversions == 1) {
            // One colour, position 0's, over the whole area.
            EXPECT_EQ(first, 0xFF000000u);
            EXPECT_EQ(last, 0xFF000000u);
            EXPECT_EQ(canvas->At(100, 10), 0xFF000000u);
        } else {
            EXPECT_EQ(first, 0xFF000000u);
            EXPECT_EQ(last, 0xFFFFFFFFu);
            // Stretched smoothly: the middle is mid-grey.
            const uint32_t middle = c.vertical ? canvas->At(100, 25) : canvas->At(100, 25);
            // The tolerance covers rounding to whole pixels: row 25 of 50 is position 24/49, grey
            // 125, while column 100 of 200 is 100/199, grey 128.
            EXPECT_NEAR(double(middle & 0xFF), 128.0, 4.0);
        }
    }
}

TEST_F(ColorScaleTest, OpacityGoesIntoThePixelsPremultiplied)
{
    scale.SetLowColor(Core::CColor(255, 0, 0));
    scale.SetHighColor(Core::CColor(255, 0, 0));
    EXPECT_FALSE([&] { scale.SetSize(Core::C2DSize(4, 2)); return scale.IsTransparent(); }());
    EXPECT_TRUE(scale.SetOpacity(0.5));
    EXPECT_TRUE(scale.IsTransparent());
    const auto canvas = Drawn(4, 2, true);
    // Half of 255 rounds to 0x80 for alpha, and red is scaled by it to 0x80 too; unpremultiplied
    // red would stay 0xFF. The canvas starts transparent, so nothing else is mixed in.
    EXPECT_EQ(canvas->At(1, 1), 0x80800000u);
}

TEST_F(ColorScaleTest, ColoursAlwaysRedrawTheOrientationOnlyWhenItChanges)
{
    struct SCount : Core::TIArgNotify<const Core::C2DRectangle&>
    {
        void Notify(const Core::C2DRectangle&) override { ++count; }
        int count = 0;
    } redraws;
    scale.SetSize(Core::C2DSize(20, 4));
    scale.GetInvalidateEventProvider().AddListener(&redraws);
    scale.SetLowColor(Core::CColor(0, 0, 0)); // its own value
    scale.SetHighColor(Core::CColor(255, 255, 255));
    EXPECT_EQ(redraws.count, 2);
    scale.SetVertical(0);
    EXPECT_EQ(redraws.count, 2);
    scale.SetVertical(1);
    EXPECT_EQ(redraws.count, 3);
    // The change is made on the axis, not the scale, so this redraw shows that the scale listens
    // to its axis.
    axis.SetReverse(true);
    EXPECT_EQ(redraws.count, 4);
    // The listener is a local and the scale a fixture member that outlives it, so it must be taken
    // off before the test returns.
    scale.GetInvalidateEventProvider().RemoveListener(&redraws);

    // No parameter info: nothing drawn, see-through.
    axis.SetInfo(nullptr);
    EXPECT_TRUE(scale.IsTransparent());
    EXPECT_EQ(Drawn(20, 4, true)->At(5, 2), 0u);
    EXPECT_EQ(axis.conversions, 0);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

#include "widgets/gui_curve_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "datamodel/values/param_info.h"
#include "tests/widgets/graph_canvas.h"
#include "widgets/xy_curves_viewer.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::CGraphCanvas;

// A viewer whose curve is `curve` over the x position, recording where it
// was evaluated.
class CRecordingViewer : public Controls::CCurveViewer
{
public:
    double GetPositionAt(bool, double x) const override
    {
        positions.push_back(x);
        return curve(x);
    }
    std::function<double(double)> curve = [](double x) { return x; };
    mutable std::vector<double> positions;
};

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class CurveGraphicsTest : public ::testing::Test
{
protected:
    // Draws at `offset` on a canvas of the given size (the widget's unless
    // given).
    std::unique_ptr<CGraphCanvas> Drawn(int width, int height, int canvasHeight = -1, int offset = 0)
    {
        graphics.SetSize(Core::C2DSize(width, height));
        viewer.positions.clear();
        auto canvas = std::make_unique<CGraphCanvas>(width, canvasHeight < 0 ? height : canvasHeight);
        canvas->Surface().GetTransform().Translate(0, offset);
        graphics.Draw(canvas->Surface());
        return canvas;
    }
    // The evaluated positions in pixels along an axis of `length`.
    std::vector<double> Pixels(int length) const
    {
        std::vector<double> pixels;
        for (double p : viewer.positions)
            pixels.push_back(std::round(p * (length - 1) * 1000.0) / 1000.0);
        return pixels;
    }

    CRecordingViewer viewer;
    CCurveGraphics graphics{viewer};
};

TEST_F(CurveGraphicsTest, SamplesFollowTheAxisPositionsOrTheSampleRate)
{
    const struct
    {
        const char* what;
        int width;
        int steps; // -1: continuous
        float rate;
        size_t evaluations;
        double first, second, last; // pixels of the first, second and last evaluations
    } cases[] = {
        {"one per pixel, no closing segment", 200, -1, 1.0f, 200, 0, 1, 199},
        // 60 samples 1/0.3 pixels apart, the last near 196.7, then the
        // closing segment at the last pixel.
        {"sample rate 0.3", 200, -1, 0.3f, 61, 0, 3.333, 199},
        {"5 positions on 101 pixels", 101, 5, 1.0f, 5, 0, 25, 100},
        {"one position", 101, 1, 1.0f, 0, 0, 0, 0},
        {"no positions", 101, 0, 1.0f, 0, 0, 0, 0},
        {"sample rate 0", 200, -1, 0.0f, 0, 0, 0, 0},
        {"negative sample rate", 200, -1, -2.0f, 0, 0, 0, 0},
        {"NaN sample rate", 200, -1, std::nanf(""), 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer.GetXAxisConfig().SetStepsCount(c.steps);
        graphics.SetSampleRate(c.rate);
        Drawn(c.width, 50);
        const std::vector<double> pixels = Pixels(c.width);
        ASSERT_EQ(pixels.size(), c.evaluations);
        if (c.evaluations == 0)
            continue;
        EXPECT_EQ(pixels[0], c.first);
        EXPECT_EQ(pixels[1], c.second);
        EXPECT_EQ(pixels.back(), c.last);
        if (c.rate == 0.3f) {
            EXPECT_NEAR(pixels[59], 196.667, 0.001);
        }
    }
}

TEST_F(CurveGraphicsTest, APartialRedrawEvaluatesOnlyTheVisiblePartAndOneStepEachSide)
{
    for (int style : {0, 1, 2}) {
        SCOPED_TRACE(style);
        graphics.SetGraphStyle(style);
        graphics.SetSize(Core::C2DSize(300, 20));
        viewer.positions.clear();
        CGraphCanvas canvas(300, 20);
        canvas.Clip(100, 0, 100, 20);
        graphics.Draw(canvas.Surface());
        const std::vector<double> pixels = Pixels(300);
        ASSERT_EQ(pixels.size(), 102u);
        EXPECT_EQ(pixels.front(), 99.0);
        EXPECT_EQ(pixels.back(), 200.0);
    }
    // Billions of positions: at most the sample bound per pass.
    graphics.SetGraphStyle(0);
    viewer.GetXAxisConfig().SetStepsCount(2147483647);
    Drawn(300, 20);
    EXPECT_EQ(viewer.positions.size(), size_t(CCurveGraphics::kMaxSamples));
    viewer.GetXAxisConfig().SetStepsCount(-1);
    graphics.SetSampleRate(1e9f);
    Drawn(300, 20);
    EXPECT_EQ(viewer.positions.size(), size_t(CCurveGraphics::kMaxSamples));
    // Samples beyond whole doubles: a partial redraw still ends.
    graphics.SetSampleRate(3e38f);
    graphics.SetSize(Core::C2DSize(300, 20));
    viewer.positions.clear();
    CGraphCanvas canvas(300, 20);
    canvas.Clip(100, 0, 100, 20);
    graphics.Draw(canvas.Surface());
    EXPECT_LE(viewer.positions.size(), size_t(CCurveGraphics::kMaxSamples) + 1);
}

TEST_F(CurveGraphicsTest, ValuesArePlacedUpTheValueAxisAndInfinityOneLengthAbove)
{
    // The widget 11 pixels high drawn 22 pixels down a canvas 33 high: its
    // bottom row is 32, its top row 22, and two lengths above the bottom is
    // row 12.
    const struct
    {
        double value;
        int row;
    } cases[] = {{0.0, 32}, {0.5, 27}, {1.0, 22}, {kInfinity, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        viewer.curve = [&c](double) { return c.value; };
        const auto canvas = Drawn(20, 11, 33, 22);
        for (int row = 0; row < 33; ++row)
            EXPECT_EQ(canvas->At(10, row) != kWhite, row == c.row) << row;
    }
}

TEST_F(CurveGraphicsTest, AVerticalViewerStartsAtTheTopAndGrowsRightwards)
{
    viewer.SetVertical(true);
    const auto canvas = Drawn(11, 21);
    // The curve x: value 0 at the top row, 1 (column 10) at the bottom row,
    // so row 2 at column 1 and row 18 at column 9.
    EXPECT_NE(canvas->At(1, 2), kWhite);
    EXPECT_NE(canvas->At(5, 10), kWhite);
    EXPECT_NE(canvas->At(9, 18), kWhite);
    EXPECT_EQ(canvas->At(9, 2), kWhite);
    EXPECT_EQ(canvas->At(1, 18), kWhite);
    EXPECT_EQ(Pixels(21).size(), 21u);
}

TEST_F(CurveGraphicsTest, BarsStartAtTheOriginAndFilledAreasReachIt)
{
    DataModel::Objects::CParamInfo info;
    info.SetMax(1.0);
    info.SetDefault(0.5);
    viewer.GetYAxisConfig().SetInfo(&info);
    // Half the samples lie on the origin (0.5): no bar for them.
    viewer.curve = [](double x) { return x < 0.5 ? 0.5 : 1.0; };
    graphics.SetGraphStyle(1);
    {
        const auto canvas = Drawn(10, 11);
        EXPECT_EQ(canvas->Strokes(), 5);
        EXPECT_EQ(canvas->At(2, 2), kWhite);
        EXPECT_NE(canvas->At(7, 2), kWhite);
        EXPECT_EQ(canvas->At(7, 8), kWhite); // below the origin row 5
    }
    // Filled: between the curve and the origin row, one fill.
    viewer.curve = [](double x) { return x < 0.5 ? 0.0 : 1.0; };
    graphics.SetGraphStyle(2);
    {
        const auto canvas = Drawn(10, 11);
        EXPECT_EQ(canvas->Fills(), 1);
        EXPECT_EQ(canvas->Strokes(), 0);
        EXPECT_NE(canvas->At(2, 8), kWhite); // under the origin, down to 0
        EXPECT_EQ(canvas->At(2, 2), kWhite);
        EXPECT_NE(canvas->At(8, 2), kWhite); // above the origin, up to 1
        EXPECT_EQ(canvas->At(8, 8), kWhite);
    }
    graphics.SetGraphStyle(3);
    EXPECT_EQ(Drawn(10, 11)->Fills() + Drawn(10, 11)->Strokes(), 0);
    viewer.GetYAxisConfig().SetInfo(nullptr);
}

TEST_F(CurveGraphicsTest, NaNValuesBreakTheCurveWithoutReachingThePath)
{
    viewer.curve = [](double x) { return x > 0.4 && x < 0.6 ? std::nan("") : 0.5; };
    for (int style : {0, 2}) {
        SCOPED_TRACE(style);
        graphics.SetGraphStyle(style);
        const auto canvas = Drawn(11, 11);
        // Row 5 is the curve; row 7 lies inside the fill.
        const int row = style == 0 ? 5 : 7;
        EXPECT_NE(canvas->At(2, row), kWhite);
        EXPECT_EQ(canvas->At(5, row), kWhite);
        EXPECT_NE(canvas->At(8, row), kWhite);
    }
    viewer.curve = [](double) { return std::nan(""); };
    graphics.SetGraphStyle(0);
    EXPECT_EQ(Drawn(11, 11)->At(5, 5), kWhite);
}

TEST_F(CurveGraphicsTest, TheHitTestFollowsTheCurveOrTheAreaDownToTheOrigin)
{
    viewer.curve = [](double) { return 0.5; };
    graphics.SetSize(Core::C2DSize(11, 21));
    // Curve row int(20 × 0.5 + 0.5) = 10: two rows above, one below.
    const struct
    {
        int style;
        int firstHit, lastHit;
    } cases[] = {{0, 8, 11}, {1, 10, 19}, {2, 10, 19}};
    for (const auto& c : cases) {
        graphics.SetGraphStyle(c.style);
        for (int y = 0; y < 21; ++y)
            EXPECT_EQ(graphics.HitTest(Core::C2DPoint(4, y)), y >= c.firstHit && y <= c.lastHit)
                << c.style << " " << y;
    }
    graphics.SetGraphStyle(0);
    viewer.curve = [](double) { return std::nan(""); };
    EXPECT_FALSE(graphics.HitTest(Core::C2DPoint(4, 10)));
    // One pixel long: position 0, never 0 / 0.
    viewer.curve = [](double x) { return x; };
    graphics.SetSize(Core::C2DSize(1, 21));
    viewer.positions.clear();
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(0, 20)));
    ASSERT_EQ(viewer.positions.size(), 1u);
    EXPECT_EQ(viewer.positions[0], 0.0);
    // Vertical: columns grow with the value; the curve x at row 10 is
    // column 5.
    viewer.SetVertical(true);
    graphics.SetSize(Core::C2DSize(11, 21));
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(3, 10)));
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(6, 10)));
    EXPECT_FALSE(graphics.HitTest(Core::C2DPoint(7, 10)));
    EXPECT_FALSE(graphics.HitTest(Core::C2DPoint(2, 10)));
}

TEST_F(CurveGraphicsTest, SettersRedrawOnChangeAndExtraPixelsFollowZoomAndSize)
{
    struct SCount : Core::TIArgNotify<const Core::C2DRectangle&>
    {
        void Notify(const Core::C2DRectangle&) override { ++count; }
        int count = 0;
    } redraws;
    struct SNotify : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } extra;
    graphics.SetSize(Core::C2DSize(200, 100));
    graphics.GetInvalidateEventProvider().AddListener(&redraws);
    graphics.GetExtraPixelsChangedEvent().AddListener(&extra);
    graphics.SetColor(Core::CColor(0, 0, 0));
    graphics.SetSampleRate(1.0f);
    graphics.SetAntiAliasMode(6);
    EXPECT_EQ(redraws.count, 0);
    graphics.SetPenStyle(2);
    graphics.SetGraphStyle(1);
    graphics.SetAntiAlias(true);
    graphics.SetLineWidth(3.0);
    EXPECT_EQ(redraws.count, 4);
    // A mode of 0 is stored without a redraw.
    graphics.SetAntiAliasMode(0);
    EXPECT_EQ(graphics.GetAntiAliasMode(), 0);
    EXPECT_EQ(redraws.count, 4);
    viewer.Update();
    EXPECT_EQ(redraws.count, 5);

    viewer.GetXAxisConfig().SetZoom(2.0);
    viewer.GetYAxisConfig().SetZoom(3.0);
    EXPECT_EQ(graphics.GetXExtraPixels(), 200.0);
    EXPECT_EQ(graphics.GetYExtraPixels(), 200.0);
    viewer.SetVertical(true); // the same, whatever the orientation
    EXPECT_EQ(graphics.GetXExtraPixels(), 200.0);
    graphics.SetSize(Core::C2DSize(100, 100));
    EXPECT_EQ(extra.count, 3);
    graphics.GetInvalidateEventProvider().RemoveListener(&redraws);
    graphics.GetExtraPixelsChangedEvent().RemoveListener(&extra);
}

TEST(XYCurvesBound, ASkinsPositionsCountIsTakenUpToTheBound)
{
    CRecordingViewer x;
    CRecordingViewer y;
    CXYCurvesGraphics graphics(x, y);
    graphics.SetSize(Core::C2DSize(20, 20));
    graphics.SetPositionsCount(2147483647);
    CGraphCanvas canvas(20, 20);
    graphics.Draw(canvas.Surface());
    EXPECT_EQ(x.positions.size(), size_t(CXYCurvesGraphics::kMaxPositions));
    EXPECT_EQ(y.positions.size(), size_t(CXYCurvesGraphics::kMaxPositions));
    EXPECT_NEAR(x.positions.back(), 1.0, 1e-9);
}

TEST(CurveGridViewer, TheGridFollowsTheCurvesAxesAndIgnoresItsOrientation)
{
    CGUICurveGridViewer grid;
    grid.GetViewer().SetVertical(true);
    grid.GetViewer().GetXAxisConfig().SetStepsCount(3);
    grid.GetGraphics()->SetSize(Core::C2DSize(21, 11));
    grid.GetGridGraphics().SetShowYLines(false);
    CGraphCanvas canvas(21, 11);
    grid.GetGraphics()->Draw(canvas.Surface());
    // Vertical lines at columns 0 (origin), 10 and 20, x across.
    for (int x = 0; x < 21; ++x)
        EXPECT_EQ(canvas.At(x, 5) != kWhite, x == 0 || x == 10 || x == 20) << x;
    EXPECT_FALSE(grid.IsMouseSensitive());
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

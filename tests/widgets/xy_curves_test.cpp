/*
 * Draws curve pairs into 11 by 11 snapshots and judges them by single pixels, then checks the
 * notifications that zoom, size and curve changes send, and the two rulers. A viewer combines two
 * curves over a common t: the first gives the horizontal place of a point, the second the vertical
 * one. The fixture hands the same curve to both, so its drawing is the diagonal. Listeners are
 * locals registered by address, so each test takes them off again before they leave scope.
 */
#include "widgets/xy_curves_viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datamodel/objects/capture_curve.h"
#include "math/formula/formula_builder.h"
#include "tests/widgets/drawn_images.h"
#include "widgets/gui_curve_rulers.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Objects::CParamInfo;
using Objects::kParamTypeContinuous;

// Keeps copies in order of arrival, so a test can look at them after the notifying call has
// returned.
struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

void DescribeUnitCurve(Objects::CCaptureCurve& curve)
{
    curve.GetWritableInfo().SetXParamInfo(CParamInfo(kParamTypeContinuous, "x", nullptr, nullptr, nullptr, 0, 1, 0));
    curve.GetWritableInfo().SetYParamInfo(CParamInfo(kParamTypeContinuous, "y", nullptr, nullptr, nullptr, 0, 1, 0));
}

// The mask drops the top byte, so two pixels that differ there alone compare as the same colour.
bool IsWhite(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }
bool IsBlack(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0; }

// The order of the members matters: the viewer takes the address of a curve and the graphics
// reference points into the viewer, so each must be declared after what it uses. They are then
// also destroyed in the reverse order.
class XYCurvesTest : public ::testing::Test
{
protected:
    XYCurvesTest()
    {
        DescribeUnitCurve(rising);
        DescribeUnitCurve(falling);
        graphics.SetSize(Core::C2DSize(11, 11));
    }
    // A new snapshot for each call keeps pixels of an earlier setting out of the next check. Its
    // size equals that of the graphics, so pixel 0 is position 0 and pixel 10 is position 1.
    std::unique_ptr<Testing::CSnapshot> Drawn()
    {
        auto snapshot = std::make_unique<Testing::CSnapshot>(11, 11);
        snapshot->Draw(graphics);
        return snapshot;
    }

    Objects::CCaptureCurve rising{Math::BuildFunctionFromFormula("x", "x"), 1};
    Objects::CCaptureCurve falling{Math::BuildFunctionFromFormula("1-x", "x"), 1};
    // With one curve for both directions the point at t is (t, t): t 0 lands on pixel (0, 10) and
    // t 1 on (10, 0), as rows count downwards.
    CXYCurvesViewer viewer{&rising, &rising};
    CXYCurvesGraphics& graphics = viewer.GetCurvesGraphics();
};

TEST_F(XYCurvesTest, PositionsCountsAndStyles)
{
    // The diagonal from the bottom-left to the top-right, in squares of side 2.
    graphics.SetLineWidth(2.0);
    struct SCase
    {
        int count;
        int style;
        bool corners;
        bool middle;
    };
    // Two positions are t 0 and 1; a third adds t 0.5, which falls on pixel (5, 5) because 0.5 *
    // 10 = 5. That is why dots reach the middle with three positions but not with two.
    const SCase cases[] = {
        {0, 0, false, false}, {1, 1, false, false}, // nothing
        {2, 0, true, false},                        // the points at t 0 and 1 only
        {3, 0, true, true},  {2, 1, true, true},    // one stroke through the middle
        {2, 7, true, false},                        // any other style: dots
    };
    for (const SCase& c : cases)
    {
        graphics.SetPositionsCount(c.count);
        graphics.SetGraphStyle(c.style);
        const std::unique_ptr<Testing::CSnapshot> drawn = Drawn();
        const Testing::CSnapshot& s = *drawn;
        const std::string label = std::to_string(c.count) + "/" + std::to_string(c.style);
        // A stroke ends at the points; a square is centred on them.
        const int in = c.style == 1 ? 1 : 0;
        // For style 1 the probes are (1, 9) and (9, 1), one pixel inside the ends; for the other
        // styles they are (0, 10) and (10, 0).
        EXPECT_EQ(!IsWhite(s.At(in, 10 - in)), c.corners) << label;
        EXPECT_EQ(!IsWhite(s.At(10 - in, in)), c.corners) << label;
        EXPECT_EQ(!IsWhite(s.At(5, 5)), c.middle) << label;
        // A curve drawn upside down would run through these two corners, so they have to stay
        // white in every case.
        EXPECT_TRUE(IsWhite(s.At(0, 0)) && IsWhite(s.At(10, 10))) << label;
    }
}

TEST_F(XYCurvesTest, AntiAliasOffMeansModeNoneWhateverTheMode)
{
    // Unit squares centred on pixel corners: smoothed they leave grey pixels.
    graphics.SetPositionsCount(11);
    graphics.SetLineWidth(1.0);
    // Each call draws again, so the count reflects the setters called just before it.
    auto greys = [&] {
        const std::unique_ptr<Testing::CSnapshot> drawn = Drawn();
        const Testing::CSnapshot& s = *drawn;
        int count = 0;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x)
                count += !IsWhite(s.At(x, y)) && !IsBlack(s.At(x, y));
        return count;
    };
    graphics.SetAntiAlias(true);
    graphics.SetAntiAliasMode(6);
    EXPECT_GT(greys(), 0);
    graphics.SetAntiAliasMode(0); // ignored
    EXPECT_GT(greys(), 0);
    graphics.SetAntiAlias(false);
    EXPECT_EQ(greys(), 0);
}

TEST_F(XYCurvesTest, AMissingCurveGivesAStraightLine)
{
    CXYCurvesViewer half{&rising, nullptr};
    CXYCurvesGraphics& g = half.GetCurvesGraphics();
    g.SetSize(Core::C2DSize(11, 11));
    g.SetGraphStyle(1);
    g.SetLineWidth(2.0);
    Testing::CSnapshot s(11, 11);
    s.Draw(g);
    // The y viewer gives its axis's default position (0): the bottom row.
    for (int x = 1; x < 10; ++x)
    {
        // The loop leaves out columns 0 and 10, where the stroke ends. Row 5 tells the flat line
        // from the diagonal, which would colour (5, 5).
        EXPECT_FALSE(IsWhite(s.At(x, 10))) << x;
        EXPECT_TRUE(IsWhite(s.At(x, 5))) << x;
    }
}

TEST_F(XYCurvesTest, ExtraPixelsFollowTheOutputZoomAndTheSize)
{
    Core::IEventProvider& event = graphics.GetExtraPixelsChangedEvent();
    struct SCount : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } changes;
    event.AddListener(&changes);
    graphics.SetSize(Core::C2DSize(300, 100));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(graphics.GetXExtraPixels(), 0.0);
    viewer.GetXCurveViewer().GetYAxisConfig().SetZoom(2.0);
    // The extra pixels are (zoom - 1) * size: 300 * (2 - 1) = 300 here and 100 * (3 - 1) = 200
    // below. The horizontal amount follows the y axis of the x viewer, since that curve's output
    // is what runs across the drawing.
    EXPECT_EQ(graphics.GetXExtraPixels(), 300.0);
    viewer.GetYCurveViewer().GetYAxisConfig().SetZoom(3.0);
    EXPECT_EQ(graphics.GetYExtraPixels(), 200.0);
    // One change for the size and one for each zoom; a lower bound lets a step notify more than
    // once.
    EXPECT_GE(changes.count, 3);
    event.RemoveListener(&changes);

    SInvalidations redraws;
    graphics.GetInvalidateEventProvider().AddListener(&redraws);
    const std::unique_ptr<Math::IFunction> other(Math::BuildFunctionFromFormula("x*x", "x"));
    rising.SetValue(*other);
    // Fatal on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(redraws.rectangles.empty());
    EXPECT_EQ(redraws.rectangles.back(), Core::C2DRectangle(0, 0, 300, 100));
    graphics.GetInvalidateEventProvider().RemoveListener(&redraws);
}

TEST(CurveRulersTest, EachLabelsItsOwnAxis)
{
    CGUIXCurveRuler x;
    CGUIYCurveRuler y;
    EXPECT_EQ(x.GetRulerGraphics().GetVertical(), 0);
    EXPECT_EQ(y.GetRulerGraphics().GetVertical(), 1);
    // The casts give both pointers one type, which the braced list needs. The listener is added
    // after SetSize, so the resize is not recorded.
    for (CGUICurveRulerBase* ruler : {static_cast<CGUICurveRulerBase*>(&x), static_cast<CGUICurveRulerBase*>(&y)})
    {
        ruler->GetGraphics()->SetSize(Core::C2DSize(50, 50));
        SInvalidations redraws;
        ruler->GetGraphics()->GetInvalidateEventProvider().AddListener(&redraws);
        const bool isX = ruler == &x;
        ruler->GetViewer().GetYAxisConfig().SetZoom(2.0);
        EXPECT_EQ(redraws.rectangles.empty(), isX);
        // Without the clear, what the y ruler recorded for the first zoom would still be there for
        // the second check.
        redraws.rectangles.clear();
        ruler->GetViewer().GetXAxisConfig().SetZoom(2.0);
        EXPECT_EQ(redraws.rectangles.empty(), !isX);
        ruler->GetGraphics()->GetInvalidateEventProvider().RemoveListener(&redraws);
        EXPECT_FALSE(ruler->AcceptsFocus());
    }
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

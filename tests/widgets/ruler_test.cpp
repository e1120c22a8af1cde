/*
 * Checks which labels a ruler draws, where it puts them and when it asks for a redraw. A parameter
 * description feeds a viewer configuration, and the configuration feeds the ruler. A subclass of
 * the ruler notes the number, the place and the width of a label as it is drawn, then lets the
 * base class draw it. Tests therefore set up the description and the configuration first, draw
 * into a snapshot and compare the notes; the last one looks at the pixels instead.
 */
#include "widgets/gui_ruler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/widgets/drawn_images.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

// One drawn label: the number read from its text, the point it was drawn at and the width of its
// text in pixels.
struct SLabel
{
    double value;
    Core::C2DPoint at;
    int width;
};

class CRecordingRuler : public CGUIRulerGraphics
{
public:
    using CGUIRulerGraphics::CGUIRulerGraphics;
    std::vector<SLabel> labels;

protected:
    // Called by the base class while it draws, once per label, so the order of the list is the
    // drawing order.
    void DrawLabel(Graphics::IDrawSurface& surface, const Core::C2DPoint& at) override
    {
        // Text and width are taken now because they belong to the label in hand; the ruler keeps
        // one current text and one label drawer. strtod turns the text back into a number, so the
        // tests compare values and not formatting.
        labels.push_back({std::strtod(GetLabelText(), nullptr), at, GetLabelDrawer().GetSize().width});
        CGUIRulerGraphics::DrawLabel(surface, at);
    }
};

struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

class RulerTest : public ::testing::Test
{
protected:
    void Describe(unsigned type, double min, double max, double defaultValue)
    {
        info.SetType(type);
        info.SetMin(min);
        info.SetMax(max);
        info.SetDefault(defaultValue);
    }
    // Returns the ruler's own list, not a copy: the next Draw clears it, and a reference held from
    // before then shows the new labels.
    std::vector<SLabel>& Draw(int width, int height)
    {
        ruler.SetSize(Core::C2DSize(width, height));
        ruler.labels.clear();
        // The snapshot is kept at least 1 x 1 even when the ruler itself has no extent.
        Testing::CSnapshot snapshot(std::max(width, 1), std::max(height, 1));
        snapshot.Draw(ruler);
        return ruler.labels;
    }

    // The order of these three matters: config holds the address of info and ruler is built on
    // config, so they are made in this order and destroyed in reverse.
    Objects::CParamInfo info;
    Controls::CParamViewerConfig config{&info};
    CRecordingRuler ruler{config};
};

TEST_F(RulerTest, LabelsTheLatticeThroughTheDefaultInItsOrder)
{
    struct SCase
    {
        double defaultValue;
        int stepsCount; // -1: one label per pixel
        int width;
        // Expected values in drawing order: from the default upwards, then the ones below it.
        std::vector<double> values;
        std::vector<int> xs;
    };
    // With 5 steps over 201 pixels the labels stand 200 / 4 = 50 pixels apart. A default of 30
    // lies at 0.3 x 4 = 1.2 steps, which rounds to step 1, the value 25. In the last case 5 pixels
    // give a step of 1 / 4, and 0.3 lands on 0.3 x 4 = 1.2, pixel 1.
    const SCase cases[] = {
        {0.0, 5, 201, {0, 25, 50, 75, 100}, {0, 50, 100, 150, 200}},
        // A stepped configuration rounds the default's position to its steps.
        {30.0, 5, 201, {25, 50, 75, 100, 0}, {50, 100, 150, 200, 0}},
        // Unstepped, the lattice runs through the default itself: 0.3, 0.55,
        // 0.8, 1.05 (within half a step of the end), 0.05; not -0.2.
        {30.0, -1, 5, {30, 55, 80, 105, 5}, {1, 2, 3, 4, 0}},
    };
    for (const SCase& c : cases)
    {
        Describe(Objects::kParamTypeContinuous, 0.0, 100.0, c.defaultValue);
        config.SetStepsCount(c.stepsCount);
        ruler.SetTextCentered(false);
        const std::vector<SLabel>& labels = Draw(c.width, 20);
        // Fatal on purpose: the loop below indexes the expected lists by the number of labels
        // drawn.
        ASSERT_EQ(labels.size(), c.values.size()) << c.defaultValue;
        for (size_t i = 0; i < labels.size(); ++i)
        {
            EXPECT_NEAR(labels[i].value, c.values[i], 1e-9) << c.defaultValue << " label " << i;
            EXPECT_EQ(labels[i].at, Core::C2DPoint(c.xs[i], 0)) << c.defaultValue << " label " << i;
        }
    }
}

TEST_F(RulerTest, VerticalPutsZeroAtTheBottomAndOneBelowTheTopMargin)
{
    Describe(Objects::kParamTypeContinuous, 0.0, 1.0, 0.0);
    config.SetStepsCount(3);
    ruler.SetTextCentered(false);
    ruler.SetVertical(1);
    ruler.SetMargin(3);
    const std::vector<SLabel>& labels = Draw(40, 101);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].at, Core::C2DPoint(0, 101 - 3));
    // The ends lie at 98 and 4, which is 94 pixels apart, so the middle label sits 47 above the
    // bottom one, at 51.
    EXPECT_EQ(labels[1].at, Core::C2DPoint(0, 101 - 3 - 47));
    EXPECT_EQ(labels[2].at, Core::C2DPoint(0, 3 + 1));
}

TEST_F(RulerTest, CentredLabelsMoveLeftByHalfTheirOwnWidth)
{
    Describe(Objects::kParamTypeContinuous, 0.0, 1000.0, 0.0);
    config.SetStepsCount(2);
    ruler.SetTextCentered(true);
    const std::vector<SLabel>& labels = Draw(201, 20);
    ASSERT_EQ(labels.size(), 2u);
    ASSERT_GT(labels[1].width, labels[0].width); // "1000.0" against "0.0"
    // The first label starts left of the ruler, at a negative x; it is not pushed back inside.
    EXPECT_EQ(labels[0].at.x, 0 - labels[0].width / 2);
    EXPECT_EQ(labels[1].at.x, 200 - labels[1].width / 2);
}

TEST_F(RulerTest, CountsOfLabels)
{
    // Without a count every pixel is tried; beyond the cap only 65536.
    Describe(Objects::kParamTypeContinuous, 0.0, 1.0, 0.0);
    EXPECT_EQ(Draw(300, 20).size(), 300u);

    // The maximum lies beyond the range of a signed 32-bit integer, so the count has to be
    // compared as a double.
    Describe(Objects::kParamTypeInteger, 0.0, 4e9, 0.0);
    config.ResetStepsCount();
    ASSERT_GT(config.GetTickCount(), double(CGUIRulerGraphics::kMaxLabels));
    EXPECT_EQ(Draw(300, 20).size(), size_t(CGUIRulerGraphics::kMaxLabels));

    // Minimum and maximum coincide, so there is no range to label.
    Describe(Objects::kParamTypeInteger, 0.0, 0.0, 0.0);
    config.ResetStepsCount();
    EXPECT_TRUE(Draw(300, 20).empty());

    Describe(Objects::kParamTypeContinuous, 0.0, 1.0, 0.0);
    config.SetStepsCount(5);
    // Without a description nothing is drawn, although the steps count of 5 is still set.
    config.SetInfo(nullptr);
    EXPECT_TRUE(Draw(300, 20).empty());
}

TEST_F(RulerTest, ConfigurationChangesRedrawTheWholeRuler)
{
    ruler.SetSize(Core::C2DSize(201, 20));
    SInvalidations invalidations;
    ruler.GetInvalidateEventProvider().AddListener(&invalidations);
    config.SetZoom(2.0);
    config.SetZoomPosition(0.5);
    ASSERT_FALSE(invalidations.rectangles.empty());
    for (const Core::C2DRectangle& r : invalidations.rectangles)
        EXPECT_EQ(r, Core::C2DRectangle(0, 0, 201, 20));
    const size_t before = invalidations.rectangles.size();
    ruler.SetMargin(0); // unchanged
    // Black is the colour the ruler already has, so this is no change either.
    ruler.SetColor(Core::CColor(0, 0, 0));
    EXPECT_EQ(invalidations.rectangles.size(), before);
    ruler.SetColor(Core::CColor(1, 0, 0));
    EXPECT_EQ(invalidations.rectangles.size(), before + 1);
    ruler.GetInvalidateEventProvider().RemoveListener(&invalidations);
}

TEST_F(RulerTest, InkOnlyAtTheLabels)
{
    Describe(Objects::kParamTypeContinuous, 0.0, 1.0, 0.0);
    config.SetStepsCount(2);
    ruler.SetTextCentered(false);
    ruler.SetSize(Core::C2DSize(201, 20));
    ruler.FitHeightToText();
    const int height = ruler.GetSize().height;
    ASSERT_GT(height, 0);
    EXPECT_EQ(ruler.GetSize().width, 201);
    // Wider than the ruler: the label at 200 starts on its last column and runs past its right
    // edge.
    Testing::CSnapshot snapshot(260, height);
    snapshot.Draw(ruler);
    // Looks for a pixel that is not white in the columns from x0 up to but not including x1. The
    // mask drops the top byte, so only the colour counts.
    auto inkIn = [&](int x0, int x1) {
        for (int y = 0; y < height; ++y)
            for (int x = x0; x < x1; ++x)
                if ((snapshot.At(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(0, 30));    // "0.0" at 0
    EXPECT_FALSE(inkIn(60, 190)); // nothing between
    EXPECT_TRUE(inkIn(200, 240)); // "1.0" at 200
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

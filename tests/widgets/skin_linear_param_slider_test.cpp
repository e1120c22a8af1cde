// The image slider: where the track and the thumb go (reference images and a
// table of cases), the jump to a clicked point inside the drag's gesture,
// the pixel range that follows the track, and the redraws of a value, a
// reversal and a state change.
#include "widgets/skin_linear_param_slider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/2d_empty_graphics.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/support/reference_image.h"
#include "tests/widgets/drawn_images.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;

// Keeps the redraw rectangles in the order they arrive; some tests compare the whole list, so
// order and number count too.
struct SInvalidations : Core::TIArgNotify<const C2DRectangle&>
{
    void Notify(const C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<C2DRectangle> rectangles;
};

// A blue track filled in orange; a light thumb with a red line across its
// anchor (both bright enough to be hit).
void Dress(CSkinLinearParamSlider& slider, bool horizontal, C2DSize track, C2DSize thumb, int before, int after)
{
    // Orientation, margins and images are put in place first and UpdateSize comes last, since the
    // natural size depends on them together.
    slider.SetOrientation(horizontal);
    CSkinParamLinearSliderGraphics& graphics = slider.GetSliderGraphics();
    graphics.SetMarginBefore(before);
    graphics.SetMarginAfter(after);
    for (int slot = 0; slot < CSkinParamLinearSliderGraphics::kStatesCount; ++slot)
    {
        // The disabled images are darker.
        const double shade = slot == 0 ? 0.6 : 1.0;
        // A width of 0 leaves the images unset, which is how the case without images is made.
        if (track.width > 0)
        {
            graphics.SetTrackImage(slot, Testing::FilledImage(track.width, track.height, 0.3 * shade, 0.5 * shade,
                                                              0.9 * shade),
                                   nullptr);
            graphics.SetTrackSelectedImage(
                slot, Testing::FilledImage(track.width, track.height, 1.0 * shade, 0.6 * shade, 0.1 * shade), nullptr);
        }
        if (thumb.width > 0)
            graphics.SetThumbImage(slot, Testing::DrawnImage(thumb.width, thumb.height, [=](cairo_t* cr) {
                                       cairo_set_source_rgb(cr, 0.9 * shade, 0.9 * shade, 0.9 * shade);
                                       cairo_paint(cr);
                                       cairo_set_source_rgb(cr, 1.0, 0.0, 0.0);
                                       // The line marks the anchor, the middle pixel of the thumb
                                       // along the track: for a width of 7 it is (7 - 1) / 2 = 3,
                                       // with three pixels on either side.
                                       if (horizontal)
                                           cairo_rectangle(cr, (thumb.width - 1) / 2, 0, 1, thumb.height);
                                       else
                                           cairo_rectangle(cr, 0, (thumb.height - 1) / 2, thumb.width, 1);
                                       cairo_fill(cr);
                                   }),
                                   nullptr);
    }
    // Gives the widget its natural size, so the tests find the slider already fitted to its
    // images.
    graphics.UpdateSize();
}

class SliderTest : public ::testing::Test
{
protected:
    // The slider is a member and already exists when this body runs, so it sees the parameter's
    // description arrive as a change. The value starts at 0, the default is 0.5.
    SliderTest() { Testing::Describe(param, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0); }

    Objects::CCaptureParam param;
    // Declared after param, whose address it holds, and so destroyed before it. It gets no timer
    // provider.
    CSkinLinearParamSlider slider{&param, nullptr};
};

TEST_F(SliderTest, GeometryFollowsTheImagesAnchorsAndMargins)
{
    struct Case {
        const char* name;
        bool horizontal;
        C2DSize track, thumb;
        int before, after;
        C2DSize natural;
        C2DPoint trackOrigin, thumbAt0, thumbAtHalf, thumbAt1;
    };
    // In the first case the anchor runs over the 40 track pixels, 0 to 39, and the thumb hangs out
    // by 3 at both ends: 40 + 6 = 46 wide. Half of 39 is 19.5 and rounds up to 20. In the narrow
    // case the anchor runs from 4 to 40 - 1 - 4 = 35, half of 31 rounds up to 16, and 4 + 16 less
    // the anchor 1 gives 19.
    const Case cases[] = {
        // The 9-high thumb centred on the 5-high track: the track at y 2.
        {"horizontal", true, {40, 5}, {7, 9}, 0, 0, {46, 9}, {3, 2}, {0, 0}, {20, 0}, {39, 0}},
        // The anchor line at 1 is the top margin line (y 0 + 3), at 0 the
        // line T.h - 1 - mb = 37.
        {"vertical", false, {5, 40}, {9, 7}, 2, 3, {9, 41}, {2, 0}, {0, 34}, {0, 17}, {0, 0}},
        // A thumb within the margins adds nothing.
        {"narrow thumb", true, {40, 5}, {3, 9}, 4, 4, {40, 9}, {0, 2}, {3, 0}, {19, 0}, {34, 0}},
        {"no images", false, {0, 0}, {0, 0}, 0, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A parameter and a slider of its own for each case, so no image or size is carried over
        // from the one before.
        Objects::CCaptureParam p;
        Testing::Describe(p, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0);
        CSkinLinearParamSlider s(&p, nullptr);
        Dress(s, c.horizontal, c.track, c.thumb, c.before, c.after);
        const CSkinParamLinearSliderGraphics& g = s.GetSliderGraphics();
        EXPECT_EQ(g.GetNaturalSize(), c.natural);
        EXPECT_EQ(s.GetSize(), c.natural);
        EXPECT_EQ(g.GetTrackDrawer().GetSize(), c.track);
        EXPECT_EQ(g.GetTrackOrigin(), c.trackOrigin);
        // Has to be read first: p still holds its starting value of 0.
        EXPECT_EQ(g.GetThumbOrigin(), c.thumbAt0);
        p.SetValue(0.5);
        EXPECT_EQ(g.GetThumbOrigin(), c.thumbAtHalf);
        p.SetValue(1.0);
        EXPECT_EQ(g.GetThumbOrigin(), c.thumbAt1);
    }
}

TEST_F(SliderTest, ASetSizeShrinksTheTrackByTheOverhangsAndKeepsTheImagesCentred)
{
    Dress(slider, true, C2DSize(40, 5), C2DSize(7, 9), 0, 0);
    CSkinParamLinearSliderGraphics& g = slider.GetSliderGraphics();
    slider.SetSize(C2DSize(60, 20));
    EXPECT_EQ(slider.GetSize(), C2DSize(60, 20));
    // 60 less an overhang of 3 on either side leaves 54. The height stays 5: only the length
    // follows the widget's size.
    EXPECT_EQ(g.GetTrackDrawer().GetSize(), C2DSize(54, 5));
    EXPECT_EQ(g.GetTrackOrigin(), C2DPoint(3, 2));
    param.SetValue(1.0);
    // The anchor stands on the last track pixel, 3 + 53 = 56, and the thumb begins 3 before it.
    EXPECT_EQ(g.GetThumbRectangle(), C2DRectangle(53, 0, 7, 9));
    // Negative sizes count as 0; the track cannot go below 0 either.
    slider.SetSize(C2DSize(-4, -4));
    EXPECT_EQ(slider.GetSize(), C2DSize(0, 0));
    EXPECT_EQ(g.GetTrackDrawer().GetSize(), C2DSize(0, 5));
}

TEST_F(SliderTest, TransparentWhereTheTrackDoesNotCoverTheArea)
{
    Dress(slider, true, C2DSize(40, 5), C2DSize(3, 5), 4, 4);
    // With margins of 4 the thumb of 3 does not stick out and is as high as the track, so the
    // track fills the 40 x 5 area completely.
    EXPECT_FALSE(slider.GetSliderGraphics().IsTransparent());
    slider.SetSize(C2DSize(40, 9));
    // Rows beyond the 5 of the track are now left uncovered.
    EXPECT_TRUE(slider.GetSliderGraphics().IsTransparent());
    Dress(slider, true, C2DSize(40, 5), C2DSize(7, 9), 0, 0);
    // Here it is the thumb, higher than the track and hanging over its ends, that makes the area
    // larger than the track.
    EXPECT_TRUE(slider.GetSliderGraphics().IsTransparent());
}

TEST_F(SliderTest, ThePixelRangeIsTheUsableTrackUntilTheNextResize)
{
    Dress(slider, true, C2DSize(40, 5), C2DSize(7, 9), 2, 2);
    // 40 track pixels less the margins of 2 and 2.
    EXPECT_EQ(slider.GetMouseControl().GetPixelRange(), 36.0);
    // A range set by hand holds only until the size changes; the next SetSize puts the track's own
    // length back.
    slider.SetPixelRange(100);
    EXPECT_EQ(slider.GetMouseControl().GetPixelRange(), 100.0);
    slider.SetSize(C2DSize(60, 9));
    // 60 less the overhangs 1 and 1, less both margins.
    EXPECT_EQ(slider.GetMouseControl().GetPixelRange(), 54.0);
    // Margins longer than the track: nothing to drag over.
    slider.GetSliderGraphics().SetMarginBefore(60);
    slider.SetSize(C2DSize(50, 9));
    // The difference would be negative and counts as 0.
    EXPECT_EQ(slider.GetMouseControl().GetPixelRange(), 0.0);
}

TEST_F(SliderTest, AValueChangeRedrawsTheTwoThumbsAndOnlyTheChangedBand)
{
    Dress(slider, true, C2DSize(40, 5), C2DSize(7, 9), 2, 2); // track at (1, 2)
    SInvalidations invalidations;
    CSkinParamLinearSliderGraphics& g = slider.GetSliderGraphics();
    g.GetInvalidateEventProvider().AddListener(&invalidations);

    param.SetValue(0.5);
    // First the thumb's old place, then its new one, then the band of the fill. The thumb moves
    // over 35 pixels, and 17.5 rounds up to 18. The fill ends at 2 + 0.5 x 36 = 20 track pixels;
    // at 0 it was empty, so the band starts at the track's edge, x 1, and is 20 wide.
    EXPECT_EQ(invalidations.rectangles, (std::vector<C2DRectangle>{
                                            {0, 0, 7, 9}, {18, 0, 7, 9}, {1, 2, 20, 5}}));
    invalidations.rectangles.clear();
    param.SetValue(0.75);
    // The thumb goes to 0.75 x 35 = 26.25, so 26. The fill grows from 20 to 2 + 27 = 29 track
    // pixels, so only 9 columns change, starting at 1 + 20 = 21.
    EXPECT_EQ(invalidations.rectangles, (std::vector<C2DRectangle>{
                                            {18, 0, 7, 9}, {26, 0, 7, 9}, {21, 2, 9, 5}}));
    invalidations.rectangles.clear();
    // Reversing swaps the filled and the empty side, so the track is redrawn as a whole. The
    // parameter keeps 0.75 while the track drawer shows 1 - 0.75.
    slider.GetControl().SetReverse(true);
    EXPECT_NE(std::find(invalidations.rectangles.begin(), invalidations.rectangles.end(), C2DRectangle(1, 2, 40, 5)),
              invalidations.rectangles.end());
    EXPECT_TRUE(g.GetTrackDrawer().GetValue() == 0.25f);
    // The listener is a local and the slider a fixture member, so it is taken off before the test
    // ends.
    g.GetInvalidateEventProvider().RemoveListener(&invalidations);
}

TEST_F(SliderTest, AStateChangeSetsTheImagesOfBothDrawersAndRedrawsThem)
{
    Dress(slider, false, C2DSize(5, 40), C2DSize(9, 7), 0, 0);
    CSkinParamLinearSliderGraphics& g = slider.GetSliderGraphics();
    // Index 1 is the image of the enabled slider at rest; index 0 holds the disabled one.
    EXPECT_EQ(g.GetTrackDrawer().GetImageIndex(), 1);
    EXPECT_EQ(g.GetThumbDrawer().GetImageIndex(), 1);
    SInvalidations invalidations;
    g.GetInvalidateEventProvider().AddListener(&invalidations);
    slider.SetEnabled(false);
    EXPECT_EQ(g.GetTrackDrawer().GetImageIndex(), 0);
    EXPECT_EQ(g.GetThumbDrawer().GetImageIndex(), 0);
    // The thumb is reported before the track. Reading the rectangles after the change is fine,
    // because the images of the slots have the same size and nothing moves.
    EXPECT_EQ(invalidations.rectangles, (std::vector<C2DRectangle>{g.GetThumbRectangle(), g.GetTrackRectangle()}));
    g.GetInvalidateEventProvider().RemoveListener(&invalidations);
}

TEST_F(SliderTest, AClickWithNoUsableLengthSetsZero)
{
    // No images: nothing to hit, and no length to place the click on.
    param.SetValue(0.7);
    GUI::Testing::CTestMouseEvent press(C2DPoint(5, 5), true);
    // The event goes straight to the mouse target: without images a press sent through a window
    // would hit nothing.
    slider.GetMouseTarget()->OnLeftButtonDown(press);
    EXPECT_EQ(param.GetValue(), 0.0);
    // The press opens a gesture even though there is no length to drag over, and the release has
    // to close it again.
    EXPECT_TRUE(slider.GetControl().IsCapturing());
    slider.GetMouseTarget()->OnLeftButtonUp(GUI::Testing::CTestMouseEvent(C2DPoint(5, 5)));
    EXPECT_FALSE(slider.GetControl().IsCapturing());

    // Margins longer than the track.
    Dress(slider, true, C2DSize(40, 5), C2DSize(7, 9), 30, 30);
    // Moved away from 0 again, so that the 0 expected below can only come from the click.
    param.SetValue(0.7);
    slider.GetMouseTarget()->OnLeftButtonDown(GUI::Testing::CTestMouseEvent(C2DPoint(20, 4), true));
    EXPECT_EQ(param.GetValue(), 0.0);
    slider.GetMouseTarget()->OnLeftButtonUp(GUI::Testing::CTestMouseEvent(C2DPoint(20, 4)));
}

// The parameter is the orientation: true for horizontal, false for vertical.
class SliderImageTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(SliderImageTest, ThumbAndFillAtTheMinimumTheMiddleAndTheMaximum)
{
    const bool horizontal = GetParam();
    // Room for three sliders of 42 x 9, or 9 x 42, set 12 pixels apart from a border of 2: the
    // last one ends at 2 + 24 + 9 = 35 of 36.
    Testing::CSnapshot snapshot(horizontal ? 48 : 36, horizontal ? 36 : 48);
    const double values[] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i)
    {
        // A new slider for each picture, created with its value already set, so the drawing does
        // not depend on an earlier state.
        Objects::CCaptureParam p;
        Testing::Describe(p, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, values[i]);
        CSkinLinearParamSlider s(&p, nullptr);
        if (horizontal)
            Dress(s, true, C2DSize(40, 5), C2DSize(7, 9), 2, 2);
        else
            Dress(s, false, C2DSize(5, 40), C2DSize(9, 7), 2, 2);
        snapshot.Draw(s.GetSliderGraphics(), horizontal ? C2DPoint(2, 2 + 12 * i) : C2DPoint(2 + 12 * i, 2));
    }
    // The reference image depends on the orientation. The row length passed is four bytes per
    // pixel.
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage(
        horizontal ? "widgets/slider_horizontal.png" : "widgets/slider_vertical.png", snapshot.Data(),
        snapshot.Width(), snapshot.Height(), snapshot.Width() * 4, 2));
}

// Runs the test once for false and once for true.
INSTANTIATE_TEST_SUITE_P(Orientations, SliderImageTest, ::testing::Bool());

// The slider in a window at (50, 100), played through the driver.
class SliderMouseTest : public Testing::KnobFixture<CSkinLinearParamSlider>
{
protected:
    // Widget coordinates.
    void PressAt(int x, int y) { Move(50 + x, 100 + y), Press(50 + x, 100 + y); }
    // Adds the widget's place in the window: DragTo(30, 4) moves the pointer to (80, 104).
    void DragTo(int x, int y) { Move(50 + x, 100 + y); }
    void ReleaseAt(int x, int y) { Release(50 + x, 100 + y); }
};

TEST_F(SliderMouseTest, APressOffTheThumbJumpsThereAndTheDragGoesOnFromThere)
{
    // Track at (1, 2), usable 36 pixels from x 3.
    Dress(*knob, true, C2DSize(40, 5), C2DSize(7, 9), 2, 2);
    // 21 lies 18 pixels into the usable part, which starts at 3: 18 / 36 = 0.5.
    PressAt(21, 4);
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    EXPECT_TRUE(Capturing());
    EXPECT_TRUE(knob->GetPushableState().IsPushed());
    DragTo(30, 4);
    // 9 pixels further on from the point jumped to: 0.5 + 9 / 36.
    EXPECT_DOUBLE_EQ(Value(), 0.75);
    ReleaseAt(30, 4);
    EXPECT_FALSE(Capturing());
    // The jump belongs to the drag's own gesture, so there is one begin and one end for both.
    EXPECT_EQ(begins->count, 1);
    EXPECT_EQ(ends->count, 1);

    // On the thumb (now 26..32): no jump, then the drag.
    StandIn::Cocoa::AdvanceTime(1);
    PressAt(28, 4);
    // A jump would have set (28 - 3) / 36, about 0.69. On the thumb the value stays and the drag
    // counts from the grabbed point: 9 pixels back is 0.25 less.
    EXPECT_DOUBLE_EQ(Value(), 0.75);
    DragTo(19, 4);
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    ReleaseAt(19, 4);
    EXPECT_EQ(begins->count, 2);
    EXPECT_EQ(ends->count, 2);
}

TEST_F(SliderMouseTest, AVerticalSliderCountsFromTheBottom)
{
    // Track at (2, 1), usable 36 pixels from y 3 (the maximum) down.
    Dress(*knob, false, C2DSize(5, 40), C2DSize(9, 7), 2, 2);
    // 12 is 9 pixels below the top of the usable part, so the value is 1 - 9 / 36 = 0.75. At 21 it
    // is 1 - 18 / 36.
    PressAt(4, 12);
    EXPECT_DOUBLE_EQ(Value(), 0.75);
    DragTo(4, 21);
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    ReleaseAt(4, 21);
    EXPECT_EQ(begins->count, 1);
}

TEST_F(SliderMouseTest, TheResetModifierResetsWithoutAJump)
{
    Dress(*knob, true, C2DSize(40, 5), C2DSize(7, 9), 2, 2);
    // The modifier is held from before the press until after the release.
    Modifiers(NSEventModifierFlagOption);
    PressAt(30, 4);
    ReleaseAt(30, 4);
    Modifiers(0);
    EXPECT_DOUBLE_EQ(Value(), 0.5); // the default; the jump would give 0.75
    // The reset is a complete gesture of its own, with no second one for the press.
    EXPECT_EQ(begins->count, 1);
    EXPECT_FALSE(Capturing());
}

TEST_F(SliderMouseTest, TheWheelAndTheKeysStepOneTrackPixel)
{
    Dress(*knob, true, C2DSize(40, 5), C2DSize(7, 9), 2, 2); // 36 usable pixels
    Move(71, 104);
    StandIn::Cocoa::ScrollWheel(window, NSMakePoint(71, 104), 0, 1);
    // One notch moves by one of the 36 usable pixels, starting from 0.
    EXPECT_DOUBLE_EQ(Value(), 1.0 / 36);
    // The gesture stays open after the notch, so that further notches could join it.
    EXPECT_TRUE(Capturing());
    // The gesture ends on the virtual clock, once the wheel has stopped.
    for (int i = 0; i < 9; ++i)
        StandIn::Cocoa::AdvanceTime(0.05);
    // Nine steps of 0.05 have passed, 0.45 s in all.
    EXPECT_FALSE(Capturing());
    // Keys reach the slider only with the focus; the wheel above worked from the pointer's
    // position.
    Focus();
    StandIn::Cocoa::PressKey(Testing::ArrowRight());
    EXPECT_DOUBLE_EQ(Value(), 2.0 / 36);
    // The wheel and the key make a gesture each, since the first had ended before the key came.
    EXPECT_EQ(begins->count, 2);
    EXPECT_EQ(ends->count, 2);
}

// The form without slider graphics: the whole widget is the track.
class CBareSlider : public GUI::CLightWidget
{
public:
    // The members are built in the order of their declaration, so m_control and m_state exist when
    // m_mouse takes them. The qualified call fetches the base class's own mouse target for m_mouse
    // to build on; the override here would return m_mouse itself, which is not built yet. The last
    // nullptr is the absent slider graphics.
    CBareSlider(ICaptureParam* param, System::ITimerProvider* timers)
        : m_control(param), m_state(*this),
          m_mouse(CLightWidget::GetMouseTarget(), *this, m_state, m_control, timers, nullptr)
    {
        // Attaching comes once the members are complete, and the destructor detaches before they
        // are destroyed.
        AttachToContainer();
    }
    ~CBareSlider() override { DetachFromContainer(); }
    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouse; }
    Controls::CParamControl& GetControl() { return m_control; }
    CParamSliderMouseTarget& GetMouse() { return m_mouse; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    // Must stay the last member: it refers to the control and the state above and so has to be
    // built after them and destroyed before them.
    CParamSliderMouseTarget m_mouse;
};

class BareSliderTest : public Testing::KnobFixture<CBareSlider>
{
};

TEST_F(BareSliderTest, WithoutSliderGraphicsAPressSetsTheFractionOfTheWidget)
{
    // 40 x 40 at (50, 100).
    Move(60, 130);
    Press(60, 130);
    // The point is (10, 30) in the widget. Without a call to SetHorizontal the target counts
    // vertically, from the bottom up.
    EXPECT_DOUBLE_EQ(Value(), 0.25); // 1 - 30 / 40
    Release(60, 130);
    // From here the x coordinate counts, from the left, over the same 40 pixels.
    knob->GetMouse().SetHorizontal(true);
    StandIn::Cocoa::AdvanceTime(1);
    Press(80, 130);
    EXPECT_DOUBLE_EQ(Value(), 0.75); // 30 / 40
    Release(80, 130);
    EXPECT_EQ(begins->count, 2);
    EXPECT_EQ(ends->count, 2);

    // No extent: 0.
    knob->SetSize(C2DSize(0, 0));
    // Sent directly to the target, since a widget without an area cannot be hit in the window. The
    // fraction of a length of 0 is taken as 0 and not divided.
    knob->GetMouse().OnLeftButtonDown(GUI::Testing::CTestMouseEvent(C2DPoint(3, 3), true));
    EXPECT_EQ(Value(), 0.0);
    knob->GetMouse().OnLeftButtonUp(GUI::Testing::CTestMouseEvent(C2DPoint(3, 3)));
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

/*
 * Plays mouse gestures on a zoom selector pad and reads the results from the parameters connected
 * to it, from the selection rectangle and from the outline's invalidations. A drag spans a
 * rectangle, and after the release the zooms and offsets show that rectangle centred. Reset
 * gestures put the same four parameters back to their defaults. The pad is 201 by 101 pixels, so
 * positions go in steps of 1/200 across and 1/100 up, and the expected values can be worked out by
 * hand.
 */
#include "widgets/gui_xy_zoom_selector.h"

#include <gtest/gtest.h>

#include <vector>

#include "datamodel/objects/capture_param.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::CCounter;

// A fixed event with a position and at most one held modifier; the default -1 stands for none. The
// left button is reported as down in every event, including the one passed to a button-up handler.
class CEvent : public GUI::IMouseEvent
{
public:
    CEvent(int x, int y, int modifier = -1) : m_point(x, y), m_modifier(modifier) {}
    GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
    Core::C2DPoint GetPosition() const override { return m_point; }
    bool IsModifierDown(GUI::EModifierKey key) const override { return int(key) == m_modifier; }
    bool IsButtonDown(int button) const override { return button == 0; }
    bool IsAnyButtonDown() const override { return true; }

private:
    Core::C2DPoint m_point;
    int m_modifier;
};

// The order of arrival is kept, because the outline test compares the whole sequence of old and
// new rectangles.
struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

// The parameters are declared before the pad that connects to them, so they are destroyed after
// it; the control reference points into the pad and has to follow it.
class ZoomSelectorTest : public ::testing::Test
{
protected:
    ZoomSelectorTest()
    {
        Testing::Describe(x, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.5);
        Testing::Describe(y, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.5);
        // Zooms run from 1 to 100 and offsets from 0 to 1, both starting at the low end, which
        // shows the whole range.
        for (Objects::CCaptureParam* zoom : {&xZoom, &yZoom})
            Testing::Describe(*zoom, Objects::kParamTypeContinuous, 1.0, 100.0, 1.0, 1.0);
        for (Objects::CCaptureParam* offset : {&xOffset, &yOffset})
            Testing::Describe(*offset, Objects::kParamTypeContinuous, 0.0, 1.0, 0.0, 0.0);
        pad.GetXControl().Connect(x);
        pad.GetYControl().Connect(y);
        pad.GetXZoomControl().Connect(xZoom);
        pad.GetYZoomControl().Connect(yZoom);
        pad.GetXOffsetControl().Connect(xOffset);
        pad.GetYOffsetControl().Connect(yOffset);
        pad.GetGraphics()->SetSize(Core::C2DSize(201, 101));
    }
    // Passes through the midpoint before the end, so a result has to come from the last rectangle
    // and not from the first move. With equal points the moves go nowhere and this is a plain
    // click.
    void Drag(int x0, int y0, int x1, int y1)
    {
        control.OnLeftButtonDown(CEvent(x0, y0));
        control.OnMouseDrag(CEvent((x0 + x1) / 2, (y0 + y1) / 2));
        control.OnMouseDrag(CEvent(x1, y1));
        control.OnLeftButtonUp(CEvent(x1, y1));
    }

    Objects::CCaptureParam x, y, xZoom, yZoom, xOffset, yOffset;
    CGUIXYZoomSelector pad;
    CGUIXYZoomSelectorMouseControl& control = pad.GetMouseControl();
};

TEST_F(ZoomSelectorTest, ADragZoomsAndCentresTheSelectionInOneGesture)
{
    struct SCase
    {
        int x0, y0, x1, y1;
        double zx, zy, ox, oy;
    };
    // Both corners count: columns 50 to 149 are 100 pixels, so the zoom is 201 / 100 = 2.01, and
    // rows 25 to 74 give 101 / 50 = 2.02. The offset that centres position c at zoom z is (c * z -
    // 0.5) / (z - 1). In the second case c is 50 / 200 = 0.25 across and 1 - 25 / 100 = 0.75 up.
    // In the third the corner stops at (200, 100), leaving 151 by 76 pixels; its offset of -1
    // skips the offset checks.
    const SCase cases[] = {
        {50, 25, 149, 74, 2.01, 2.02, 0.5, 0.5},
        {0, 0, 99, 49, 2.01, 2.02, (0.25 * 2.01 - 0.5) / 1.01, (0.75 * 2.02 - 0.5) / 1.02}, // 0.00248, 0.995
        // Beyond the edge: the corner stops at the pad's last pixel.
        {50, 25, 500, 400, 201.0 / 151, 101.0 / 76, -1, -1},
    };
    for (const SCase& c : cases)
    {
        // Every case starts from the defaults, not from the zoom the previous one left. The
        // counters are created after this, so they see the drag alone.
        for (Objects::CCaptureParam* p : {&xZoom, &yZoom, &xOffset, &yOffset})
            p->SetValue(p->GetInfo().GetDefault());
        CCounter begins(xZoom.GetBeginCaptureEvent());
        CCounter ends(yOffset.GetEndCaptureEvent());
        Drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_NEAR(xZoom.GetValue(), c.zx, 1e-12) << c.x1;
        EXPECT_NEAR(yZoom.GetValue(), c.zy, 1e-12) << c.x1;
        if (c.ox >= 0)
        {
            EXPECT_NEAR(xOffset.GetValue(), c.ox, 1e-12) << c.x1;
            EXPECT_NEAR(yOffset.GetValue(), c.oy, 1e-12) << c.x1;
        }
        // The begin is counted on one parameter and the end on another; with the capture check
        // below, this shows one gesture spanning the press, the moves and the release.
        EXPECT_EQ(begins.count, 1);
        EXPECT_EQ(ends.count, 1);
        EXPECT_FALSE(xZoom.IsCapturing() || yZoom.IsCapturing() || xOffset.IsCapturing() || yOffset.IsCapturing());
        EXPECT_TRUE(pad.GetSelectorGraphics().GetSelection().IsEmpty());
    }
}

TEST_F(ZoomSelectorTest, APlainClickKeepsTheZooms)
{
    // A value off the default, so that both a reset and a recomputation would show. At zoom 1 the
    // centring formula would divide by zero.
    xOffset.SetValue(0.3);
    Drag(80, 40, 80, 40);
    EXPECT_EQ(xZoom.GetValue(), 1.0);
    EXPECT_EQ(yZoom.GetValue(), 1.0);
    EXPECT_EQ(xOffset.GetValue(), 0.3); // zoom 1: not recomputed
}

TEST_F(ZoomSelectorTest, TheResetModifierAndTheRightButtonResetTheFour)
{
    struct SCase
    {
        int setting; // reset modifier of the pad
        int held;    // -1: right click
        bool resets;
    };
    const SCase cases[] = {
        {GUI::kModifierAlt, GUI::kModifierAlt, true},
        {GUI::kModifierCtrl, GUI::kModifierCtrl, true},
        {GUI::kModifierCtrl, GUI::kModifierAlt, false},
        {GUI::kModifierAlt, -1, true},
    };
    for (const SCase& c : cases)
    {
        // All four start away from their defaults, so a reset that misses one of them fails the
        // check.
        xZoom.SetValue(4.0);
        yZoom.SetValue(3.0);
        xOffset.SetValue(0.2);
        yOffset.SetValue(0.7);
        control.SetResetModifier(c.setting);
        CCounter begins(yZoom.GetBeginCaptureEvent());
        SInvalidations outline;
        pad.GetGraphics()->GetInvalidateEventProvider().AddListener(&outline);
        if (c.held < 0)
        {
            control.OnRightButtonDown(CEvent(10, 10));
            control.OnRightButtonUp(CEvent(10, 10));
        }
        else
        {
            control.OnLeftButtonDown(CEvent(10, 10, c.held));
            control.OnLeftButtonUp(CEvent(10, 10, c.held));
        }
        pad.GetGraphics()->GetInvalidateEventProvider().RemoveListener(&outline);
        // One gesture is expected in each case, also where the held modifier is not the one set
        // and the click is an ordinary selection.
        EXPECT_EQ(begins.count, 1) << c.setting << "/" << c.held;
        EXPECT_EQ(xZoom.GetValue() == 1.0 && yZoom.GetValue() == 1.0 && xOffset.GetValue() == 0.0 &&
                      yOffset.GetValue() == 0.0,
                  c.resets)
            << c.setting << "/" << c.held;
        if (c.resets)
            EXPECT_TRUE(outline.rectangles.empty()) << "no selection drawn";
    }
}

TEST_F(ZoomSelectorTest, TheOutlineRedrawsTheOldThenTheNewRectangle)
{
    SInvalidations outline;
    pad.GetGraphics()->GetInvalidateEventProvider().AddListener(&outline);
    control.OnLeftButtonDown(CEvent(10, 10));
    control.OnMouseDrag(CEvent(20, 15));
    control.OnMouseDrag(CEvent(20, 15)); // unchanged: nothing
    control.OnMouseDrag(CEvent(5, 30));
    pad.GetGraphics()->GetInvalidateEventProvider().RemoveListener(&outline);
    // Each change sends a pair, the old rectangle and then the new one. From 10 to 20 inclusive is
    // 11 wide and from 10 to 15 is 6 high. Dragging left to 5 gives a width of 5 - 10 + 1 = -4,
    // which normalises to x 6 and width 4; the height is 30 - 10 + 1 = 21.
    const std::vector<Core::C2DRectangle> expected = {
        {0, 0, 0, 0},    {10, 10, 0, 0},  // the press: an empty selection at the anchor
        {10, 10, 0, 0},  {10, 10, 11, 6}, // corners inclusive
        {10, 10, 11, 6}, {6, 10, 4, 21},  // as the geometry normalises it
    };
    EXPECT_EQ(outline.rectangles, expected);
    // The mouse coordinates follow the drag.
    EXPECT_DOUBLE_EQ(x.GetValue(), 5.0 / 200);
    // Rows count downwards but the value grows upwards: row 30 of 0 to 100 gives (100 - 30) / 100.
    EXPECT_DOUBLE_EQ(y.GetValue(), 70.0 / 100);
    control.OnLeftButtonUp(CEvent(5, 30));
}

TEST_F(ZoomSelectorTest, WithoutParametersOnlyTheSelectionIsShown)
{
    CGUIXYZoomSelector bare;
    bare.GetGraphics()->SetSize(Core::C2DSize(201, 101));
    bare.GetMouseControl().OnLeftButtonDown(CEvent(50, 25));
    bare.GetMouseControl().OnMouseDrag(CEvent(149, 74));
    // With nothing connected the selection still has its inclusive size: 149 - 50 + 1 = 100 by 74
    // - 25 + 1 = 50.
    EXPECT_EQ(bare.GetSelectorGraphics().GetSelection(), Core::C2DRectangle(50, 25, 100, 50));
    bare.GetMouseControl().OnLeftButtonUp(CEvent(149, 74));
    EXPECT_TRUE(bare.GetSelectorGraphics().GetSelection().IsEmpty());
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

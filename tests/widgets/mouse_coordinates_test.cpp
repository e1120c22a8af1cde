/*
 * Checks that a pad sets two parameters from the pointer's position on mere movement, with no
 * button and no capture gesture. The first test moves the pointer in a window, so that the event
 * passes through the widget lookup to the pad. The second hands points straight to the mouse
 * control, which also covers points outside the area and areas one pixel wide or high. In both, a
 * position is divided by the size less one, so the first and last pixels give exactly 0 and 1. The
 * parameters keep their values from case to case, so the order of the cases matters.
 */
#include "widgets/gui_param_mouse_coordinates.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using StandIn::Cocoa::Testing::Sel;
using Testing::CCounter;

class XYPadTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 200));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        root = new GUI::Testing::CTestLightWidget(Core::C2DSize(200, 200));
        root->SetMouseSensitive(false);
        adapter = std::make_unique<Testing::CTestAdapter>(root, 1);
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
        Testing::Describe(x, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.5);
        // Both start at 0.5, in the middle of the range.
        Testing::Describe(y, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.5);
    }
    void TearDown() override
    {
        // The adapter goes before the window closes and while x and y, members of the fixture, are
        // still alive.
        adapter.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }
    // Each test picks its own pad size, so the pad is not made in SetUp. The tree is left holding
    // it at (20, 30).
    CGUIParamMouseCoordinates* AddPad(int width, int height)
    {
        auto* pad = new CGUIParamMouseCoordinates(&x, &y);
        pad->SetSize(Core::C2DSize(width, height));
        pad->SetPosition(Core::C2DPoint(20, 30));
        root->AddChild(pad, 1, nullptr);
        Move(150, 150); // the pointer starts in the window, away from the pad
        return pad;
    }
    void Move(int px, int py) { StandIn::Cocoa::MoveMouse(window, NSMakePoint(px, py)); }

    id window = nil;
    GUI::Testing::CTestLightWidget* root = nullptr;
    std::unique_ptr<Testing::CTestAdapter> adapter;
    Objects::CCaptureParam x;
    Objects::CCaptureParam y;
};

TEST_F(XYPadTest, ThePadFollowsTheMouseWithoutAGestureAndOutsideChangesNothing)
{
    // With 10 steps across and 20 down, the window point (22, 46) is (2, 16) in the pad: x = 2 /
    // 10 and y = 1 - 16 / 20, both 0.2.
    AddPad(11, 21); // spans (20..30, 30..50)
    CCounter begins(x.GetBeginCaptureEvent());
    const struct
    {
        int px, py;
        double x, y;
    } cases[] = {
        {30, 50, 1.0, 0.0}, // bottom-right
        {25, 40, 0.5, 0.5},
        {60, 90, 0.5, 0.5}, // outside: stays
        {22, 46, 0.2, 0.2},
    };
    for (const auto& c : cases)
    {
        Move(c.px, c.py);
        EXPECT_DOUBLE_EQ(x.GetValue(), c.x) << c.px << "," << c.py;
        EXPECT_DOUBLE_EQ(y.GetValue(), c.y) << c.px << "," << c.py;
    }
    // Values change without a begin of capture, unlike an edit made by pressing and dragging.
    EXPECT_EQ(begins.count, 0);
    EXPECT_FALSE(x.IsCapturing());
}

// The control alone, with points the widget lookup would not hand over.
TEST_F(XYPadTest, EdgesMapToTheEndsAndOnePixelWideNeverMovesX)
{
    Controls::CParamControl cx(&x);
    Controls::CParamControl cy(&y);
    Graphics::C2DEmptyGraphics area(true, true);
    // The control is declared last and so is destroyed first, before the area and the two
    // parameter controls it was given.
    CMouseCoordinatesMouseControl control(nullptr, area, cx, cy);
    const struct
    {
        int w, h, px, py;
        double x, y;
    } cases[] = {
        {11, 21, 0, 0, 0.0, 1.0},   // top row is y 1
        {11, 21, 10, 20, 1.0, 0.0}, // bottom row is y 0
        {11, 21, 11, 5, 1.0, 0.0},  // just outside: unchanged
        {11, 21, -1, 5, 1.0, 0.0},
        {1, 11, 0, 0, 1.0, 1.0},    // one pixel wide: x stays
        {1, 11, 0, 10, 1.0, 0.0},
        {11, 1, 5, 0, 0.5, 0.0},    // one pixel high: y stays
    };
    // Unchanged values carry over. At (11, 5) the y of 0 left by the case before proves the point
    // was ignored, since mapping it would give 1 - 5 / 20 = 0.75. With one pixel across, the size
    // less one is 0 and there is nothing to divide by, so x keeps its 1.0 while y still moves.
    for (const auto& c : cases)
    {
        area.SetSize(Core::C2DSize(c.w, c.h));
        control.OnMouseMove(GUI::Testing::CTestMouseEvent(Core::C2DPoint(c.px, c.py)));
        EXPECT_DOUBLE_EQ(x.GetValue(), c.x) << c.w << "x" << c.h << " at " << c.px << "," << c.py;
        EXPECT_DOUBLE_EQ(y.GetValue(), c.y) << c.w << "x" << c.h << " at " << c.px << "," << c.py;
    }
    EXPECT_FALSE(x.IsCapturing());
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

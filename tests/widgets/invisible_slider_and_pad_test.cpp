// The invisible slider and click pad: a press jumps to the point under the
// pointer and the value follows the pointer one to one; the slider's pixel
// range follows its size; the reset modifier resets instead of jumping.
#include <gtest/gtest.h>

#include <memory>

#include "platform/cocoa/driver.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/widgets/knob_test_support.h"
#include "widgets/gui_invisible_param_linear_slider.h"
#include "widgets/gui_invisible_param_pad.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Core::C2DSize;
using StandIn::Cocoa::Testing::Sel;

// The slider spans (50..90, 100..140) at first.
class InvisibleSliderTest : public Testing::KnobFixture<CGUIInvisibleParamLinearSlider>
{
protected:
    // The helpers take points relative to the slider and add its place in the window, so (20, 10)
    // becomes (70, 110). The pointer is moved to the point before the button goes down there.
    void PressAt(int px, int py) { Move(50 + px, 100 + py), Press(50 + px, 100 + py); }
    void DragTo(int px, int py) { Move(50 + px, 100 + py); }
    void ReleaseAt(int px, int py) { Release(50 + px, 100 + py); }
};

// The expected values are shares of the 40 pixel length. Vertically that is 1 - y / 40, so a press
// at y = 39 gives 0.025 and the drag to y = 29 adds 10 / 40 to make 0.275. Horizontally it is x /
// 40, so x = 11 gives 0.275. The second case drags to the point it pressed, which must leave the
// value alone.
TEST_F(InvisibleSliderTest, APressSetsThePointAndTheDragFollowsThePointerInOneGesture)
{
    const struct
    {
        bool horizontal;
        int pressX, pressY;
        double pressed;
        int dragX, dragY; // a quarter of the length, towards the maximum
        double dragged;
    } cases[] = {
        {false, 20, 20, 0.5, 20, 10, 0.75},
        {false, 20, 1, 0.975, 20, 1, 0.975},
        {false, 20, 39, 0.025, 20, 29, 0.275},
        {true, 20, 20, 0.5, 30, 20, 0.75},
        {true, 1, 20, 0.025, 11, 20, 0.275},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.horizontal << " " << c.pressX << "," << c.pressY);
        knob->SetHorizontal(c.horizontal);
        // 0.1 is none of the expected values, so a press that fails to jump cannot pass.
        param.SetValue(0.1);
        // The fixture's counter runs on through all the cases, so each case compares with the
        // count it started from.
        const int beginsBefore = begins->count;
        PressAt(c.pressX, c.pressY);
        EXPECT_NEAR(param.GetValue(), c.pressed, 1e-12);
        DragTo(c.dragX, c.dragY);
        EXPECT_NEAR(param.GetValue(), c.dragged, 1e-12);
        ReleaseAt(c.dragX, c.dragY);
        // The jump and the drag after it share one begin of capture; a second begin would split
        // the user's single edit in two.
        EXPECT_EQ(begins->count - beginsBefore, 1);
        EXPECT_FALSE(Capturing());
        // The virtual clock moves on by a second, so that the next case's press does not follow
        // closely on this one.
        StandIn::Cocoa::AdvanceTime(1.0);
    }
}

// The window gives a widget's top and left edge pixels to its container;
// the widget's own press maps them as any other point.
TEST_F(InvisibleSliderTest, TheTopEdgeIsOneAndTheBottomEdgeZero)
{
    // The points are relative to the slider because the events go straight to its mouse target.
    // The far end needs coordinate 40, one past the last pixel: pixel 39 would give only 0.025
    // vertically or 0.975 horizontally.
    const struct
    {
        bool horizontal;
        Core::C2DPoint point;
        double value;
    } cases[] = {{false, {20, 0}, 1.0}, {false, {20, 40}, 0.0}, {true, {0, 20}, 0.0}, {true, {40, 20}, 1.0}};
    for (const auto& c : cases)
    {
        knob->SetHorizontal(c.horizontal);
        // 0.3 is neither end, so every case has to move the value.
        param.SetValue(0.3);
        knob->GetMouseTarget()->OnLeftButtonDown(GUI::Testing::CTestMouseEvent(c.point, true));
        EXPECT_DOUBLE_EQ(param.GetValue(), c.value) << c.point.x << ", " << c.point.y;
        // A press handed over directly captures as well, so it is released before the next case.
        knob->GetMouseTarget()->OnLeftButtonUp(GUI::Testing::CTestMouseEvent(c.point));
        EXPECT_FALSE(Capturing());
    }
}

// The range decides how far a drag moves the value. It starts as the slider's length, can be set
// by hand, and is overwritten by the next SetSize.
TEST_F(InvisibleSliderTest, APixelRangeHoldsUntilTheNextResize)
{
    EXPECT_EQ(knob->GetMouseControl().GetPixelRange(), 40.0);
    knob->SetPixelRange(80);
    // The press at half height maps to 0.5 as well, so what follows measures the drag alone. With
    // the initial range of 40 the same 20 pixels would have reached 1.0.
    param.SetValue(0.5);
    PressAt(20, 20);
    DragTo(20, 0);
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.75) << "20 of 80 pixels";
    ReleaseAt(20, 0);
    knob->SetSize(C2DSize(40, 60));
    EXPECT_EQ(knob->GetMouseControl().GetPixelRange(), 60.0);
    // A resize has to reach the keyboard control too, or keys and mouse would work with different
    // ranges.
    EXPECT_EQ(knob->GetKeyboardControl().GetPixelRange(), 60.0);
    StandIn::Cocoa::AdvanceTime(1.0);
    // With the height now 60, the press at y = 30 jumps from 0.75 back to 1 - 30 / 60 = 0.5, and
    // the 15 pixels upwards add 15 / 60.
    PressAt(20, 30);
    DragTo(20, 15);
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.75) << "the new length";
    ReleaseAt(20, 15);
}

// Each key setting is tried with its own modifier and with the other one's: 0 answers to Option, 3
// to Control. A modifier that does not match leaves an ordinary jump.
TEST_F(InvisibleSliderTest, TheResetModifierResetsInsteadOfJumping)
{
    const struct
    {
        int resetKey;
        NSUInteger flags;
        bool resets;
    } cases[] = {
        {0, NSEventModifierFlagOption, true},
        {0, NSEventModifierFlagControl, false},
        {3, NSEventModifierFlagControl, true},
        {3, NSEventModifierFlagOption, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resetKey);
        knob->GetMouseControl().SetResetModifierKey(c.resetKey);
        param.SetValue(0.9);
        // The flags are in force before the press and cleared after the release, so they do not
        // reach the next case.
        Modifiers(c.flags);
        PressAt(20, 30);
        ReleaseAt(20, 30);
        Modifiers(0);
        // 0.5 is the default given by the fixture and 0.25 the point pressed, 1 - 30 / 40. The
        // starting 0.9 equals neither, so a press that did nothing would fail both ways.
        EXPECT_DOUBLE_EQ(param.GetValue(), c.resets ? 0.5 : 0.25);
        StandIn::Cocoa::AdvanceTime(1.0);
    }
}

// Hosts a pad of 100 x 50 at (20, 20) in a real window. The sides differ so that a mix-up of the
// two axes or their ranges shows up in the numbers.
class ClickPadTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 200));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        root = new GUI::Testing::CTestLightWidget(C2DSize(200, 200));
        root->SetMouseSensitive(false);
        adapter = std::make_unique<Testing::CTestAdapter>(root, 1);
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, with
        // pad still null.
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
        // The values start away from their defaults, z at 4 against 2, so that a reset is visible
        // on all three.
        Testing::Describe(x, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.3);
        Testing::Describe(y, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.3);
        Testing::Describe(z, Objects::kParamTypeInteger, 0.0, 4.0, 2.0, 4.0);
        // The pad takes the adapter's timer provider, so the adapter has to exist first.
        pad = new CGUIInvisibleParamPad(&x, &y, &z, &adapter->GetTimerProvider());
        pad->SetSize(C2DSize(100, 50));
        pad->SetPosition(Core::C2DPoint(20, 20));
        root->AddChild(pad, 1, nullptr);
    }
    void TearDown() override
    {
        // The adapter goes while the window is still open and the parameters, members of the
        // fixture, are still alive.
        adapter.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }
    void PressAt(int px, int py)
    {
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(20 + px, 20 + py));
        StandIn::Cocoa::PressMouse(window, NSMakePoint(20 + px, 20 + py));
    }
    void ReleaseAt(int px, int py) { StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(20 + px, 20 + py)); }

    id window = nil;
    GUI::Testing::CTestLightWidget* root = nullptr;
    std::unique_ptr<Testing::CTestAdapter> adapter;
    Objects::CCaptureParam x;
    Objects::CCaptureParam y;
    Objects::CCaptureParam z;
    CGUIInvisibleParamPad* pad = nullptr;
};

TEST_F(ClickPadTest, TheCornersMapToTheEndsOfBothAxes)
{
    // The pad's own press (the window gives the top and left edge pixels to
    // the container).
    const struct
    {
        Core::C2DPoint point;
        double x, y;
    } cases[] = {{{0, 0}, 0.0, 1.0}, {{100, 50}, 1.0, 0.0}, {{50, 25}, 0.5, 0.5}};
    // x runs with the pointer, px / 100, and y against it, 1 - py / 50, so the top left corner is
    // (0, 1).
    for (const auto& c : cases)
    {
        pad->GetMouseTarget()->OnLeftButtonDown(GUI::Testing::CTestMouseEvent(c.point, true));
        EXPECT_DOUBLE_EQ(x.GetValue(), c.x);
        EXPECT_DOUBLE_EQ(y.GetValue(), c.y);
        pad->GetMouseTarget()->OnLeftButtonUp(GUI::Testing::CTestMouseEvent(c.point));
        EXPECT_FALSE(x.IsCapturing());
    }
}

TEST_F(ClickPadTest, APressSetsXAndYToThePointAndTheDragFollowsIt)
{
    // Pressing at (1, 1) gives x = 1 / 100 and y = 1 - 1 / 50 = 0.98; moving to (25, 10) gives
    // 0.25 and 1 - 10 / 50 = 0.8.
    Testing::CCounter begins(x.GetBeginCaptureEvent());
    PressAt(1, 1);
    EXPECT_NEAR(x.GetValue(), 0.01, 1e-12);
    EXPECT_NEAR(y.GetValue(), 0.98, 1e-12);
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(20 + 25, 20 + 10));
    EXPECT_NEAR(x.GetValue(), 0.25, 1e-12);
    EXPECT_NEAR(y.GetValue(), 0.8, 1e-12);
    ReleaseAt(25, 10);
    EXPECT_EQ(begins.count, 1);
    EXPECT_FALSE(x.IsCapturing());
    EXPECT_FALSE(y.IsCapturing());
    // The two ranges follow the width and the height separately, both before and after a resize.
    EXPECT_EQ(pad->GetMouseControl().GetXPixelRange(), 100.0);
    EXPECT_EQ(pad->GetMouseControl().GetYPixelRange(), 50.0);
    pad->SetSize(C2DSize(60, 30));
    EXPECT_EQ(pad->GetMouseControl().GetXPixelRange(), 60.0);
    EXPECT_EQ(pad->GetMouseControl().GetYPixelRange(), 30.0);
}

TEST_F(ClickPadTest, TheResetModifierResetsXYAndZInOneGesture)
{
    const struct
    {
        int resetKey;
        NSUInteger flags;
    } cases[] = {{0, NSEventModifierFlagOption}, {3, NSEventModifierFlagControl}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resetKey);
        x.SetValue(0.3);
        y.SetValue(0.3);
        z.SetValue(4.0);
        pad->GetMouseControl().SetResetModifierKey(c.resetKey);
        // The counters are made anew in each case, after the values are set, so they start at zero
        // and see only the gesture.
        Testing::CCounter xBegins(x.GetBeginCaptureEvent());
        Testing::CCounter zBegins(z.GetBeginCaptureEvent());
        StandIn::Cocoa::SetModifiers(c.flags);
        // A jump here would give x = 0.99 and y = 0.02 and leave z at 4, so the expected values
        // can come only from the reset.
        PressAt(99, 49);
        ReleaseAt(99, 49);
        StandIn::Cocoa::SetModifiers(0);
        EXPECT_DOUBLE_EQ(x.GetValue(), 0.5);
        EXPECT_DOUBLE_EQ(y.GetValue(), 0.5);
        EXPECT_DOUBLE_EQ(z.GetValue(), 2.0);
        EXPECT_EQ(xBegins.count, 1);
        EXPECT_EQ(zBegins.count, 1);
        StandIn::Cocoa::AdvanceTime(1.0);
    }
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

// The editing behaviour every knob, slider, pad and parameter text control
// shares: drags over the pixel range with fine steps on Shift, the reset
// click and the right-button reset, the wheel with its delayed end of
// gesture, the keys, and the fine-edit dialog, each change one edit gesture.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/macos/frame_window.h"
#include "gui/native_view.h"
#include "widgets/gui_invisible_param_knob.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::ArrowDown;
using Testing::ArrowLeft;
using Testing::ArrowRight;
using Testing::ArrowUp;
using Testing::Key;
using Testing::PageDown;
using Testing::PageUp;

// Adds a second, integer parameter to the fixture. Tests start on the fixture's continuous param,
// 0 to 1 with default 0.5. Those that call Stepped read stepped directly, because Value() stays
// with param.
class KnobControlsTest : public Testing::KnobFixture<CGUIInvisibleParamKnob>
{
protected:
    // An integer parameter 0..10 (11 positions) at the value.
    void Stepped(double value, double defaultValue = 5.0)
    {
        Testing::Describe(stepped, Objects::kParamTypeInteger, 0.0, 10.0, defaultValue, value);
        knob->GetControl().Connect(stepped);
        // Both ends count, so 0..10 gives 11 positions. A failed ASSERT leaves only this helper,
        // and the calling test runs on.
        ASSERT_EQ(knob->GetControl().GetStepsCount(), 11);
    }

    // A member rather than a local of Stepped, because the knob stays connected to it after the
    // helper returns.
    Objects::CCaptureParam stepped;
};

TEST_F(KnobControlsTest, ADragFollowsTheDistanceFromWhereItStarted)
{
    Press(70, 130);
    EXPECT_TRUE(Capturing());
    EXPECT_EQ(knob->GetPushableState().GetValue(), PushableWidget::kPushed);
    Move(70, 70); // 60 pixels up: the whole range
    EXPECT_DOUBLE_EQ(Value(), 1.0);
    Move(70, 40); // past the end
    EXPECT_DOUBLE_EQ(Value(), 1.0);
    // The value comes from the distance to the press point, (130 - 100) / 60 = 0.5. Adding up
    // clamped moves would give 0 here, as the 60 pixels back down from y 40 would use up the whole
    // range.
    Move(70, 100); // 30 pixels above the start
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    Move(100, 100); // sideways changes nothing
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    Release(100, 100);
    EXPECT_FALSE(Capturing());
    EXPECT_FALSE(knob->GetPushableState().IsPushed());
    EXPECT_EQ(begins->count, 1);
    EXPECT_EQ(ends->count, 1);
}

TEST_F(KnobControlsTest, AHorizontalKnobIncreasesToTheRight)
{
    knob->SetHorizontal(true);
    Press(60, 120);
    // Moving 60 pixels up is a full range for a vertical knob and must count for nothing here.
    // Only the 30 pixels to the right, 30 / 60, give the 0.5 below.
    Move(60, 60);
    EXPECT_DOUBLE_EQ(Value(), 0.0);
    Move(90, 60);
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    Release(90, 60);
}

TEST_F(KnobControlsTest, ThePixelRangeSetsTheDistanceOfTheWholeRangeAndZeroStopsDragging)
{
    knob->SetPixelRange(100);
    Press(70, 130);
    Move(70, 80);
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    Release(70, 80);
    // A range of zero must switch dragging off, not be divided by: 110 pixels of movement leave
    // the 0.5 of the first drag.
    knob->SetPixelRange(0);
    Press(70, 130);
    Move(70, 20);
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    Release(70, 20);
}

TEST_F(KnobControlsTest, ShiftDuringADragKeepsTheValueThenMovesItInFineSteps)
{
    Press(70, 130);
    Move(70, 100);
    ASSERT_DOUBLE_EQ(Value(), 0.5);
    Modifiers(NSEventModifierFlagShift);
    // Switching to fine steps has to start a new reference point at the current value. Measured
    // from the press with the fine range of 600, the same pointer would give 30 / 600 = 0.05 and
    // the knob would jump.
    Move(70, 100); // Shift down, the pointer still
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    Move(70, 94); // 6 pixels of 600
    EXPECT_NEAR(Value(), 0.51, 1e-12);
    Modifiers(0);
    // Leaving the fine mode sets the reference again: from the original press the value would be
    // 36 / 60 = 0.6 instead of 0.51.
    Move(70, 94); // Shift up, the pointer still
    EXPECT_NEAR(Value(), 0.51, 1e-12);
    Move(70, 88); // 6 pixels of 60 again
    EXPECT_NEAR(Value(), 0.61, 1e-12);
    Release(70, 88);
    EXPECT_EQ(begins->count, 1);
}

TEST_F(KnobControlsTest, AResetClickIsOneGestureWithoutDragOrPushedState)
{
    // Key 0 resets with Option and key 3 with Control. Each is also tried with the other's
    // modifier, which must give an ordinary drag.
    struct
    {
        int modifierKey;
        NSUInteger held;
        bool resets;
    } cases[] = {
        {0, NSEventModifierFlagOption, true},
        {0, NSEventModifierFlagControl, false},
        {3, NSEventModifierFlagControl, true},
        {3, NSEventModifierFlagOption, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modifierKey);
        // Past the double-click interval: each press is a first click.
        StandIn::Cocoa::AdvanceTime(1);
        param.SetValue(0.2);
        knob->GetMouseControl().SetResetModifierKey(c.modifierKey);
        // Made anew in each round, so it counts this case alone, while begins and ends run on
        // through the loop and need the differences below.
        Testing::CCounter pushed(knob->GetPushableState().GetPushedChangedEvent());
        const int beginsBefore = begins->count;
        const int endsBefore = ends->count;
        Modifiers(c.held);
        Press(70, 130);
        // A reset opens and closes its gesture within the press, whereas a drag holds it until the
        // release.
        EXPECT_EQ(Capturing(), !c.resets);
        EXPECT_EQ(knob->GetMouseControl().IsDragging(), !c.resets);
        Move(70, 124);
        Release(70, 124);
        Modifiers(0);
        // The drag case adds 6 pixels of 60 to 0.2. After a reset the same move must leave the
        // default alone.
        EXPECT_DOUBLE_EQ(Value(), c.resets ? 0.5 : 0.3);
        // A drag changes the pushed state twice, down and up.
        EXPECT_EQ(pushed.count, c.resets ? 0 : 2);
        EXPECT_EQ(begins->count - beginsBefore, 1);
        EXPECT_EQ(ends->count - endsBefore, 1);
    }
}

TEST_F(KnobControlsTest, ARightPressResetsAndItsReleaseEndsTheGesture)
{
    param.SetValue(0.9);
    Press(70, 120, 1);
    EXPECT_DOUBLE_EQ(Value(), 0.5);
    // Unlike the modifier click, the right-button reset keeps its gesture open until the button
    // comes up.
    EXPECT_TRUE(Capturing());
    Release(70, 120, 1);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(begins->count, 1);
}

TEST_F(KnobControlsTest, TheWheelStepsOnePositionPerUnitAndReverses)
{
    Focus();
    knob->GetMouseControl().SetWheelEndCaptureDelay(0);
    Stepped(5.0);
    Wheel(1);
    EXPECT_EQ(stepped.GetValue(), 6.0);
    Wheel(-3);
    EXPECT_EQ(stepped.GetValue(), 3.0);
    knob->GetMouseControl().SetReverseMouseWheel(true);
    Wheel(1);
    EXPECT_EQ(stepped.GetValue(), 2.0);
    // A continuous parameter moves by one pixel of the range per unit.
    knob->GetControl().Connect(param);
    knob->GetControl().SetStepsCount(-1);
    knob->GetMouseControl().SetReverseMouseWheel(false);
    // param was left at 0 while stepped was connected, so six units of 1/60 give 0.1.
    Wheel(6);
    EXPECT_NEAR(Value(), 0.1, 1e-12);
}

TEST_F(KnobControlsTest, AWheelBurstIsOneGestureThatEndsTwoToFourHundredMillisecondsAfterTheLastEvent)
{
    Focus();
    Wheel(1);
    EXPECT_TRUE(Capturing());
    StandIn::Cocoa::AdvanceTime(0.1);
    Wheel(1);
    // This reaches 299 ms. The tick at 200 ms saw the event at 100 ms and kept the gesture open.
    // The next advance reaches 501 ms, past the tick at 400 ms that closes it.
    StandIn::Cocoa::AdvanceTime(0.199);
    EXPECT_TRUE(Capturing());
    StandIn::Cocoa::AdvanceTime(0.202);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(begins->count, 1);
    EXPECT_EQ(ends->count, 1);
    EXPECT_NEAR(Value(), 2.0 / 60.0, 1e-12);

    // A lone event ends at the first tick.
    Wheel(1);
    StandIn::Cocoa::AdvanceTime(0.201);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(ends->count, 2);
}

TEST_F(KnobControlsTest, AKnobDeletedInAWheelGestureEndsItAndLeavesNoTimer)
{
    Focus();
    Wheel(1);
    ASSERT_TRUE(param.IsCapturing());
    // The counters listen to events of the knob's control, so they have to go before the knob
    // does.
    begins.reset();
    ends.reset();
    root->RemoveChild(knob);
    delete knob;
    knob = nullptr;
    EXPECT_FALSE(param.IsCapturing());
    // Runs past the ticks at 200 and 400 ms, where a timer left behind would call into the deleted
    // knob.
    StandIn::Cocoa::AdvanceTime(0.5);
}

TEST_F(KnobControlsTest, WithoutADelayEachWheelEventIsAGesture)
{
    Focus();
    knob->GetMouseControl().SetWheelEndCaptureDelay(0);
    Wheel(1);
    EXPECT_FALSE(Capturing());
    Wheel(1);
    EXPECT_EQ(begins->count, 2);
    EXPECT_EQ(ends->count, 2);
}

TEST_F(KnobControlsTest, ASinglePositionTakesNoStepAndNeverANaN)
{
    Focus();
    param.SetValue(0.25);
    // With one position, a spacing computed as range / (count - 1) would divide by zero. The wheel
    // and the key still open one gesture each.
    knob->GetControl().SetStepsCount(1);
    ASSERT_EQ(knob->GetControl().GetTickCount(), 1.0);
    knob->GetMouseControl().SetWheelEndCaptureDelay(0);
    Wheel(1);
    StandIn::Cocoa::PressKey(ArrowUp());
    EXPECT_FALSE(std::isnan(Value()));
    // The single position maps every write to the minimum; what matters is
    // that the value is a number.
    EXPECT_EQ(begins->count, 2);
}

TEST_F(KnobControlsTest, KeysStepPositionsAndAHeldKeyIsOneGesture)
{
    Focus();
    Stepped(5.0, 2.0);
    // The cases form a chain, each starting from the value the one before left: a page is five
    // positions, so PageUp goes from 5 to 10 and PageDown back to 5. Default 2 keeps a reset
    // distinct from the start value.
    const struct
    {
        StandIn::Cocoa::KeyStroke key;
        double value;
    } cases[] = {
        {ArrowUp(), 6}, {ArrowDown(), 5}, {ArrowRight(), 6}, {ArrowLeft(), 5}, {PageUp(), 10},
        {PageDown(), 5}, {Key("+"), 6},   {Key("-"), 5},     {Key("d"), 2},    {Key("D"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.characters);
        const int before = begins->count;
        StandIn::Cocoa::PressKey(c.key);
        EXPECT_EQ(stepped.GetValue(), c.value);
        EXPECT_EQ(begins->count - before, 1);
        EXPECT_FALSE(Capturing());
    }

    // Held: repeated downs, one gesture ended by the release.
    const int before = begins->count;
    // Starts from the 2 left by the reset, and each repeated key down steps once: 2 + 3 = 5.
    StandIn::Cocoa::KeyDown(ArrowUp());
    StandIn::Cocoa::KeyDown(ArrowUp());
    StandIn::Cocoa::KeyDown(ArrowUp());
    EXPECT_TRUE(Capturing());
    StandIn::Cocoa::KeyUp(ArrowUp());
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(stepped.GetValue(), 5.0);
    EXPECT_EQ(begins->count - before, 1);
}

TEST_F(KnobControlsTest, ReversedPlusRaisesTheValueWhileArrowUpLowersIt)
{
    Focus();
    Stepped(5.0);
    // Arrows move the position, which now runs against the value, while '+' and '-' follow the
    // value itself.
    knob->GetControl().SetReverse(true);
    StandIn::Cocoa::PressKey(Key("+"));
    EXPECT_EQ(stepped.GetValue(), 6.0);
    StandIn::Cocoa::PressKey(ArrowUp());
    EXPECT_EQ(stepped.GetValue(), 5.0);
    StandIn::Cocoa::PressKey(Key("-"));
    EXPECT_EQ(stepped.GetValue(), 4.0);
}

TEST_F(KnobControlsTest, AContinuousParameterStepsOnePixelOfTheKeyboardRange)
{
    Focus();
    StandIn::Cocoa::PressKey(ArrowUp());
    EXPECT_NEAR(Value(), 1.0 / 60.0, 1e-12);
    knob->SetPixelRange(10);
    // A page is five pixel steps, here 5 / 10 = 0.5 on top of the first step.
    StandIn::Cocoa::PressKey(PageUp());
    EXPECT_NEAR(Value(), 1.0 / 60.0 + 0.5, 1e-12);
}

TEST_F(KnobControlsTest, ADisabledKeyboardTakesNoKeyButLosingTheFocusEndsTheGesture)
{
    Focus();
    Stepped(5.0);
    StandIn::Cocoa::KeyDown(ArrowUp());
    ASSERT_TRUE(Capturing());
    knob->GetKeyboardControl().SetEnabled(false);
    // The disabled control ignores this release too, so the gesture opened by the key down stays
    // open until the focus goes.
    StandIn::Cocoa::KeyUp(ArrowUp());
    StandIn::Cocoa::PressKey(ArrowUp());
    EXPECT_EQ(stepped.GetValue(), 6.0);
    EXPECT_TRUE(Capturing());
    StandIn::Cocoa::RemoveFocus(window);
    EXPECT_FALSE(Capturing());
}

// Gives the dialog tests a plain window that ignores the control, so they check only when and
// where a dialog opens.
GUI::CWindow* NewFrameWindow(Controls::IParamControl&)
{
    return new GUI::CFrameWindow();
}

// Installs the window creator for each test. The setter returns the one it replaces, and TearDown
// puts that back so that later tests don't inherit this one.
class KnobDialogTest : public KnobControlsTest
{
protected:
    void SetUp() override
    {
        KnobControlsTest::SetUp();
        previous = SetParamFineEditDialogCreator(&NewFrameWindow);
    }
    void TearDown() override
    {
        SetParamFineEditDialogCreator(previous);
        KnobControlsTest::TearDown();
    }
    void DoubleClick(int x, int y)
    {
        StandIn::Cocoa::Click(window, NSMakePoint(x, y));
        StandIn::Cocoa::Click(window, NSMakePoint(x, y));
    }
    // Takes a point relative to the knob's corner, which lies at (50, 100) in the window: a click
    // at (70, 130) is (20, 30) here.
    Core::C2DPoint KnobOnScreen(int x, int y)
    {
        Core::C2DPoint point = knob->GetScreenPosition();
        point += Core::C2DPoint(x, y);
        return point;
    }

    CParamFineEditDialogCreator previous = nullptr;
};

TEST_F(KnobDialogTest, ADoubleClickOpensTheDialogAtThePointAndASecondReplacesIt)
{
    DoubleClick(70, 130);
    GUI::CWindow* first = knob->GetMouseControl().GetFineEditDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetNativeHandle(), nil);
    EXPECT_TRUE(first->IsVisible());
    EXPECT_EQ(first->GetPosition(), KnobOnScreen(20, 30));
    // Counted with the first dialog open. An equal count after the second one shows that the first
    // was replaced, not left beside it.
    const size_t windows = StandIn::Cocoa::GetVisibleWindows().size();
    // Past the double-click interval, so the next two clicks form a new pair.
    StandIn::Cocoa::AdvanceTime(2);
    DoubleClick(60, 110);
    GUI::CWindow* second = knob->GetMouseControl().GetFineEditDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPosition(), KnobOnScreen(10, 10));
    EXPECT_EQ(StandIn::Cocoa::GetVisibleWindows().size(), windows);
}

TEST_F(KnobDialogTest, TheEKeyOpensItAtTheWidgetsOrigin)
{
    Focus();
    StandIn::Cocoa::PressKey(Key("E"));
    GUI::CWindow* dialog = knob->GetKeyboardControl().GetFineEditDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetPosition(), KnobOnScreen(0, 0));
    // Mouse and keyboard controls each keep their own dialog, and each has its own switch.
    EXPECT_EQ(knob->GetMouseControl().GetFineEditDialog(), nullptr);
}

TEST_F(KnobDialogTest, SwitchedOffNeitherOpensIt)
{
    knob->GetMouseControl().SetFineEditDialogEnabled(false);
    knob->GetKeyboardControl().SetFineEditDialogEnabled(false);
    DoubleClick(70, 130);
    Focus();
    StandIn::Cocoa::PressKey(Key("e"));
    EXPECT_EQ(knob->GetMouseControl().GetFineEditDialog(), nullptr);
    EXPECT_EQ(knob->GetKeyboardControl().GetFineEditDialog(), nullptr);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

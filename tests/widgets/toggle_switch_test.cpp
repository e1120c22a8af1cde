// The momentary switches: held at the maximum in one gesture, released at
// the minimum; a double click is one press and release; dragging out
// releases and back in presses again; only Enter, the arrows and the page
// keys are theirs, and only while the keys are switched on.
#include "widgets/gui_param_toggle_switches.h"

#include <gtest/gtest.h>

#include "tests/gui/light_widget_test_support.h"
#include "tests/widgets/drawn_images.h"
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

class CSwitchUnderTest : public CGUIInvisibleParamToggleSwitch
{
public:
    // Accepts a timer provider and drops it, since the switch itself takes only the parameter.
    CSwitchUnderTest(ICaptureParam* param, System::ITimerProvider*) : CGUIInvisibleParamToggleSwitch(param) {}
};

// 40 x 40 at (50, 100); the parameter is continuous 0..1.
class ToggleSwitchTest : public Testing::KnobFixture<CSwitchUnderTest>
{
protected:
    // Clicks the centre of the switch, (50 + 20, 100 + 20). Passing true leaves the time where it
    // was, so the press follows the previous click closely enough to arrive as a double click.
    void Click(bool twice = false)
    {
        if (!twice)
            StandIn::Cocoa::AdvanceTime(1);
        Move(70, 120);
        Press(70, 120);
        Release(70, 120);
    }
    bool Pushed() { return knob->GetPushableState().IsPushed(); }
};

TEST_F(ToggleSwitchTest, HeldTheParameterIsAtItsMaximumReleasedAtItsMinimum)
{
    struct Case {
        unsigned type;
        double min, max;
        bool reversed;
        double held, released;
    };
    const Case cases[] = {
        {Objects::kParamTypeContinuous, 0.0, 1.0, false, 1.0, 0.0},
        {Objects::kParamTypeInteger, -5.0, 5.0, false, 5.0, -5.0},
        {Objects::kParamTypeContinuous, 2.0, 8.0, false, 8.0, 2.0},
        {Objects::kParamTypeInteger, -5.0, 5.0, true, -5.0, 5.0},
    };
    for (const Case& c : cases)
    {
        // The flag adds 1 to the maximum, so the reversed -5 to 5 case is traced as 6 and its
        // plain twin as 5.
        SCOPED_TRACE(c.max + c.reversed);
        Testing::Describe(param, c.type, c.min, c.max, c.min, c.min);
        knob->GetControl().SetReverse(c.reversed);
        // The counters run on through all the cases, so each round is measured from here. The same
        // base serves the ends, because every round closes the gesture it opened.
        const int before = begins->count;
        // Without this, the press would pair with the previous round's as a double click.
        StandIn::Cocoa::AdvanceTime(1);
        Move(70, 120);
        Press(70, 120);
        // Held means the control's upper end, so reversing the control swaps the values: -5 while
        // held and 5 after release.
        EXPECT_EQ(Value(), c.held);
        EXPECT_TRUE(Capturing());
        EXPECT_TRUE(Pushed());
        EXPECT_EQ(knob->GetPushableState().GetValue(), PushableWidget::kPushed);
        Release(70, 120);
        EXPECT_EQ(Value(), c.released);
        EXPECT_FALSE(Capturing());
        EXPECT_FALSE(Pushed());
        EXPECT_EQ(begins->count, before + 1);
        EXPECT_EQ(ends->count, before + 1);
    }
    // The control has two positions even over a continuous parameter.
    EXPECT_EQ(knob->GetControl().GetStepsCount(), 2);
}

TEST_F(ToggleSwitchTest, ADoubleClickIsOnePressAndOneReleaseNeverASecondPress)
{
    Testing::CCounter pushes(knob->GetPushableState().GetPushedChangedEvent());
    Click();
    Click(true); // the platform sends this second press as a double click
    EXPECT_EQ(Value(), 0.0);
    EXPECT_FALSE(Capturing());
    EXPECT_FALSE(Pushed());
    // Two clicks: two presses, two releases.
    EXPECT_EQ(begins->count, 2);
    EXPECT_EQ(ends->count, 2);
    // The event fires on the way in and on the way out, so two clicks give 2 * 2 = 4.
    EXPECT_EQ(pushes.count, 4);
}

TEST_F(ToggleSwitchTest, TheDoubleClickEventAloneIsAFullPressAndRelease)
{
    // Whatever button events a platform sends around it.
    GUI::IMouseTarget& target = *knob->GetMouseTarget();
    const GUI::Testing::CTestMouseEvent down(Core::C2DPoint(20, 20), true);
    const GUI::Testing::CTestMouseEvent up(Core::C2DPoint(20, 20));
    target.OnLeftDoubleClick(down);
    // Begin and end are both counted before any button-up arrives, so the double click handler has
    // done the whole press and release itself.
    EXPECT_EQ(begins->count, 1);
    EXPECT_EQ(ends->count, 1);
    // This button-up finds nothing held and must not end a second gesture.
    target.OnLeftButtonUp(up);
    target.OnLeftButtonDown(down);
    target.OnLeftButtonUp(up);
    target.OnLeftDoubleClick(down);
    target.OnLeftButtonUp(up);
    // One from the first double click, one from the plain press and one from the second double
    // click; the button-ups after the double clicks add nothing.
    EXPECT_EQ(begins->count, 3);
    EXPECT_EQ(ends->count, 3);
    EXPECT_EQ(Value(), 0.0);
    EXPECT_FALSE(knob->GetUserControl().IsPressed());
}

TEST_F(ToggleSwitchTest, LeavingReleasesAndComingBackWithTheButtonHeldPressesAgain)
{
    Move(70, 120);
    Press(70, 120);
    // Outside the switch, which spans 50 to 90 across and 100 to 140 down.
    Move(150, 150);
    EXPECT_EQ(Value(), 0.0);
    EXPECT_FALSE(Capturing());
    EXPECT_FALSE(Pushed());
    // The button is still down, so coming back opens a second gesture instead of resuming the
    // first.
    Move(70, 120);
    EXPECT_EQ(Value(), 1.0);
    EXPECT_TRUE(Capturing());
    EXPECT_TRUE(Pushed());
    Move(150, 150);
    Release(150, 150);
    // Released outside: no press when the pointer comes back.
    Move(70, 120);
    EXPECT_EQ(Value(), 0.0);
    EXPECT_FALSE(Capturing());
    // The two presses are the first one and the return with the button held; the last return adds
    // none.
    EXPECT_EQ(begins->count, 2);
    EXPECT_EQ(ends->count, 2);
}

TEST_F(ToggleSwitchTest, EnterTheArrowsAndThePageKeysHoldTheSwitch)
{
    // Key events reach the switch only while it has the focus.
    Focus();
    for (const auto& key : {Key("\r"), ArrowUp(), ArrowDown(), ArrowLeft(), ArrowRight(), PageUp(), PageDown()})
    {
        const int before = begins->count;
        StandIn::Cocoa::KeyDown(key);
        // A held key repeats its key-down; the repeat must not open another gesture, as the count
        // of one per key below confirms.
        StandIn::Cocoa::KeyDown(key); // repeat
        EXPECT_EQ(Value(), 1.0);
        EXPECT_TRUE(Pushed());
        StandIn::Cocoa::KeyUp(key);
        EXPECT_EQ(Value(), 0.0);
        EXPECT_FALSE(Capturing());
        EXPECT_EQ(begins->count, before + 1);
    }
    // Not its keys.
    for (const auto& key : {Key(" "), Key("d"), Key("+"), Key("\t")})
    {
        StandIn::Cocoa::KeyDown(key);
        EXPECT_EQ(Value(), 0.0);
        EXPECT_FALSE(Capturing());
        StandIn::Cocoa::KeyUp(key);
    }
    // Still the seven keys of the first loop: the four others opened no gesture.
    EXPECT_EQ(begins->count, 7);
}

TEST_F(ToggleSwitchTest, AKeyDoesNothingWhileTheMouseHoldsTheSwitchButItsKeyUpReleases)
{
    Focus();
    Move(70, 120);
    Press(70, 120);
    StandIn::Cocoa::KeyDown(ArrowUp());
    // The mouse opened this gesture; the key-down joins it without a begin of its own.
    EXPECT_EQ(begins->count, 1);
    // The key-up ends the gesture although the mouse button is still down.
    StandIn::Cocoa::KeyUp(ArrowUp());
    EXPECT_EQ(Value(), 0.0);
    EXPECT_FALSE(Capturing());
    Release(70, 120);
    EXPECT_EQ(begins->count, 1);
    // The mouse release comes after the gesture has ended, so it must not end it again.
    EXPECT_EQ(ends->count, 1);
}

TEST_F(ToggleSwitchTest, WithTheKeysOffKeysPassThroughAndTheMouseStillWorks)
{
    Focus();
    // Switches off the keyboard side alone; the mouse handling does not depend on it.
    knob->GetUserControl().SetEnabled(false);
    StandIn::Cocoa::KeyDown(Key("\r"));
    EXPECT_EQ(Value(), 0.0);
    StandIn::Cocoa::KeyUp(Key("\r"));
    EXPECT_EQ(begins->count, 0);
    Move(70, 120);
    Press(70, 120);
    EXPECT_EQ(Value(), 1.0);
    Release(70, 120);
    EXPECT_EQ(Value(), 0.0);
    EXPECT_EQ(begins->count, 1);
}

TEST_F(ToggleSwitchTest, LosingTheFocusReleasesASwitchAKeyHolds)
{
    Focus();
    StandIn::Cocoa::KeyDown(ArrowUp());
    EXPECT_TRUE(Capturing());
    // No key-up is sent: losing the focus must close the gesture itself, or the parameter would
    // stay at its maximum.
    knob->SetFocus(false);
    EXPECT_EQ(Value(), 0.0);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(ends->count, 1);
}

TEST_F(ToggleSwitchTest, ThePointerComingInLeavesASwitchAKeyHolds)
{
    Focus();
    // Parks the pointer outside first, so that the later move really enters the switch.
    Move(150, 150);
    StandIn::Cocoa::KeyDown(ArrowUp());
    Move(70, 120);
    // Entering without the mouse button must not be taken for a release; the key goes on holding
    // until its key-up.
    EXPECT_EQ(Value(), 1.0);
    EXPECT_TRUE(Capturing());
    StandIn::Cocoa::KeyUp(ArrowUp());
    EXPECT_EQ(Value(), 0.0);
    EXPECT_EQ(ends->count, 1);
}

class CImageSwitchUnderTest : public CGUIImageParamToggleSwitch
{
public:
    CImageSwitchUnderTest(ICaptureParam* param, System::ITimerProvider*) : CGUIImageParamToggleSwitch(param)
    {
        for (int state = 0; state < CPushableImageWidgetGraphics::kStatesCount; ++state)
            GetImageGraphics().SetImage(state, Testing::FilledImage(30, 20, 0.2 * state, 1.0, 1.0), nullptr);
    }
};

class ImageToggleSwitchTest : public Testing::KnobFixture<CImageSwitchUnderTest>
{
};

TEST_F(ImageToggleSwitchTest, ShowsThePushedImageWhileHeld)
{
    knob->GetImageGraphics().FitSizeToImages();
    EXPECT_EQ(knob->GetSize(), Core::C2DSize(30, 20));
    // After the fit the switch spans 50 to 80 across and 100 to 120 down, so the other tests'
    // point (70, 120) would lie on its lower edge; (60, 110) is well inside.
    Move(60, 110);
    EXPECT_EQ(knob->GetImageGraphics().GetImageIndex(), PushableWidget::kHovered);
    Press(60, 110);
    EXPECT_EQ(knob->GetImageGraphics().GetImageIndex(), PushableWidget::kPushed);
    EXPECT_EQ(Value(), 1.0);
    Release(60, 110);
    // The pointer has not moved, so the release returns to the hovered image and not to the normal
    // one.
    EXPECT_EQ(knob->GetImageGraphics().GetImageIndex(), PushableWidget::kHovered);
    EXPECT_EQ(Value(), 0.0);
    knob->SetEnabled(false);
    // Disabled wins over hovered, with the pointer still over the switch.
    EXPECT_EQ(knob->GetImageGraphics().GetImageIndex(), PushableWidget::kDisabled);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

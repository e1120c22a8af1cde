// The action buttons: a click runs the action once, at the release and only
// over the button (or at the press when set so), a right click runs the
// right action, Enter runs at key up, and the button is enabled exactly
// while its left action is.
#include <gtest/gtest.h>

#include "datamodel/objects/action.h"
#include "platform/cocoa/driver.h"
#include "widgets/gui_image_action_button.h"
#include "widgets/gui_invisible_action_button.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::Key;

// Counts its runs in an int owned by the test, so that int has to outlive the command.
class CCountingCommand : public Core::ICommand
{
public:
    explicit CCountingCommand(int& runs) : m_runs(runs) {}
    void Execute() override { ++m_runs; }

private:
    int& m_runs;
};

// The fixture's widget shape: (parameter, timers), and the gesture counted is
// the left action control's.
class CButtonUnderTest : public CGUIInvisibleActionButton
{
public:
    CButtonUnderTest(ICaptureParam*, System::ITimerProvider*) : CGUIInvisibleActionButton(nullptr, nullptr) {}
    Controls::CActionControl& GetControl() { return GetActionControl(); }
};

// Connects a counting action to each of the button's two controls, so a test can tell which one
// ran and how often.
class ActionButtonTest : public Testing::KnobFixture<CButtonUnderTest>
{
protected:
    void SetUp() override
    {
        KnobFixture::SetUp();
        knob->GetActionControl().Connect(left);
        knob->GetRightActionControl().Connect(right);
    }
    void Click(int x = 70, int y = 120, int button = 0)
    {
        StandIn::Cocoa::AdvanceTime(1);
        Move(x, y);
        Press(x, y, button);
        Release(x, y, button);
    }

    // The counters are declared before the actions, so they exist when the commands bind to them
    // and are destroyed after them.
    int leftRuns = 0;
    int rightRuns = 0;
    Objects::CAction left{new CCountingCommand(leftRuns)};
    Objects::CAction right{new CCountingCommand(rightRuns)};
};

TEST_F(ActionButtonTest, AClickRunsTheActionOnceAtTheReleaseOverTheButton)
{
    Move(70, 120);
    Press(70, 120);
    EXPECT_EQ(leftRuns, 0);
    EXPECT_TRUE(Capturing());
    // A left press captures the right control as well, though only the left action runs at the
    // release.
    EXPECT_TRUE(knob->GetRightActionControl().IsCapturing());
    EXPECT_EQ(knob->GetPushableState().GetValue(), PushableWidget::kPushed);
    Release(70, 120);
    EXPECT_EQ(leftRuns, 1);
    EXPECT_FALSE(Capturing());
    EXPECT_FALSE(knob->GetRightActionControl().IsCapturing());

    // Out and back in, released inside: once.
    StandIn::Cocoa::AdvanceTime(1);
    Press(70, 120);
    Move(150, 150);
    // Leaving with the button held gives up the capture and the pushed look; coming back takes the
    // capture again without a new press.
    EXPECT_FALSE(Capturing());
    EXPECT_FALSE(knob->GetPushableState().IsPushed());
    Move(70, 120);
    EXPECT_TRUE(Capturing());
    Release(70, 120);
    EXPECT_EQ(leftRuns, 2);

    // Released outside: nothing.
    StandIn::Cocoa::AdvanceTime(1);
    Press(70, 120);
    Move(150, 150);
    Release(150, 150);
    EXPECT_EQ(leftRuns, 2);
    EXPECT_FALSE(Capturing());
    // Every gesture that began has ended, counting those broken off by leaving the button and the
    // one released outside.
    EXPECT_EQ(begins->count, ends->count);
    EXPECT_EQ(rightRuns, 0);
}

TEST_F(ActionButtonTest, ExecuteOnMouseDownRunsAtThePress)
{
    knob->GetUserControl().SetExecuteOnMouseDown(true);
    Move(70, 120);
    Press(70, 120);
    EXPECT_EQ(leftRuns, 1);
    Move(150, 150);
    Release(150, 150);
    // Still one: the action ran at the press, and neither leaving nor the release runs it again or
    // takes it back.
    EXPECT_EQ(leftRuns, 1);
}

TEST_F(ActionButtonTest, ARightClickRunsTheRightActionAndShowsPushed)
{
    Move(70, 120);
    // The last argument picks the mouse button, 1 being the right one here.
    Press(70, 120, 1);
    EXPECT_TRUE(knob->GetPushableState().IsPushed());
    Release(70, 120, 1);
    EXPECT_EQ(rightRuns, 1);
    EXPECT_EQ(leftRuns, 0);
    EXPECT_FALSE(knob->GetPushableState().IsPushed());
}

TEST_F(ActionButtonTest, EnterRunsAtKeyUpUnlessKeysAreOff)
{
    Focus();
    StandIn::Cocoa::KeyDown(Key("\r"));
    // A second key down with no key up between, as a held key repeats: the release below still
    // counts as one run.
    StandIn::Cocoa::KeyDown(Key("\r"));
    EXPECT_EQ(leftRuns, 0);
    StandIn::Cocoa::KeyUp(Key("\r"));
    EXPECT_EQ(leftRuns, 1);
    // Disabling the user control cuts off the keys alone; the left action itself stays enabled.
    knob->GetUserControl().SetEnabled(false);
    StandIn::Cocoa::PressKey(Key("\r"));
    EXPECT_EQ(leftRuns, 1);
}

TEST_F(ActionButtonTest, TheButtonFollowsTheEnabledStateOfItsLeftAction)
{
    EXPECT_TRUE(knob->IsEnabled());
    left.SetEnabled(false);
    EXPECT_FALSE(knob->IsEnabled());
    // The pushable state has to follow along with IsEnabled, since it is what selects the look.
    EXPECT_EQ(knob->GetPushableState().GetValue(), PushableWidget::kDisabled);
    // The right action stays disabled while the left one comes back, so the button being enabled
    // can only be due to the left.
    right.SetEnabled(false);
    left.SetEnabled(true);
    EXPECT_TRUE(knob->IsEnabled());

    // Without a left action the button starts disabled, even with a right action given, and its
    // image index is that of the disabled state.
    CGUIImageActionButton unbound(nullptr, &right);
    EXPECT_FALSE(unbound.IsEnabled());
    EXPECT_EQ(unbound.GetImageGraphics().GetImageIndex(), PushableWidget::kDisabled);
    // Connecting an action later is enough to enable the button; it need not be given at
    // construction.
    unbound.GetActionControl().Connect(left);
    EXPECT_TRUE(unbound.IsEnabled());
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

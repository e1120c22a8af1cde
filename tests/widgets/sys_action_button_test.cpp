/*
 * Checks a native push button bound to an action: the action supplies the title and the enabled
 * state, and a click runs the action's command. The button is created inside a plain parent in a
 * test window, and its state is read both from the widget and from the native control, so a change
 * that reaches just one of them fails. Clicks go through the simulated window, apart from one
 * direct call to the click handler.
 */
#include "widgets/gui_sys_action_button.h"

#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/action.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::CCounter;

// Counts its runs and whether the button's gesture was open during each.
class CRecordingCommand : public Core::ICommand
{
public:
    void Execute() override
    {
        ++runs;
        // Asked during the run itself, because the gesture is closed again by the time the click
        // returns. With no control set, runs are counted and nothing else.
        if (control != nullptr && control->IsCapturing())
            ++runsInGesture;
    }
    int runs = 0;
    int runsInGesture = 0;
    // Points into a button local to one test, so it is valid only as long as that button lives.
    const Controls::CActionControl* control = nullptr;
};

class SysActionButtonTest : public GUI::Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(parent, content, 0, 0, 200, 100));
        first.GetWritableInfo().SetName("Save");
        second.GetWritableInfo().SetName("Load");
    }
    // The button at (10, 10), 80 by 25, in the window.
    bool Place(CGUISysActionButton& button)
    {
        button.SetPosition(Core::C2DPoint(10, 10));
        return button.Create(&parent);
    }
    std::string NativeTitle(CGUISysActionButton& button)
    {
        return StandIn::Cocoa::GetControlProperty(button.GetNativeHandle(), "title");
    }
    bool NativeEnabled(CGUISysActionButton& button)
    {
        return objc_msgSend<BOOL>(button.GetNativeHandle(), GUI::Testing::Sel("isEnabled")) != NO;
    }
    void ClickButton()
    {
        // Moves time on so that successive calls stay separate clicks. The point (30, 20) lies
        // inside the button, which spans 10 to 90 across and 10 to 35 down.
        StandIn::Cocoa::AdvanceTime(2);
        StandIn::Cocoa::Click(window, NSMakePoint(30, 20));
    }

    GUI::Testing::CPlainWidget parent;
    // Declared before the action that keeps its address, so it is destroyed after it.
    CRecordingCommand firstRuns;
    Objects::CAction first{&firstRuns, false};
    Objects::CAction second;
};

TEST_F(SysActionButtonTest, TheTitleIsTheActionsNameAndFollowsANewAction)
{
    CGUISysActionButton button(&first);
    ASSERT_TRUE(Place(button));
    EXPECT_STREQ(button.GetText(), "Save");
    EXPECT_EQ(NativeTitle(button), "Save");

    // Connecting a second action replaces the first without a disconnect in between.
    button.GetActionControl().Connect(second);
    EXPECT_STREQ(button.GetText(), "Load");
    EXPECT_EQ(NativeTitle(button), "Load");
    // A renamed action renames the button.
    second.GetWritableInfo().SetName("Load preset");
    EXPECT_EQ(NativeTitle(button), "Load preset");
    // Unbinding leaves the last title.
    button.GetActionControl().Disconnect();
    EXPECT_STREQ(button.GetText(), "Load preset");
}

TEST_F(SysActionButtonTest, TheButtonIsEnabledExactlyWhenItsActionIs)
{
    CGUISysActionButton button(&first);
    ASSERT_TRUE(Place(button));
    EXPECT_TRUE(button.IsEnabled());
    first.SetEnabled(false);
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_FALSE(NativeEnabled(button));
    ClickButton();
    // The click lands on the disabled button, and the command must not run.
    EXPECT_EQ(firstRuns.runs, 0);
    first.SetEnabled(true);
    EXPECT_TRUE(button.IsEnabled());
    EXPECT_TRUE(NativeEnabled(button));
}

TEST_F(SysActionButtonTest, AClickRunsTheActionOnceInsideTheControlsGesture)
{
    CGUISysActionButton button(&first);
    // Lets the command look at this button's gesture while it runs.
    firstRuns.control = &button.GetActionControl();
    ASSERT_TRUE(Place(button));
    CCounter begins(button.GetActionControl().GetBeginCaptureEvent());
    CCounter ends(button.GetActionControl().GetEndCaptureEvent());
    ClickButton();
    EXPECT_EQ(firstRuns.runs, 1);
    // Equal to the number of runs: the gesture opens before the command and closes after it.
    EXPECT_EQ(firstRuns.runsInGesture, 1);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(button.GetActionControl().IsCapturing());
    // The clicked event still reaches other listeners.
    CCounter clicks(button.GetClickedEvent());
    ClickButton();
    EXPECT_EQ(firstRuns.runs, 2);
    // The counter joined after the first click, so it sees one click where the command has seen
    // two.
    EXPECT_EQ(clicks.count, 1);
}

TEST_F(SysActionButtonTest, WithoutActionTheButtonIsDisabledAndAClickDoesNothing)
{
    // A button built without an action starts with an empty title, unlike one that is disconnected
    // later and keeps its last title.
    CGUISysActionButton button(nullptr);
    ASSERT_TRUE(Place(button));
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_STREQ(button.GetText(), "");
    CCounter begins(button.GetActionControl().GetBeginCaptureEvent());
    // Even a click the platform would not deliver runs nothing.
    button.OnClicked();
    // Not even an empty gesture may be opened when there is no action to run.
    EXPECT_EQ(begins.count, 0);
    // Connecting an action later brings both the enabled state and the title.
    button.GetActionControl().Connect(first);
    EXPECT_TRUE(button.IsEnabled());
    EXPECT_STREQ(button.GetText(), "Save");
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

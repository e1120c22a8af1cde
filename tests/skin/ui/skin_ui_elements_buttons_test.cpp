// IMAGE_ACTION_BUTTON and INVISIBLE_ACTION_BUTTON loaded from skins: the
// binding of both actions at link time, "action" over "action_id", the
// enabled state following the action, runs on click and the skin's capture
// count.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/containers/iterators.h"
#include "datamodel/objects/action.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin/ui/gui_skin_data.h"
#include "tests/skin/ui/skin_ui_test_support.h"
#include "widgets/gui_image_action_button.h"
#include "widgets/gui_invisible_action_button.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIImageActionButton;
using DataModel::GUIWidgets::CGUIInvisibleActionButton;
using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

// Counts into an integer of the caller's rather than a member, so a test can read the count after
// the command has been handed to a CAction. That integer must outlive the command.
class CCountingCommand : public Core::ICommand
{
public:
    explicit CCountingCommand(int& runs) : m_runs(runs) {}
    void Execute() override { ++m_runs; }

private:
    int& m_runs;
};

// Searches depth first and tests a widget before its children, so the first match in tree order
// wins. A null widget gives null, which lets callers pass the root unchecked.
template <typename Widget>
Widget* FindWidget(GUI::ILightWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<Widget*>(widget))
        return found;
    // The iterator is created for this caller, so the unique_ptr frees it on the early return
    // inside the loop as well. Each level of the recursion holds its own.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (Widget* found = FindWidget<Widget>(&children->GetItem()))
            return found;
    return nullptr;
}

class ActionButtonElementTest : public Testing::SkinWidgetTest
{
protected:
    // The widget is destroyed while its window still exists, because its native view was created
    // inside that window. The actions are fixture members and are destroyed after TearDown, so
    // they outlive the skin linked to them.
    void TearDown() override
    {
        widget.reset();
        if (window != nil) {
            objc_msgSend<void>(window, Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }
    // The model holds the actions "go" and "back" (not owned) when the skin
    // links.
    bool Load(const std::string& body)
    {
        // Unloading first lets a test call Load repeatedly. The actions are then added again
        // before LoadSkinFile, because the element's action names are resolved during that call.
        widget->UnloadSkin();
        ISkinModel& model = widget->GetSkinData().GetSkinModel();
        model.AddAction("go", static_cast<DataModel::Objects::IConstActionWrapper*>(&go), nullptr, 0);
        model.AddAction("back", static_cast<DataModel::Objects::IConstActionWrapper*>(&back), nullptr, 0);
        const std::string path = Write("skin.xml", "<SKIN width='200' height='200'>" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    template <typename Widget>
    Widget* Find()
    {
        return FindWidget<Widget>(widget->GetRootLightWidget());
    }
    // Adds the button's native position to an offset inside it, so the mouse tests don't depend on
    // where the layout puts the button.
    NSPoint At(GUI::ILightWidget& button, int x, int y)
    {
        const Core::C2DPoint origin = button.GetNativePosition();
        return NSMakePoint(origin.x + x, origin.y + y);
    }

    // Stays nil in tests that only load a skin; TearDown checks for that.
    id window = nil;
    // The counters must stand before the actions: members are initialised in order, and the
    // commands given to the actions keep references to them.
    int goRuns = 0;
    int backRuns = 0;
    DataModel::Objects::CAction go{new CCountingCommand(goRuns)};
    DataModel::Objects::CAction back{new CCountingCommand(backRuns)};
};

TEST_F(ActionButtonElementTest, ActionWinsOverActionIdAndTheRightClickRunsItsOwn)
{
    // Mouse input needs a native view in a window, so both are made before the skin is loaded.
    window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 200, 200));
    objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
    ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    // The two left click attributes disagree on purpose: if action_id won, GetAction would return
    // &back instead of &go.
    ASSERT_TRUE(Load("<INVISIBLE_ACTION_BUTTON action='go' action_id='back' right_click_action_id='back' "
                     "width='40' height='30'/>"))
        << ::testing::PrintToString(Messages());
    auto* button = Find<CGUIInvisibleActionButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetActionControl().GetAction(), &go);
    EXPECT_TRUE(button->IsEnabled());

    StandIn::Cocoa::MoveMouse(window, At(*button, 10, 10));
    StandIn::Cocoa::PressMouse(window, At(*button, 10, 10));
    // An open press counts as a gesture of the skin.
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 1);
    StandIn::Cocoa::ReleaseMouse(window, At(*button, 10, 10));
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 0);
    EXPECT_EQ(goRuns, 1);
    StandIn::Cocoa::AdvanceTime(1);
    // The last argument 1 presses the right button: this click takes backRuns from 0 to 1 and
    // leaves goRuns at 1.
    StandIn::Cocoa::PressMouse(window, At(*button, 10, 10), 1);
    StandIn::Cocoa::ReleaseMouse(window, At(*button, 10, 10), 1);
    EXPECT_EQ(backRuns, 1);
    EXPECT_EQ(goRuns, 1);

    // Only the action is changed here, so the button must take its enabled state from it.
    go.SetEnabled(false);
    EXPECT_FALSE(button->IsEnabled());
}

TEST_F(ActionButtonElementTest, AButtonNamingNoActionStaysDisabled)
{
    // Leaving the action out is allowed and gives a disabled button, while naming an id the model
    // doesn't hold fails the whole load.
    const struct
    {
        const char* element;
        bool loads;
    } cases[] = {
        {"<IMAGE_ACTION_BUTTON/>", true},
        {"<IMAGE_ACTION_BUTTON action_id='nothing'/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_EQ(Load(c.element), c.loads);
        // Runs after a failed load too, where the result isn't used.
        auto* button = Find<CGUIImageActionButton>();
        if (!c.loads) {
            EXPECT_TRUE(Boxes().size() == 1u);
            continue;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->IsEnabled());
        EXPECT_EQ(button->GetImageGraphics().GetImageIndex(), 0);
    }
}

TEST_F(ActionButtonElementTest, TheSwitchesOfTheControl)
{
    ASSERT_TRUE(Load("<IMAGE_ACTION_BUTTON action_id='go' execute_on_mouse_down='1' default_keys_enabled='0'/>"))
        << ::testing::PrintToString(Messages());
    auto* button = Find<CGUIImageActionButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetUserControl().IsExecuteOnMouseDown());
    EXPECT_FALSE(button->GetUserControl().IsEnabled());
    // Only the '1' above switches the flag on; 'yes' loads without an error but leaves it off.
    // With default_keys_enabled left out, the control is enabled.
    ASSERT_TRUE(Load("<IMAGE_ACTION_BUTTON action_id='go' execute_on_mouse_down='yes'/>"));
    // The second Load replaced the skin, so the button must be looked up again.
    button = Find<CGUIImageActionButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->GetUserControl().IsExecuteOnMouseDown());
    EXPECT_TRUE(button->GetUserControl().IsEnabled());
}

} // namespace
} // namespace Orrin::AppEngine

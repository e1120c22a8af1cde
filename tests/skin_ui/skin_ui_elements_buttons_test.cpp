// IMAGE_ACTION_BUTTON and INVISIBLE_ACTION_BUTTON loaded from skins: the
// binding of both actions at link time, "action" over "action_id", the
// enabled state following the action, runs on click and the skin's capture
// count.
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/containers/iterators.h"
#include "datamodel/objects/action.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/skin_ui/skin_ui_test_support.h"
#include "tests/support/reference_image.h"
#include "widgets/gui_image_action_button.h"
#include "widgets/gui_invisible_action_button.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIImageActionButton;
using DataModel::GUIWidgets::CGUIInvisibleActionButton;
using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

// Counts its runs in an int that belongs to the fixture. It holds a reference, so the counter has
// to outlive the action that was given the command.
class CCountingCommand : public Core::ICommand
{
public:
    explicit CCountingCommand(int& runs) : m_runs(runs) {}
    void Execute() override { ++m_runs; }

private:
    int& m_runs;
};

// Searches the tree depth first and returns the first match. A widget is tested before its
// children, so with two buttons in a row the first one is found. A null widget gives null, which
// covers a skin without a root.
template <typename Widget>
Widget* FindWidget(GUI::ILightWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<Widget*>(widget))
        return found;
    // The caller owns the iterator that CreateChildrenIterator returns. Each level of the
    // recursion holds its own until its subtree is searched.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (Widget* found = FindWidget<Widget>(&children->GetItem()))
            return found;
    return nullptr;
}

// Loads skins whose markup can name the actions "go" and "back", and counts how often each one
// runs. A test that clicks or draws makes its own window first; the others work on the widget
// without one.
class ActionButtonElementTest : public Testing::SkinWidgetTest
{
protected:
    // The widget goes first, since it may sit in the window's content view. The window follows,
    // then the base class. The two actions are members, so they are still alive while the widget
    // and its skin are taken down.
    void TearDown() override
    {
        widget.reset();
        // A test that opened no window leaves this nil.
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
        // A test may call Load several times. Each call unloads the old skin, adds both actions
        // again and only then reads the file, because an action_id is looked up during the load.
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
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    // Turns an offset inside the button into the point that the mouse functions take. An offset of
    // (10, 10) falls inside the 40 by 30 button of the click test.
    NSPoint At(GUI::ILightWidget& button, int x, int y)
    {
        const Core::C2DPoint origin = button.GetNativePosition();
        return NSMakePoint(origin.x + x, origin.y + y);
    }

    id window = nil;
    // The counters are declared before the actions, so they are initialised before the commands
    // bind to them and destroyed after the actions are gone.
    int goRuns = 0;
    int backRuns = 0;
    DataModel::Objects::CAction go{new CCountingCommand(goRuns)};
    DataModel::Objects::CAction back{new CCountingCommand(backRuns)};
};

// The element names "go" in action and "back" in action_id, so the action the button ends up with
// tells which attribute won.
TEST_F(ActionButtonElementTest, ActionWinsOverActionIdAndTheRightClickRunsItsOwn)
{
    window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 200, 200));
    objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
    ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    ASSERT_TRUE(Load("<INVISIBLE_ACTION_BUTTON action='go' action_id='back' right_click_action_id='back' "
                     "width='40' height='30'/>"))
        << ::testing::PrintToString(Messages());
    auto* button = Find<CGUIInvisibleActionButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetActionControl().GetAction(), &go);
    EXPECT_TRUE(button->IsEnabled());

    // The mouse moves onto the button before the press, as a real pointer would.
    StandIn::Cocoa::MoveMouse(window, At(*button, 10, 10));
    StandIn::Cocoa::PressMouse(window, At(*button, 10, 10));
    // An open press counts as a gesture of the skin.
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 1);
    StandIn::Cocoa::ReleaseMouse(window, At(*button, 10, 10));
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 0);
    EXPECT_EQ(goRuns, 1);
    // Time moves on between the left click and the right click.
    StandIn::Cocoa::AdvanceTime(1);
    // The last argument 1 selects the right button; the presses above leave it out and use the
    // left one.
    StandIn::Cocoa::PressMouse(window, At(*button, 10, 10), 1);
    StandIn::Cocoa::ReleaseMouse(window, At(*button, 10, 10), 1);
    // The right click ran "back" once, and goRuns keeps the 1 from the left click, so neither
    // click ran the other's action.
    EXPECT_EQ(backRuns, 1);
    EXPECT_EQ(goRuns, 1);

    // The action is disabled after the skin was linked. The button follows without a reload.
    go.SetEnabled(false);
    EXPECT_FALSE(button->IsEnabled());
}

// Leaving the action out is allowed and gives a disabled button. Naming an action the model does
// not have fails the whole load.
TEST_F(ActionButtonElementTest, AButtonNamingNoActionStaysDisabled)
{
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
        auto* button = Find<CGUIImageActionButton>();
        // A failed load is reported in exactly one message box. There is no button to examine, so
        // the loop goes on.
        if (!c.loads) {
            EXPECT_TRUE(Boxes().size() == 1u);
            continue;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->IsEnabled());
        EXPECT_EQ(button->GetImageGraphics().GetImageIndex(), 0);
    }
}

// '1' and '0' switch the two attributes. The value 'yes' does not count as true, so
// execute_on_mouse_down stays off, and default_keys_enabled is on when left out.
TEST_F(ActionButtonElementTest, TheSwitchesOfTheControl)
{
    ASSERT_TRUE(Load("<IMAGE_ACTION_BUTTON action_id='go' execute_on_mouse_down='1' default_keys_enabled='0'/>"))
        << ::testing::PrintToString(Messages());
    auto* button = Find<CGUIImageActionButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetUserControl().IsExecuteOnMouseDown());
    EXPECT_FALSE(button->GetUserControl().IsEnabled());
    ASSERT_TRUE(Load("<IMAGE_ACTION_BUTTON action_id='go' execute_on_mouse_down='yes'/>"));
    // The button has to be looked up again, because the second Load unloaded the skin that the
    // first pointer came from.
    button = Find<CGUIImageActionButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->GetUserControl().IsExecuteOnMouseDown());
    EXPECT_TRUE(button->GetUserControl().IsEnabled());
}

} // namespace
} // namespace Orrin::AppEngine

namespace Orrin::AppEngine {
namespace {

// A square of one colour with a white mark in its top-left quarter, so that
// a flipped or shifted image shows.
void WriteSquare(const std::string& path, int size, double red, double green, double blue)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // At size 16 the mark is 4 by 4 pixels and runs from (2, 2) to (6, 6).
    cairo_rectangle(cr, 2, 2, size / 4.0, size / 4.0);
    cairo_fill(cr);
    cairo_destroy(cr);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// Two frames, one above the other: a dark one, then a light one with a bar.
void WriteTwoFrames(const std::string& path, int size)
{
    // At size 16 the picture is 16 by 32: the first frame fills rows 0 to 15 and the second rows
    // 16 to 31.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size * 2);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
    cairo_rectangle(cr, 0, 0, size, size);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.95, 0.85, 0.3);
    cairo_rectangle(cr, 0, size, size, size);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    // At size 16 the bar starts at (4, 18) and is 8 by 12, which leaves 2 rows of the light colour
    // above and below it.
    cairo_rectangle(cr, size / 4.0, size + 2, size / 2.0, size - 4);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// The parameter is the scale of the screen.
class ButtonImageTest : public ActionButtonElementTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ButtonImageTest, EachButtonShowsTheImageOfItsState)
{
    // The screen gets its scale before the window is made on it.
    StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), GetParam());
    // The window fits the row exactly: five 16-pixel images, four gaps of 2 and a margin of 2 at
    // both ends make 92, and 16 plus two margins make 20.
    window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 92, 20));
    objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
    ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    // The skin names only b.png. The pictures for the other states lie beside it under a suffix,
    // each in its own colour, so the snapshot shows which one was picked.
    WriteSquare(folder / "b.png", 16, 0.2, 0.3, 0.8);
    WriteSquare(folder / "b_disabled.png", 16, 0.5, 0.5, 0.5);
    WriteSquare(folder / "b_hover.png", 16, 0.2, 0.7, 0.3);
    WriteSquare(folder / "b_focus.png", 16, 0.8, 0.8, 0.2);
    WriteSquare(folder / "b_pushed.png", 16, 0.8, 0.2, 0.2);
    WriteTwoFrames(folder / "strip.png", 16);

    // Load is not used here because this skin needs its own size and a white background.
    widget->UnloadSkin();
    Model().AddAction("go", static_cast<DataModel::Objects::IConstActionWrapper*>(&go), nullptr, 0);
    const std::string path =
        Write("skin.xml", "<SKIN width='92' height='20' background_color='#ffffff'>"
                          "<PARAM id='on' min='0' max='1' default='1'/><PARAM id='off' min='0' max='1'/>"
                          "<ROW h_margin='2' v_margin='2' spacing='2'>"
                          "<IMAGE_ACTION_BUTTON action_id='go' image='b.png' default_keys_enabled='0'/>"
                          "<IMAGE_ACTION_BUTTON image='b.png'/>"
                          "<IMAGE_ACTION_BUTTON action_id='go' image='b.png'/>"
                          "<IMAGE_PARAM_BUTTON param_id='on' image='strip.png'/>"
                          "<IMAGE_PARAM_BUTTON param_id='off' image='strip.png'/></ROW></SKIN>");
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0)) << ::testing::PrintToString(Messages());
    // Held on the third: it shows pushed; the first is plain, the second
    // has no action and shows disabled; the parameter buttons show the
    // frame of their value.
    const NSPoint third = NSMakePoint(2 + 2 * 18 + 8, 10);
    StandIn::Cocoa::MoveMouse(window, third);
    // The button stays down until the snapshot is taken; a release before that would lose the
    // pushed state.
    StandIn::Cocoa::PressMouse(window, third);
    StandIn::Cocoa::RunUntilIdle();
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyViewSnapshot(widget->GetNativeHandle());
    ASSERT_NE(snapshot, nullptr);
    // Each scale has its own reference picture, named with 1x or 2x.
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage(
        "skin_ui/button_states_" + std::to_string(GetParam()) + "x.png", snapshot, 2));
    cairo_surface_destroy(snapshot);
    // Releasing over the same button completes the click. The first button is bound to "go" too,
    // but the action runs only once.
    StandIn::Cocoa::ReleaseMouse(window, third);
    EXPECT_EQ(goRuns, 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, ButtonImageTest, ::testing::Values(1, 2));

} // namespace
} // namespace Orrin::AppEngine

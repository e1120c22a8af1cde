/*
 * Drives an editable string field with simulated mouse and keyboard input and checks the panel it
 * opens, the string behind it and the text it shows. The fixture hosts one field in a 200 by 200
 * window. A click opens the edit panel at the clicked point, and typing there reaches the string
 * and then the field. The string stays in capture while the panel is open, so deleting the field
 * has to end the capture too.
 */
#include "widgets/gui_string_viewers.h"

#include <memory>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_string.h"
#include "gui/native_window.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using StandIn::Cocoa::Testing::Sel;
using Testing::CCounter;

class StringFieldTest : public StandIn::Cocoa::Testing::AppKitTest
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
        string.GetWritableInfo().SetName("Label");
        string.GetWritableInfo().SetDefaultValue("abc");
        // Differs from both the name and the default, so a reset to "abc" shows up as a change.
        string.SetValue("typed");
        field = new CGUIStringEditableViewer(&string, true, false);
        field->SetSize(Core::C2DSize(80, 20));
        field->SetPosition(Core::C2DPoint(20, 30));
        root->AddChild(field, 1, nullptr);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, which would take the string before the adapter;
        // resetting here drops the adapter while the string and the window still exist.
        adapter.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }
    // Turns a point inside the field into screen coordinates, the space the panel's position is
    // compared in. The field starts at (20, 30), so a click at window point (25, 35) is (5, 5)
    // here.
    Core::C2DPoint FieldOnScreen(int x, int y)
    {
        Core::C2DPoint point = field->GetScreenPosition();
        point += Core::C2DPoint(x, y);
        return point;
    }

    id window = nil;
    GUI::Testing::CTestLightWidget* root = nullptr;
    std::unique_ptr<Testing::CTestAdapter> adapter;
    Objects::CCaptureString string;
    CGUIStringEditableViewer* field = nullptr;
};

TEST_F(StringFieldTest, TwoClicksLeaveOnePanelAtTheSecondClick)
{
    StandIn::Cocoa::Click(window, NSMakePoint(25, 35));
    CGUISysStringFineEditDialog* first = field->GetFineEditDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPosition(), FieldOnScreen(5, 5));
    // Counted with the first panel open: an equal count after the second click means that the
    // panel was replaced, not joined by another.
    const size_t windows = StandIn::Cocoa::GetVisibleWindows().size();
    // Keeps the next click from pairing with the first as a double click.
    StandIn::Cocoa::AdvanceTime(2);
    StandIn::Cocoa::Click(window, NSMakePoint(40, 45));
    CGUISysStringFineEditDialog* second = field->GetFineEditDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPosition(), FieldOnScreen(20, 15));
    EXPECT_NE(second->GetNativeHandle(), nil);
    EXPECT_EQ(StandIn::Cocoa::GetVisibleWindows().size(), windows);
    EXPECT_EQ(std::string(second->GetTitle()), "Label");

    // The panel writes on every keystroke; the drawer's text follows.
    StandIn::Cocoa::TypeText("xy");
    EXPECT_STREQ(string.GetValue(), "xy");
    EXPECT_STREQ(field->GetControl().GetValue(), "xy");
}

TEST_F(StringFieldTest, ARightPressResetsToTheDefaultInOneGesture)
{
    CCounter begins(string.GetBeginCaptureEvent());
    CCounter ends(string.GetEndCaptureEvent());
    StandIn::Cocoa::PressMouse(window, NSMakePoint(25, 35), 1);
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(25, 35), 1);
    EXPECT_STREQ(string.GetValue(), "abc");
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(field->GetFineEditDialog(), nullptr);
}

TEST_F(StringFieldTest, DestroyingTheWidgetDeletesItsPanel)
{
    StandIn::Cocoa::Click(window, NSMakePoint(25, 35));
    ASSERT_NE(field->GetFineEditDialog(), nullptr);
    // The extra retain keeps the native panel's address valid after the field is deleted, so the
    // lookup below can still be asked about it.
    id panel = objc_retain(field->GetFineEditDialog()->GetNativeHandle());
    EXPECT_TRUE(string.IsCapturing());
    // The field leaves its parent before the delete, so the tree holds no pointer to a dead child
    // at teardown.
    root->RemoveChild(field);
    delete field;
    EXPECT_FALSE(string.IsCapturing());
    EXPECT_EQ(GUI::GetWindowFromNativeHandle(panel), nullptr);
    objc_release(panel);
}

TEST_F(StringFieldTest, TheViewerFollowsItsString)
{
    CGUIStringViewer viewer(&string, true, true);
    string.SetValue("new");
    EXPECT_STREQ(viewer.GetViewer().GetValue(), "new");
    EXPECT_TRUE(viewer.GetDrawer().IsTransparent());
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets

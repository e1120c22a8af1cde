/*
 * Tests a native drop-down list inside a plain parent widget. Items and selections need the native
 * control, so tests call Create first; a font is set before it, because it decides how the control
 * looks. Choices made by the user reach the handler, while selections made by code do not.
 */
#include "gui/macos/drop_down_list_widget_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gui/macos/native_control_test_support.h"

namespace Orrin::GUI::Widgets {
namespace {

using Testing::CSizedFont;
using Testing::Property;
using Testing::Sel;

// Acts as its own events handler, so the log holds the notifications in the order the widget sends
// them.
class CRecordingList : public CDropDownListWidgetBase, public IDropDownListEventsHandler
{
public:
    IDropDownListEventsHandler* GetDropDownEventsHandler() override { return this; }
    void OnBeginSelectionChange() override { log.push_back("begin"); }
    void OnSelectionChanged(int index) override { log.push_back("changed " + std::to_string(index)); }
    void OnEndSelectionChange() override { log.push_back("end"); }
    std::vector<std::string> log;
};

class DropDownListTest : public Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(parent, content, 0, 0, 200, 100));
    }
    Testing::CPlainWidget parent;
};

TEST_F(DropDownListTest, ItemsCanBeAddedOnlyOnceCreated)
{
    CRecordingList list;
    // Before Create there is no control to hold the item, so the add fails with -1. The text is
    // not kept for later either: "One" becomes item 0 below.
    EXPECT_EQ(-1, list.AddItem("early"));
    EXPECT_EQ(0, list.GetItemsCount());
    ASSERT_TRUE(list.Create(&parent));
    EXPECT_EQ(0, list.AddItem("One"));
    EXPECT_EQ(1, list.AddItem("Two"));
    EXPECT_EQ(2, list.AddItem("Three"));
    EXPECT_EQ(3, list.GetItemsCount());
    EXPECT_EQ(2, list.GetItemId(2));
    list.RemoveAllItems();
    EXPECT_EQ(0, list.GetItemsCount());
    EXPECT_EQ(-1, list.GetSelectedItem());
}

TEST_F(DropDownListTest, CodeSelectionRunsNoHandlerUserChoiceRunsThreeInOrder)
{
    CRecordingList list;
    list.SetPosition(Core::C2DPoint(10, 10));
    ASSERT_TRUE(list.Create(&parent));
    for (const char* text : {"One", "Two", "Three"})
        list.AddItem(text);
    list.SelectItem(1);
    EXPECT_EQ(1, list.GetSelectedItem());
    EXPECT_TRUE(list.log.empty());

    // Queued before the click, because the click opens the menu and takes the waiting choice.
    StandIn::Cocoa::QueueMenuChoice({"Three"});
    // This is 10 pixels inside the list, which was placed at (10, 10).
    StandIn::Cocoa::Click(window, NSMakePoint(20, 20));
    EXPECT_EQ((std::vector<std::string>{"begin", "changed 2", "end"}), list.log);
    EXPECT_EQ(2, list.GetSelectedItem());
    EXPECT_EQ("Three", std::string(objc_msgSend<const char*>(
                           objc_msgSend<id>(list.GetNativeHandle(), Sel("titleOfSelectedItem")), Sel("UTF8String"))));
}

TEST_F(DropDownListTest, FontFarFromTheDefaultGivesSquareBezelAndBottomArrow)
{
    // An offset of 2 from the default font changes both bezel and arrow, while 1 keeps bezel 1. A
    // null arrow means only that the position must not be 2.
    const struct
    {
        double delta;
        const char* bezel;
        const char* arrow;
    } cases[] = {{2, "2", "2"}, {1, "1", nullptr}};
    for (const auto& c : cases) {
        CRecordingList list;
        const CSizedFont font = CSizedFont::OffDefault(c.delta);
        list.SetFont(font);
        ASSERT_TRUE(list.Create(&parent));
        id view = list.GetNativeHandle();
        EXPECT_EQ(c.bezel, Property(view, "bezelStyle")) << c.delta;
        id cell = objc_msgSend<id>(view, Sel("cell"));
        if (c.arrow)
            EXPECT_EQ(c.arrow, Property(cell, "arrowPosition"));
        else
            EXPECT_NE("2", Property(cell, "arrowPosition"));
        EXPECT_EQ("NO", Property(cell, "pullsDown"));
        EXPECT_EQ("NO", Property(cell, "autoenablesItems"));
        EXPECT_EQ(Testing::NativeFontObject(list.GetFont()), objc_msgSend<id>(view, Sel("font")));
    }
}

} // namespace
} // namespace Orrin::GUI::Widgets

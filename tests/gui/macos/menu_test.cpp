#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/macos/menu.h"
#include "gui/macos/popup_menu.h"
#include "platform/cocoa/driver.h"
#include "datamodel/objects/action.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using DataModel::Objects::CAction;
using StandIn::Cocoa::Testing::Sel;

struct CCountCommand : Core::ICommand
{
    void Execute() override { ++runs; }
    int runs = 0;
};

struct CCounter : Core::INotify
{
    void Notify() override { ++count; }
    int count = 0;
};

// An action with a name whose runs are counted.
struct CNamedAction : CAction
{
    explicit CNamedAction(const char* name) : CAction(&command, false) { GetWritableInfo().SetName(name); }
    CCountCommand command;
};

// Notes each index and then passes it on to the base, so that recording adds to the pop-up's own
// handling and does not replace it.
class CRecordingPopupMenu : public CPopupMenu
{
public:
    void OnItemSelected(int index) override
    {
        selected.push_back(index);
        CPopupMenu::OnItemSelected(index);
    }
    std::vector<int> selected;
};

// Reports its own destruction through a flag owned by the test, which has to outlive the menu
// because the destructor writes to it.
class CTrackedMenu : public CMenu
{
public:
    CTrackedMenu(const char* title, bool* deleted) : CMenu(title), m_deleted(deleted) {}
    ~CTrackedMenu() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// Asks the native item and not the menu object, so the answer shows what reached AppKit. The index
// must belong to an existing item.
bool IsItemEnabled(IMenu& menu, int index)
{
    id item = objc_msgSend<id, NSInteger>(menu.GetNativeMenu(), Sel("itemAtIndex:"), index);
    return objc_msgSend<BOOL>(item, Sel("isEnabled")) == YES;
}

// Kept apart from the widget test support: the data model's action info
// brings its own declaration of the graphics interface.
class MenuTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 100));
        content = StandIn::Cocoa::Testing::ContentView(window);
    }
    void TearDown() override
    {
        // The fixture holds a reference to the window and gives it up here. The content view is
        // not released separately.
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    // The point is fixed because the tests look at the answer and not at where the menu appears.
    int Show(CPopupMenu& menu) { return menu.ShowAt(content, Core::C2DPoint(150, 150)); }

    id window = nil;
    id content = nil;
};

TEST_F(MenuTest, IndexesFollowTheOrderOfAddsAndReachOnItemSelected)
{
    CNamedAction action("Run");
    CRecordingPopupMenu menu;
    EXPECT_EQ(0, menu.AddItem("First", nullptr));
    // A separator takes an index like any other item, which is why the action after it gets 2 and
    // not 1.
    EXPECT_EQ(1, menu.AddSeparator());
    EXPECT_EQ(2, menu.AddAction(&action, false, nullptr));
    EXPECT_EQ(3, menu.AddItem("Last", nullptr));
    EXPECT_EQ(4, menu.GetItemsCount());

    // Index 1 is left out because it is the separator.
    for (int index : {0, 2, 3}) {
        StandIn::Cocoa::QueueMenuChoiceAt({index});
        EXPECT_EQ(index, Show(menu));
    }
    EXPECT_EQ((std::vector<int>{0, 2, 3}), menu.selected);
    // Three choices were made, but only the item at index 2 carries the action, so it runs once.
    EXPECT_EQ(1, action.command.runs);

    const auto tracked = StandIn::Cocoa::GetTrackedMenus();
    // One snapshot is kept per showing, so three showings give three. The sizes are asserted
    // before the elements are read.
    ASSERT_EQ(3u, tracked.size());
    ASSERT_EQ(4u, tracked[0].size());
    EXPECT_EQ("First", tracked[0][0].title);
    EXPECT_TRUE(tracked[0][1].separator);
    EXPECT_EQ("Run", tracked[0][2].title);
}

TEST_F(MenuTest, ItemFollowsItsActionsEnabledStateUntilDisconnect)
{
    CNamedAction action("Run");
    action.SetEnabled(false);
    CMenu menu("Menu");
    const int index = menu.AddAction(&action, false, nullptr);
    EXPECT_FALSE(IsItemEnabled(menu, index));
    action.SetEnabled(true);
    EXPECT_TRUE(IsItemEnabled(menu, index));

    // After this the item keeps the state it had last: the action is disabled again, yet the item
    // stays enabled.
    menu.Disconnect(false);
    action.SetEnabled(false);
    EXPECT_TRUE(IsItemEnabled(menu, index));
}

TEST_F(MenuTest, ChoiceFromASubMenuRunsItsActionButAnswersMinusOne)
{
    CNamedAction action("Deep");
    bool subDeleted = false;
    auto* sub = new CTrackedMenu("Sub", &subDeleted);
    sub->AddAction(&action, false, nullptr);
    CRecordingPopupMenu menu;
    // Passing true gives the pop-up ownership of the sub-menu, so the test does not delete it.
    menu.AddSubMenu(sub, true);
    CCounter popupEvent, subEvent;
    menu.GetItemSelectedEventProvider().AddListener(&popupEvent);
    sub->GetItemSelectedEventProvider().AddListener(&subEvent);

    StandIn::Cocoa::QueueMenuChoice({"Sub", "Deep"});
    // The choice reaches both listeners and runs the action, but OnItemSelected is not called and
    // the answer is -1, the same as for a dismissal.
    EXPECT_EQ(-1, Show(menu));
    EXPECT_EQ(1, action.command.runs);
    EXPECT_EQ(1, subEvent.count);
    EXPECT_EQ(1, popupEvent.count);
    EXPECT_TRUE(menu.selected.empty());

    // Disconnected, the pop-up no longer hears of its sub-menu's choices.
    menu.Disconnect(false);
    StandIn::Cocoa::QueueMenuChoice({"Sub", "Deep"});
    Show(menu);
    EXPECT_EQ(2, action.command.runs);
    EXPECT_EQ(1, popupEvent.count);
    // The counters are declared after the menu and so are destroyed before it. Removing them here
    // keeps the menus from holding pointers to listeners that are gone.
    menu.GetItemSelectedEventProvider().RemoveListener(&popupEvent);
    sub->GetItemSelectedEventProvider().RemoveListener(&subEvent);
}

TEST_F(MenuTest, DismissalAnswersMinusOneAndRunsNothing)
{
    CNamedAction action("Run");
    CRecordingPopupMenu menu;
    menu.AddAction(&action, false, nullptr);
    CCounter event;
    menu.GetItemSelectedEventProvider().AddListener(&event);
    // A real choice comes first to show that the action and the listener are connected. The counts
    // staying at 1 after the dismissal then mean something.
    StandIn::Cocoa::QueueMenuChoiceAt({0});
    EXPECT_EQ(0, Show(menu));
    StandIn::Cocoa::QueueMenuDismissal();
    EXPECT_EQ(-1, Show(menu));
    EXPECT_EQ(1, action.command.runs);
    EXPECT_EQ(1, event.count);
    menu.GetItemSelectedEventProvider().RemoveListener(&event);
}

TEST_F(MenuTest, OwnedSubMenuGoesWithItsParentUnownedOneSurvives)
{
    bool ownedDeleted = false, unownedDeleted = false;
    // Lives on the stack and outside the inner scope, so the parent must leave it alone when it
    // goes.
    CTrackedMenu unowned("Kept", &unownedDeleted);
    {
        CMenu parent("Parent");
        parent.AddSubMenu(new CTrackedMenu("Owned", &ownedDeleted), true);
        parent.AddSubMenu(&unowned, false);
        EXPECT_EQ(2, parent.GetItemsCount());
    }
    EXPECT_TRUE(ownedDeleted);
    EXPECT_FALSE(unownedDeleted);
    EXPECT_STREQ("Kept", unowned.GetTitle());
}

TEST_F(MenuTest, KeyEquivalentsAndTitlesReachTheItemsUnchanged)
{
    CNamedAction action("Save");
    CPopupMenu menu;
    EXPECT_STREQ("", menu.GetTitle());
    menu.AddAction(&action, false, "cmd+S");
    menu.AddItem("Plain", "^x");
    menu.AddItem("None", nullptr);
    // Dismissing is enough here, since a showing is recorded even when nothing is chosen.
    StandIn::Cocoa::QueueMenuDismissal();
    Show(menu);
    const auto tracked = StandIn::Cocoa::GetTrackedMenus();
    ASSERT_EQ(1u, tracked.size());
    EXPECT_EQ("cmd+S", tracked[0][0].keyEquivalent);
    EXPECT_EQ("^x", tracked[0][1].keyEquivalent);
    // A null key equivalent arrives as an empty string.
    EXPECT_EQ("", tracked[0][2].keyEquivalent);
}

TEST_F(MenuTest, CheckAndEnableSettersIgnoreUnknownIndexes)
{
    CMenu menu("Menu");
    menu.AddItem("A", nullptr);
    menu.SetItemChecked(0, true);
    // With a single item, -1 and 5 lie on either side of the valid range. Item 0 must still end up
    // checked and disabled by the two valid calls.
    menu.SetItemChecked(-1, true);
    menu.SetItemEnabled(5, false);
    menu.SetItemEnabled(0, false);
    id item = objc_msgSend<id, NSInteger>(menu.GetNativeMenu(), Sel("itemAtIndex:"), 0);
    // AppKit's state value for a checked item is 1.
    EXPECT_EQ(1, objc_msgSend<NSInteger>(item, Sel("state")));
    EXPECT_FALSE(IsItemEnabled(menu, 0));
    menu.RemoveAllItems(true);
    EXPECT_EQ(0, menu.GetItemsCount());
}

} // namespace
} // namespace Orrin::GUI

/*
 * Checks the recorder that stores menu items and copies them into a real menu on request. Items
 * are added and given states first, ReplayInto then copies them and notes where each copy landed,
 * and later state changes are passed on to those copies until the target is forgotten. Other tests
 * count deletions to show who owns actions and sub-menus when a recorder is emptied or destroyed.
 * The counters are plain ints held by reference, so each is declared before the objects that count
 * into it.
 */
#include "actions/menus/fake_menu.h"

#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/action.h"
#include "gui/macos/menu.h"
#include "tests/actions/menus/menu_test_support.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::Objects::CAction;

// Counts its deletions.
class CCountedAction : public CAction
{
public:
    // The count belongs to the test and is read after the action is gone, so it cannot be a
    // member.
    CCountedAction(const char* name, int& deletions) : m_deletions(deletions) { GetWritableInfo().SetName(name); }
    ~CCountedAction() override { ++m_deletions; }

private:
    int& m_deletions;
};

class CCountedMenu : public CFakeMenu
{
public:
    explicit CCountedMenu(int& deletions) : m_deletions(deletions) {}
    ~CCountedMenu() override { ++m_deletions; }

private:
    int& m_deletions;
};

class FakeMenuTest : public StandIn::Cocoa::Testing::AppKitTest
{
};

TEST_F(FakeMenuTest, ReplayCopiesItemsWithTheirStatesAndForwardsLaterChanges)
{
    int deletions = 0;
    // An unowned sub-menu outlives the recorder, which empties it at the end.
    GUI::CMenu subMenu("Sub");
    CFakeMenu recorder;
    CCountedAction run("Run", deletions);
    subMenu.AddItem("inner", nullptr);
    EXPECT_EQ(0, recorder.AddAction(&run, false, nullptr));
    EXPECT_EQ(1, recorder.AddItem("Plain", "p"));
    EXPECT_EQ(2, recorder.AddSeparator());
    EXPECT_EQ(3, recorder.AddSubMenu(&subMenu, false));
    // A sub-menu item without a menu still takes index 4, so recorded indexes stay in step with
    // the calls.
    EXPECT_EQ(4, recorder.AddSubMenu(nullptr, false));
    EXPECT_EQ(5, recorder.GetItemsCount());
    recorder.SetItemChecked(1, true);
    recorder.SetItemEnabled(0, false);
    EXPECT_EQ(nullptr, recorder.GetTitle());
    EXPECT_EQ(nil, recorder.GetNativeMenu());

    GUI::CMenu target("Target");
    // An item already in the target shifts the copies by one: the recorded sub-menu at 3 lands at
    // 4. This shows that target positions are noted and not assumed equal.
    target.AddItem("first", nullptr);
    recorder.ReplayInto(&target);
    EXPECT_EQ("first Run! Plain* - Sub{inner}", Testing::Describe(target));
    EXPECT_EQ(&target, recorder.GetItem(3)->replayTarget);
    EXPECT_EQ(4, recorder.GetItem(3)->replayIndex);
    EXPECT_EQ(-1, recorder.GetItem(4)->replayIndex) << "a sub-menu item without a menu is not added";

    recorder.SetItemChecked(1, false);
    recorder.SetItemEnabled(0, true);
    recorder.SetItemChecked(3, true);
    EXPECT_EQ("first Run Plain - Sub*{inner}", Testing::Describe(target));

    // Forgotten copies are no longer followed.
    recorder.ReplayInto(nullptr);
    recorder.SetItemChecked(1, true);
    EXPECT_EQ("first Run Plain - Sub*{inner}", Testing::Describe(target));
    // The recorder still keeps the new state for a later replay, though the old copy no longer
    // changes.
    EXPECT_TRUE(recorder.GetItem(1)->checked);
    target.RemoveAllItems(false);
}

TEST_F(FakeMenuTest, IndexesOutsideTheItemsAreIgnored)
{
    CFakeMenu recorder;
    recorder.AddItem("only", nullptr);
    // One below the first index, one past the last, and one far outside.
    for (int index : {-1, 1, 1000})
    {
        recorder.SetItemChecked(index, true);
        recorder.SetItemEnabled(index, false);
    }
    EXPECT_FALSE(recorder.GetItem(0)->checked);
    EXPECT_TRUE(recorder.GetItem(0)->enabled);
    EXPECT_EQ(nullptr, recorder.GetItem(1));
    EXPECT_EQ(nullptr, recorder.GetItem(-1));
}

TEST_F(FakeMenuTest, OwnedSubMenusAndActionsAreDeletedOnce)
{
    int actions = 0;
    int menus = 0;
    CCountedAction kept("kept", actions);
    {
        CFakeMenu top;
        auto* sub = new CCountedMenu(menus);
        sub->AddAction(new CCountedAction("a", actions), true, nullptr);
        sub->AddAction(new CCountedAction("b", actions), true, nullptr);
        sub->AddAction(&kept, false, nullptr);
        top.AddSubMenu(sub, true);
        top.AddAction(new CCountedAction("c", actions), true, nullptr);
        top.AddAction(&kept, false, nullptr);
    }
    // a, b and c were handed over and are deleted. The kept action was added to both menus without
    // ownership and survives both.
    EXPECT_EQ(3, actions);
    EXPECT_EQ(1, menus);

    // Emptying recursively also empties a sub-menu that is not owned.
    CCountedMenu sub(menus);
    sub.AddAction(new CCountedAction("d", actions), true, nullptr);
    CFakeMenu top;
    top.AddSubMenu(&sub, false);
    top.RemoveAllItems(true);
    EXPECT_EQ(0, top.GetItemsCount());
    EXPECT_EQ(0, sub.GetItemsCount());
    // d brings the count to 4. The menu count stays at 1, since a sub-menu that is not owned is
    // emptied but not deleted.
    EXPECT_EQ(4, actions);
    EXPECT_EQ(1, menus);

    // Without the flag the sub-menu keeps its items.
    sub.AddAction(new CCountedAction("e", actions), true, nullptr);
    top.AddSubMenu(&sub, false);
    top.RemoveAllItems(false);
    EXPECT_EQ(1, sub.GetItemsCount());
    // e is still in the sub-menu, so no further deletion is counted.
    EXPECT_EQ(4, actions);
}

} // namespace
} // namespace Orrin::AppEngine

/*
 * Exercises menus end to end: the item list itself, context menus shown through a pop-up cell, and
 * a pop-up button. The fixture gives each test a fresh menu, window and target, and the target's
 * messages arrive in the shared SentLog. A test first queues the user's answer, then starts the
 * tracking, which takes that answer and sends the chosen item's action before it returns. The log,
 * the fault messages and the recorded menus are therefore read straight after the call.
 */
#include "platform/cocoa/ns_menu.h"

#include <gtest/gtest.h>

#include "platform/cocoa/ns_pop_up_button.h"
#include "tests/platform/cocoa/controls_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

class NSMenuTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the Objective-C objects are made, and TearDown mirrors this
        // by releasing them before the base tears down.
        AppKitTest::SetUp();
        SentLog().clear();
        m_target = MakeTarget();
        m_window = MakeWindow(NSMakeRect(0, 0, 200, 100));
        m_menu = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSMenu"), Sel("alloc")), Sel("initWithTitle:"),
                                  Str("Presets"));
    }
    void TearDown() override
    {
        objc_release(m_menu);
        objc_release(m_window);
        objc_release(m_target);
        AppKitTest::TearDown();
    }

    // The returned item belongs to the menu and is not retained here, so a caller that needs it
    // after the menu lets go must retain it. Its action is "act:" on m_target, which puts a choice
    // into SentLog.
    id AddItem(id menu, const char* title, const char* key = "")
    {
        id item = objc_msgSend<id>(menu, Sel("addItemWithTitle:action:keyEquivalent:"), Str(title), Sel("act:"),
                                   Str(key));
        objc_msgSend<void>(item, Sel("setTarget:"), m_target);
        return item;
    }

    // Builds "Load" "Save" | "Factory" > ("Init", "Pad") and shows it as a
    // context menu in the window's content view; the chosen index.
    NSInteger ShowContextMenu()
    {
        id cell = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSPopUpButtonCell"), Sel("alloc")),
                                   Sel("initTextCell:pullsDown:"), Str(""), NO);
        // Without this, selecting item 0 below would put a check mark on "Load" and change the
        // menu under test.
        objc_msgSend<void>(cell, Sel("setAltersStateOfSelectedItem:"), NO);
        objc_msgSend<void>(cell, Sel("setMenu:"), m_menu);
        objc_msgSend<void>(cell, Sel("selectItemAtIndex:"), NSInteger{0});
        objc_msgSend<void>(cell, Sel("performClickWithFrame:inView:"), NSMakeRect(5, 5, 10, 10), ContentView(m_window));
        // What a context menu learns: the item the action saw, if any.
        const NSInteger chosen = SentLog().empty() ? -1
                                                   : objc_msgSend<NSInteger>(m_menu, Sel("indexOfItem:"),
                                                                             SentLog().back().sender);
        objc_release(cell);
        return chosen;
    }

    // The top-level indexes are Load 0, Save 1, separator 2 and Factory 3; inside Factory, Init is
    // 0 and Pad is 1. The tests below rely on these numbers.
    void BuildPresets()
    {
        AddItem(m_menu, "Load", "o");
        AddItem(m_menu, "Save");
        objc_msgSend<void>(m_menu, Sel("addItem:"), objc_msgSend<id>(ClassObject("NSMenuItem"), Sel("separatorItem")));
        id factory = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSMenu"), Sel("alloc")), Sel("initWithTitle:"),
                                      Str("Factory"));
        m_init = AddItem(factory, "Init");
        id pad = AddItem(factory, "Pad");
        // The mark gives the tracking record a state other than zero to carry.
        objc_msgSend<void>(pad, Sel("setState:"), NSInteger{1});
        // The item that holds the sub-menu has neither action nor target, so it has nothing to
        // send itself.
        id holder = objc_msgSend<id>(m_menu, Sel("addItemWithTitle:action:keyEquivalent:"), Str("Factory"),
                                     static_cast<SEL>(nullptr), Str(""));
        objc_msgSend<void>(m_menu, Sel("setSubmenu:forItem:"), factory, holder);
        // The holder item keeps the sub-menu from here on, so m_init stays valid as long as m_menu
        // keeps that item.
        objc_release(factory);
    }

    id m_target = nil;
    id m_window = nil;
    id m_menu = nil;
    id m_init = nil;
};

TEST_F(NSMenuTest, ItemsKeepTheOrderOfTheCallsAndGoAway)
{
    BuildPresets();
    EXPECT_EQ(objc_msgSend<NSInteger>(m_menu, Sel("numberOfItems")), 4);
    id second = objc_msgSend<id>(m_menu, Sel("itemAtIndex:"), NSInteger{1});
    EXPECT_EQ(TextOf(objc_msgSend<id>(second, Sel("title"))), "Save");
    EXPECT_EQ(objc_msgSend<NSInteger>(m_menu, Sel("indexOfItem:"), second), 1);
    EXPECT_TRUE(objc_msgSend<BOOL>(objc_msgSend<id>(m_menu, Sel("itemAtIndex:"), NSInteger{2}), Sel("isSeparatorItem")));
    // An index past the end answers nil.
    EXPECT_EQ(objc_msgSend<id>(m_menu, Sel("itemAtIndex:"), NSInteger{9}), nil);
    // The search covers the menu's own items only and does not go down into sub-menus.
    EXPECT_EQ(objc_msgSend<NSInteger>(m_menu, Sel("indexOfItem:"), m_init), -1);
    id factory = objc_msgSend<id>(objc_msgSend<id>(m_menu, Sel("itemAtIndex:"), NSInteger{3}), Sel("submenu"));
    EXPECT_EQ(objc_msgSend<id>(m_init, Sel("menu")), factory);
    EXPECT_EQ(objc_msgSend<id>(factory, Sel("supermenu")), m_menu);

    // Taking out "Load" moves "Save" from index 1 to 0. The pointer in second is still good
    // because the menu holds that item.
    objc_msgSend<void>(m_menu, Sel("removeItemAtIndex:"), NSInteger{0});
    EXPECT_EQ(objc_msgSend<NSInteger>(m_menu, Sel("indexOfItem:"), second), 0);
    objc_msgSend<void>(m_menu, Sel("removeAllItems"));
    EXPECT_EQ(objc_msgSend<NSInteger>(m_menu, Sel("numberOfItems")), 0);

    // An item kept beyond its menu, and a sub-menu beyond its item, forget
    // them.
    id menu = New("NSMenu");
    // The extra reference lets the item outlive the menu, so its back pointer can be asked for
    // after the menu is gone.
    id item = objc_retain(AddItem(menu, "Kept"));
    id sub = New("NSMenu");
    objc_msgSend<void>(item, Sel("setSubmenu:"), sub);
    EXPECT_EQ(objc_msgSend<id>(sub, Sel("supermenu")), menu);
    objc_release(menu);
    EXPECT_EQ(objc_msgSend<id>(item, Sel("menu")), nil);
    // This drops the item's hold on the sub-menu, but the reference from New keeps sub alive for
    // the question that follows.
    objc_release(item);
    EXPECT_EQ(objc_msgSend<id>(sub, Sel("supermenu")), nil);
    objc_release(sub);
}

TEST_F(NSMenuTest, TrackingSendsTheChosenItemsActionInsideTheCall)
{
    BuildPresets();
    const struct
    {
        std::vector<std::string> path;
        NSInteger chosen; // in the top menu; -1 for none there
        const char* sender; // the title of the item the action saw
    } cases[] = {
        {{"Save"}, 1, "Save"},
        {{"Factory", "Init"}, -1, "Init"},
        {{}, -1, nullptr}, // dismissed
    };
    for (const auto& c : cases)
    {
        // Each round starts with an empty log, since exactly one message is expected and
        // ShowContextMenu looks at the last one.
        SentLog().clear();
        if (c.path.empty())
            StandIn::Cocoa::QueueMenuDismissal();
        else
            StandIn::Cocoa::QueueMenuChoice(c.path);
        const NSInteger chosen = ShowContextMenu();
        if (!c.sender)
        {
            EXPECT_TRUE(SentLog().empty());
            // A dismissed menu has no sender, so the checks below would have nothing to read.
            continue;
        }
        ASSERT_EQ(SentLog().size(), 1u);
        EXPECT_EQ(SentLog()[0].selector, "act:");
        EXPECT_EQ(SentLog()[0].receiver, m_target);
        EXPECT_EQ(TextOf(objc_msgSend<id>(SentLog()[0].sender, Sel("title"))), c.sender);
        EXPECT_EQ(chosen, c.chosen);
    }

    // Indexes work as titles do, and each tracking recorded what it offered.
    SentLog().clear();
    // The path goes through index 3 of the top menu, Factory, to index 1 inside it, Pad.
    StandIn::Cocoa::QueueMenuChoiceAt({3, 1});
    ShowContextMenu();
    ASSERT_EQ(SentLog().size(), 1u);
    EXPECT_EQ(TextOf(objc_msgSend<id>(SentLog()[0].sender, Sel("title"))), "Pad");
    const auto menus = StandIn::Cocoa::GetTrackedMenus();
    // Three rounds of the loop and the tracking just done make four; the dismissed one counts too.
    // The last entry is the one by indexes.
    ASSERT_EQ(menus.size(), 4u);
    const auto& items = menus.back();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].title, "Load");
    EXPECT_EQ(items[0].keyEquivalent, "o");
    EXPECT_TRUE(items[2].separator);
    ASSERT_EQ(items[3].submenu.size(), 2u);
    EXPECT_EQ(items[3].submenu[1].title, "Pad");
    EXPECT_EQ(items[3].submenu[1].state, 1);
}

// The action empties the menu while the tracking that sent it is still on the stack, so the
// tracking must not depend on the menu still holding the chosen item.
TEST_F(NSMenuTest, AnActionMayEmptyTheMenuItCameFrom)
{
    // These are static because the method is a lambda without captures, as a plain function
    // pointer requires. They outlive the test, so menu and ran are set anew below.
    static id menu = nil;
    static int ran = 0;
    // A class name can be registered only once in a process, so the class is built on the first
    // run and reused if the test is repeated.
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "MenuTest_Rebuilder", 0);
        Add(made, "rebuild:", +[](id, SEL, id) {
            ++ran;
            objc_msgSend<void>(menu, Sel("removeAllItems"));
        }, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    menu = m_menu;
    ran = 0;
    id rebuilder = New(class_getName(cls));
    objc_msgSend<void>(AddItem(m_menu, "Rescan"), Sel("setTarget:"), rebuilder);
    // AddItem gave the item "act:", which the rebuilder does not implement, so the action is
    // replaced as well as the target.
    objc_msgSend<void>(objc_msgSend<id>(m_menu, Sel("itemAtIndex:"), NSInteger{0}), Sel("setAction:"), Sel("rebuild:"));
    StandIn::Cocoa::QueueMenuChoice({"Rescan"});
    ShowContextMenu();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(objc_msgSend<NSInteger>(m_menu, Sel("numberOfItems")), 0);
    objc_release(rebuilder);
}

// Answers are used in the order they were queued, one for each tracking, so faults[i] belongs to
// the i-th call.
TEST_F(NSMenuTest, UnusableAnswersAreReportedAndDismissTheMenu)
{
    BuildPresets();
    objc_msgSend<void>(objc_msgSend<id>(m_menu, Sel("itemAtIndex:"), NSInteger{1}), Sel("setEnabled:"), NO);
    std::vector<std::string> faults;
    StandIn::Cocoa::SetMissingAnswerHandler([&](const std::string& message) { faults.push_back(message); });
    StandIn::Cocoa::QueueMenuChoice({"Nope"});
    StandIn::Cocoa::QueueMenuChoice({"Save"});
    // Factory opens a sub-menu and cannot be the final choice; a usable path would have to go on
    // to Init or Pad.
    StandIn::Cocoa::QueueMenuChoice({"Factory"});
    // Index 2 is the separator, which is reported like an item that does not exist.
    StandIn::Cocoa::QueueMenuChoiceAt({2});
    for (int i = 0; i < 5; ++i) // the last finds no answer at all
        ShowContextMenu();
    EXPECT_TRUE(SentLog().empty());
    ASSERT_EQ(faults.size(), 5u);
    EXPECT_NE(faults[0].find("no such item"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("disabled"), std::string::npos) << faults[1];
    EXPECT_NE(faults[2].find("sub-menu"), std::string::npos) << faults[2];
    EXPECT_NE(faults[3].find("no such item"), std::string::npos) << faults[3];
    EXPECT_EQ(faults[4], "no queued answer for the menu");
}

TEST_F(NSMenuTest, APopUpButtonSelectsTheChosenItemBeforeItsAction)
{
    id button = AddTo(ContentView(m_window), MakeControl("NSPopUpButton", NSMakeRect(10, 10, 100, 25)));
    objc_msgSend<void>(button, Sel("setTarget:"), m_target);
    objc_msgSend<void>(button, Sel("setAction:"), Sel("other:"));
    EXPECT_EQ(objc_msgSend<NSInteger>(button, Sel("indexOfSelectedItem")), -1);
    // No index lookup gives -2, so this start value shows whether the action ran at all.
    static NSInteger selectedWhenSent = -2;
    static const Class reader = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "MenuTest_SelectionReader", 0);
        Add(made, "picked:", +[](id, SEL, id item) {
            // The index comes from the sending item and its own menu: "Square" is the third title,
            // which gives 2.
            selectedWhenSent = objc_msgSend<NSInteger>(objc_msgSend<id>(item, Sel("menu")), Sel("indexOfItem:"), item);
        }, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    id listener = New(class_getName(reader));
    id menu = objc_msgSend<id>(button, Sel("menu"));
    for (const char* title : {"Sine", "Saw", "Square"})
    {
        id item = objc_msgSend<id>(ClassObject("NSMenuItem"), Sel("alloc"));
        item = objc_msgSend<id>(item, Sel("initWithTitle:action:keyEquivalent:"), Str(title), Sel("picked:"), Str(""));
        objc_msgSend<void>(item, Sel("setTarget:"), listener);
        objc_msgSend<void>(menu, Sel("addItem:"), item);
        // The menu holds the item after addItem:, so the reference from alloc is given up.
        objc_release(item);
    }
    // The first item added to the empty button became its selection, moving the index from -1 to
    // 0.
    EXPECT_EQ(objc_msgSend<NSInteger>(button, Sel("indexOfSelectedItem")), 0);

    StandIn::Cocoa::QueueMenuChoice({"Square"});
    objc_msgSend<void>(button, Sel("performClick:"), nil);
    EXPECT_EQ(selectedWhenSent, 2);
    EXPECT_EQ(objc_msgSend<NSInteger>(button, Sel("indexOfSelectedItem")), 2);
    EXPECT_EQ(objc_msgSend<NSInteger>(objc_msgSend<id>(button, Sel("selectedItem")), Sel("state")), 1);
    EXPECT_TRUE(SentLog().empty()); // the item had an action of its own

    // Items without an action send the button's action; a selection by
    // program sends nothing.
    objc_msgSend<void>(button, Sel("addItemWithTitle:"), Str("Noise"));
    StandIn::Cocoa::QueueMenuChoice({"Noise"});
    objc_msgSend<void>(button, Sel("performClick:"), nil);
    ASSERT_EQ(SentLog().size(), 1u);
    EXPECT_EQ(SentLog()[0].selector, "other:");
    EXPECT_EQ(SentLog()[0].sender, button);
    // The object value of a pop-up button is the index of its selection, so 1 picks "Saw". The log
    // still holds only the message from "Noise".
    objc_msgSend<void>(button, Sel("setObjectValue:"),
                       objc_msgSend<id>(ClassObject("NSNumber"), Sel("numberWithInt:"), 1));
    EXPECT_EQ(objc_msgSend<NSInteger>(button, Sel("indexOfSelectedItem")), 1);
    EXPECT_EQ(SentLog().size(), 1u);
    objc_release(listener);
}

} // namespace

/*
 * Runs a drop-down dialog as a user would, with scripted clicks and keys inside its modal loop,
 * and checks the result, the chosen index, the layout and the focus. An action is a function given
 * the dialog and its window. Run() creates the dialog, queues the actions and then enters the
 * loop, which plays them until one ends the dialog. The last test leaves the dialog out and
 * watches the selection event of a bare list.
 */
#include "widgets/drop_down_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/cocoa/driver.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

// The binary's leak suppressions (fontconfig) are in fine_edit_dialogs_test.cpp.

namespace Orrin::GUI::Dialogs {
namespace {

using StandIn::Cocoa::Testing::Sel;

// A user action inside the modal loop, given the dialog.
using Action = std::function<void(CDropDownDialog& dialog, id window)>;

// What RunModal gave back. The two are independent: Cancel returns false yet reports the selected
// item, and Ok on an empty list returns true with index -1.
struct SOutcome
{
    bool result;
    int index;
};

class DropDownDialogTest : public StandIn::Cocoa::Testing::AppKitTest
{
public:
    // Static and public because the action constants outside the class aim their clicks with it.
    // It reads the position when the action runs, after the dialog has been laid out.
    static NSPoint CenterOf(IWidget& widget)
    {
        const Core::C2DPoint position = widget.GetPosition();
        const Core::C2DSize size = widget.GetSize();
        return NSMakePoint(position.x + size.width / 2.0, position.y + size.height / 2.0);
    }

    SOutcome Run(CDropDownDialog& dialog, const std::vector<Action>& actions)
    {
        // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(dialog.CreateForNativeParent(nil));
        // Time passes between the user's actions, so that two clicks never
        // make a double click.
        for (const Action& action : actions)
        {
            // Comparing addresses finds the first action, which needs no pause before it.
            if (&action != &actions.front())
                StandIn::Cocoa::QueueModalTimeAdvance(1);
            // Queued before RunModal, which doesn't return until the dialog ends. The action is
            // copied into the responder; the dialog is held by reference and outlives the loop.
            StandIn::Cocoa::QueueModalResponder([&dialog, action](id window) { action(dialog, window); });
        }
        // -2 is no index the dialog is expected to give, so a result left unwritten can't pass for
        // -1, no selection.
        int index = -2;
        const bool result = dialog.RunModal(index);
        // An action still queued means the dialog ended too early, for example on the click that
        // should only have picked an item.
        EXPECT_EQ(StandIn::Cocoa::GetQueuedModalResponderCount(), 0u);
        return {result, index};
    }

    static void Fill(CDropDownDialog& dialog, int count)
    {
        // Labels count from 1 and indexes from 0: \"Item 2\" is index 1.
        for (int i = 0; i < count; ++i)
            dialog.AddItem(("Item " + std::to_string(i + 1)).c_str());
    }
};

const Action kPickSecond = [](CDropDownDialog& dialog, id window) {
    // The choice is queued before the click because the click opens the menu that takes it.
    StandIn::Cocoa::QueueMenuChoice({"Item 2"});
    StandIn::Cocoa::Click(window, DropDownDialogTest::CenterOf(dialog.GetList()));
};
const Action kOk = [](CDropDownDialog& dialog, id window) {
    StandIn::Cocoa::Click(window, DropDownDialogTest::CenterOf(dialog.GetOkButton()));
};
const Action kCancel = [](CDropDownDialog& dialog, id window) {
    StandIn::Cocoa::Click(window, DropDownDialogTest::CenterOf(dialog.GetCancelButton()));
};
// Return is aimed at no widget; it ends the dialog like Ok because Ok is the default button.
const Action kReturn = [](CDropDownDialog&, id) { StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey()); };
const Action kEscape = [](CDropDownDialog&, id) { StandIn::Cocoa::PressKey(StandIn::Cocoa::EscapeKey()); };
const Action kCloseBox = [](CDropDownDialog&, id window) { StandIn::Cocoa::CloseWindowAsUser(window); };

TEST_F(DropDownDialogTest, ButtonsKeysAndCloseBoxGiveResultAndIndex)
{
    const struct
    {
        const char* name;
        int items;
        std::vector<Action> actions;
        bool result;
        int index;
    } cases[] = {
        {"second item then Ok", 3, {kPickSecond, kOk}, true, 1},
        {"Return untouched", 3, {kReturn}, true, 0},
        {"second item then Cancel", 3, {kPickSecond, kCancel}, false, 1},
        {"Escape", 3, {kEscape}, false, -1},
        {"close box", 3, {kCloseBox}, false, -1},
        {"no items then Ok", 0, {kOk}, true, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDropDownDialog dialog;
        dialog.SetMessage("Please select the plug-in to insert:");
        Fill(dialog, c.items);
        const SOutcome outcome = Run(dialog, c.actions);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.index, c.index);
    }
}

// Dialogs opened one after the other each count their own clicks: a new
// dialog's window that took a closed one's place in memory heard its first
// click as the second of a double click, and the pick was lost.
TEST_F(DropDownDialogTest, EachDialogCountsItsOwnClicks)
{
    // Many rounds make it likely that a new window gets a closed one's address. Run() lets no time
    // pass before a dialog's first click, so that click follows the previous dialog's Ok click at
    // once.
    for (int round = 0; round < 100; ++round)
    {
        CDropDownDialog dialog;
        Fill(dialog, 3);
        const SOutcome outcome = Run(dialog, {kPickSecond, kOk});
        // ASSERT stops at the first bad round, so one failure isn't repeated for the rounds after
        // it.
        ASSERT_TRUE(outcome.result) << "round " << round;
        ASSERT_EQ(outcome.index, 1) << "round " << round;
    }
}

TEST_F(DropDownDialogTest, ContentIsLaidOutWithOkAsDefault)
{
    CDropDownDialog dialog;
    dialog.SetMessage("Pick one:");
    // A null text still makes an item, so the count is 2, and it adds nothing to the longest
    // length, the 13 characters of \"A longer item\".
    dialog.AddItem(nullptr);
    dialog.AddItem("A longer item");
    EXPECT_EQ(dialog.GetItemCount(), 2);
    EXPECT_EQ(dialog.GetLongestItemLength(), 13u);
    EXPECT_STREQ(dialog.GetMessage(), "Pick one:");
    ASSERT_TRUE(dialog.CreateForNativeParent(nil));
    // The cast makes both sides the same interface pointer, since a base class pointer may differ
    // from the address of the whole button.
    EXPECT_EQ(dialog.GetDefaultButtonManager().GetDefaultButton(), static_cast<IButton*>(&dialog.GetOkButton()));
    EXPECT_EQ(dialog.GetList().GetItemsCount(), 2);
    EXPECT_EQ(dialog.GetList().GetSelectedItem(), 0);
    // Margins 20 and 10; the buttons side by side, 10 apart, under the list.
    EXPECT_EQ(dialog.GetList().GetPosition().x, 20);
    const Core::C2DPoint ok = dialog.GetOkButton().GetPosition();
    const Core::C2DPoint cancel = dialog.GetCancelButton().GetPosition();
    EXPECT_EQ(cancel.x, ok.x + dialog.GetOkButton().GetSize().width + 10);
    EXPECT_EQ(ok.y, cancel.y);
    EXPECT_GT(ok.y, dialog.GetList().GetPosition().y);
    // The window fits the column; the button row keeps to its right margin.
    ASSERT_NE(dialog.GetContent(), nullptr);
    const Core::C2DSize content = dialog.GetContent()->GetSize();
    // 40 is the 20 margin on both sides. With a list 260 wide the content would be 300 and Cancel
    // would end at 280.
    EXPECT_EQ(content.width, dialog.GetList().GetSize().width + 40);
    EXPECT_EQ(cancel.x + dialog.GetCancelButton().GetSize().width, content.width - 20);
    EXPECT_EQ(ok.y + dialog.GetOkButton().GetSize().height, content.height - 10);
}

TEST_F(DropDownDialogTest, TheListHasTheKeyboardFocus)
{
    CDropDownDialog dialog;
    Fill(dialog, 3);
    ASSERT_TRUE(dialog.CreateForNativeParent(nil));
    id window = dialog.GetNativeHandle();
    // Both handles are checked first, since two nil values would compare equal and the focus test
    // would pass without a window.
    ASSERT_NE(window, nil);
    ASSERT_NE(dialog.GetList().GetNativeHandle(), nil);
    EXPECT_EQ(StandIn::Cocoa::GetFirstResponder(window), dialog.GetList().GetNativeHandle());
    dialog.Close();
}

TEST_F(DropDownDialogTest, ReopeningRegistersNoSecondClickCommand)
{
    CDropDownDialog dialog;
    Fill(dialog, 3);
    // The first opening is closed without a modal loop; Run() then creates the same dialog again,
    // so anything registered at creation gets a second chance to pile up.
    ASSERT_TRUE(dialog.CreateForNativeParent(nil));
    dialog.Close();
    const SOutcome outcome = Run(dialog, {kOk});
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.index, 0);
    for (Widgets::CButton* button : {&dialog.GetOkButton(), &dialog.GetCancelButton()})
        EXPECT_EQ(dynamic_cast<Core::CEventProvider&>(button->GetClickedEvent()).GetListenerCount(), 1);
}

class DropDownListEventTest : public Testing::NativeWidgetTest
{
};

TEST_F(DropDownListEventTest, SelectionChangedOncePerUserChoiceNeverForCode)
{
    Testing::CPlainWidget parent;
    ASSERT_TRUE(Create(parent, content, 0, 0, 200, 100));
    Widgets::CDropDownList list;
    list.SetPosition(Core::C2DPoint(10, 10));
    list.SetSize(Core::C2DSize(100, 22));
    ASSERT_TRUE(list.Create(&parent));
    for (const char* text : {"One", "Two", "Three"})
        list.AddItem(text);
    struct SChoices : Core::INotify
    {
        explicit SChoices(Widgets::CDropDownList& list) : list(list) {}
        // The selection is read inside the notification, so the recorded index also shows that the
        // list was updated before it told its listeners.
        void Notify() override { seen.push_back(list.GetSelectedItem()); }
        Widgets::CDropDownList& list;
        std::vector<int> seen;
    } choices(list);
    list.GetSelectionChangedEvent().AddListener(&choices);
    // The listener is already attached, so a notification for this selection from code would put a
    // 1 at the front of the record.
    list.SelectItem(1);
    StandIn::Cocoa::QueueMenuChoice({"Three"});
    // The list covers x 10 to 110 and y 10 to 32 of its parent, so (20, 20) lies inside it.
    StandIn::Cocoa::Click(window, NSMakePoint(20, 20));
    // Time passes so that the next click at the same point isn't taken for the second half of a
    // double click.
    StandIn::Cocoa::AdvanceTime(1);
    StandIn::Cocoa::QueueMenuChoice({"One"});
    StandIn::Cocoa::Click(window, NSMakePoint(20, 20));
    list.GetSelectionChangedEvent().RemoveListener(&choices);
    // Only the two user choices are recorded, \"Three\" as 2 and \"One\" as 0, once each and in
    // order.
    EXPECT_EQ(choices.seen, (std::vector<int>{2, 0}));
}

} // namespace
} // namespace Orrin::GUI::Dialogs

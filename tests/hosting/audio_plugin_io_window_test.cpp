// The audio I/O window over the application kit stand-in: the count lists
// and their items, the channel rows they show, what choosing an item writes
// into the map, how the dialog ends, the wrapping of long channel lists and
// the whole window as a reference image.
#include "hosting/audio_plugin_io_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cocoa/driver.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/hosting/fake_hosted_plugin.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/support/reference_image.h"

// The one suppression list of this test binary. Labels find their fonts
// through fontconfig, which keeps what it reads in a form the leak checker
// cannot follow.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this function by name. A leak is suppressed when a frame of its
    // allocation stack matches the text after "leak:", here the library's file name.
    return "leak:libfontconfig.so\n";
}

namespace Orrin::Audio::PluginHost {
namespace {

using StandIn::Cocoa::Testing::Sel;
using Strings = std::vector<std::string>;

// Reads the titles from the native pop-up button, in menu order, so the tests see what the user
// would see and not what the list object remembers.
Strings ItemsOf(GUI::IWidget& list)
{
    Strings items;
    id button = list.GetNativeHandle();
    const NSInteger count = objc_msgSend<NSInteger>(button, Sel("numberOfItems"));
    for (NSInteger i = 0; i < count; ++i)
    {
        id item = objc_msgSend<id, NSInteger>(button, Sel("itemAtIndex:"), i);
        items.push_back(StandIn::Cocoa::Testing::TextOf(objc_msgSend<id>(item, Sel("title"))));
    }
    return items;
}

// The result serves as a click point in the window, so it fits only widgets whose position counts
// from the corner of the window's content. Dividing by 2.0 keeps the half pixel of an odd size.
NSPoint CenterOf(GUI::IWidget& widget)
{
    const Core::C2DPoint position = widget.GetPosition();
    const Core::C2DSize size = widget.GetSize();
    return NSMakePoint(position.x + size.width / 2.0, position.y + size.height / 2.0);
}

// The user picks the item of that title in the list.
void Choose(id window, GUI::IWidget& list, const std::string& title)
{
    // Queued before the click, because the click opens the menu and the choice has to be waiting
    // by then.
    StandIn::Cocoa::QueueMenuChoice({title});
    StandIn::Cocoa::Click(window, CenterOf(list));
    // Two clicks never make a double click.
    StandIn::Cocoa::AdvanceTime(1);
}

class AudioPluginIOWindowTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // The current count of two on each side is where the "(2)" of the automatic items comes
        // from.
        processor.SetCurrentChannels(2, 2);
    }
    std::unique_ptr<CAudioPluginIOWindow> Open()
    {
        // The window edits the fixture's map itself, not a copy, so a test can read a choice from
        // the map at once. Settings a test wants shown at opening go into the map before this
        // call.
        auto window = std::make_unique<CAudioPluginIOWindow>(map, &processor, 4, 4);
        // EXPECT, not ASSERT, since ASSERT can only leave a function that returns void.
        EXPECT_TRUE(window->CreateForNativeParent(nil));
        return window;
    }
    // A missing cell counts as not shown, so EXPECT_FALSE also passes when there is no such row.
    static bool Shown(Layout::ILayoutCell* cell) { return cell && cell->IsDisplayed(); }

    DSP::CProcessorIOMap map;
    // The processor's own limits decide how many counts and rows there are, while the host's
    // counts given to the window decide which channels a row offers.
    Orrin::Testing::CFakeProcessor processor{4, 4};
};

TEST_F(AudioPluginIOWindowTest, CountListsOfferAutomaticAndEachCount)
{
    auto w = Open();
    // Titled with a close button; neither minimizable nor resizable.
    EXPECT_EQ(objc_msgSend<NSUInteger>(w->GetNativeHandle(), Sel("styleMask")),
              NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
    ASSERT_NE(w->GetInputsCountList(), nullptr);
    EXPECT_EQ(ItemsOf(*w->GetInputsCountList()),
              (Strings{"Automatic (2)", "0 Inputs", "1 Input", "2 Inputs", "3 Inputs", "4 Inputs"}));
    EXPECT_EQ(ItemsOf(*w->GetOutputsCountList()),
              (Strings{"Automatic (2)", "0 Outputs", "1 Output", "2 Outputs", "3 Outputs", "4 Outputs"}));
    EXPECT_EQ(w->GetInputsCountList()->GetSelectedItem(), 0);
    // Automatic: no title and no rows.
    EXPECT_FALSE(Shown(w->GetInputHeaderCell()));
    EXPECT_FALSE(Shown(w->GetOutputHeaderCell()));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(Shown(w->GetInputRowCell(i))) << i;
        // The list is asked as well as its cell: a hidden row must hide the control in it too, or
        // it could still be clicked.
        EXPECT_FALSE(w->GetInputList(i).IsShown()) << i;
    }
    w.reset();

    // A count of 0 or more names no current count; its item is selected.
    map.SetInputsCount(3);
    w = Open();
    EXPECT_EQ(ItemsOf(*w->GetInputsCountList()).front(), "Automatic");
    // Item 0 is the automatic one, so a count of 3 is item 4.
    EXPECT_EQ(w->GetInputsCountList()->GetSelectedItem(), 4);
    EXPECT_TRUE(Shown(w->GetInputHeaderCell()));
    EXPECT_TRUE(Shown(w->GetInputRowCell(2)));
    // The row exists, as the processor takes up to four inputs, but a count of 3 shows only rows 0
    // to 2.
    EXPECT_FALSE(Shown(w->GetInputRowCell(3)));
}

TEST_F(AudioPluginIOWindowTest, ChoosingCountsShowsRowsAndChoosingChannelsWritesTheMap)
{
    auto w = Open();
    id window = w->GetNativeHandle();
    const Core::C2DSize before = w->GetSize();
    Choose(window, *w->GetInputsCountList(), "2 Inputs");
    EXPECT_EQ(map.GetInputsCount(), 2);
    EXPECT_TRUE(Shown(w->GetInputHeaderCell()));
    EXPECT_TRUE(Shown(w->GetInputRowCell(0)));
    EXPECT_TRUE(Shown(w->GetInputRowCell(1)));
    EXPECT_FALSE(Shown(w->GetInputRowCell(2)));
    EXPECT_TRUE(w->GetInputList(1).IsShown());
    // Item 0 is "None", so an item's index is its channel plus one. The first two inputs start on
    // the channels of their own number, which selects items 1 and 2.
    EXPECT_EQ(w->GetInputList(0).GetSelectedItem(), 1);
    EXPECT_EQ(w->GetInputList(1).GetSelectedItem(), 2);
    // The window grew to show them.
    EXPECT_GT(w->GetSize().height, before.height);

    Choose(window, *w->GetInputsCountList(), "3 Inputs");
    EXPECT_TRUE(Shown(w->GetInputRowCell(2)));
    // The third input starts on no channel, although the host offers four.
    EXPECT_EQ(w->GetInputList(2).GetSelectedItem(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ItemsOf(w->GetInputList(i)), (Strings{"None", "Channel 1", "Channel 2", "Channel 3", "Channel 4"}));

    Choose(window, w->GetInputList(1), "Channel 3");
    // The map counts channels from 0, so "Channel 3" is stored as 2; "None" is stored as -1.
    EXPECT_EQ(map.GetInputMapping(1), 2);
    Choose(window, w->GetInputList(1), "None");
    EXPECT_EQ(map.GetInputMapping(1), -1);
    EXPECT_EQ(map.GetInputMapping(0), 0);

    // Outputs go their own way.
    Choose(window, *w->GetOutputsCountList(), "1 Output");
    EXPECT_EQ(map.GetOutputsCount(), 1);
    EXPECT_TRUE(Shown(w->GetOutputRowCell(0)));
    EXPECT_FALSE(Shown(w->GetOutputRowCell(1)));
    Choose(window, w->GetOutputList(0), "Channel 4");
    EXPECT_EQ(map.GetOutputMapping(0), 3);
    // The inputs keep the 3 chosen earlier: the two sides share a map but not a count.
    EXPECT_EQ(map.GetInputsCount(), 3);

    // Back to automatic (the items were made while it was automatic): the
    // side's title and rows go.
    Choose(window, *w->GetInputsCountList(), "Automatic (2)");
    // Automatic is stored as -1, which keeps it apart from a chosen count of 0.
    EXPECT_EQ(map.GetInputsCount(), -1);
    EXPECT_FALSE(Shown(w->GetInputHeaderCell()));
    EXPECT_FALSE(Shown(w->GetInputRowCell(0)));
}

TEST_F(AudioPluginIOWindowTest, AChannelTheHostDoesNotOfferShowsNoneAndStaysInTheMap)
{
    map.SetInputsCount(2);
    // Channel index 6 would be "Channel 7", but the host offers four. The list falls back to
    // "None", and opening the window must not write that back into the map.
    map.SetInputMapping(0, 6);
    auto w = Open();
    EXPECT_EQ(w->GetInputList(0).GetSelectedItem(), 0);
    EXPECT_EQ(w->GetInputList(1).GetSelectedItem(), 2);
    EXPECT_EQ(map.GetInputMapping(0), 6);
}

struct SOutcome
{
    const char* name;
    // Run inside the modal loop, with the dialog and its native window.
    std::function<void(CAudioPluginIOWindow&, id)> act;
    // What RunModal returns for this way of ending.
    bool result;
};

TEST_F(AudioPluginIOWindowTest, OkAndReturnConfirmOtherEndsDoNotAndEditsStay)
{
    // Builds an action from a function that finds the button, since the window it belongs to is
    // made only later, in the loop. The lambdas passed in spell out their return type because they
    // must convert to this exact function pointer, and without it they would return by value.
    const auto click = [](GUI::IWidget& (*which)(CAudioPluginIOWindow&)) {
        return [which](CAudioPluginIOWindow& w, id window) {
            StandIn::Cocoa::Click(window, CenterOf(which(w)));
            // The answer comes after the click, through the window's invoker.
            EXPECT_TRUE(w.IsCreated());
        };
    };
    const SOutcome cases[] = {
        {"Ok", click([](CAudioPluginIOWindow& w) -> GUI::IWidget& { return w.GetOkButton(); }), true},
        {"Return", [](CAudioPluginIOWindow&, id) { StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey()); }, true},
        {"Cancel", click([](CAudioPluginIOWindow& w) -> GUI::IWidget& { return w.GetCancelButton(); }), false},
        {"Escape", [](CAudioPluginIOWindow&, id) { StandIn::Cocoa::PressKey(StandIn::Cocoa::EscapeKey()); }, false},
        {"close box", [](CAudioPluginIOWindow&, id window) { StandIn::Cocoa::CloseWindowAsUser(window); }, false},
    };
    for (const SOutcome& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new map for each case, so the count of 1 checked at the end can only come from this
        // case's edit.
        DSP::CProcessorIOMap edited;
        CAudioPluginIOWindow w(edited, &processor, 4, 4);
        w.SetTitle("Audio I/O");
        // RunModal does not return until the dialog ends, so what happens inside it is queued
        // beforehand, in order: first the edit, then the act that ends the dialog.
        StandIn::Cocoa::QueueModalResponder([&](id window) {
            EXPECT_EQ(StandIn::Cocoa::GetWindowTitle(window), "Audio I/O");
            Choose(window, *w.GetInputsCountList(), "1 Input");
        });
        StandIn::Cocoa::QueueModalTimeAdvance(1);
        StandIn::Cocoa::QueueModalResponder([&](id window) { c.act(w, window); });
        EXPECT_EQ(w.RunModal(nullptr), c.result);
        // Both responders were used, so the dialog did not end before the act under test.
        EXPECT_EQ(StandIn::Cocoa::GetQueuedModalResponderCount(), 0u);
        EXPECT_FALSE(w.IsCreated());
        // Edits go into the map as they are made, and no ending takes them back, not even Cancel.
        // The result only tells how the dialog was closed; a caller that wants to undo has to keep
        // its own copy.
        EXPECT_EQ(edited.GetInputsCount(), 1);
    }
}

TEST_F(AudioPluginIOWindowTest, NegativeHostCountsOfferNoChannelAndNoProcessorNoRows)
{
    map.SetInputsCount(2);
    // Negative host counts act as none: the rows still follow the map's count of 2, but each list
    // has only "None". Input 1 keeps its channel in the map although it cannot be shown.
    CAudioPluginIOWindow w(map, &processor, -3, -1);
    ASSERT_TRUE(w.CreateForNativeParent(nil));
    EXPECT_EQ(ItemsOf(w.GetInputList(0)), Strings{"None"});
    EXPECT_EQ(w.GetInputList(1).GetSelectedItem(), 0);
    EXPECT_EQ(map.GetInputMapping(1), 1);
    w.Close();

    // Without a processor the largest count is 0 and no current count is known, so the rows are
    // gone and "Automatic" has no number, even though the map still asks for two inputs.
    CAudioPluginIOWindow bare(map, nullptr, 4, 4);
    ASSERT_TRUE(bare.CreateForNativeParent(nil));
    EXPECT_EQ(bare.GetInputRowCount(), 0);
    EXPECT_EQ(ItemsOf(*bare.GetInputsCountList()), (Strings{"Automatic", "0 Inputs"}));
}

TEST_F(AudioPluginIOWindowTest, ClosingTheOwnersWindowEndsTheDialog)
{
    id ownerWindow = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 100));
    objc_msgSend<void>(ownerWindow, Sel("makeKeyAndOrderFront:"), nil);
    GUI::Testing::CPlainWidget owner;
    owner.SetSize(Core::C2DSize(50, 20));
    ASSERT_TRUE(owner.CreateInView(StandIn::Cocoa::Testing::ContentView(ownerWindow)));
    CAudioPluginIOWindow w(map, &processor, 4, 4);
    StandIn::Cocoa::QueueModalResponder([&](id window) {
        // The dialog was given only the owner widget; it finds the native window to belong to
        // through it.
        EXPECT_EQ(w.GetOwningWindow(), ownerWindow);
        StandIn::Cocoa::CloseWindowAsUser(ownerWindow);
        // The dialog goes down together with its owner's window, while the modal loop is still
        // running; RunModal then answers false, as for Cancel.
        EXPECT_FALSE(w.IsCreated());
        (void)window;
    });
    EXPECT_FALSE(w.RunModal(&owner));
    // The test's own reference, held until RunModal no longer needs the window.
    objc_release(ownerWindow);
}

TEST_F(AudioPluginIOWindowTest, AnOwnerInNoWindowEndsAtOnce)
{
    GUI::Testing::CPlainWidget homeless;
    CAudioPluginIOWindow w(map, &processor, 4, 4);
    // No responder is queued, so nothing would end a modal loop here: the call has to return by
    // itself.
    EXPECT_FALSE(w.RunModal(&homeless));
    EXPECT_FALSE(w.IsCreated());
}

TEST_F(AudioPluginIOWindowTest, LongChannelListsWrapIntoFurtherColumns)
{
    Orrin::Testing::CFakeProcessor many(24, 2);
    map.SetInputsCount(24);
    CAudioPluginIOWindow w(map, &many, 4, 4);
    ASSERT_TRUE(w.CreateForNativeParent(nil));
    const Core::C2DPoint first = w.GetInputList(0).GetPosition();
    // Counts the rows that share the first one's x. The bound of 24 ends the loop, with valid
    // indexes, if nothing wraps. Nineteen rows need 19 * 22 = 418 pixels, which would fit into 420
    // but not once the margins are taken off, so the column ends at 18.
    int perColumn = 0;
    while (perColumn < 24 && w.GetInputList(perColumn).GetPosition().x == first.x)
        ++perColumn;
    // 22-pixel rows in 420 pixels less the 4-pixel margins.
    EXPECT_EQ(perColumn, 18);
    // The next column starts at the top, beside the first one's 140-pixel
    // rows.
    const Core::C2DPoint wrapped = w.GetInputList(perColumn).GetPosition();
    EXPECT_EQ(wrapped.y, first.y);
    // Between one and two row widths to the right: beside the first column without overlapping it,
    // and with no room for another column between them.
    EXPECT_GE(wrapped.x, first.x + CAudioPluginIOWindow::kChannelRowWidth);
    EXPECT_LT(wrapped.x, first.x + 2 * CAudioPluginIOWindow::kChannelRowWidth);
    // The first and last row of each column, so the shorter second column is checked for full
    // width as well.
    for (int row : {0, 17, 18, 23})
        EXPECT_EQ(w.GetInputRowCell(row)->GetSize().width, CAudioPluginIOWindow::kChannelRowWidth) << row;
    const Core::C2DPoint last = w.GetInputList(17).GetPosition();
    // The 22 adds the height of row 17 itself, so its bottom edge is measured: 17 * 22 + 22 = 396
    // from the top of the first row.
    EXPECT_LE(last.y + 22 - first.y, CAudioPluginIOWindow::kChannelListMaxHeight);
    // 24 rows: 18 and 6, so two columns.
    EXPECT_EQ(w.GetInputList(23).GetPosition().x, wrapped.x);
}

TEST_F(AudioPluginIOWindowTest, TheWindowMatchesItsReferenceImage)
{
    map.SetInputsCount(2);
    map.SetOutputsCount(2);
    // Puts the second output on "Channel 4", so the image also holds a choice that differs from
    // the row's own number.
    map.SetOutputMapping(1, 3);
    map.SetMuteUnusedChannels(true);
    auto w = Open();
    w->SetVisible(true);
    // Lets pending work finish first, so the snapshot shows the settled window.
    StandIn::Cocoa::RunUntilIdle();
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(w->GetNativeHandle());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("hosting/audio_io_window.png", snapshot, 0));
    // The snapshot belongs to the test. A failed comparison does not leave the test early, so this
    // line is still reached.
    cairo_surface_destroy(snapshot);
}

} // namespace
} // namespace Orrin::Audio::PluginHost

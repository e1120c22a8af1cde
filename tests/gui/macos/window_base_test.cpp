/*
 * Follows framework windows through creation, showing, modal loops, ownership, focus and closing,
 * and checks that the native window and the framework's state agree. Tests act either through the
 * framework's calls or as the user would, because the two raise different events. Modal loops
 * block, so what is to happen inside them is queued before the loop starts. Event logs are
 * attached after creation and therefore hold only what the test itself causes.
 */
#include "gui/macos/window_base.h"

#include <gtest/gtest.h>

#include <functional>

#include "gui/native_window.h"
#include "tests/gui/macos/window_test_support.h"
#include "tests/gui/widget_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;
using namespace Orrin::GUI::Testing;
using Strings = std::vector<std::string>;

class WindowBaseTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // A fixed screen of 1000 by 800 at scale 1, so that positions and sizes do not depend on
        // the machine.
        StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {1000, 800}}, 1);
    }

    // Created at the position with the size, shown.
    static void Create(CCocoaTestWindow& window, id parent = nil, int x = 100, int y = 100)
    {
        // Position and size are given before the native window exists, so creation has to apply
        // them. The assertion needs a void function, and a failure leaves this helper but not the
        // test that called it.
        window.SetPosition(Core::C2DPoint(x, y));
        window.SetSize(Core::C2DSize(300, 200));
        ASSERT_TRUE(window.CreateForNativeParent(parent));
    }
};

TEST_F(WindowBaseTest, AWindowSetToHideOnCloseIsHiddenByTheUserAndItsModalLoopEnds)
{
    CCocoaTestWindow window;
    window.SetHideOnClose(true);
    Create(window);
    CWindowEventLog log(window);
    bool loopStillRan = false;
    // Order matters: the user's close is taken first, and the responder behind it runs only if the
    // loop outlives that close.
    StandIn::Cocoa::QueueModalUserClose();
    StandIn::Cocoa::QueueModalResponder([&](id) { loopStillRan = true; });
    window.ShowModal();
    EXPECT_FALSE(loopStillRan); // the close ended the loop, not the lack of answers
    EXPECT_TRUE(window.IsCreated());
    EXPECT_FALSE(window.IsShown());
    EXPECT_FALSE(window.IsVisible());
    // Hiding is not closing: neither a closed nor a destroyed event is raised, and the native
    // window stays for later use.
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(window.IsInModalLoop());
}

// A user's close of a window that hides on close: a listener of the change
// may show it again, and then the window stays shown as its flag says.
TEST_F(WindowBaseTest, AWindowHiddenOnCloseIsShownAsItsVisibleListenerLeavesIt)
{
    const struct
    {
        const char* name;
        int showsAgain; // times the listener shows it again before it hides it (-1: never hides it)
        bool visibleAfter;
    } rows[] = {{"shown again", -1, true}, {"shown again, then hidden", 1, false}, {"left hidden", 0, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CCocoaTestWindow window;
        window.SetHideOnClose(true);
        Create(window);
        window.SetVisible(true);
        ASSERT_TRUE(window.IsShown());
        // A listener whose reaction is set per row; the function captures the window and the guard
        // flag by reference.
        struct : Core::INotify
        {
            std::function<void()> run;
            void Notify() override { run(); }
        } listener;
        bool inside = false;
        listener.run = [&] {
            // Reacts only to the outer change to hidden. Its own SetVisible calls notify again,
            // and the flag stops those from recursing. In the row with 1, the close hides the
            // window, the listener shows it and hides it again, and it ends hidden; with -1 the
            // second call is skipped and it stays shown.
            if (inside || window.IsVisible() || row.showsAgain == 0)
                return;
            inside = true;
            window.SetVisible(true);
            if (row.showsAgain > 0)
                window.SetVisible(false);
            inside = false;
        };
        // Added after the window was shown, so the first change it can hear is the one made by the
        // user's close.
        window.GetVisibleChangedEventProvider().AddListener(&listener);
        StandIn::Cocoa::CloseWindowAsUser(window.GetNativeHandle());
        EXPECT_EQ(window.IsVisible(), row.visibleAfter);
        EXPECT_EQ(window.IsShown(), row.visibleAfter) << "the window shows other than its flag says";
        window.GetVisibleChangedEventProvider().RemoveListener(&listener);
        // Whatever the listener left behind, the window must still be showable. The listener is
        // off by now and cannot interfere.
        window.SetVisible(true);
        EXPECT_TRUE(window.IsShown());
        window.Close();
    }
}

TEST_F(WindowBaseTest, AUserCloseRaisesClosedThenDestroyedAndCloseRaisesDestroyedOnly)
{
    CCocoaTestWindow byUser;
    Create(byUser);
    CWindowEventLog userLog(byUser);
    id native = byUser.GetNativeHandle();
    StandIn::Cocoa::CloseWindowAsUser(native);
    // The window can still react to the user's close before it is gone, so closed comes first; the
    // program's own Close below skips that event.
    EXPECT_EQ(userLog.events, (Strings{"closed", "destroyed"}));
    EXPECT_FALSE(byUser.IsCreated());
    EXPECT_EQ(byUser.handler.destroyed, 1);

    CCocoaTestWindow byCall;
    Create(byCall);
    CWindowEventLog callLog(byCall);
    byCall.Close();
    EXPECT_EQ(callLog.events, Strings{"destroyed"});
    EXPECT_FALSE(byCall.IsCreated());
    // Closing a window that no longer exists is harmless and adds no second destroyed event.
    byCall.Close(); // nothing left to close
    EXPECT_EQ(callLog.events, Strings{"destroyed"});

    // And it can be created again.
    Create(byCall);
    EXPECT_TRUE(byCall.IsCreated());
    // The new native window must be found under its handle as the same framework object that was
    // closed before.
    EXPECT_EQ(GetWindowFromNativeHandle(byCall.GetNativeHandle()), static_cast<IWindow*>(&byCall));
}

TEST_F(WindowBaseTest, AUserCloseEndsTheModalLoopOfAWindowThatDoesNotHide)
{
    CCocoaTestWindow window;
    Create(window);
    CWindowEventLog log(window);
    bool loopStillRan = false;
    StandIn::Cocoa::QueueModalUserClose();
    StandIn::Cocoa::QueueModalResponder([&](id) { loopStillRan = true; });
    window.ShowModal();
    EXPECT_FALSE(loopStillRan);
    // Unlike a window that hides on close, this one is really destroyed, and its loop must end all
    // the same.
    EXPECT_EQ(log.events, (Strings{"closed", "destroyed"}));
}

TEST_F(WindowBaseTest, EndModalWithoutALoopDoesNothing)
{
    CCocoaTestWindow running;
    CCocoaTestWindow idle;
    Create(running);
    Create(idle, nil, 500, 100);
    Strings steps;
    // Each responder answers one turn of the loop. The first calls EndModal on the wrong window,
    // so the loop must turn again to reach the second, which ends it.
    StandIn::Cocoa::QueueModalResponder([&](id) {
        steps.push_back("first");
        idle.EndModal(); // no loop of its own: the running one goes on
    });
    StandIn::Cocoa::QueueModalResponder([&](id) {
        steps.push_back("second");
        running.EndModal();
    });
    StandIn::Cocoa::QueueModalResponder([&](id) { steps.push_back("too far"); });
    running.ShowModal();
    EXPECT_EQ(steps, (Strings{"first", "second"}));
    // The third responder is still queued, which shows that the loop stopped right after the
    // second.
    EXPECT_EQ(StandIn::Cocoa::GetQueuedModalResponderCount(), 1u);
}

TEST_F(WindowBaseTest, SetModalTwiceRunsOneLoop)
{
    // SetModal posts its loop to the main thread; a second true posts none.
    Strings steps;
    CCocoaTestWindow modal;
    Create(modal);
    // Compares handles to make sure that the loop runs for this window, then ends it from the
    // inside by withdrawing the modal state.
    StandIn::Cocoa::QueueModalResponder([&](id window) {
        steps.push_back(window == modal.GetNativeHandle() ? "loop" : "other loop");
        modal.SetModal(false);
    });
    StandIn::Cocoa::QueueModalResponder([&](id) { steps.push_back("second loop"); });
    modal.SetModal(true);
    modal.SetModal(true);
    // Already true although the posted loop has not run yet; it starts in RunUntilIdle below.
    EXPECT_TRUE(modal.IsModal());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(steps, Strings{"loop"});
    // A second loop would have used up this responder.
    EXPECT_EQ(StandIn::Cocoa::GetQueuedModalResponderCount(), 1u);
    EXPECT_FALSE(modal.IsModal());
}

TEST_F(WindowBaseTest, ClosingAnOwnerClosesEveryWindowItOwns)
{
    CCocoaTestWindow owner;
    Create(owner);
    CCocoaTestWindow first;
    CCocoaTestWindow second;
    Create(first, owner.GetNativeHandle()); // the creation parent becomes the owner
    Create(second);
    // The other way to become owned: set after creation instead of through the creation parent.
    // Both must lead to the same result when the owner closes.
    second.SetOwnerWindow(owner.GetNativeHandle());
    EXPECT_EQ(first.GetOwningWindow(), owner.GetNativeHandle());
    EXPECT_EQ(second.GetOwningWindow(), owner.GetNativeHandle());

    CCocoaTestWindow freed;
    Create(freed);
    freed.SetOwnerWindow(owner.GetNativeHandle());
    // Clearing the owner must also undo the closing link, or this window would go with the others.
    freed.SetOwnerWindow(nil); // no longer owned: stays
    EXPECT_EQ(freed.GetOwningWindow(), nil);

    CWindowEventLog log(first);
    StandIn::Cocoa::CloseWindowAsUser(owner.GetNativeHandle());
    EXPECT_FALSE(owner.IsCreated());
    EXPECT_FALSE(first.IsCreated());
    EXPECT_FALSE(second.IsCreated());
    EXPECT_TRUE(freed.IsCreated());
    // The user closed the owner, not this window, so it reports destroyed without closed.
    EXPECT_EQ(log.events, Strings{"destroyed"});
}

TEST_F(WindowBaseTest, ChildWindowsFollowTheirParentAndRiseToItsLevel)
{
    CCocoaTestWindow parent;
    Create(parent);
    id native = parent.GetNativeHandle();
    // Raised before the child is attached, so that attaching has a level to adopt.
    objc_msgSend<void, NSInteger>(native, Sel("setLevel:"), 3);
    CCocoaTestWindow child;
    Create(child, nil, 150, 150);
    child.SetParentWindow(native, true);
    EXPECT_EQ(objc_msgSend<id>(child.GetNativeHandle(), Sel("parentWindow")), native);
    EXPECT_EQ(child.GetOwningWindow(), native);
    EXPECT_EQ(objc_msgSend<NSInteger>(child.GetNativeHandle(), Sel("level")), 3);

    // The parent goes from (100, 100) to (120, 130), a shift of (20, 30), which takes the child
    // from (150, 150) to (170, 180).
    parent.SetPosition(Core::C2DPoint(120, 130));
    EXPECT_EQ(child.GetPosition(), Core::C2DPoint(170, 180));

    // A higher level of its own stays.
    CCocoaTestWindow above;
    Create(above);
    objc_msgSend<void, NSInteger>(above.GetNativeHandle(), Sel("setLevel:"), 8);
    above.SetParentWindow(native, true);
    // Attaching only ever raises a level here: 8 is above the parent's 3 and is kept.
    EXPECT_EQ(objc_msgSend<NSInteger>(above.GetNativeHandle(), Sel("level")), 8);

    child.Close();
    // Closing the child detaches it from the native parent, which leaves only the window at level
    // 8.
    EXPECT_EQ(objc_msgSend<NSUInteger>(objc_msgSend<id>(native, Sel("childWindows")), Sel("count")), 1u);
}

TEST_F(WindowBaseTest, MovesAndResizesByTheUserAreReadBackAndRaised)
{
    CCocoaTestWindow window;
    Create(window);
    std::vector<std::string> events;
    CEventLogger moved(events, "moved");
    CEventLogger sized(events, "size");
    window.GetMovedEventProvider().AddListener(&moved);
    window.GetSizeChangedEventProvider().AddListener(&sized);
    StandIn::Cocoa::MoveWindowAsUser(window.GetNativeHandle(), NSPoint{200, 250});
    EXPECT_EQ(events, Strings{"moved"});
    // Native y runs upwards from the bottom, so the position is compared through the converting
    // helper; x needs no conversion and is checked as a plain number.
    EXPECT_EQ(window.GetPosition(), GetNativeWindowPosition(window.GetNativeHandle()));
    EXPECT_EQ(window.GetPosition().GetX(), 200);
    events.clear();
    StandIn::Cocoa::ResizeWindowAsUser(window.GetNativeHandle(), NSSize{400, 300});
    EXPECT_EQ(window.GetClientSize(), Core::C2DSize(400, 300));
    // The resize raises moved before size-changed.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "moved");
    EXPECT_EQ(events[1], "size");
    window.GetMovedEventProvider().RemoveListener(&moved);
    window.GetSizeChangedEventProvider().RemoveListener(&sized);
}

TEST_F(WindowBaseTest, AWindowLetsAnApplicationThatMayShowNoWindowsShowThem)
{
    for (const bool refuseAccessory : {false, true})
    {
        SCOPED_TRACE(refuseAccessory ? "accessory refused" : "accessory");
        StandIn::Cocoa::SetInitialActivationPolicy(NSApplicationActivationPolicyProhibited);
        StandIn::Cocoa::RefuseActivationPolicy(NSApplicationActivationPolicyAccessory, refuseAccessory);
        // Constructing the window is enough to change the policy; no native window is created
        // here. If the accessory policy is refused, the regular one is taken instead.
        CCocoaTestWindow window;
        EXPECT_EQ(objc_msgSend<NSInteger>(NSApp, Sel("activationPolicy")),
                  refuseAccessory ? NSApplicationActivationPolicyRegular : NSApplicationActivationPolicyAccessory);
    }
    // The last pass leaves the refusal switched on, so it is lifted here for whatever runs next.
    StandIn::Cocoa::RefuseActivationPolicy(NSApplicationActivationPolicyAccessory, false);
}

TEST_F(WindowBaseTest, BecomingAndResigningKeyRaiseFocusChanged)
{
    CCocoaTestWindow first;
    CCocoaTestWindow second;
    Create(first);
    Create(second, nil, 500, 100);
    CEventCounter focus;
    first.GetFocusChangedEventProvider().AddListener(&focus);
    first.SetFocus(true);
    EXPECT_TRUE(first.HasFocus());
    EXPECT_EQ(focus.count, 1);
    // Giving the second window focus takes it from the first, which is the change that brings the
    // count to 2.
    second.SetFocus(true);
    EXPECT_FALSE(first.HasFocus());
    EXPECT_EQ(focus.count, 2);
    first.GetFocusChangedEventProvider().RemoveListener(&focus);
}

TEST_F(WindowBaseTest, CommandsPendingWhenTheWindowGoesRunOnceThere)
{
    CCocoaTestWindow window;
    Create(window);
    int runs = 0;
    struct CCount : Core::ICommand
    {
        explicit CCount(int& runs) : runs(runs) {}
        void Execute() override { ++runs; }
        // Refers to the test's own counter, so the result can be read after the command object is
        // gone.
        int& runs;
    };
    ASSERT_TRUE(window.GetThreadInvoker().InvokeAsync(new CCount(runs), true));
    EXPECT_EQ(runs, 0);
    // Close itself runs what is still pending, before returning. The idle run afterwards shows
    // that the command does not stay queued for a second execution.
    window.Close();
    EXPECT_EQ(runs, 1);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(runs, 1);
    // Unbound now: nothing is accepted until the window is created again.
    EXPECT_FALSE(window.GetThreadInvoker().InvokeAsync(new CCount(runs), true));
}

TEST_F(WindowBaseTest, DestroyingTheFrameworkWindowClosesItsNativeWindow)
{
    // On the heap so that the destructor runs at a chosen point, with no Close call before it.
    auto* window = new CCocoaTestWindow;
    Create(*window);
    // This extra reference keeps the native window alive past the deletion, so it can still be
    // sent messages; it is given back at the end.
    id native = objc_retain(window->GetNativeHandle());
    delete window;
    EXPECT_FALSE(objc_msgSend<BOOL>(native, Sel("isVisible")));
    EXPECT_EQ(GetWindowFromNativeHandle(native), nullptr);
    // A native window left without its framework window answers alone.
    EXPECT_EQ(objc_msgSend<BOOL>(native, Sel("windowShouldClose:"), static_cast<id>(nil)), YES);
    EXPECT_EQ(objc_msgSend<BOOL>(native, Sel("canBecomeKeyWindow")), NO);
    objc_release(native);
}

} // namespace
} // namespace Orrin::GUI

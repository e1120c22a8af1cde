/*
 * Drives windows through Objective-C messages and checks their geometry, child windows, closing
 * and title bar buttons. The tests make a window with MakeWindow, send it selectors through
 * objc_msgSend and read the result back from the window or from the StandIn helpers. Two classes
 * registered at run time report what the window does: one answers windowShouldClose: from
 * g_shouldClose and counts the questions, the other appends the name of each notification it
 * receives to g_heard. These globals outlive a single test, so what they hold carries over until
 * it is set or cleared.
 */
#include "platform/cocoa/ns_window.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_notification_center.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

// The answer the guarded window gives; a test changes it between two closes of the same window.
BOOL g_shouldClose = YES;
int g_askedToClose = 0;

BOOL WindowShouldClose(id, SEL, id)
{
    ++g_askedToClose;
    return g_shouldClose;
}

// The class is built inside a static initializer because the runtime accepts a class name once;
// later calls get the class already registered.
Class GuardedWindowClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSWindow"), "WindowTest_GuardedWindow", 0);
        // The encoding spells out the C function's signature: a char-sized BOOL result, then self,
        // the selector and one object argument.
        Add(made, "windowShouldClose:", WindowShouldClose, "c@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// Names are joined in order of arrival, each followed by a space, so one string comparison checks
// which notifications came, how many and in what order.
std::string g_heard;

void Hear(id, SEL, id notification)
{
    g_heard += objc_msgSend<const char*>(objc_msgSend<id>(notification, Sel("name")), Sel("UTF8String"));
    g_heard += " ";
}

id MakeListener()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "WindowTest_Listener", 0);
        Add(made, "hear:", Hear, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return New(class_getName(cls));
}

using NSWindowTest = AppKitTest;

TEST_F(NSWindowTest, FrameAndContentDifferByTheTitleBar)
{
    id window = MakeWindow(NSMakeRect(100, 200, 300, 150));
    const NSRect frame = objc_msgSend<NSRect>(window, Sel("frame"));
    // The rectangle given to MakeWindow is the content area. The title bar adds 22 points on top,
    // so the height grows from 150 to 172 while the origin stays, as y runs upwards.
    EXPECT_TRUE(NSEqualRects(frame, NSMakeRect(100, 200, 300, 172)));
    EXPECT_TRUE(NSEqualRects(objc_msgSend<NSRect>(window, Sel("contentRectForFrameRect:"), frame),
                             NSMakeRect(100, 200, 300, 150)));
    // A borderless window has no title bar, so content and frame are the same rectangle.
    EXPECT_TRUE(NSEqualRects(objc_msgSend<NSRect>(ClassObject("NSWindow"), Sel("frameRectForContentRect:styleMask:"),
                                                  NSMakeRect(0, 0, 10, 10), NSWindowStyleMaskBorderless),
                             NSMakeRect(0, 0, 10, 10)));
    EXPECT_TRUE(NSEqualRects(objc_msgSend<NSRect>(ContentView(window), Sel("frame")), NSMakeRect(0, 0, 300, 150)));
    objc_release(window);
}

TEST_F(NSWindowTest, SetFrameTopLeftPointHoldsTheTopEdgeAndNotifies)
{
    id window = MakeWindow(NSMakeRect(100, 200, 300, 150));
    id listener = MakeListener();
    id center = objc_msgSend<id>(ClassObject("NSNotificationCenter"), Sel("defaultCenter"));
    for (CFStringRef name : {NSWindowDidResizeNotification, NSWindowDidMoveNotification})
        objc_msgSend<void>(center, Sel("addObserver:selector:name:object:"), listener, Sel("hear:"), AsObject(name),
                           window);

    objc_msgSend<void>(window, Sel("setFrameTopLeftPoint:"), NSMakePoint(50, 600));
    // The point names the top edge: 600 - 172 = 428 for the bottom one. The size is unchanged, so
    // a move is the only notification expected.
    EXPECT_TRUE(NSEqualRects(objc_msgSend<NSRect>(window, Sel("frame")), NSMakeRect(50, 428, 300, 172)));
    EXPECT_EQ(g_heard, "NSWindowDidMoveNotification ");

    g_heard.clear();
    // The new height is 100 + 22 = 122. Holding the top at 600 shifts the origin from 428 to 478,
    // which is why a resize also reports a move.
    objc_msgSend<void>(window, Sel("setContentSize:"), NSMakeSize(200, 100));
    const NSRect frame = objc_msgSend<NSRect>(window, Sel("frame"));
    EXPECT_EQ(NSMaxY(frame), 600);
    EXPECT_EQ(frame.size.height, 122);
    EXPECT_EQ(g_heard, "NSWindowDidResizeNotification NSWindowDidMoveNotification ");
    // The same frame measured from the top of the screen: a top edge 600 points up reads as 300
    // points down, which fits a screen 900 points high.
    EXPECT_TRUE(NSEqualRects(StandIn::Cocoa::GetWindowFrameTopLeft(window), NSMakeRect(50, 300, 200, 122)));

    // The center does not retain its observers, so the listener has to be taken out before its
    // last reference goes.
    objc_msgSend<void>(center, Sel("removeObserver:"), listener);
    objc_release(listener);
    objc_release(window);
}

TEST_F(NSWindowTest, AChildMovesWithItsParent)
{
    id parent = MakeWindow(NSMakeRect(100, 100, 200, 200));
    id child = MakeWindow(NSMakeRect(150, 150, 50, 50), NSWindowStyleMaskBorderless);
    objc_msgSend<void>(parent, Sel("addChildWindow:ordered:"), child, NSInteger{1});
    EXPECT_EQ(objc_msgSend<id>(child, Sel("parentWindow")), parent);
    // The parent moves by (30, -10), and the child follows by the same offset, from (150, 150) to
    // (180, 140).
    objc_msgSend<void>(parent, Sel("setFrameOrigin:"), NSMakePoint(130, 90));
    EXPECT_TRUE(NSEqualRects(objc_msgSend<NSRect>(child, Sel("frame")), NSMakeRect(180, 140, 50, 50)));
    // Once detached, the child must stay where the last shared move left it.
    objc_msgSend<void>(parent, Sel("removeChildWindow:"), child);
    objc_msgSend<void>(parent, Sel("setFrameOrigin:"), NSMakePoint(0, 0));
    EXPECT_TRUE(NSEqualRects(objc_msgSend<NSRect>(child, Sel("frame")), NSMakeRect(180, 140, 50, 50)));
    objc_release(child);
    objc_release(parent);
}

TEST_F(NSWindowTest, WindowShouldCloseNoKeepsAUserClosedWindowOpen)
{
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable,
                           class_getName(GuardedWindowClass()));
    objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
    // Set after the window is on screen, with the counter at zero, so the count covers this one
    // close attempt.
    g_shouldClose = NO;
    g_askedToClose = 0;
    StandIn::Cocoa::CloseWindowAsUser(window);
    EXPECT_EQ(g_askedToClose, 1);
    EXPECT_TRUE(objc_msgSend<BOOL>(window, Sel("isVisible")));

    g_shouldClose = YES;
    id listener = MakeListener();
    id center = objc_msgSend<id>(ClassObject("NSNotificationCenter"), Sel("defaultCenter"));
    objc_msgSend<void>(center, Sel("addObserver:selector:name:object:"), listener, Sel("hear:"),
                       AsObject(NSWindowWillCloseNotification), window);
    // Cleared just before the second close, because g_heard may still hold names from an earlier
    // test.
    g_heard.clear();
    StandIn::Cocoa::CloseWindowAsUser(window);
    EXPECT_EQ(g_heard, "NSWindowWillCloseNotification ");
    EXPECT_FALSE(objc_msgSend<BOOL>(window, Sel("isVisible")));
    // The window was made key above; closing it must also leave the application without a key
    // window.
    EXPECT_EQ(objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSApplication"), Sel("sharedApplication")),
                               Sel("keyWindow")),
              nil);
    objc_msgSend<void>(center, Sel("removeObserver:"), listener);
    objc_release(listener);
    objc_release(window);
}

TEST_F(NSWindowTest, ReleasedWhenClosedGoesAwayOnClose)
{
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    // With this flag set, close gives up the reference the test owns, so there is no objc_release
    // at the end; one would release the window twice.
    objc_msgSend<void>(window, Sel("setReleasedWhenClosed:"), YES);
    ASSERT_EQ(StandIn::Cocoa::GetWindows().size(), 1u);
    objc_msgSend<void>(window, Sel("close"));
    EXPECT_TRUE(StandIn::Cocoa::GetWindows().empty());
}

TEST_F(NSWindowTest, StandardButtonsHideAndDisableButWindowsHaveNoSetEnabled)
{
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    // The button belongs to the window and is not released here.
    id zoom = objc_msgSend<id>(window, Sel("standardWindowButton:"), NSWindowZoomButton);
    ASSERT_NE(zoom, nil);
    objc_msgSend<void>(zoom, Sel("setEnabled:"), NO);
    objc_msgSend<void>(zoom, Sel("setHidden:"), YES);
    EXPECT_FALSE(objc_msgSend<BOOL>(zoom, Sel("isEnabled")));
    EXPECT_TRUE(objc_msgSend<BOOL>(zoom, Sel("isHidden")));
    // setEnabled: comes from NSControl. The zoom button is a control, while NSWindow and a plain
    // content view are not, so callers must ask before sending it.
    EXPECT_FALSE(objc_msgSend<BOOL>(window, Sel("respondsToSelector:"), Sel("setEnabled:")));
    EXPECT_FALSE(objc_msgSend<BOOL>(ContentView(window), Sel("respondsToSelector:"), Sel("setEnabled:")));
    objc_release(window);
}

} // namespace

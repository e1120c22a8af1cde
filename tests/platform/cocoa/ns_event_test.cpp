/*
 * Sends mouse, wheel and key input to one window and checks who hears it and in what order. The
 * views, the window and a button cell are of classes built at run time whose methods write
 * "name.event" into g_log, with names looked up in g_names. SetUp builds a small view inside a
 * larger one, so hit testing and the climb along the responder chain both show in the log. Key
 * handlers pass the event on to NSView, while the mouse handlers stop it.
 */
#include "platform/cocoa/ns_event.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_tracking_area.h"
#include "platform/coregraphics/cg_event_source.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;
using StandIn::Cocoa::KeyStroke;

// Keyed by object address. Objects are named before they receive events, since a lookup of an
// unknown one would insert an empty name; stale addresses are dropped in SetUp.
std::map<id, std::string> g_names;
// A view without an entry reads as false, so views refuse to be first responder until a test says
// otherwise.
std::map<id, bool> g_acceptsFirstResponder;
std::string g_log;

void Log(id self, const std::string& what)
{
    g_log += g_names[self] + "." + what + " ";
}

void MouseEvent(id self, SEL selector, id event)
{
    std::string name = sel_getName(selector);
    // Drops the colon of the selector before the click count is added: "mouseDown:" with one click
    // becomes "mouseDown1".
    name.pop_back();
    Log(self, name + std::to_string(objc_msgSend<NSInteger>(event, Sel("clickCount"))));
}

void Tracking(id self, SEL selector, id event)
{
    std::string name = sel_getName(selector);
    name.pop_back();
    (void)event;
    // One function serves entering, leaving and moving; the selector tells them apart, and no
    // click count is logged.
    Log(self, name);
}

void KeyEvent(id self, SEL selector, id event)
{
    // The colon stays here and separates the event from its characters, as in "keyDown:a". A
    // change of modifiers has no characters, so its entry ends in the colon.
    Log(self, std::string(sel_getName(selector)) + TextOf(objc_msgSend<id>(event, Sel("characters"))));
    // Unhandled: up the chain.
    objc_super super{self, objc_getClass("NSView")};
    // Starts the lookup at NSView, the direct superclass, whose default is to pass the event to
    // the next responder. Without this call the log would stop at the first view.
    objc_msgSendSuper<void>(&super, selector, event);
}

BOOL AcceptsFirstResponder(id self, SEL)
{
    return g_acceptsFirstResponder[self];
}

BOOL Yes(id, SEL, id)
{
    return YES;
}

Class RecordingViewClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "EventTest_View", 0);
        for (const char* name : {"mouseDown:", "mouseDragged:", "mouseUp:", "rightMouseDown:", "rightMouseUp:",
                                 "scrollWheel:"})
            Add(made, name, MouseEvent, "v@:@");
        for (const char* name : {"mouseEntered:", "mouseExited:", "mouseMoved:"})
            Add(made, name, Tracking, "v@:@");
        for (const char* name : {"keyDown:", "keyUp:", "flagsChanged:"})
            Add(made, name, KeyEvent, "v@:@");
        // No argument follows self and the selector here, unlike in the event methods above.
        Add(made, "acceptsFirstResponder", AcceptsFirstResponder, "c@:");
        // Lets a view receive a click even when that click also brings its window forward.
        Add(made, "acceptsFirstMouse:", Yes, "c@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

void WindowKey(id self, SEL selector, id event)
{
    // The end of the climb: the event is logged and not passed on to NSWindow.
    Log(self, std::string(sel_getName(selector)) + TextOf(objc_msgSend<id>(event, Sel("characters"))));
}

void CancelOperation(id self, SEL, id)
{
    Log(self, "cancel");
}

Class RecordingWindowClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSWindow"), "EventTest_Window", 0);
        // Only keyUp: is recorded on the window, so a key press that climbs this far leaves no
        // entry for it.
        Add(made, "keyUp:", WindowKey, "v@:@");
        Add(made, "cancelOperation:", CancelOperation, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

void PerformClick(id self, SEL, id)
{
    Log(self, "performClick");
}

Class CellClass()
{
    static const Class cls = [] {
        // The cell derives from NSObject and has nothing but performClick: of its own, so that
        // message is all the window can rely on.
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "EventTest_Cell", 0);
        Add(made, "performClick:", PerformClick, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

id Named(id object, const char* name)
{
    // Returns the object so that a new one can be named in the expression that makes it.
    g_names[object] = name;
    return object;
}

class NSEventTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        g_names.clear();
        g_acceptsFirstResponder.clear();
        g_log.clear();
        // Content 200 by 100; outer view on its left half, inner view at the
        // top-left corner of the outer one (top-left coordinates (10, 10) to
        // (40, 30)).
        window = Named(MakeWindow(NSMakeRect(100, 100, 200, 100), NSWindowStyleMaskTitled,
                                  class_getName(RecordingWindowClass())),
                       "window");
        outer = Named(AddTo(ContentView(window), MakeView(NSMakeRect(0, 0, 100, 100),
                                                          class_getName(RecordingViewClass()))),
                      "outer");
        // View frames count y from the bottom: 70 + 20 = 90, which leaves 10 below the top edge of
        // the 100 high outer view. The mouse positions in the tests count from the top.
        inner = Named(AddTo(outer, MakeView(NSMakeRect(10, 70, 30, 20), class_getName(RecordingViewClass()))),
                      "inner");
        // The content view does not record anything itself; the name would show up if an event
        // were logged for it.
        g_names[ContentView(window)] = "content";
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
    }
    void TearDown() override
    {
        objc_release(window);
        AppKitTest::TearDown();
    }

    id window = nil;
    id outer = nil;
    id inner = nil;
};

TEST_F(NSEventTest, APressGoesToTheDeepestViewAndTheDragAndReleaseFollowIt)
{
    StandIn::Cocoa::PressMouse(window, NSMakePoint(15, 15));
    // (150, 50) lies outside both recording views, yet the view that took the press keeps getting
    // the drag and the release.
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(150, 50));
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(150, 50));
    EXPECT_EQ(g_log, "inner.mouseDown1 inner.mouseDragged0 inner.mouseUp1 ");
    EXPECT_EQ(objc_msgSend<NSUInteger>(ClassObject("NSEvent"), Sel("pressedMouseButtons")), 0u);

    g_log.clear();
    objc_msgSend<void>(inner, Sel("setHidden:"), YES);
    // With the inner view hidden the same point falls through to the outer one. The last argument
    // selects the right button, as the logged names show.
    StandIn::Cocoa::Click(window, NSMakePoint(15, 15), 1);
    EXPECT_EQ(g_log, "outer.rightMouseDown1 outer.rightMouseUp1 ");
}

TEST_F(NSEventTest, ClickCountsFollowTheIntervalOnTheVirtualClock)
{
    StandIn::Cocoa::SetDoubleClickInterval(0.4);
    StandIn::Cocoa::Click(window, NSMakePoint(50, 50));
    // 0.3 is within the interval of 0.4, so the next click counts as the second; the later wait of
    // 0.5 exceeds it and the count starts again at 1.
    StandIn::Cocoa::AdvanceTime(0.3);
    StandIn::Cocoa::Click(window, NSMakePoint(50, 50));
    StandIn::Cocoa::AdvanceTime(0.5);
    StandIn::Cocoa::Click(window, NSMakePoint(50, 50));
    EXPECT_EQ(g_log, "outer.mouseDown1 outer.mouseUp1 outer.mouseDown2 outer.mouseUp2 outer.mouseDown1 outer.mouseUp1 ");
}

TEST_F(NSEventTest, TrackingOwnersHearTheMouseInTheKeyWindowOnly)
{
    // The owner is never put into the window, so what it hears can come only through the tracking
    // area.
    id owner = Named(New(class_getName(RecordingViewClass())), "owner");
    id area = objc_msgSend<id>(ClassObject("NSTrackingArea"), Sel("alloc"));
    area = objc_msgSend<id>(area, Sel("initWithRect:options:owner:userInfo:"), NSZeroRect, NSUInteger{0x623}, owner,
                            nil);
    objc_msgSend<void>(inner, Sel("addTrackingArea:"), area);
    // The view holds the area from here on, so only the reference from alloc is given up.
    objc_release(area);

    // Starts outside the inner view, so the next move counts as entering it and the one after as a
    // plain move.
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(100, 50));
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(20, 20));
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(21, 20));
    // The press lands in the inner view, which therefore gets the drag too, while the tracking
    // owner hears the mouse leave before that drag is delivered.
    StandIn::Cocoa::DragMouse(window, NSMakePoint(21, 20), NSMakePoint(100, 20));
    EXPECT_EQ(g_log, "owner.mouseEntered owner.mouseMoved owner.mouseMoved inner.mouseDown1 owner.mouseExited "
                     "inner.mouseDragged0 inner.mouseUp1 ");

    // Another window takes the key: the first one's owners hear nothing.
    id other = MakeWindow(NSMakeRect(400, 100, 50, 50));
    objc_msgSend<void>(other, Sel("makeKeyAndOrderFront:"), nil);
    g_log.clear();
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(20, 20));
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(22, 20));
    EXPECT_EQ(g_log, "");
    objc_release(other);
    // A tracking area does not keep its owner alive, so the owner is released only after the last
    // mouse move.
    objc_release(owner);
}

TEST_F(NSEventTest, KeysReachTheFirstResponderAndClimbToTheWindow)
{
    g_acceptsFirstResponder[inner] = true;
    ASSERT_TRUE(objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), inner));
    StandIn::Cocoa::PressKey(KeyStroke{"a", "a", 0, 0, false});
    // Each event starts at the inner view and climbs to the outer one. The window appears only for
    // the release because its class records no keyDown:.
    EXPECT_EQ(g_log, "inner.keyDown:a outer.keyDown:a inner.keyUp:a outer.keyUp:a window.keyUp:a ");

    // A refusing view changes nothing.
    EXPECT_FALSE(objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), outer));
    // The outer view has no entry in g_acceptsFirstResponder, so it refuses and the inner view
    // keeps its place.
    EXPECT_EQ(objc_msgSend<id>(window, Sel("firstResponder")), inner);

    g_log.clear();
    // Modifier changes travel the same way as keys, and the key state follows them: 55 reads as
    // down while Command is set and as up once it is cleared.
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagCommand);
    EXPECT_EQ(g_log, "inner.flagsChanged: outer.flagsChanged: ");
    EXPECT_TRUE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, 55));
    EXPECT_FALSE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, 54));
    StandIn::Cocoa::SetModifiers(0);
    EXPECT_FALSE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, 55));
}

TEST_F(NSEventTest, UnhandledReturnPressesTheDefaultButtonAndEscapeCancels)
{
    id cell = Named(New(class_getName(CellClass())), "cell");
    objc_msgSend<void>(window, Sel("setDefaultButtonCell:"), cell);
    // No view accepts first responder in this test, so neither key is handled on the way and the
    // window decides: Return goes to the default cell, Escape to cancelOperation:.
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::ReturnKey());
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::EscapeKey());
    EXPECT_EQ(g_log, "cell.performClick window.cancel ");
    objc_release(cell);
}

TEST_F(NSEventTest, AClickMakesAnAcceptingViewFirstResponderAndTheWheelGoesUnderTheMouse)
{
    g_acceptsFirstResponder[inner] = true;
    // The click alone makes the inner view first responder; makeFirstResponder: is not called.
    StandIn::Cocoa::Click(window, NSMakePoint(15, 15));
    EXPECT_EQ(objc_msgSend<id>(window, Sel("firstResponder")), inner);
    g_log.clear();
    // (60, 60) is inside the outer view but outside the inner one. The wheel follows the mouse
    // position and not the first responder, and the 0 in the log is its click count.
    StandIn::Cocoa::ScrollWheel(window, NSMakePoint(60, 60), 0, -2.5, true);
    EXPECT_EQ(g_log, "outer.scrollWheel0 ");
}

} // namespace

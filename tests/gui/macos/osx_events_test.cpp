#include "gui/macos/osx_events.h"

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_event.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::Private {
namespace {

using namespace StandIn::Cocoa::Testing;
using StandIn::Cocoa::KeyStroke;

// What the test does with each message while the native event exists.
std::function<void(COSXNativeNSEvent&)> g_handler;

// The native event lives on the stack for the length of this call, so a handler may copy values
// out of it but must not keep a pointer to it.
void Handle(id self, SEL selector, id event)
{
    COSXNativeNSEvent native(self, selector, event);
    if (g_handler)
        g_handler(native);
}

BOOL Yes(id, SEL)
{
    return YES;
}

BOOL YesFor(id, SEL, id)
{
    return YES;
}

// Builds the view class on first use and keeps it, because an Objective-C class name can be
// registered only once in a process. The flag picks the slot: false is 0 and true is 1.
Class HandlingViewClass(bool flipped)
{
    static Class classes[2] = {};
    Class& cls = classes[flipped];
    if (!cls) {
        cls = objc_allocateClassPair(objc_getClass("NSView"), flipped ? "EventsTest_Flipped" : "EventsTest_View", 0);
        for (const char* name : {"mouseDown:", "scrollWheel:", "keyDown:", "flagsChanged:"})
            Add(cls, name, Handle, "v@:@");
        // A view has to accept first responder status to be sent key and modifier messages.
        Add(cls, "acceptsFirstResponder", Yes, "c@:");
        Add(cls, "acceptsFirstMouse:", YesFor, "c@:@");
        // NSView is not flipped by default, so only the flipped class needs to override this.
        if (flipped)
            Add(cls, "isFlipped", Yes, "c@:");
        objc_registerClassPair(cls);
    }
    return cls;
}

class OSXEventsTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        g_handler = nullptr;
        // Content 200 by 100; the view covers top-left (10, 40) to (60, 80).
        window = MakeWindow(NSMakeRect(100, 100, 200, 100));
        // AppKit counts the frame from the bottom left. The top edge is therefore at row 100 - 20
        // - 40 = 40 from the top, and the bottom edge at 80.
        view = AddTo(ContentView(window), MakeView(NSMakeRect(10, 20, 50, 40), class_getName(HandlingViewClass(false))));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), view);
    }
    void TearDown() override
    {
        // Cleared before the modifiers are reset, since changing them can send flagsChanged: to
        // the view, and the lambda's captured locals are already gone by now.
        g_handler = nullptr;
        StandIn::Cocoa::SetModifiers(0);
        objc_release(window);
        AppKitTest::TearDown();
    }

    id window = nil;
    id view = nil;
};

// A fraction grows to the next whole step, so 0.2 gives 1 and -1.5 gives -2, while 0 stays 0. With
// Shift held, a delta of (-3, 0) from a plain wheel answers -3, but a precise device with (-3, 2)
// keeps its vertical 2.
TEST_F(OSXEventsTest, WheelDeltasAreRoundedAwayFromZeroAndShiftTurnsAPlainWheelSideways)
{
    struct Case
    {
        CGFloat deltaX;
        CGFloat deltaY;
        bool precise;
        NSUInteger modifiers;
        int expected;
    } cases[] = {
        {0, 0.2, false, 0, 1},
        {0, -0.2, false, 0, -1},
        {0, 0, false, 0, 0},
        {0, 2.5, false, 0, 3},
        {-3, 0, false, NSEventModifierFlagShift, -3},
        {-3, 2, true, NSEventModifierFlagShift, 2},
        // No sideways movement: the vertical one counts.
        {0, -1.5, false, NSEventModifierFlagShift, -2},
        {-3, 1, false, 0, 1},
    };
    for (const Case& c : cases) {
        // Empty until the handler runs, which tells a missing message apart from a delta of 0.
        std::optional<int> delta;
        bool shift = false;
        g_handler = [&](COSXNativeNSEvent& native) {
            COSXMouseWheelEvent wheel(native);
            delta = wheel.GetWheelDelta();
            shift = wheel.IsModifierDown(kModifierShift);
            EXPECT_EQ(wheel.GetNativeEvent(), &native);
        };
        StandIn::Cocoa::SetModifiers(c.modifiers);
        // The point lies inside the view, which spans 10 to 60 across and 20 to 60 up.
        StandIn::Cocoa::ScrollWheel(window, NSMakePoint(30, 50), c.deltaX, c.deltaY, c.precise);
        ASSERT_TRUE(delta.has_value());
        EXPECT_EQ(*delta, c.expected) << c.deltaX << " " << c.deltaY << " precise " << c.precise;
        // Shift is the only modifier in the table, so any flag at all means Shift is down.
        EXPECT_EQ(shift, c.modifiers != 0);
    }
}

// A key event has a character only when its text is one plain character: "ab" and the two-byte
// "\xc3\xa9" both answer -1. Some keys are followed by a character event whose value can differ
// from the key's own, as with "\r", which answers 13 and is followed by 10.
TEST_F(OSXEventsTest, KeyEventsAndTheCharacterEventOfSpecialKeys)
{
    struct Case
    {
        const char* characters;
        unsigned short keyCode;
        int character;
        // -2 is used because -1 is already a real answer, meaning no single character.
        int followingCharacter; // -2: no character event
    } cases[] = {
        {"a", 0, 'a', -2},
        {"ab", 0, -1, -2},
        {"\x7f", 51, -1, 8},
        {"\r", 36, 13, 10},
        {"\x03", 76, 3, 10},
        {"\t", 48, 9, 9},
        {"\x1b", 53, 27, 27},
        {"\xc3\xa9", 0, -1, -2},
    };
    for (const Case& c : cases) {
        bool seen = false;
        g_handler = [&](COSXNativeNSEvent& native) {
            seen = true;
            COSXKeyEvent key(native);
            EXPECT_EQ(key.GetCharacter(), c.character) << c.characters;
            EXPECT_EQ(key.GetVirtualKey(), GetVirtualKey(native.GetNSEvent()));
            ASSERT_NE(key.GetText(), nullptr);
            EXPECT_STREQ(key.GetText(), c.characters);
            EXPECT_TRUE(key.IsValid());

            // Starts from the same native event, but is meaningful only if PrepareCharacterEvent
            // answers true, so its contents are checked under that condition.
            COSXDummyCharKeyEvent following(native);
            const bool made = PrepareCharacterEvent(key, following);
            EXPECT_EQ(made, c.followingCharacter != -2) << c.characters;
            if (made) {
                EXPECT_EQ(following.GetCharacter(), c.followingCharacter);
                EXPECT_EQ(following.GetVirtualKey(), Keys::kCharacter);
                ASSERT_NE(following.GetText(), nullptr);
                EXPECT_EQ(following.GetText()[0], static_cast<char>(c.followingCharacter));
                // The character event carries a native event of its own with no NSEvent behind it,
                // so code that receives it cannot rely on one being there.
                EXPECT_NE(following.GetNativeEvent(), &native);
                EXPECT_EQ(following.GetNativeEvent()->GetNSEvent(), nil);
            }
        };
        StandIn::Cocoa::KeyDown(KeyStroke{c.characters, "", c.keyCode});
        // The checks sit inside the handler, so without this a key that never arrived would pass
        // unnoticed.
        EXPECT_TRUE(seen) << c.characters;
    }
}

TEST_F(OSXEventsTest, ModifierKeyEventsAnswerTheirKeyAndTheFlagsOfTheMessage)
{
    bool seen = false;
    g_handler = [&](COSXNativeNSEvent& native) {
        seen = true;
        // The key is given by the caller and not read from the message. Only the modifier flags
        // come from the message.
        COSXModifierKeyEvent key(native, Keys::kAlt);
        EXPECT_EQ(key.GetVirtualKey(), Keys::kAlt);
        EXPECT_EQ(key.GetCharacter(), -1);
        EXPECT_EQ(key.GetText(), nullptr);
        EXPECT_TRUE(key.IsModifierDown(kModifierAlt));
        EXPECT_FALSE(key.IsModifierDown(kModifierShift));
        EXPECT_EQ(key.GetNativeEvent()->GetReceiver(), nil);
    };
    // Changing the modifiers is itself what sends flagsChanged: to the view, so no further input
    // is needed.
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagOption);
    EXPECT_TRUE(seen);
}

TEST_F(OSXEventsTest, MousePositionsUseTheLastRowOfAViewThatIsNotFlipped)
{
    id flipped = AddTo(ContentView(window), MakeView(NSMakeRect(100, 20, 50, 40), class_getName(HandlingViewClass(true))));
    std::optional<Core::C2DPoint> position;
    g_handler = [&](COSXNativeNSEvent& native) {
        // The three flags stand for buttons 0 to 2. An index past them, such as 3, answers not
        // down.
        COSXMouseEvent mouse(native, true, false, false);
        position = mouse.GetPosition();
        EXPECT_TRUE(mouse.IsButtonDown(0));
        EXPECT_FALSE(mouse.IsButtonDown(1));
        EXPECT_FALSE(mouse.IsButtonDown(3));
        EXPECT_TRUE(mouse.IsAnyButtonDown());
        EXPECT_TRUE(mouse.IsModifierDown(kModifierCmd));
        EXPECT_FALSE(mouse.IsModifierDown(static_cast<EModifierKey>(4)));
    };
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagCommand);
    // Ten rows below the view's top edge and twenty columns in.
    StandIn::Cocoa::Click(window, NSMakePoint(30, 50));
    ASSERT_TRUE(position.has_value());
    // Across, 30 - 10 = 20. Down, the view's top edge is at 60 in window coordinates, so 60 - 50 =
    // 10.
    EXPECT_EQ(*position, Core::C2DPoint(20, 10));
    // The flipped view counts its rows from its own top edge.
    position.reset();
    // The position was emptied first, so the result of the first click cannot stand in for this
    // one.
    StandIn::Cocoa::Click(window, NSMakePoint(120, 50));
    ASSERT_TRUE(position.has_value());
    // The expected row is taken one point lower, at 49. In a flipped view with its top edge at 60
    // that is row 11, although the click is at the same height as the one before.
    const NSPoint local = objc_msgSend<NSPoint, NSPoint, id>(flipped, Sel("convertPoint:fromView:"),
                                                               NSMakePoint(120, 49), nil);
    EXPECT_EQ(*position, Core::C2DPoint(20, static_cast<int>(local.y)));
}

TEST_F(OSXEventsTest, WithoutAnEventOrAViewTheMouseIsAtTheOriginAndNoButtonIsDown)
{
    // There is a receiver and a selector but no NSEvent. Even with all three button flags passed
    // as true below, no button may answer as down.
    COSXNativeNSEvent noEvent(view, Sel("mouseDown:"), nil);
    COSXMouseEvent mouse(noEvent, true, true, true);
    EXPECT_EQ(mouse.GetPosition(), Core::C2DPoint(0, 0));
    EXPECT_FALSE(mouse.IsButtonDown(0));
    EXPECT_FALSE(mouse.IsAnyButtonDown());
    EXPECT_FALSE(mouse.IsModifierDown(kModifierAlt));
    COSXMouseWheelEvent wheel(noEvent);
    EXPECT_EQ(wheel.GetWheelDelta(), 0);
    COSXKeyEvent key(noEvent);
    EXPECT_EQ(key.GetCharacter(), -1);
    EXPECT_EQ(key.GetText(), nullptr);

    std::optional<Core::C2DPoint> position;
    g_handler = [&](COSXNativeNSEvent& native) {
        // Keeps the real event but names the window as the receiver. A window is not a view to
        // convert the point for, so the position falls back to the origin.
        COSXNativeNSEvent notAView(window, native.GetSelector(), native.GetNSEvent());
        position = COSXMouseEvent(notAView, true, false, false).GetPosition();
    };
    StandIn::Cocoa::Click(window, NSMakePoint(30, 50));
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(*position, Core::C2DPoint(0, 0));
}

TEST_F(OSXEventsTest, SyntheticEventsAnswerWhatTheyWereMadeWith)
{
    COSXSizeEvent size(Core::C2DSize(30, 40));
    EXPECT_EQ(size.GetSize(), Core::C2DSize(30, 40));
    EXPECT_EQ(size.GetNativeEvent()->GetSelector(), nullptr);
    // Positions go to the nearest whole number, with halves away from zero: 10.5 gives 11 and -2.5
    // gives -3, but 3.2 gives 3. Wheel deltas differ, as there any fraction counts as a full step.
    EXPECT_EQ(COSXPositionEvent(10.5, -2.5).GetPosition(), Core::C2DPoint(11, -3));
    EXPECT_EQ(COSXPositionEvent(3.2, 4.0).GetPosition(), Core::C2DPoint(3, 4));
    EXPECT_EQ(COSXOpenEvent(Core::C2DRectangle(1, 2, 3, 4)).GetRectangle(), Core::C2DRectangle(1, 2, 3, 4));
    COSXNativeBoolEvent enable(view, Sel("setEnabled:"), NO);
    COSXEnableEvent enableEvent(enable);
    EXPECT_FALSE(enableEvent.IsEnabled());
    // The event points to the very native event it was given, so that object has to outlive it.
    EXPECT_EQ(enableEvent.GetNativeEvent(), &enable);
}

} // namespace
} // namespace Orrin::GUI::Private

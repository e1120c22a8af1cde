/*
 * Plays drags between two views of one window, and drags from outside, and checks which callbacks
 * arrive and in what order. Plain functions serve as the methods of classes built at run time;
 * they append to g_log and take their settings from globals, which SetUp prepares. A press and a
 * first move make the source begin a session, later moves ask the target for an operation, and a
 * drop or a cancel finishes it. The dragged bytes are requested only once the target reads them.
 */
#include "platform/cocoa/ns_dragging.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_event.h"
#include "platform/cocoa/ns_pasteboard.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

constexpr const char* kType = "com.example.drag";

// Each logged callback adds one word and a space, so a single string comparison checks both the
// calls and their order.
std::string g_log;
NSUInteger g_offered = NSDragOperationCopy | NSDragOperationMove;
bool g_ignoreModifiers = false;
// Overwritten whenever the target is asked, so it shows the mask of the latest move over it.
NSUInteger g_seenMask = 0;
// Created in SetUp and released in TearDown; MouseDragged only borrows it.
id g_provider = nil;

id Str(const char* text)
{
    return objc_msgSend<id>(ClassObject("NSString"), Sel("stringWithUTF8String:"), text);
}

// The source: a view that starts a session on its first drag.
NSUInteger SourceMask(id, SEL, id, NSDraggingContext)
{
    // The context is ignored, so drags inside and outside the application are offered the same
    // operations.
    return g_offered;
}

BOOL IgnoreModifiers(id, SEL, id)
{
    return g_ignoreModifiers;
}

void Ended(id, SEL, id, NSPoint, NSUInteger operation)
{
    // Logs the operation as a number: 0 is none, 1 is copy and 16 is move.
    g_log += "ended:" + std::to_string(operation) + " ";
}

void MouseDragged(id self, SEL, id event)
{
    // Further moves can bring this event again while the session runs; without the check each
    // would begin another one.
    if (StandIn::Cocoa::IsDragging())
        return;
    id item = New("NSPasteboardItem");
    // Only promises the type. The bytes come from Provide when somebody asks for them.
    objc_msgSend<BOOL>(item, Sel("setDataProvider:forTypes:"), g_provider,
                       objc_msgSend<id>(ClassObject("NSArray"), Sel("arrayWithObject:"), Str(kType)));
    id dragging = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSDraggingItem"), Sel("alloc")),
                                   Sel("initWithPasteboardWriter:"), item);
    objc_msgSend<id>(self, Sel("beginDraggingSessionWithItems:event:source:"),
                     objc_msgSend<id>(ClassObject("NSArray"), Sel("arrayWithObject:"), dragging), event, self);
    // Gives up only the references made here. The session has to keep the item itself, because its
    // data is still wanted at the drop.
    objc_release(dragging);
    objc_release(item);
    g_log += "began ";
}

void Provide(id, SEL, id, id item, id type)
{
    g_log += "provided ";
    id data = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSData"), Sel("alloc")), Sel("initWithBytes:length:"),
                               static_cast<const void*>("payload"), NSUInteger{7});
    // Hands the promised bytes to the item, which is where the waiting dataForType: call finds
    // them.
    objc_msgSend<BOOL>(item, Sel("setData:forType:"), data, type);
    objc_release(data);
}

// The destination: prefers moving, else copying, else generic.
NSUInteger Choose(id info)
{
    g_seenMask = objc_msgSend<NSUInteger>(info, Sel("draggingSourceOperationMask"));
    // The order of the list is the preference. A mask of copy and move gives move; once the mask
    // is narrowed to copy, move no longer matches and copy is returned.
    for (NSUInteger operation : {NSDragOperationMove, NSDragOperationCopy, NSDragOperationGeneric})
        if (g_seenMask & operation)
            return operation;
    return NSDragOperationNone;
}

NSUInteger Entered(id, SEL, id info)
{
    g_log += "entered ";
    return Choose(info);
}

NSUInteger Updated(id, SEL, id info)
{
    // Nothing is logged here, so the expected logs do not depend on how many moves pass over the
    // target.
    return Choose(info);
}

void Exited(id, SEL, id)
{
    g_log += "exited ";
}

BOOL Perform(id, SEL, id info)
{
    id pasteboard = objc_msgSend<id>(info, Sel("draggingPasteboard"));
    // For a drag from the source view this read triggers Provide, which is why "provided" precedes
    // "performed" in the logs.
    id data = objc_msgSend<id>(pasteboard, Sel("dataForType:"), Str(kType));
    // The bytes have no terminating zero, so the string is built with the length. Missing data is
    // logged as "none" rather than read through nil.
    g_log += "performed:" +
             (data ? std::string(objc_msgSend<const char*>(data, Sel("bytes")), objc_msgSend<NSUInteger>(data, Sel("length")))
                   : std::string("none")) +
             " ";
    return YES;
}

Class SourceViewClass()
{
    // The static registers the class on the first call only, as a second registration under the
    // same name would fail.
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "DraggingTest_Source", 0);
        class_addProtocol(made, objc_getProtocol("NSDraggingSource"));
        // The encoding lists the return type, self, the selector and then the arguments: here an
        // unsigned 64-bit result, the session object and a signed 64-bit context. It has to agree
        // with the C function that is installed.
        Add(made, "draggingSession:sourceOperationMaskForDraggingContext:", SourceMask, "Q@:@q");
        Add(made, "ignoreModifierKeysForDraggingSession:", IgnoreModifiers, "c@:@");
        // The point is passed by value, so its encoding spells out a structure of two doubles.
        Add(made, "draggingSession:endedAtPoint:operation:", Ended, "v@:@{CGPoint=dd}Q");
        Add(made, "mouseDragged:", MouseDragged, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

Class TargetViewClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "DraggingTest_Target", 0);
        Add(made, "draggingEntered:", Entered, "Q@:@");
        Add(made, "draggingUpdated:", Updated, "Q@:@");
        Add(made, "draggingExited:", Exited, "v@:@");
        Add(made, "performDragOperation:", Perform, "c@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

Class ProviderClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "DraggingTest_Provider", 0);
        Add(made, "pasteboard:item:provideDataForType:", Provide, "v@:@@@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

class NSDraggingTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // The globals outlive a test, so changes made by one are undone here before the next.
        g_log.clear();
        g_offered = NSDragOperationCopy | NSDragOperationMove;
        g_ignoreModifiers = false;
        g_provider = New(class_getName(ProviderClass()));
        window = MakeWindow(NSMakeRect(0, 0, 200, 100));
        // Source on the left half, target on the right half.
        source = AddTo(ContentView(window), MakeView(NSMakeRect(0, 0, 100, 100), class_getName(SourceViewClass())));
        target = AddTo(ContentView(window), MakeView(NSMakeRect(100, 0, 100, 100), class_getName(TargetViewClass())));
        // A view is offered only drags of types it has registered; the source view registers none.
        objc_msgSend<void>(target, Sel("registerForDraggedTypes:"),
                           objc_msgSend<id>(ClassObject("NSArray"), Sel("arrayWithObject:"), Str(kType)));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
    }
    void TearDown() override
    {
        objc_release(window);
        objc_release(g_provider);
        AppKitTest::TearDown();
    }

    id window = nil;
    id source = nil;
    id target = nil;
};

TEST_F(NSDraggingTest, OptionNarrowsAnInternalDragToCopy)
{
    StandIn::Cocoa::PressMouse(window, NSMakePoint(50, 50));
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(60, 50));
    ASSERT_TRUE(StandIn::Cocoa::IsDragging());
    // x = 150 lies in the right half, so this move takes the running session from the source to
    // the target. Both operations are offered and Choose prefers move.
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(150, 50));
    EXPECT_EQ(StandIn::Cocoa::GetDragDestination(), target);
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationMove);

    StandIn::Cocoa::SetModifiers(NSEventModifierFlagOption);
    // Pressing Option does not ask the target by itself in this test; the move by one point does,
    // and Updated then sees the narrowed mask.
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(151, 50));
    EXPECT_EQ(g_seenMask, NSDragOperationCopy);
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationCopy);
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(151, 50));
    EXPECT_FALSE(StandIn::Cocoa::IsDragging());
    EXPECT_EQ(g_log, "began entered provided performed:payload ended:1 ");
}

TEST_F(NSDraggingTest, ASourceIgnoringModifiersKeepsItsMask)
{
    g_ignoreModifiers = true;
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagOption);
    StandIn::Cocoa::DragMouse(window, NSMakePoint(50, 50), NSMakePoint(150, 50), 2);
    // Option is held as in the test before, but the source asks for modifiers to be ignored, so
    // the drag ends as a move, 16.
    EXPECT_EQ(g_seenMask, NSDragOperationCopy | NSDragOperationMove);
    EXPECT_EQ(g_log, "began entered provided performed:payload ended:16 ");
}

TEST_F(NSDraggingTest, ACancelledDragEndsWithNoOperation)
{
    StandIn::Cocoa::PressMouse(window, NSMakePoint(50, 50));
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(60, 50));
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(150, 50));
    StandIn::Cocoa::CancelDrag();
    // The target hears that the drag has left before the source hears the end, and the data is
    // never provided.
    EXPECT_EQ(g_log, "began entered exited ended:0 ");
    // Cancelling ends the drag but not the press, so the button is let go to finish the gesture.
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(150, 50));
}

TEST_F(NSDraggingTest, AnExternalGenericDragArrivesWithTheGenericMask)
{
    // The drag carries its bytes with it and has no source view, so the log has no "began",
    // "provided" or "ended".
    StandIn::Cocoa::BeginExternalDrag({{kType, {'e', 'x', 't'}}}, NSDragOperationGeneric, window,
                                      NSMakePoint(150, 20));
    EXPECT_EQ(g_seenMask, NSDragOperationGeneric);
    // Only generic is offered, so Choose passes over move and copy and settles on its last choice.
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationGeneric);
    EXPECT_EQ(g_log, "entered performed:ext ");

    // Over a view registered for nothing, nobody hears the drag.
    g_log.clear();
    // x = 50 is over the source view, so the same type that was accepted before finds no
    // destination.
    StandIn::Cocoa::BeginExternalDrag({{kType, {'e'}}}, NSDragOperationGeneric, window, NSMakePoint(50, 20));
    EXPECT_EQ(StandIn::Cocoa::GetDragDestination(), nil);
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationNone);
    EXPECT_EQ(g_log, "");
}

} // namespace

/*
 * Tests a drag and drop bridge from both sides, as the start of a drag and as the receiver of one.
 * A view class built at run time passes its mouse and dragging messages to the bridge in g_bridge,
 * and a superclass under it logs what the bridge hands on. The fixture connects one source to the
 * bridge and prepares one target, which a test adds itself when it needs it. Tests then press,
 * move and drop with simulated events and compare the answers, the states and g_log.
 */
#include "gui/macos/drag_drop_bridge.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/2d_graphics_base.h"
#include "graphics/draw_surface.h"
#include "gui/drag_drop_source_base.h"
#include "gui/drag_drop_target_base.h"
#include "gui/macos/osx_events.h"
#include "gui/native_classes.h"
#include "platform/cocoa/ns_event.h"
#include "tests/gui/drag_drop_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::Private {
namespace {

using namespace StandIn::Cocoa::Testing;
using namespace GUI::Testing;

constexpr const char* kType = "com.example.drag";

// The view's methods are plain functions of a class that lives as long as the process, so they
// find the bridge under test through this pointer. While it is null the forwarding functions do
// nothing, or answer 0 or NO.
CDragDropBridge* g_bridge = nullptr;
// Holds the superclass calls and the started sessions in the order they happened. Each entry ends
// in a space, so a test can compare the whole string.
std::string g_log;

// The Cocoa superclass of the widget's view: what it does when the bridge
// forwards a message.
NSUInteger SuperEntered(id, SEL, id)
{
    g_log += "super.entered ";
    // An answer other than none lets a test see that the superclass's result travels back through
    // the bridge.
    return NSDragOperationCopy;
}

void SuperExited(id, SEL, id)
{
    g_log += "super.exited ";
}

// Serves both the prepare and the perform message; the selector it was called with tells the two
// apart in the log.
BOOL SuperDrop(id, SEL selector, id)
{
    g_log += std::string("super.") + sel_getName(selector) + " ";
    return YES;
}

void MouseDown(id self, SEL selector, id event)
{
    COSXNativeNSEvent native(self, selector, event);
    if (g_bridge)
        g_bridge->OnMouseDown(COSXMouseEvent(native, true, false, false));
}

// A session is logged only if the bridge answers true, so the log shows whether the move really
// started a drag.
void MouseDragged(id self, SEL selector, id event)
{
    COSXNativeNSEvent native(self, selector, event);
    if (g_bridge && g_bridge->OnMouseDrag(COSXMouseEvent(native, true, false, false)))
        g_log += "session ";
}

// A release forgets the source armed by the press, so a later move can't start a drag from it.
void MouseUp(id, SEL, id)
{
    if (g_bridge)
        g_bridge->ForgetPress();
}

// Without a bridge the answer is 0, the value of NSDragOperationNone, so the view refuses the
// drag.
NSUInteger Entered(id self, SEL selector, id info)
{
    return g_bridge ? g_bridge->DraggingEntered(self, selector, info) : 0;
}

NSUInteger Updated(id self, SEL selector, id info)
{
    return g_bridge ? g_bridge->DraggingUpdated(self, selector, info) : 0;
}

void Exited(id self, SEL selector, id info)
{
    if (g_bridge)
        g_bridge->DraggingExited(self, selector, info);
}

BOOL Prepare(id self, SEL selector, id info)
{
    return g_bridge ? g_bridge->PrepareForDragOperation(self, selector, info) : NO;
}

BOOL Perform(id self, SEL selector, id info)
{
    return g_bridge ? g_bridge->PerformDragOperation(self, selector, info) : NO;
}

// Installed as acceptsFirstMouse:, so that a press on a window that is not key still reaches the
// view instead of only activating the window.
BOOL Yes(id, SEL, id)
{
    return YES;
}

// Makes two classes, a base under NSView that logs and a view class on top that calls the bridge,
// because the bridge forwards to the superclass of the view's class. The static runs this once:
// the runtime does not give out a second class pair with a name already in use.
Class WidgetViewClass()
{
    static const Class cls = [] {
        Class base = objc_allocateClassPair(objc_getClass("NSView"), "BridgeTest_Base", 0);
        // In the type strings the first letter is the result (Q an unsigned 64-bit integer, v
        // nothing, c a signed char), and "@:@" stands for self, the selector and one object
        // argument. They have to match the C functions. The base gets no draggingUpdated:, so a
        // forwarded update leaves no log entry.
        Add(base, "draggingEntered:", SuperEntered, "Q@:@");
        Add(base, "draggingExited:", SuperExited, "v@:@");
        Add(base, "prepareForDragOperation:", SuperDrop, "c@:@");
        Add(base, "performDragOperation:", SuperDrop, "c@:@");
        objc_registerClassPair(base);
        Class made = objc_allocateClassPair(base, "BridgeTest_View", 0);
        Add(made, "mouseDown:", MouseDown, "v@:@");
        Add(made, "mouseDragged:", MouseDragged, "v@:@");
        Add(made, "mouseUp:", MouseUp, "v@:@");
        Add(made, "acceptsFirstMouse:", Yes, "c@:@");
        Add(made, "draggingEntered:", Entered, "Q@:@");
        Add(made, "draggingUpdated:", Updated, "Q@:@");
        Add(made, "draggingExited:", Exited, "v@:@");
        Add(made, "prepareForDragOperation:", Prepare, "c@:@");
        Add(made, "performDragOperation:", Perform, "c@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// Reads the dragged data when it loads it.
class CReadingReceiver : public CFakeReceiver
{
public:
    using CFakeReceiver::CFakeReceiver;

    bool LoadData(System::IClipboard& clipboard) override
    {
        CFakeReceiver::LoadData(clipboard);
        // The buffer belongs to the caller and is freed when this method returns, so the bytes are
        // copied into a string with their explicit size.
        std::unique_ptr<Core::IConstBuffer> buffer(clipboard.GetData(kType));
        read = buffer && buffer->GetData()
                   ? std::string(static_cast<const char*>(buffer->GetData()), buffer->GetSize())
                   : "<none>";
        return takes;
    }

    std::string read;
};

// Records what the drag offers and the Command query.
class CRecordingTarget : public CDragDropTargetBase
{
public:
    // Notes the event as the target sees it, then lets the base class do its normal work, so
    // IsDragOver and GetDropOperation still give real results.
    int32_t OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override
    {
        lastAllowed = allowed;
        commandDown = event.IsModifierDown(kModifierCmd);
        lastPosition = event.GetPosition();
        return CDragDropTargetBase::OnDragOver(clipboard, event, allowed);
    }
    // Records the same as a move does, so the fields are current after either message.
    int32_t OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override
    {
        lastAllowed = allowed;
        commandDown = event.IsModifierDown(kModifierCmd);
        lastPosition = event.GetPosition();
        return CDragDropTargetBase::OnDragEnter(clipboard, event, allowed);
    }

    // No test expects a negative mask, so -1 can't be mistaken for a real offer.
    int32_t lastAllowed = -1;
    bool commandDown = false;
    Core::C2DPoint lastPosition{-1, -1};
};

// Shows whether the source treated the drag as a finished move: the command runs once after a drop
// that moves and not at all after a cancel.
struct CMoveCommand : Core::ICommand
{
    void Execute() override { ++runs; }
    int runs = 0;
};

// Sets up a 200 by 100 view, a bridge and a source that offers "payload" for copy or move. The
// target already has its receiver but is not added to the bridge, so each test decides whether the
// view accepts drops.
class DragDropBridgeTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        g_log.clear();
        window = MakeWindow(NSMakeRect(100, 100, 200, 100));
        view = AddTo(ContentView(window), MakeView(NSMakeRect(0, 0, 200, 100), class_getName(WidgetViewClass())));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        bridge = std::make_unique<CDragDropBridge>();
        // Set before the first event, since the view's methods reach the bridge only through this
        // pointer.
        g_bridge = bridge.get();
        bridge->SetView(view);

        source = std::make_unique<CDragDropSourceBase>();
        source->AddDataProvider(&provider);
        source->AddMoveCommand(&moveCommand);
        source->SetAllowedOperations(kDragDropCopy | kDragDropMove);
        // The bridge gets a plain pointer and the fixture stays the owner, so a test can destroy
        // the source in the middle of a drag.
        bridge->AddDragSource(source.get());
        target.AddReceiver(&receiver, kDragDropCopy | kDragDropMove);
    }
    void TearDown() override
    {
        // Ends a drag that a test left running while the bridge, the source and the view still
        // exist.
        if (StandIn::Cocoa::IsDragging())
            StandIn::Cocoa::CancelDrag();
        StandIn::Cocoa::SetModifiers(0);
        // Cleared before the bridge is destroyed, so a late message to the view finds null rather
        // than a dead object.
        g_bridge = nullptr;
        bridge.reset();
        objc_release(window);
        AppKitTest::TearDown();
    }

    // Press at (30, 50) and drag to (30 + dx, 50 + dy).
    void PressAndDrag(int dx, int dy)
    {
        StandIn::Cocoa::PressMouse(window, NSMakePoint(30, 50));
        // The button is still down, so this move reaches the view as mouseDragged: with the whole
        // offset in one step.
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(30 + dx, 50 + dy));
    }

    id window = nil;
    id view = nil;
    std::unique_ptr<CDragDropBridge> bridge;
    CFakeProvider provider{"payload", {kType}};
    CMoveCommand moveCommand;
    // Held by pointer so that a test can destroy it before the fixture ends.
    std::unique_ptr<CDragDropSourceBase> source;
    CReadingReceiver receiver{{kType}};
    CRecordingTarget target;
};

// The press only arms the source; the session waits for an offset of three pixels. An offset of
// (2, 2) is too small, whether taken per axis or as a distance of about 2.8, while (33, 50) is
// exactly 3 to the right of the press at (30, 50).
TEST_F(DragDropBridgeTest, TheDragStartsAtTheThirdPixel)
{
    PressAndDrag(2, 2);
    EXPECT_FALSE(StandIn::Cocoa::IsDragging());
    EXPECT_EQ(bridge->GetPendingSource(), source.get());
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(33, 50));
    EXPECT_TRUE(StandIn::Cocoa::IsDragging());
    EXPECT_EQ(g_log, "session ");
    EXPECT_TRUE(source->IsDragging());
    // The pasteboard lists the provider's type as soon as the session runs, before any drop.
    EXPECT_EQ(StandIn::Cocoa::GetPasteboardTypes(true), std::vector<std::string>{kType});

    StandIn::Cocoa::CancelDrag();
    // A cancel also ends the session for the source and the bridge, so neither flag nor pending
    // source is left for the next press. The move command must not run, as nothing was moved.
    EXPECT_FALSE(source->IsDragging());
    EXPECT_EQ(bridge->GetPendingSource(), nullptr);
    EXPECT_EQ(moveCommand.runs, 0);
}

// Covers two ways to end up without an armed source: the press passes over a disabled one, and a
// release forgets the one the press had found.
TEST_F(DragDropBridgeTest, APressAwayFromSourcesOrAReleaseArmsNothing)
{
    source->SetEnabled(false);
    PressAndDrag(10, 0);
    EXPECT_FALSE(StandIn::Cocoa::IsDragging());
    // Lets go of the first press, so the second half starts with the button up.
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(40, 50));

    source->SetEnabled(true);
    StandIn::Cocoa::PressMouse(window, NSMakePoint(30, 50));
    EXPECT_EQ(bridge->GetPendingSource(), source.get());
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(30, 50));
    EXPECT_EQ(bridge->GetPendingSource(), nullptr);
}

// With an empty mask there is nothing to offer, so OnMouseDrag reports no session. The source must
// not be left marked as dragging, because no end of a session would come to reset it.
TEST_F(DragDropBridgeTest, ASourceAllowingNothingStartsNoSessionAndDoesNotStayDragging)
{
    source->SetAllowedOperations(kDragDropNone);
    PressAndDrag(10, 0);
    EXPECT_FALSE(StandIn::Cocoa::IsDragging());
    EXPECT_EQ(g_log, "");
    EXPECT_FALSE(source->IsDragging());
}

// Follows one drag from press to drop. With copy and move allowed and no key held the target picks
// move, so the drop answers move and the source then runs its move command.
TEST_F(DragDropBridgeTest, DataGoesFromTheSourceToTheTargetUnderTheMouse)
{
    bridge->AddDropTarget(&target);
    // Adding a target registers its receiver's types with the view; Cocoa sends dragging messages
    // only for registered types.
    EXPECT_EQ(StandIn::Cocoa::GetDraggedTypes(view), std::vector<std::string>{kType});
    PressAndDrag(10, 0);
    StandIn::Cocoa::MoveDrag(window, NSMakePoint(120, 30));
    EXPECT_EQ(target.lastAllowed, kDragDropCopy | kDragDropMove);
    EXPECT_EQ(target.lastPosition, Core::C2DPoint(120, 30));
    EXPECT_TRUE(target.IsDragOver());
    EXPECT_EQ(target.GetDropOperation(), kDragDropMove);
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationMove);

    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationMove);
    EXPECT_EQ(receiver.read, "payload");
    // The provider has produced the data a single time over the whole drag, for the receiver's one
    // load.
    EXPECT_EQ(provider.asked, std::vector<std::string>{kType});
    EXPECT_EQ(moveCommand.runs, 1);
    EXPECT_FALSE(source->IsDragging());
    // The drop also ends the hover, so neither the target nor the bridge remembers the other
    // afterwards.
    EXPECT_FALSE(target.IsDragOver());
    EXPECT_EQ(bridge->GetCurrentTarget(), nullptr);
}

TEST_F(DragDropBridgeTest, ModifiersDuringTheDrag)
{
    // Here allowed is the source's mask, offered is what the target is told, chosen is what it
    // picks and command is its view of the Command key. Option narrows copy and move down to copy.
    // Command leaves all three on offer and the target still picks move, but the event reports the
    // key as down.
    struct Case
    {
        int32_t allowed;
        NSUInteger modifiers;
        int32_t offered;
        int32_t chosen;
        bool command;
    } cases[] = {
        {kDragDropCopy | kDragDropMove, NSEventModifierFlagOption, kDragDropCopy, kDragDropCopy, false},
        {kDragDropCopy | kDragDropMove | kDragDropLink, NSEventModifierFlagCommand,
         kDragDropCopy | kDragDropMove | kDragDropLink, kDragDropMove, true},
        {kDragDropCopy | kDragDropMove, 0, kDragDropCopy | kDragDropMove, kDragDropMove, false},
    };
    bridge->AddDropTarget(&target);
    for (const Case& c : cases) {
        source->SetAllowedOperations(c.allowed);
        PressAndDrag(10, 0);
        ASSERT_TRUE(StandIn::Cocoa::IsDragging());
        // Changed while the session is running, so the move below is what has to bring the new
        // keys to the target.
        StandIn::Cocoa::SetModifiers(c.modifiers);
        StandIn::Cocoa::MoveDrag(window, NSMakePoint(120, 30));
        EXPECT_EQ(target.lastAllowed, c.offered) << c.modifiers;
        EXPECT_EQ(target.GetDropOperation(), c.chosen) << c.modifiers;
        EXPECT_EQ(target.commandDown, c.command) << c.modifiers;
        // Each round ends its own drag and lets go of the keys, or the next press would start with
        // them held.
        StandIn::Cocoa::CancelDrag();
        StandIn::Cocoa::SetModifiers(0);
    }
}

// A generic mask from another program offers copy, move and link, from which the target picks
// move. A plain copy mask limits the answer to copy.
TEST_F(DragDropBridgeTest, AnOutsideDragWithTheGenericMaskAllowsEverything)
{
    bridge->AddDropTarget(&target);
    StandIn::Cocoa::BeginExternalDrag({{kType, {'x', 'y'}}}, NSDragOperationGeneric, window, NSMakePoint(50, 50));
    StandIn::Cocoa::MoveDrag(window, NSMakePoint(60, 50));
    EXPECT_EQ(target.lastAllowed, kDragDropCopy | kDragDropMove | kDragDropLink);
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationMove);
    StandIn::Cocoa::CancelDrag();
    EXPECT_FALSE(target.IsDragOver());

    // The dragged data reaches the receiver.
    StandIn::Cocoa::BeginExternalDrag({{kType, {'x', 'y'}}}, NSDragOperationCopy, window, NSMakePoint(50, 50));
    // No move is needed first: the drag began over the view, so entering it has already settled
    // the operation.
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationCopy);
    EXPECT_EQ(receiver.read, "xy");
}

// A receiver that can't load makes the target answer none as soon as the drag enters. The drop
// must then load nothing, and the bridge must still let go of the target.
TEST_F(DragDropBridgeTest, ARefusedDropLeavesTheTarget)
{
    receiver.canLoad = false;
    bridge->AddDropTarget(&target);
    StandIn::Cocoa::BeginExternalDrag({{kType, {'x'}}}, NSDragOperationCopy, window, NSMakePoint(50, 50));
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationNone);
    EXPECT_EQ(StandIn::Cocoa::DropDrag(), NSDragOperationNone);
    EXPECT_EQ(receiver.loads, 0);
    EXPECT_EQ(bridge->GetCurrentTarget(), nullptr);
}

TEST_F(DragDropBridgeTest, OperationConversions)
{
    // A mask is read flag by flag: delete counts as move, generic opens all three operations and
    // private adds none. Copy with delete therefore gives copy and move.
    struct ToAllowed
    {
        NSDragOperation mask;
        int32_t allowed;
    } toAllowed[] = {
        {NSDragOperationNone, 0},
        {NSDragOperationCopy, kDragDropCopy},
        {NSDragOperationLink, kDragDropLink},
        {NSDragOperationMove, kDragDropMove},
        {NSDragOperationDelete, kDragDropMove},
        {NSDragOperationGeneric, kDragDropCopy | kDragDropMove | kDragDropLink},
        {NSDragOperationPrivate, 0},
        {NSDragOperationCopy | NSDragOperationDelete, kDragDropCopy | kDragDropMove},
    };
    for (const ToAllowed& c : toAllowed)
        EXPECT_EQ(AllowedOperationsFromNativeMask(c.mask), c.allowed) << c.mask;

    // Only one single operation has a native answer; copy and move together, or the value 8, give
    // none.
    struct FromEffect
    {
        int32_t effect;
        NSDragOperation answer;
    } fromEffect[] = {{0, NSDragOperationNone},
                      {kDragDropCopy, NSDragOperationCopy},
                      {kDragDropMove, NSDragOperationMove},
                      {kDragDropLink, NSDragOperationLink},
                      {kDragDropCopy | kDragDropMove, NSDragOperationNone},
                      {8, NSDragOperationNone}};
    for (const FromEffect& c : fromEffect)
        EXPECT_EQ(NativeOperationFromEffect(c.effect), c.answer) << c.effect;

    // Allowing move also allows the native delete. Generic appears in the row where copy, move and
    // link are all allowed, and in no other row here.
    struct ToMask
    {
        int32_t allowed;
        NSDragOperation mask;
    } toMask[] = {
        {0, NSDragOperationNone},
        {kDragDropCopy, NSDragOperationCopy},
        {kDragDropLink, NSDragOperationLink},
        {kDragDropMove, NSDragOperationMove | NSDragOperationDelete},
        {kDragDropCopy | kDragDropMove, NSDragOperationCopy | NSDragOperationMove | NSDragOperationDelete},
        {kDragDropCopy | kDragDropMove | kDragDropLink, NSDragOperationCopy | NSDragOperationLink |
                                                            NSDragOperationMove | NSDragOperationDelete |
                                                            NSDragOperationGeneric},
    };
    for (const ToMask& c : toMask)
        EXPECT_EQ(NativeMaskFromAllowedOperations(c.allowed), c.mask) << c.allowed;

    // The final operation is matched as a whole, unlike the mask above: generic gives 0 here, and
    // so do copy and move together. Delete still counts as move.
    struct ToEffect
    {
        NSDragOperation operation;
        int32_t effect;
    } toEffect[] = {{NSDragOperationCopy, kDragDropCopy}, {NSDragOperationLink, kDragDropLink},
                    {NSDragOperationMove, kDragDropMove}, {NSDragOperationDelete, kDragDropMove},
                    {NSDragOperationGeneric, 0},          {NSDragOperationNone, 0},
                    {NSDragOperationCopy | NSDragOperationMove, 0}};
    for (const ToEffect& c : toEffect)
        EXPECT_EQ(EffectFromNativeOperation(c.operation), c.effect) << c.operation;
}

// Both targets want kType, yet the view lists it once, and it has to stay until the last target
// that wants it is gone.
TEST_F(DragDropBridgeTest, RemovingTargetsUnregistersTheirTypes)
{
    CReadingReceiver other({"com.example.other", kType});
    CDragDropTargetBase second;
    second.AddReceiver(&other, kDragDropCopy);
    bridge->AddDropTarget(&target);
    bridge->AddDropTarget(&second);
    EXPECT_EQ(StandIn::Cocoa::GetDraggedTypes(view), (std::vector<std::string>{kType, "com.example.other"}));
    // The remaining target still needs the shared type.
    EXPECT_TRUE(bridge->RemoveDropTarget(&second));
    EXPECT_EQ(StandIn::Cocoa::GetDraggedTypes(view), std::vector<std::string>{kType});
    EXPECT_TRUE(bridge->RemoveDropTarget(&target));
    EXPECT_TRUE(StandIn::Cocoa::GetDraggedTypes(view).empty());
    // Removing a target a second time answers false and changes nothing.
    EXPECT_FALSE(bridge->RemoveDropTarget(&target));

    // A new view gets the types of the targets there are.
    bridge->AddDropTarget(&second);
    id other_view = AddTo(ContentView(window), MakeView(NSMakeRect(0, 0, 10, 10)));
    bridge->SetView(other_view);
    // The expected order is not the receiver's, which names "com.example.other" first; the list is
    // alphabetical here.
    EXPECT_EQ(StandIn::Cocoa::GetDraggedTypes(other_view), (std::vector<std::string>{kType, "com.example.other"}));
}

// With no target added the bridge leaves the decision to the superclass, and the superclass's
// answer is the one the drag gets.
TEST_F(DragDropBridgeTest, WithoutTargetsTheSuperclassDecides)
{
    // Normally the targets bring the types. There are none here, so one is registered by hand, or
    // the view would not get the drag at all.
    objc_msgSend<void>(view, Sel("registerForDraggedTypes:"),
                       objc_msgSend<id>(ClassObject("NSArray"), Sel("arrayWithObject:"),
                                        AsObject(CFSTR("com.example.drag"))));
    StandIn::Cocoa::BeginExternalDrag({{kType, {'x'}}}, NSDragOperationCopy, window, NSMakePoint(50, 50));
    EXPECT_EQ(StandIn::Cocoa::GetDragAnswer(), NSDragOperationCopy);
    StandIn::Cocoa::DropDrag();
    // The order is Cocoa's own: enter, prepare, perform. No exit is logged, because the drag ended
    // in a drop.
    EXPECT_EQ(g_log, "super.entered super.prepareForDragOperation: super.performDragOperation: ");

    // Messages without dragging info go to the superclass too.
    g_log.clear();
    bridge->AddDropTarget(&target);
    EXPECT_EQ(bridge->DraggingEntered(view, Sel("draggingEntered:"), nil), NSDragOperationCopy);
    // The update adds nothing to the log, since the base class has no method for it, so its answer
    // is checked instead.
    EXPECT_EQ(bridge->DraggingUpdated(view, Sel("draggingUpdated:"), nil), NSDragOperationNone);
    bridge->DraggingExited(view, Sel("draggingExited:"), nil);
    EXPECT_EQ(g_log, "super.entered super.exited ");
}

// The native session goes on after its source has been removed, so it has to lose its link to the
// source: the drop then finds no data, asks no provider and runs no move command.
TEST_F(DragDropBridgeTest, ASourceRemovedDuringItsDragIsNeverReachedAgain)
{
    bridge->AddDropTarget(&target);
    PressAndDrag(10, 0);
    ASSERT_TRUE(StandIn::Cocoa::IsDragging());
    EXPECT_TRUE(bridge->RemoveDragSource(source.get()));
    EXPECT_EQ(bridge->GetPendingSource(), nullptr);
    // Destroyed while the session is still running, so any later use by the session would touch
    // freed memory.
    source.reset();
    StandIn::Cocoa::MoveDrag(window, NSMakePoint(120, 30));
    StandIn::Cocoa::DropDrag();
    // The receiver was asked to load, as read is no longer empty, but the clipboard had nothing to
    // give.
    EXPECT_EQ(receiver.read, "<none>");
    EXPECT_TRUE(provider.asked.empty());
    EXPECT_EQ(moveCommand.runs, 0);
}

// The session may live longer than the bridge that started it. It then delivers no data, even to a
// target of another bridge on the same view.
TEST_F(DragDropBridgeTest, ASessionOutlivingItsBridgeDoesNothing)
{
    PressAndDrag(10, 0);
    ASSERT_TRUE(StandIn::Cocoa::IsDragging());
    // Cleared first, so that the view can't call the bridge that is about to go.
    g_bridge = nullptr;
    bridge.reset();
    // Another bridge's target receives the drop and asks for the data.
    CDragDropBridge other;
    g_bridge = &other;
    other.SetView(view);
    other.AddDropTarget(&target);
    StandIn::Cocoa::MoveDrag(window, NSMakePoint(120, 30));
    StandIn::Cocoa::DropDrag();
    EXPECT_EQ(receiver.read, "<none>");
    // The end of the session would have reached the source through the destroyed bridge, so the
    // source still counts as dragging.
    EXPECT_TRUE(source->IsDragging());
    // The second bridge is a local, so the pointer must not outlive this function.
    g_bridge = nullptr;
}

// Counts its drawings, which shows whether a drag image was rendered at all and how often.
class CDrawnImage : public Graphics::C2DGraphicsBase
{
public:
    void Draw(Graphics::IDrawSurface&) override { ++draws; }
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool IsTransparent() override { return true; }

    int draws = 0;
};

TEST_F(DragDropBridgeTest, TheDragImageIsPlacedAtItsPositionInTheView)
{
    struct Case
    {
        bool flipped;
        Core::C2DSize size;
        NSRect frame;
        int draws;
    } cases[] = {
        // Rows 20 to 29 from the top of a 100-pixel view: native rows 70 to 79.
        {false, {16, 10}, NSMakeRect(5, 70, 16, 10), 1},
        {true, {16, 10}, NSMakeRect(5, 20, 16, 10), 1},
        {false, {0, 10}, NSZeroRect, 0},
    };
    // The position (5, 20) is counted from the top of the view in each case. Only the unflipped
    // view needs it converted, 100 - 20 - 10 = 70; the flipped one keeps 20. An image without
    // width gets the zero frame and is not drawn.
    for (const Case& c : cases) {
        // Hides the fixture's target of the same name; here it is the view the image is placed in.
        id target = MakeView(NSMakeRect(0, 0, 200, 100),
                             c.flipped ? class_getName(GetFlippedViewClass(objc_getClass("NSView"))) : "NSView");
        CDrawnImage image;
        image.SetSize(c.size);
        id writer = New("NSPasteboardItem");
        id item = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSDraggingItem"), Sel("alloc")),
                                   Sel("initWithPasteboardWriter:"), writer);
        objc_release(writer);
        SetDraggingImage(item, image, {5, 20}, target);
        const NSRect frame = objc_msgSend<NSRect>(item, Sel("draggingFrame"));
        EXPECT_EQ(frame.origin.x, c.frame.origin.x);
        EXPECT_EQ(frame.origin.y, c.frame.origin.y) << c.flipped;
        EXPECT_EQ(frame.size.width, c.frame.size.width);
        EXPECT_EQ(image.draws, c.draws);
        objc_release(item);
        objc_release(target);
    }

    // A session of a source with an image draws it once.
    CDrawnImage image;
    image.SetSize({8, 8});
    source->SetDragImage(&image);
    PressAndDrag(10, 0);
    EXPECT_TRUE(StandIn::Cocoa::IsDragging());
    EXPECT_EQ(image.draws, 1);
}

} // namespace
} // namespace Orrin::GUI::Private

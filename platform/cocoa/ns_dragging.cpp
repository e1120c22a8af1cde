/*
 * Runs one drag at a time through a single global record, which the session and info objects read
 * instead of holding data of their own. A drag starts from a view's session or from outside the
 * program, then moves by UpdateDrag, which finds the view under the mouse and stores its answer.
 * DropDrag or CancelDrag finishes it, and both go through End, which clears the record and then
 * tells the source. Messages to sources and destinations are sent synchronously, and the optional
 * ones are checked for first.
 */
#include "platform/cocoa/ns_dragging.h"

#include <algorithm>

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/ns_event.h"

namespace StandIn::Cocoa::Detail {

namespace {

// Owns one reference each to the item and its contents, given up when the state is destroyed.
class DraggingItemState final : public StandIn::ObjC::HiddenState
{
public:
    ~DraggingItemState() override
    {
        objc_release(item);
        objc_release(contents);
    }

    id item = nil; // retained
    NSRect frame = NSZeroRect;
    id contents = nil; // retained
};

Class DraggingItemClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSDraggingItem", objc_getClass("NSObject"));
    return cls;
}

Class SessionClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSDraggingSession", objc_getClass("NSObject"));
    return cls;
}

Class InfoClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSDraggingInfo", objc_getClass("NSObject"));
    return cls;
}

// The objects marked retained are owned here and given up by Finish. The answer is the
// destination's latest reply, which DropDrag checks against the source's mask.
struct Drag
{
    bool active = false;
    id session = nil; // retained; nil for an external drag
    id source = nil; // retained
    NSUInteger externalMask = 0;
    id info = nil; // retained
    id window = nil; // retained: the window under the mouse
    NSPoint location = NSZeroPoint; // in that window
    id destination = nil; // retained
    NSUInteger answer = NSDragOperationNone;
    NSInteger sequence = 0;
};

Drag g_drag;

void Release(id& object)
{
    objc_release(object);
    object = nil;
}

// Sends no dragging messages. Release sets each pointer to nil, so a second call does no harm. The
// sequence number is kept, so that the next drag gets a higher one.
void Finish()
{
    Release(g_drag.session);
    Release(g_drag.source);
    Release(g_drag.info);
    Release(g_drag.window);
    Release(g_drag.destination);
    g_drag.active = false;
    g_drag.answer = NSDragOperationNone;
    g_drag.externalMask = 0;
}

// Asks the source afresh on each call, then narrows its mask by the modifier keys held now. If the
// source allows copy and generic (1 | 4 = 5), Option leaves 5 & 1 = 1, copy alone. Option with
// Control leaves 1 & 2 = 0, so nothing is allowed. An external drag has no source to opt out, so
// the keys apply to its fixed mask.
NSUInteger SourceMask()
{
    NSUInteger mask = g_drag.externalMask;
    bool ignoreModifiers = false;
    if (g_drag.source)
    {
        mask = objc_msgSend<NSUInteger>(g_drag.source,
                                        Sel("draggingSession:sourceOperationMaskForDraggingContext:"), g_drag.session,
                                        NSDraggingContextWithinApplication);
        const SEL ignore = Sel("ignoreModifierKeysForDraggingSession:");
        ignoreModifiers = class_respondsToSelector(object_getClass(g_drag.source), ignore) &&
                          objc_msgSend<BOOL>(g_drag.source, ignore, g_drag.session);
    }
    if (!ignoreModifiers)
    {
        const NSUInteger flags = Input().modifierFlags;
        if (flags & NSEventModifierFlagOption)
            mask &= NSDragOperationCopy;
        if (flags & NSEventModifierFlagControl)
            mask &= NSDragOperationLink;
        if (flags & NSEventModifierFlagCommand)
            mask &= NSDragOperationGeneric;
    }
    return mask;
}

// Adds the window's origin to the location: a window at (100, 200) with the mouse at (10, 20) in
// it gives (110, 220). Without window state the location is returned unconverted.
NSPoint ScreenPoint()
{
    const WindowState* window = WindowOf(g_drag.window);
    if (!window)
        return g_drag.location;
    return NSMakePoint(window->frame.origin.x + g_drag.location.x, window->frame.origin.y + g_drag.location.y);
}

bool Responds(id object, const char* name)
{
    return object && class_respondsToSelector(object_getClass(object), Sel(name));
}

// Starts at the view that hitTest: returns and climbs through its superviews, so the innermost
// view registered for a type on the drag pasteboard wins. The result is nil if no view on that
// path matches.
id FindDestination(id window, NSPoint location)
{
    const WindowState* state = WindowOf(window);
    if (!state || !state->contentView)
        return nil;
    const std::vector<std::string> types = PasteboardTypes(DragPasteboard());
    for (id view = objc_msgSend<id>(state->contentView, Sel("hitTest:"), location); view;
         view = ViewOf(view) ? ViewOf(view)->superview : nil)
        for (const std::string& type : ViewOf(view)->draggedTypes)
            if (std::find(types.begin(), types.end(), type) != types.end())
                return view;
    return nil;
}

void Start(id session, id source, NSUInteger externalMask)
{
    // Drops an earlier drag without telling its source or destination.
    Finish();
    g_drag.active = true;
    g_drag.session = objc_retain(session);
    g_drag.source = objc_retain(source);
    g_drag.externalMask = externalMask;
    // The new object's creation reference belongs to the record, so it is not retained again.
    g_drag.info = class_createInstance(InfoClass(), 0);
    ++g_drag.sequence;
}

// Dragging item methods.
id ItemAlloc(id self, SEL)
{
    id item = class_createInstance(reinterpret_cast<Class>(self), 0);
    // The state is attached at allocation because the initialiser and the accessors all use it
    // without a check.
    StandIn::ObjC::SetHiddenState(item, new DraggingItemState);
    return item;
}

id ItemInit(id self, SEL, id writer)
{
    StateOf<DraggingItemState>(self)->item = objc_retain(writer);
    return self;
}

id ItemItem(id self, SEL)
{
    return StateOf<DraggingItemState>(self)->item;
}

void ItemSetFrame(id self, SEL, NSRect frame, id contents)
{
    DraggingItemState* state = StateOf<DraggingItemState>(self);
    state->frame = frame;
    // Retaining first keeps the contents alive when the same object is set again.
    objc_retain(contents);
    objc_release(state->contents);
    state->contents = contents;
}

NSRect ItemFrame(id self, SEL)
{
    return StateOf<DraggingItemState>(self)->frame;
}

// The view's session.
id BeginSession(id self, SEL, id items, id event, id source)
{
    if (!source || !ViewOf(self))
        return nil;
    id pasteboard = DragPasteboard();
    ClearPasteboard(pasteboard);
    std::vector<id> written;
    const auto count = objc_msgSend<NSUInteger>(items, Sel("count"));
    // Items without state or without a writer are skipped; the rest go to the pasteboard in one
    // call, in their order.
    for (NSUInteger i = 0; i < count; ++i)
        if (auto* state = StateOf<DraggingItemState>(objc_msgSend<id>(items, Sel("objectAtIndex:"), i));
            state && state->item)
            written.push_back(state->item);
    objc_msgSend<BOOL>(pasteboard, Sel("writeObjects:"), MakeArray(written));
    id session = class_createInstance(SessionClass(), 0);
    Start(session, source, 0);
    // Start has retained the session, so dropping the creation reference leaves the record as its
    // owner until the drag finishes.
    objc_release(session);
    id window = ViewOf(self)->window;
    g_drag.window = objc_retain(window);
    if (const EventState* mouse = EventOf(event))
        g_drag.location = mouse->locationInWindow;
    // Sent after the window and location are stored, since ScreenPoint reads both.
    if (Responds(source, "draggingSession:willBeginAtPoint:"))
        objc_msgSend<void>(source, Sel("draggingSession:willBeginAtPoint:"), session, ScreenPoint());
    return session;
}

id SessionPasteboard(id, SEL)
{
    return DragPasteboard();
}

NSInteger SequenceNumber(id, SEL)
{
    return g_drag.sequence;
}

void NothingBool(id, SEL, BOOL)
{
}

// Dragging info.
NSPoint InfoLocation(id, SEL)
{
    return g_drag.location;
}

NSUInteger InfoMask(id, SEL)
{
    return g_drag.active ? SourceMask() : NSDragOperationNone;
}

id InfoSource(id, SEL)
{
    return g_drag.source;
}

id InfoWindow(id, SEL)
{
    return g_drag.window;
}

// Returns a protocol that already exists unchanged. Otherwise the methods must be added before
// registration, because a registered protocol can no longer be altered.
Protocol* MakeProtocol(const char* name, std::initializer_list<std::pair<const char*, bool>> methods)
{
    if (Protocol* existing = objc_getProtocol(name))
        return existing;
    Protocol* protocol = objc_allocateProtocol(name);
    for (const auto& [method, required] : methods)
        protocol_addMethodDescription(protocol, Sel(method), nullptr, required ? YES : NO, YES);
    objc_registerProtocol(protocol);
    return protocol;
}

// The session and the info object share the pasteboard and sequence functions, which ignore their
// receiver.
const InstallAtLoad g_install([] {
    Class item = DraggingItemClass();
    AddClassMethod(item, "alloc", ItemAlloc, "@@:");
    AddMethod(item, "initWithPasteboardWriter:", ItemInit, "@@:@");
    AddMethod(item, "item", ItemItem, "@@:");
    AddMethod(item, "setDraggingFrame:contents:", ItemSetFrame, "v@:{CGRect}@");
    AddMethod(item, "draggingFrame", ItemFrame, "{CGRect}@:");

    AddMethod(ViewClass(), "beginDraggingSessionWithItems:event:source:", BeginSession, "@@:@@@");

    Class session = SessionClass();
    AddMethod(session, "draggingPasteboard", SessionPasteboard, "@@:");
    AddMethod(session, "draggingSequenceNumber", SequenceNumber, "q@:");
    AddMethod(session, "setAnimatesToStartingPositionsOnCancelOrFail:", NothingBool, "v@:c");

    Class info = InfoClass();
    AddMethod(info, "draggingLocation", InfoLocation, "{CGPoint=dd}@:");
    AddMethod(info, "draggingPasteboard", SessionPasteboard, "@@:");
    AddMethod(info, "draggingSourceOperationMask", InfoMask, "Q@:");
    AddMethod(info, "draggingSource", InfoSource, "@@:");
    AddMethod(info, "draggingSequenceNumber", SequenceNumber, "q@:");
    AddMethod(info, "draggingDestinationWindow", InfoWindow, "@@:");

    MakeProtocol("NSDraggingSource",
                 {{"draggingSession:sourceOperationMaskForDraggingContext:", true},
                  {"draggingSession:willBeginAtPoint:", false},
                  {"draggingSession:movedToPoint:", false},
                  {"draggingSession:endedAtPoint:operation:", false},
                  {"ignoreModifierKeysForDraggingSession:", false}});
    MakeProtocol("NSPasteboardItemDataProvider",
                 {{"pasteboard:item:provideDataForType:", true}, {"pasteboardFinishedWithDataProvider:", false}});
});

} // namespace

void ResetDrag()
{
    Finish();
}

bool IsDragActive()
{
    return g_drag.active;
}

// With no session or source, the given mask stands in for the source's reply, and messages to the
// source are skipped. The window stays nil until the first UpdateDrag.
void StartExternalDrag(NSUInteger mask)
{
    Start(nil, nil, mask);
}

// Compares the view now under the mouse with the stored destination. A change sends an exit to the
// old view and then an entry to the new one; an unchanged view gets an update. The source hears of
// the move last.
void UpdateDrag(id window, NSPoint location)
{
    if (!g_drag.active)
        return;
    // The window is often the same one as before, so it is retained before the old reference is
    // released.
    objc_retain(window);
    objc_release(g_drag.window);
    g_drag.window = window;
    g_drag.location = location;
    id info = g_drag.info;
    id destination = FindDestination(window, location);
    if (destination != g_drag.destination)
    {
        if (id old = g_drag.destination)
        {
            // Cleared before the message, so code run by the old view sees no destination; the
            // reference is held until the message returns.
            g_drag.destination = nil;
            if (Responds(old, "draggingExited:"))
                objc_msgSend<void>(old, Sel("draggingExited:"), info);
            objc_release(old);
        }
        // A view that does not implement draggingEntered: therefore starts with no operation.
        // Without draggingUpdated:, the answer from entry stands.
        g_drag.answer = NSDragOperationNone;
        if (destination)
        {
            g_drag.destination = objc_retain(destination);
            if (Responds(destination, "draggingEntered:"))
                g_drag.answer = objc_msgSend<NSUInteger>(destination, Sel("draggingEntered:"), info);
        }
    }
    else if (destination && Responds(destination, "draggingUpdated:"))
        g_drag.answer = objc_msgSend<NSUInteger>(destination, Sel("draggingUpdated:"), info);
    if (Responds(g_drag.source, "draggingSession:movedToPoint:"))
        objc_msgSend<void>(g_drag.source, Sel("draggingSession:movedToPoint:"), g_drag.session, ScreenPoint());
}

namespace {

// Takes its own references and works out the screen point first, because Finish clears what both
// depend on. The source is told once the record is empty, so it may begin another drag from that
// message.
void End(NSUInteger operation)
{
    id source = objc_retain(g_drag.source);
    id session = objc_retain(g_drag.session);
    const NSPoint point = ScreenPoint();
    Finish();
    if (Responds(source, "draggingSession:endedAtPoint:operation:"))
        objc_msgSend<void>(source, Sel("draggingSession:endedAtPoint:operation:"), session, point, operation);
    objc_release(session);
    objc_release(source);
}

} // namespace

NSUInteger DropDrag()
{
    if (!g_drag.active)
        return NSDragOperationNone;
    NSUInteger operation = NSDragOperationNone;
    id destination = g_drag.destination;
    id info = g_drag.info;
    const NSUInteger mask = SourceMask();
    // Every bit of the answer must be in the mask. With a mask of 17 (copy 1, move 16), an answer
    // of 1 passes, as 1 & 17 = 1. With a mask of 1, an answer of 17 fails, as 17 & 1 = 1, and the
    // view gets an exit instead.
    if (destination && g_drag.answer != NSDragOperationNone && (g_drag.answer & mask) == g_drag.answer)
    {
        // A missing prepareForDragOperation: counts as consent, but a missing
        // performDragOperation: counts as refusal. After either refusal the operation stays none,
        // and no exit is sent.
        const bool prepared = !Responds(destination, "prepareForDragOperation:") ||
                              objc_msgSend<BOOL>(destination, Sel("prepareForDragOperation:"), info);
        const bool performed = prepared && Responds(destination, "performDragOperation:") &&
                               objc_msgSend<BOOL>(destination, Sel("performDragOperation:"), info);
        if (performed)
        {
            operation = g_drag.answer;
            if (Responds(destination, "concludeDragOperation:"))
                objc_msgSend<void>(destination, Sel("concludeDragOperation:"), info);
        }
    }
    else if (destination && Responds(destination, "draggingExited:"))
        objc_msgSend<void>(destination, Sel("draggingExited:"), info);
    End(operation);
    return operation;
}

// The destination hears its exit while the record is still filled, so the info object still
// answers; End then reports no operation to the source.
void CancelDrag()
{
    if (!g_drag.active)
        return;
    if (id destination = g_drag.destination; destination && Responds(destination, "draggingExited:"))
        objc_msgSend<void>(destination, Sel("draggingExited:"), g_drag.info);
    End(NSDragOperationNone);
}

// Finish resets this to none, so it must be read before the drop or cancel.
NSUInteger DragAnswer()
{
    return g_drag.answer;
}

id DragDestination()
{
    return g_drag.destination;
}

} // namespace StandIn::Cocoa::Detail

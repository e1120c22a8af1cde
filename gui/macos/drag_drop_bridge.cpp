/*
 * Connects a native view's drag and drop to the drag sources and drop targets listed in the
 * bridge. For a drag out, OnMouseDown notes the source under the press, OnMouseDrag starts a
 * native session once the pointer has moved far enough, and OnSessionEnded reports the outcome.
 * The session works through objects of two classes built at run time, which hold raw pointers to
 * the bridge and the source; these links are cleared when either side goes away. For a drag in,
 * the view's dragging messages look up the target under the pointer and go through Dispatch, or on
 * to the view's superclass.
 */
#include "gui/macos/drag_drop_bridge.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "core/system/objc_classes.h"
#include "datamodel/objects/model_work.h"
#include "graphics/bitmap_adapter.h"
#include "graphics/core_graphics_utilities.h"
#include "graphics/draw_surface.h"
#include "core/graphics_2d.h"
#include "gui/event.h"
#include "gui/native_coordinates.h"
#include "gui/native_view.h"
#include "gui/macos/clipboard.h"
#include "gui/macos/widget.h"
#include "gui/macos/osx_drop_mouse_event.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_array.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI::Private {

namespace {

// Despite its name this variable holds the bridge, not a drag source; OnMouseDrag stores it and
// the callbacks read it with BridgeOf.
constexpr const char* kSourceVariable = "ObjCDraggingSourceClass_source";
constexpr const char* kMaskVariable = "ObjCDraggingSourceClass_allowedOperations";
constexpr const char* kProviderVariable = "ObjCDataProviderClass_provider";
// The bridge that tracks a data provider object, so that the object leaves
// its list when freed.
constexpr const char* kProviderBridgeVariable = "ObjCDataProviderClass_bridge";

// Pops its autorelease pool at the end of the scope, so early returns need no cleanup. Copying is
// deleted because two copies would pop the same token twice.
class CLocalPool
{
public:
    CLocalPool() : m_token(objc_autoreleasePoolPush()) {}
    ~CLocalPool() { objc_autoreleasePoolPop(m_token); }
    CLocalPool(const CLocalPool&) = delete;
    CLocalPool& operator=(const CLocalPool&) = delete;

private:
    void* m_token;
};

// Null when the object has no variable of that name, which lets CutLinks read the provider
// variable from objects of both classes.
void* ReadPointer(id object, const char* name)
{
    void* value = nullptr;
    object_getInstanceVariable(object, name, &value);
    return value;
}

CDragDropBridge* BridgeOf(id object, const char* name)
{
    return static_cast<CDragDropBridge*>(ReadPointer(object, name));
}

// Starts from the class that installed the dealloc, not from the object's own class. If the object
// had been moved to a run-time subclass, its own superclass could be this very class again, and
// the call would recurse.
void CallSuperDealloc(id self, SEL selector, Class cls)
{
    Class super = class_getSuperclass(cls);
    if (super && class_respondsToSelector(super, selector)) {
        const objc_super target{self, super};
        objc_msgSendSuper<void>(&target, selector);
    }
}

// Declared ahead because each dealloc function needs its class to find the superclass, while the
// class builders below need the dealloc functions.
Class DraggingSourceClass();
Class DataProviderClass();

// Everything that reads instance variables happens before the superclass call, which frees the
// object. The mask is a heap value owned by this object, and the bridge must drop its unretained
// pointer to it.
void SourceDealloc(id self, SEL selector)
{
    delete static_cast<uint64_t*>(ReadPointer(self, kMaskVariable));
    object_setInstanceVariable(self, kMaskVariable, nullptr);
    if (CDragDropBridge* bridge = BridgeOf(self, kSourceVariable))
        bridge->ForgetSessionObject(self);
    CallSuperDealloc(self, selector, DraggingSourceClass());
}

// The same mask answers for drags inside and outside the application; without a stored mask the
// answer is 0, no operation.
NSUInteger SourceOperationMask(id self, SEL, id, NSInteger)
{
    const auto* mask = static_cast<const uint64_t*>(ReadPointer(self, kMaskVariable));
    return mask ? static_cast<NSUInteger>(*mask) : 0;
}

void SourceNothing(id, SEL, id, CGPoint) {}

// The bridge's destructor nulls the variable, so a session that outlives the bridge ends without a
// report.
void SourceEnded(id self, SEL, id, CGPoint, NSUInteger operation)
{
    if (CDragDropBridge* bridge = BridgeOf(self, kSourceVariable))
        bridge->OnSessionEnded(operation);
}

BOOL SourceIgnoresModifiers(id, SEL, id)
{
    return NO;
}

void ProviderProvideData(id self, SEL, id pasteboard, id, id type)
{
    // An object of an unexpected class becomes null here and is turned away below, together with
    // requests that come after the provider link was cut.
    pasteboard = CastToObjCClass(pasteboard, objc_getClass("NSPasteboard"));
    type = CastToObjCClass(type, objc_getClass("NSString"));
    auto* provider = static_cast<IClipboardDataProvider*>(ReadPointer(self, kProviderVariable));
    if (!pasteboard || !type || !provider)
        return;
    System::CClipboard clipboard(pasteboard);
    std::unique_ptr<char[]> name(System::GetOriginalPasteboardTypeName(type));
    // The recorded original name is preferred; a type without one is passed on under its own
    // pasteboard string.
    provider->SaveDataForType(clipboard, name ? name.get() : objc_msgSend<const char*>(type, Selector("UTF8String")));
}

// Cuts only the provider link, so later requests write nothing. The bridge link stays, as
// ProviderDealloc needs it to take the object off the bridge's list.
void ProviderFinished(id self, SEL, id)
{
    object_setInstanceVariable(self, kProviderVariable, nullptr);
}

void ProviderDealloc(id self, SEL selector)
{
    if (CDragDropBridge* bridge = BridgeOf(self, kProviderBridgeVariable))
        bridge->ForgetSessionObject(self);
    CallSuperDealloc(self, selector, DataProviderClass());
}

// The module's class of that base name, built by `build` on first use.
template <typename Build>
Class FindOrMakeClass(const char* baseName, Build build)
{
    // Looking up the name first lets an already registered class be reused, since the runtime does
    // not allocate a second one under the same name.
    const std::unique_ptr<char[]> name(MakeUniqueObjCClassName(baseName));
    if (Class cls = FindObjCClass(name.get()))
        return cls;
    Class cls = AllocateObjCClass(name.get(), nullptr);
    if (!cls)
        return nullptr;
    // The build step has to sit between allocation and registration, because instance variables
    // cannot be added to a registered class.
    build(cls);
    RegisterObjCClass(cls);
    return cls;
}

Class DraggingSourceClass()
{
    static const Class cls = FindOrMakeClass("ObjCDraggingSourceClass", [](Class made) {
        // The 3 is the alignment as a power of two: 2^3 = 8 bytes, as a 64-bit pointer needs.
        class_addIvar(made, kSourceVariable, sizeof(void*), 3, "^v");
        class_addIvar(made, kMaskVariable, sizeof(void*), 3, "Q");
        AddObjCProtocol(made, "NSDraggingSource");
        AddMethod(made, "dealloc", SourceDealloc, "v@:");
        // The type string lists the result, then self and the selector, then the arguments: an
        // unsigned 64-bit result, and after "@:" the session object and a signed 64-bit context.
        // It has to match the C++ signature.
        AddMethod(made, "draggingSession:sourceOperationMaskForDraggingContext:", SourceOperationMask, "Q@:@q");
        AddMethod(made, "draggingSession:willBeginAtPoint:", SourceNothing, "v@:@{CGPoint=dd}");
        AddMethod(made, "draggingSession:movedToPoint:", SourceNothing, "v@:@{CGPoint=dd}");
        AddMethod(made, "draggingSession:endedAtPoint:operation:", SourceEnded, "v@:@{CGPoint=dd}Q");
        AddMethod(made, "ignoreModifierKeysForDraggingSession:", SourceIgnoresModifiers, "c@:@");
    });
    return cls;
}

Class DataProviderClass()
{
    static const Class cls = FindOrMakeClass("ObjCDataProviderClass", [](Class made) {
        class_addIvar(made, kProviderVariable, sizeof(void*), 3, "^v");
        class_addIvar(made, kProviderBridgeVariable, sizeof(void*), 3, "^v");
        AddObjCProtocol(made, "NSPasteboardItemDataProvider");
        AddMethod(made, "dealloc", ProviderDealloc, "v@:");
        AddMethod(made, "pasteboard:item:provideDataForType:", ProviderProvideData, "v@:@@@");
        AddMethod(made, "pasteboardFinishedWithDataProvider:", ProviderFinished, "v@:@");
    });
    return cls;
}

// The caller owns the new object and must release it; a null class gives nil.
id NewInstance(Class cls)
{
    return cls ? objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(cls), Selector("alloc")), Selector("init"))
               : nil;
}

id NewMutableArray()
{
    id array = objc_msgSend<id>(ClassReceiver("NSMutableArray"), Selector("alloc"));
    return objc_msgSend<id, NSUInteger>(array, Selector("initWithCapacity:"), NSUInteger{0});
}

// Appends the pasteboard types of the type names; the iterator is deleted.
void AppendPasteboardTypes(id array, CTypeNamesIterator* types)
{
    // Takes ownership at once, so the iterator is also deleted on the early return and callers
    // must not use it again.
    std::unique_ptr<CTypeNamesIterator> owned(types);
    if (!owned)
        return;
    for (owned->First(); !owned->IsEnd(); owned->Next()) {
        // The array retains what is added, so the reference made here is given back. Names that
        // yield no type are skipped.
        if (id type = System::MakePasteboardType(owned->GetValue())) {
            objc_msgSend<void, id>(array, Selector("addObject:"), type);
            objc_release(type);
        }
    }
}

NSUInteger CountOf(id array)
{
    return array ? objc_msgSend<NSUInteger>(array, Selector("count")) : 0;
}

id ObjectAt(id array, NSUInteger index)
{
    return objc_msgSend<id, NSUInteger>(array, Selector("objectAtIndex:"), index);
}

// The search compares with isEqual:, so two separate string objects with the same text match. A
// null array contains nothing.
bool Contains(id array, id object)
{
    return array && objc_msgSend<NSUInteger, id>(array, Selector("indexOfObject:"), object) !=
                        static_cast<NSUInteger>(NSNotFound);
}

// What the view's superclass does with the message, or nothing (a zero R)
// when it does not implement it.
template <typename R>
R SendToSuperclass(id view, SEL selector, id info)
{
    // The view's own class is skipped, because it is the one whose message is being handled;
    // sending to it again would lead straight back here. The check below avoids an unrecognized
    // selector, and the zero result then reads as no operation or NO.
    Class super = view ? class_getSuperclass(object_getClass(view)) : nullptr;
    if (!super || !selector || !class_respondsToSelector(super, selector)) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    const objc_super target{view, super};
    return objc_msgSendSuper<R>(&target, selector, info);
}

} // namespace

// Renders the source's image into a bitmap and gives it to the dragging item with its frame in the
// view. An image without area, or a failed bitmap, leaves the item as it was.
void SetDraggingImage(id dragging, Graphics::I2DGraphics& image, const Core::C2DPoint& position, id view)
{
    const Core::C2DSize size = image.GetSize();
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
        return;
    Graphics::CBitmapAdapter bitmap(Graphics::CreateFlippedBitmapContext(size, 32));
    if (!bitmap.GetNativeBitmap())
        return;
    bitmap.Clear();
    if (std::unique_ptr<Graphics::IDrawSurface> surface{bitmap.CreateDrawSurface()})
        image.Draw(*surface);
    // The image takes the context's reference when it is made.
    CGContextRef context = bitmap.DetachNativeBitmap();
    CGImageRef native = Graphics::CreateNativeImageFromBitmap(context);
    // No image took over the detached context, so it has to be released here; on success it goes
    // with the image.
    if (!native) {
        CGContextRelease(context);
        return;
    }
    id contents = objc_msgSend<id>(ClassReceiver("NSImage"), Selector("alloc"));
    contents = objc_msgSend<id, CGImageRef, NSSize>(contents, Selector("initWithCGImage:size:"), native,
                                                     NSSize{static_cast<CGFloat>(size.GetWidth()),
                                                            static_cast<CGFloat>(size.GetHeight())});
    // The position counts from the top, as a flipped view does. A view that is not flipped counts
    // from the bottom, so y is converted with the image's height and the height of the view's
    // frame.
    double y = position.GetY();
    if (!objc_msgSend<BOOL>(view, Selector("isFlipped")))
        y = FlipRectY(y, static_cast<double>(size.GetHeight()), objc_msgSend<NSRect>(view, Selector("frame")).size.height);
    const NSRect frame{{static_cast<CGFloat>(position.GetX()), y},
                       {static_cast<CGFloat>(size.GetWidth()), static_cast<CGFloat>(size.GetHeight())}};
    objc_msgSend<void, NSRect, id>(dragging, Selector("setDraggingFrame:contents:"), frame, contents);
    objc_release(contents);
    Graphics::ReleaseNativeImage(native);
}

// Each native bit adds its effects: copy and delete together give copy and move. The generic bit
// alone allows all three.
int32_t AllowedOperationsFromNativeMask(NSDragOperation mask)
{
    int32_t allowed = kDragDropNone;
    if (mask & NSDragOperationCopy)
        allowed |= kDragDropCopy;
    if (mask & NSDragOperationLink)
        allowed |= kDragDropLink;
    if (mask & (NSDragOperationMove | NSDragOperationDelete))
        allowed |= kDragDropMove;
    if (mask & NSDragOperationGeneric)
        allowed |= kDragDropCopy | kDragDropMove | kDragDropLink;
    return allowed;
}

// Expects a single effect; a combination such as copy and move matches no case and gives no
// operation.
NSDragOperation NativeOperationFromEffect(int32_t effect)
{
    switch (effect) {
    case kDragDropCopy:
        return NSDragOperationCopy;
    case kDragDropMove:
        return NSDragOperationMove;
    case kDragDropLink:
        return NSDragOperationLink;
    default:
        return NSDragOperationNone;
    }
}

NSDragOperation NativeMaskFromAllowedOperations(int32_t allowed)
{
    NSDragOperation mask = NSDragOperationNone;
    if (allowed & kDragDropCopy)
        mask |= NSDragOperationCopy;
    if (allowed & kDragDropLink)
        mask |= NSDragOperationLink;
    if (allowed & kDragDropMove)
        mask |= NSDragOperationMove | NSDragOperationDelete;
    // Generic is set only when all three effects are allowed, because
    // AllowedOperationsFromNativeMask reads it as all three. Copy and move alone give copy, move
    // and delete without it, so link does not slip in.
    if ((allowed & (kDragDropCopy | kDragDropMove | kDragDropLink)) == (kDragDropCopy | kDragDropMove | kDragDropLink))
        mask |= NSDragOperationGeneric;
    return mask;
}

// The session ends with one operation. Delete counts as a move, matching the mask above, which
// offers both for a move.
int32_t EffectFromNativeOperation(NSDragOperation operation)
{
    switch (operation) {
    case NSDragOperationCopy:
        return kDragDropCopy;
    case NSDragOperationLink:
        return kDragDropLink;
    case NSDragOperationMove:
    case NSDragOperationDelete:
        return kDragDropMove;
    default:
        return kDragDropNone;
    }
}

CDragDropBridge::~CDragDropBridge()
{
    // Objects of sessions still running, or providers the pasteboard still
    // holds, must not reach this bridge or its sources any more.
    for (id object : m_sessionObjects) {
        // Objects of both classes are in this list; setting a variable that an object's class
        // lacks has no effect, so they need not be told apart.
        object_setInstanceVariable(object, kSourceVariable, nullptr);
        object_setInstanceVariable(object, kProviderVariable, nullptr);
        object_setInstanceVariable(object, kProviderBridgeVariable, nullptr);
    }
    m_sessionObjects.clear();
    m_sources.clear();
    m_targets.clear();
}

// Targets may be added before a view exists; their types are registered here once it is known. The
// view must be stored first, since RegisterDraggedTypes reads it.
void CDragDropBridge::SetView(id view)
{
    if (view == m_view)
        return;
    m_view = view;
    RegisterDraggedTypes();
}

void CDragDropBridge::RegisterDraggedTypes()
{
    if (!m_view || m_targets.empty())
        return;
    id types = NewMutableArray();
    for (IDragDropTarget* target : m_targets)
        AppendPasteboardTypes(types, target->GetDataTypes());
    objc_msgSend<void, id>(m_view, Selector("registerForDraggedTypes:"), types);
    objc_release(types);
}

bool CDragDropBridge::AddDragSource(IDragDropSource* source)
{
    return GUI::AddDragSource(m_sources, source);
}

bool CDragDropBridge::RemoveDragSource(IDragDropSource* source)
{
    // A source that was not listed returns here with its links untouched.
    if (!GUI::RemoveDragSource(m_sources, source))
        return false;
    CutLinks(source);
    return true;
}

// After this neither a running session nor the pasteboard reaches the source: OnSessionEnded finds
// no pending source, and ProviderProvideData finds no provider.
void CDragDropBridge::CutLinks(IDragDropSource* source)
{
    if (m_pendingSource == source)
        m_pendingSource = nullptr;
    // The variable holds the address of the IClipboardDataProvider base, which may differ from the
    // address of the source itself. Comparing the unconverted pointer could miss the match.
    IClipboardDataProvider* provider = source;
    for (id object : m_sessionObjects)
        if (ReadPointer(object, kProviderVariable) == provider)
            object_setInstanceVariable(object, kProviderVariable, nullptr);
}

bool CDragDropBridge::AddDropTarget(IDragDropTarget* target)
{
    if (!GUI::AddDropTarget(m_targets, target))
        return false;
    // Without a view the types wait for SetView, which registers those of all listed targets.
    if (m_view) {
        id types = NewMutableArray();
        AppendPasteboardTypes(types, target->GetDataTypes());
        objc_msgSend<void, id>(m_view, Selector("registerForDraggedTypes:"), types);
        objc_release(types);
    }
    return true;
}

bool CDragDropBridge::RemoveDropTarget(IDragDropTarget* target)
{
    if (!GUI::RemoveDropTarget(m_targets, target))
        return false;
    // A target removed during a drag must not be called again.
    if (m_currentTarget == target)
        m_currentTarget = nullptr;
    if (!m_view)
        return true;
    CLocalPool pool;
    id removed = NewMutableArray();
    AppendPasteboardTypes(removed, target->GetDataTypes());
    id registered = objc_msgSend<id>(m_view, Selector("registeredDraggedTypes"));
    id remaining = NewMutableArray();
    // Keeps the registered types that the removed target did not name, including any registered by
    // others than this bridge.
    for (NSUInteger i = 0, count = CountOf(registered); i < count; ++i) {
        id type = ObjectAt(registered, i);
        if (!Contains(removed, type))
            objc_msgSend<void, id>(remaining, Selector("addObject:"), type);
    }
    objc_msgSend<void>(m_view, Selector("unregisterDraggedTypes"));
    if (CountOf(remaining) > 0)
        objc_msgSend<void, id>(m_view, Selector("registerForDraggedTypes:"), remaining);
    objc_release(remaining);
    objc_release(removed);
    // Brings back types that the removed target shared with others. If it took text and files and
    // another target takes text, both types are dropped above and text is registered again here.
    RegisterDraggedTypes();
    return true;
}

// The press point is stored even when no source is hit; the answer tells whether a press of button
// 0 found one.
bool CDragDropBridge::OnMouseDown(const IMouseEvent& event)
{
    const Core::C2DPoint position = event.GetPosition();
    bool found = false;
    if (!m_sources.empty() && event.IsButtonDown(0)) {
        m_pendingSource = FindDragSource(m_sources, position);
        found = m_pendingSource != nullptr;
    }
    m_pressPoint = position;
    return found;
}

bool CDragDropBridge::OnMouseDrag(const IMouseEvent& event)
{
    if (!m_view || !m_pendingSource || !event.IsButtonDown(0))
        return false;
    const Core::C2DPoint position = event.GetPosition();
    // Small jitters are no drag: from a press at (10, 10) the point (12, 8) is still within 2 on
    // both axes, while (13, 10) goes on to start a session.
    if (std::abs(position.GetX() - m_pressPoint.GetX()) <= 2 && std::abs(position.GetY() - m_pressPoint.GetY()) <= 2)
        return false;
    // The source is drawn for the drag's image, and its listeners hear the
    // drag begin: what a script or listener among them sets off that would
    // end the source waits until the drag has started.
    auto* widget = dynamic_cast<CWidget*>(GetWidgetFromNativeHandle(m_view));
    const DataModel::CModelDrawing drawing(widget != nullptr ? widget->GetDrawnModelKey() : nullptr);
    // Kept in a local because the calls below may remove the source, which clears m_pendingSource;
    // the comparison near the end detects that.
    IDragDropSource* source = m_pendingSource;
    const int32_t allowed = source->OnDragStart(m_pressPoint, event);
    if (allowed == kDragDropNone) {
        // The source has begun a drag that will never end by itself: end it,
        // and let this press try no more.
        m_pendingSource = nullptr;
        source->OnDragEnd(kDragDropNone);
        return false;
    }

    CLocalPool pool;
    id draggingSource = NewInstance(DraggingSourceClass());
    object_setInstanceVariable(draggingSource, kSourceVariable, this);
    // A heap copy of the mask, since the variable holds a pointer; SourceDealloc deletes it.
    object_setInstanceVariable(draggingSource, kMaskVariable,
                               new uint64_t(NativeMaskFromAllowedOperations(allowed)));
    id provider = NewInstance(DataProviderClass());
    // Stored as the IClipboardDataProvider base pointer, the same form that CutLinks compares with
    // and ProviderProvideData casts back to.
    object_setInstanceVariable(provider, kProviderVariable, static_cast<IClipboardDataProvider*>(source));
    object_setInstanceVariable(provider, kProviderBridgeVariable, this);
    // The list holds plain pointers without a reference; each object takes itself off through
    // ForgetSessionObject when it is freed.
    m_sessionObjects.push_back(draggingSource);
    m_sessionObjects.push_back(provider);

    bool started = false;
    if (CTypeNamesIterator* typeNames = source->GetDataTypes()) {
        id types = NewMutableArray();
        AppendPasteboardTypes(types, typeNames);
        id item = NewInstance(reinterpret_cast<Class>(ClassReceiver("NSPasteboardItem")));
        // Only the types are announced now. The data is asked for later, through
        // ProviderProvideData, when a receiver wants one of them.
        objc_msgSend<BOOL, id, id>(item, Selector("setDataProvider:forTypes:"), provider, types);
        id dragging = objc_msgSend<id>(ClassReceiver("NSDraggingItem"), Selector("alloc"));
        dragging = objc_msgSend<id, id>(dragging, Selector("initWithPasteboardWriter:"), item);
        if (Graphics::I2DGraphics* image = source->GetDragImage())
            SetDraggingImage(dragging, *image, source->GetDragImagePosition(), m_view);
        id items = objc_msgSend<id, id>(ClassReceiver("NSArray"), Selector("arrayWithObject:"), dragging);
        INativeEvent* native = event.GetNativeEvent();
        objc_msgSend<id, id, id, id>(m_view, Selector("beginDraggingSessionWithItems:event:source:"), items,
                                     native ? native->GetNSEvent() : nil, draggingSource);
        objc_release(dragging);
        objc_release(item);
        objc_release(types);
        started = true;
    }
    // Gives up this method's own references. Where nothing else holds the objects, their dealloc
    // runs, which also takes them off m_sessionObjects.
    objc_release(draggingSource);
    objc_release(provider);
    // The comparison matters when the source was removed during the calls above: it may no longer
    // exist and must not be told of an end.
    if (!started && m_pendingSource == source) {
        // Nothing to drag: the source would otherwise stay dragging.
        m_pendingSource = nullptr;
        source->OnDragEnd(kDragDropNone);
    }
    return started;
}

void CDragDropBridge::OnSessionEnded(NSDragOperation operation)
{
    IDragDropSource* source = m_pendingSource;
    if (!source)
        return;
    // Cleared before the call, so that a callback reaching this bridge again finds no drag pending
    // and the end is reported once.
    m_pendingSource = nullptr;
    source->OnDragEnd(EffectFromNativeOperation(operation));
}

// An object that is not in the list changes nothing.
void CDragDropBridge::ForgetSessionObject(id object)
{
    m_sessionObjects.erase(std::remove(m_sessionObjects.begin(), m_sessionObjects.end(), object),
                           m_sessionObjects.end());
}

// Wraps the native drag for the shared dispatch functions. They receive m_currentTarget beside the
// target now under the pointer, which is null when an update finds none, and answer with an
// effect.
int32_t CDragDropBridge::Dispatch(EDestinationMessage message, id view, id info, IDragDropTarget* target)
{
    COSXDropMouseEvent event(info, view);
    System::CClipboard clipboard(objc_msgSend<id>(info, Selector("draggingPasteboard")));
    const int32_t allowed =
        AllowedOperationsFromNativeMask(objc_msgSend<NSUInteger>(info, Selector("draggingSourceOperationMask")));
    switch (message) {
    case kEntered:
        return DispatchDragEnter(m_currentTarget, target, clipboard, event, allowed);
    case kUpdated:
        return DispatchDragOver(m_currentTarget, target, clipboard, event, allowed);
    case kPrepare:
        return DispatchPrepareDrop(m_currentTarget, target, clipboard, event, allowed);
    case kPerform:
        return DispatchDrop(m_currentTarget, target, clipboard, event, allowed);
    }
    return kDragDropNone;
}

// With no target under the pointer the view's superclass decides, so that its own drop handling
// keeps working.
NSDragOperation CDragDropBridge::DraggingEntered(id view, SEL selector, id info)
{
    IDragDropTarget* target = info ? FindDropTarget(m_targets, COSXDropMouseEvent(info, view).GetPosition()) : nullptr;
    if (!target)
        return SendToSuperclass<NSDragOperation>(view, selector, info);
    return NativeOperationFromEffect(Dispatch(kEntered, view, info, target));
}

NSDragOperation CDragDropBridge::DraggingUpdated(id view, SEL selector, id info)
{
    if (!info)
        return SendToSuperclass<NSDragOperation>(view, selector, info);
    // Unlike on entry, a missing target is still dispatched: the pointer may have left a target
    // while staying inside the view, and the drag-over step has to learn of it.
    IDragDropTarget* target = FindDropTarget(m_targets, COSXDropMouseEvent(info, view).GetPosition());
    return NativeOperationFromEffect(Dispatch(kUpdated, view, info, target));
}

void CDragDropBridge::DraggingExited(id view, SEL selector, id info)
{
    // With no current target there is nobody here to tell of the leave, so the message goes to the
    // superclass.
    if (!info || !m_currentTarget) {
        SendToSuperclass<void>(view, selector, info);
        return;
    }
    DispatchDragLeave(m_currentTarget);
}

BOOL CDragDropBridge::PrepareForDragOperation(id view, SEL selector, id info)
{
    IDragDropTarget* target = info ? FindDropTarget(m_targets, COSXDropMouseEvent(info, view).GetPosition()) : nullptr;
    if (!target)
        return SendToSuperclass<BOOL>(view, selector, info);
    // Any effect but none accepts the drop; with NO the platform does not go on to perform it.
    return Dispatch(kPrepare, view, info, target) != kDragDropNone ? YES : NO;
}

// Looks the target up afresh instead of relying on the prepare step; the effect of the drop
// becomes the platform's success answer.
BOOL CDragDropBridge::PerformDragOperation(id view, SEL selector, id info)
{
    IDragDropTarget* target = info ? FindDropTarget(m_targets, COSXDropMouseEvent(info, view).GetPosition()) : nullptr;
    if (!target)
        return SendToSuperclass<BOOL>(view, selector, info);
    return Dispatch(kPerform, view, info, target) != kDragDropNone ? YES : NO;
}

} // namespace Orrin::GUI::Private

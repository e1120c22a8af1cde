/*
 * Handles are cast to NSWindow before use, and nil or foreign objects end the call with a default
 * answer. Native windows are placed by their bottom-left corner with y upwards, so positions are
 * flipped against the height of the first screen, and resizing recomputes the origin to hold the
 * top edge. Two instance variables of the framework's window classes carry the link to the window
 * object and the null-window mark; they are reached through small helpers that tolerate classes
 * without them.
 */
#include "gui/native_window.h"

#include <memory>

#include "core/system/objc_classes.h"

#include "gui/macos/adapted_window_table.h"
#include "gui/native_conversions.h"
#include "gui/native_coordinates.h"
#include "gui/native_screen.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI {
namespace {

using Private::Selector;

NSRect FrameOf(id window)
{
    return objc_msgSend<NSRect>(window, Selector("frame"));
}

// The frame with that size and the same top edge.
void ApplyFrameKeepingTop(id window, NSSize size)
{
    NSRect frame = FrameOf(window);
    // The origin is the bottom edge, so a new height alone would move the top. With an origin y of
    // 200 and a height of 300 the top is 500; a new height of 100 then needs an origin y of 400.
    const CGFloat top = frame.origin.y + frame.size.height;
    frame.size = size;
    frame.origin.y = top - size.height;
    objc_msgSend<void, NSRect, BOOL>(window, Selector("setFrame:display:"), frame, YES);
}

NSSize ToNSSize(const Core::C2DSize& size)
{
    return NSSize{static_cast<CGFloat>(size.GetWidth()), static_cast<CGFloat>(size.GetHeight())};
}

// sharedApplication creates the application object if there is none yet, so the result can be
// messaged directly.
id Application()
{
    return objc_msgSend<id>(Private::ClassReceiver("NSApplication"), Selector("sharedApplication"));
}

} // namespace

void SetNativeWindowContentSize(id window, const Core::C2DSize& size)
{
    if (!(window = AsNSWindow(window)))
        return;
    // Only the size of the result is used, so the content rectangle may sit at 0,0. The frame is
    // larger than the content by whatever title bar and borders the window's style has.
    const NSRect frame =
        objc_msgSend<NSRect, NSRect>(window, Selector("frameRectForContentRect:"), NSRect{{0, 0}, ToNSSize(size)});
    ApplyFrameKeepingTop(window, frame.size);
}

// The size is that of the whole frame, title bar included, unlike in SetNativeWindowContentSize.
void SetNativeWindowSize(id window, const Core::C2DSize& size)
{
    if ((window = AsNSWindow(window)))
        ApplyFrameKeepingTop(window, ToNSSize(size));
}

void SetNativeWindowPosition(id window, const Core::C2DPoint& point)
{
    if (!(window = AsNSWindow(window)))
        return;
    const NSRect screen = GetFirstScreenFrame();
    const NSPoint topLeft{static_cast<CGFloat>(point.GetX()),
                          FlipY(static_cast<double>(point.GetY()), screen.size.height)};
    // Setting the top-left point needs no window height, so the position stays right whatever the
    // current size is.
    objc_msgSend<void, NSPoint>(window, Selector("setFrameTopLeftPoint:"), topLeft);
}

void MoveNativeWindow(id window, const Core::C2DVector& delta)
{
    if (!(window = AsNSWindow(window)))
        return;
    NSPoint origin = FrameOf(window).origin;
    origin.x += delta.GetX();
    // Moving down means a smaller native y, so the delta's y is subtracted. Only the difference
    // counts, and no screen height is needed.
    origin.y -= delta.GetY();
    objc_msgSend<void, NSPoint>(window, Selector("setFrameOrigin:"), origin);
}

Core::C2DPoint GetNativeWindowPosition(id window)
{
    if (!(window = AsNSWindow(window)))
        return Core::C2DPoint();
    const NSRect frame = FrameOf(window);
    const NSRect screen = GetFirstScreenFrame();
    // The top edge is the origin plus the height, and that is what has to be flipped; the origin
    // alone would give the bottom-left corner.
    return Core::C2DPoint(static_cast<int>(frame.origin.x),
                          static_cast<int>(FlipY(frame.origin.y + frame.size.height, screen.size.height)));
}

Core::C2DSize GetNativeWindowSize(id window)
{
    if (!(window = AsNSWindow(window)))
        return Core::C2DSize();
    const NSRect frame = FrameOf(window);
    return Core::C2DSize(RoundNativeLength(frame.size.width), RoundNativeLength(frame.size.height));
}

Core::C2DSize GetNativeClientSize(id window)
{
    // Needs no check of its own, since the rectangle is the default one for anything that is not a
    // window.
    return GetNativeClientRect(window).GetSize();
}

Core::C2DRectangle GetNativeClientRect(id window)
{
    if (!(window = AsNSWindow(window)))
        return Core::C2DRectangle();
    const NSRect frame = FrameOf(window);
    const NSRect content = objc_msgSend<NSRect, NSRect>(window, Selector("contentRectForFrameRect:"), frame);
    // Top-left within the frame.
    const double top = (frame.origin.y + frame.size.height) - (content.origin.y + content.size.height);
    return Core::C2DRectangle(static_cast<int>(content.origin.x - frame.origin.x), static_cast<int>(top),
                              RoundNativeLength(content.size.width), RoundNativeLength(content.size.height));
}

// Showing a window this way does not make it key, so the focus stays where it is;
// ActivateNativeWindow does both.
void ShowNativeWindow(id window, bool visible)
{
    if ((window = AsNSWindow(window)))
        objc_msgSend<void, id>(window, Selector(visible ? "orderFront:" : "orderOut:"), nil);
}

void ActivateNativeWindow(id window)
{
    if ((window = AsNSWindow(window)))
        objc_msgSend<void, id>(window, Selector("makeKeyAndOrderFront:"), nil);
}

void ShowNativeWindowOnTop(id window)
{
    if (!(window = AsNSWindow(window)))
        return;
    // The level is set before ordering, so the window comes up in front within its new level.
    // Nothing here sets the level back, so it also holds for later calls.
    objc_msgSend<void, NSInteger>(window, Selector("setLevel:"), 1000);
    objc_msgSend<void, id>(window, Selector("makeKeyAndOrderFront:"), nil);
}

// Changes only which window gets the keys, not the stacking order.
void MakeNativeWindowKey(id window)
{
    if ((window = AsNSWindow(window)))
        objc_msgSend<void>(window, Selector("makeKeyWindow"));
}

bool IsNativeWindowKey(id window)
{
    window = AsNSWindow(window);
    return window && objc_msgSend<BOOL>(window, Selector("isKeyWindow")) == YES;
}

bool IsNativeWindowVisible(id window)
{
    window = AsNSWindow(window);
    return window && objc_msgSend<BOOL>(window, Selector("isVisible")) == YES;
}

// Alpha runs from 0.0, fully transparent, to 1.0, fully opaque, and applies to the whole window
// with its title bar.
void SetNativeWindowAlpha(id window, double alpha)
{
    if ((window = AsNSWindow(window)))
        objc_msgSend<void, CGFloat>(window, Selector("setAlphaValue:"), alpha);
}

bool IsNativeWindowOpaque(id window)
{
    window = AsNSWindow(window);
    // Judged by the alpha value and not by the window's isOpaque flag; anything below exactly 1.0
    // counts as not opaque.
    return window && objc_msgSend<CGFloat>(window, Selector("alphaValue")) == 1.0;
}

void SetNativeWindowEnabled(id, bool) {}

void SetNativeWindowTitle(id window, const char* title)
{
    if (!(window = AsNSWindow(window)))
        return;
    id text = MakeNSString(title);
    objc_msgSend<void, id>(window, Selector("setTitle:"), text);
    // The string is owned here, and the window keeps its own copy of the title, so the reference
    // is given up.
    objc_release(text);
}

std::string GetNativeWindowTitle(id window)
{
    if (!(window = AsNSWindow(window)))
        return {};
    id title = objc_msgSend<id>(window, Selector("title"));
    // The characters belong to the title object and may go away with it, so they are copied into
    // the returned string. A null pointer must not reach std::string, hence the empty text in its
    // place.
    const char* text = title ? objc_msgSend<const char*>(title, Selector("UTF8String")) : nullptr;
    return text ? text : "";
}

void CloseNativeWindow(id window)
{
    if (!(window = AsNSWindow(window)))
        return;
    void* pool = objc_autoreleasePoolPush();
    // A parent keeps its child windows in a list of its own, so the window is taken off it before
    // it closes.
    if (id parent = objc_msgSend<id>(window, Selector("parentWindow")))
        objc_msgSend<void, id>(parent, Selector("removeChildWindow:"), window);
    // Closing may release the window, depending on its releasedWhenClosed setting, so it is not
    // used after this.
    objc_msgSend<void>(window, Selector("close"));
    objc_autoreleasePoolPop(pool);
}

id GetNativeOwningWindow(id window)
{
    if (!(window = AsNSWindow(window)))
        return nil;
    static const SEL owning = Selector("CWindowBase_GetOwningWindow");
    // A window class that implements the selector names its owner itself, which need not be the
    // native parent. Other windows answer with their parent window, or nil if they have none.
    if (class_respondsToSelector(object_getClass(window), owning))
        return objc_msgSend<id>(window, owning);
    return objc_msgSend<id>(window, Selector("parentWindow"));
}

// Nil when no window of this application is key, for example while another application is active.
id GetKeyWindow()
{
    return objc_msgSend<id>(Application(), Selector("keyWindow"));
}

Core::C2DPoint ConvertWindowToScreen(id window, const Core::C2DPoint& point)
{
    if (!(window = AsNSWindow(window)))
        return point;
    // The point is measured from the top of the content area, so the content height and not the
    // frame height turns it into window coordinates. Using the frame would shift the result by the
    // title bar.
    const NSRect content = objc_msgSend<NSRect, NSRect>(window, Selector("contentRectForFrameRect:"), FrameOf(window));
    const NSPoint inWindow{static_cast<CGFloat>(point.GetX()),
                           FlipY(static_cast<double>(point.GetY()), content.size.height)};
    const NSPoint native = objc_msgSend<NSPoint, NSPoint>(window, Selector("convertPointToScreen:"), inWindow);
    const NSRect screen = GetFirstScreenFrame();
    return Core::C2DPoint(static_cast<int>(native.x), static_cast<int>(FlipY(native.y, screen.size.height)));
}

namespace {

// Looks at the class, not at the value, so a variable that is present but empty still counts.
bool HasVariable(id window, const char* name)
{
    return window && class_getInstanceVariable(object_getClass(window), name);
}

// Null both for a missing variable and for an empty one, so callers cannot tell the two apart. The
// variable must have the size of a pointer.
void* ReadVariable(id window, const char* name)
{
    void* value = nullptr;
    if (HasVariable(window, name))
        object_getInstanceVariable(window, name, &value);
    return value;
}

void WriteVariable(id window, const char* name, void* value)
{
    // Without the variable the value is dropped and nothing reports it.
    if (HasVariable(window, name))
        object_setInstanceVariable(window, name, value);
}

} // namespace

const char* GetWindowVariableName()
{
    // Made once and then kept, so the returned pointer stays valid and the classes and lookups
    // agree on the name.
    static const std::unique_ptr<char[]> name(Private::MakeUniqueObjCClassName("m_GUIWindowBaseMember"));
    return name.get();
}

const char* GetNullWindowVariableName()
{
    return "m_OrrinGuiIsNullWindow";
}

// A null object clears the link, after which the lookup turns to the adapted windows.
void AttachWindowObject(id window, IWindow* object)
{
    WriteVariable(AsNSWindow(window), GetWindowVariableName(), object);
}

IWindow* GetWindowFromNativeHandle(id window)
{
    if (!(window = AsNSWindow(window)))
        return nullptr;
    // An empty variable also leads to the table of adapted windows, unlike in
    // GetWidgetFromNativeHandle, where having the variable settles the answer.
    if (void* object = ReadVariable(window, GetWindowVariableName()))
        return static_cast<IWindow*>(object);
    return FindAdaptedWindow(window);
}

bool IsNullWindow(id window)
{
    return ReadVariable(AsNSWindow(window), GetNullWindowVariableName()) != nullptr;
}

void MarkNullWindow(id window, bool isNull)
{
    // The variable serves as a flag: the 1 is never followed as a pointer, it only has to differ
    // from null for IsNullWindow.
    WriteVariable(AsNSWindow(window), GetNullWindowVariableName(),
                  isNull ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr);
}

} // namespace Orrin::GUI

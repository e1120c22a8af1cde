/*
 * Pushes stored window state to the NSWindow through free functions that take the native handle.
 * The enabled, visible and opacity setters share one order: return if the value is unchanged,
 * store it, apply it, then raise the event, so a listener already sees the new state. Position,
 * size and title work the other way round once a window exists: each read overwrites the stored
 * copy. Their setters raise no event here.
 */
#include "gui/window_root.h"

#include <algorithm>
#include <cmath>

#include "gui/native_view.h"
#include "gui/native_window.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI {

using Private::Selector;

CWindowRoot::CWindowRoot() = default;

CWindowRoot::~CWindowRoot()
{
    // No focus command may outlive the manager, whose buttons usually live in
    // the content deleted below.
    m_defaultButtonManager.Clear();
    // Raised while handle and content are still in place. The derived parts are already destroyed,
    // so a virtual call from a listener ends in this class.
    m_deletedEvent.Notify();
    // Only forgotten, neither closed nor released. What the content's teardown runs already finds
    // no native window.
    m_nativeHandle = nullptr;
    m_content.Reset();
}

void CWindowRoot::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    static const SEL setEnabled = Selector("setEnabled:");
    // An unrecognized selector would raise an exception, so the class is asked first. Without the
    // method, the flag and the event still change.
    if (id window = AsNSWindow(m_nativeHandle); window && class_respondsToSelector(object_getClass(window), setEnabled))
        objc_msgSend<void, BOOL>(window, setEnabled, enabled ? YES : NO);
    m_enabledChangedEvent.Notify();
}

id CWindowRoot::GetOwningWindow() const
{
    return GetNativeOwningWindow(m_nativeHandle);
}

void CWindowRoot::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    ShowNativeWindow(m_nativeHandle, visible);
    m_visibleChangedEvent.Notify();
}

bool CWindowRoot::IsShown() const
{
    return IsNativeWindowVisible(m_nativeHandle);
}

Core::C2DPoint CWindowRoot::GetPosition() const
{
    if (AsNSWindow(m_nativeHandle))
        m_position = GetNativeWindowPosition(m_nativeHandle);
    return m_position;
}

void CWindowRoot::SetPosition(const Core::C2DPoint& position)
{
    // Read before storing, since GetPosition overwrites m_position. If the user dragged the window
    // from (10,10) to (50,50), SetPosition(10,10) still moves it back.
    const Core::C2DPoint current = GetPosition();
    m_position = position;
    if (current != position)
        SetNativeWindowPosition(m_nativeHandle, position);
}

void CWindowRoot::MoveBy(const Core::C2DVector& delta)
{
    if (AsNSWindow(m_nativeHandle))
        MoveNativeWindow(m_nativeHandle, delta);
    else
        m_position += delta;
}

void CWindowRoot::BringToFront()
{
    ActivateNativeWindow(m_nativeHandle);
}

void CWindowRoot::ShowOnTop()
{
    ShowNativeWindowOnTop(m_nativeHandle);
}

bool CWindowRoot::IsTransparent() const
{
    if (AsNSWindow(m_nativeHandle))
        return !IsNativeWindowOpaque(m_nativeHandle);
    return m_opacity != 1.0f;
}

void CWindowRoot::SetFocus(bool focus)
{
    if (focus)
        MakeNativeWindowKey(m_nativeHandle);
    else if (IsNativeWindowKey(m_nativeHandle))
        objc_msgSend<void>(m_nativeHandle, Selector("resignKeyWindow"));
}

bool CWindowRoot::HasFocus() const
{
    return IsNativeWindowKey(m_nativeHandle);
}

void CWindowRoot::SetOpacity(float opacity)
{
    // Not a number has no place on the scale: the opacity stays.
    if (std::isnan(opacity))
        return;
    // 1.7 becomes 1.0, which on a fresh window is no change and raises nothing.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    SetNativeWindowAlpha(m_nativeHandle, opacity);
    m_opacityChangedEvent.Notify();
}

void CWindowRoot::SetTitle(const char* title)
{
    m_title = title;
    if (!AsNSWindow(m_nativeHandle))
        return;
    // What the title call autoreleases goes at the pop, not with some outer pool.
    void* pool = objc_autoreleasePoolPush();
    SetNativeWindowTitle(m_nativeHandle, title);
    objc_autoreleasePoolPop(pool);
}

const char* CWindowRoot::GetTitle() const
{
    // The returned pointer belongs to m_title, so a later GetTitle or SetTitle may invalidate it.
    if (AsNSWindow(m_nativeHandle))
        m_title = GetNativeWindowTitle(m_nativeHandle).c_str();
    return m_title.GetString();
}

void CWindowRoot::SetSize(const Core::C2DSize& size)
{
    const Core::C2DSize requested(std::max(size.GetWidth(), 0), std::max(size.GetHeight(), 0));
    // As in SetPosition, the live size is read before m_size takes the request.
    const Core::C2DSize current = GetSize();
    m_size = requested;
    if (current != requested)
        SetNativeWindowSize(m_nativeHandle, requested);
}

Core::C2DSize CWindowRoot::GetSize() const
{
    if (AsNSWindow(m_nativeHandle))
        m_size = GetNativeWindowSize(m_nativeHandle);
    return m_size;
}

Core::C2DSize CWindowRoot::GetClientSize()
{
    return GetNativeClientSize(m_nativeHandle);
}

Core::C2DRectangle CWindowRoot::GetClientRect()
{
    return GetNativeClientRect(m_nativeHandle);
}

void CWindowRoot::WithNativeHandle(INativeHandleUser& user, void* context)
{
    if (m_nativeHandle)
        user.UseNativeHandle(m_nativeHandle, context);
}

double CWindowRoot::GetScaleFactor() const
{
    id window = AsNSWindow(m_nativeHandle);
    return window ? objc_msgSend<CGFloat>(window, Selector("backingScaleFactor")) : 1.0;
}

} // namespace Orrin::GUI

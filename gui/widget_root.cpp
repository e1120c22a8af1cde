/*
 * Keeps a widget's own state beside its NSView and applies changes to both. State such as
 * position, size and opacity lives in members, while focus, stacking and screen position are asked
 * of the view. m_position is relative to the creation parent, so SetPosition and GetNativePosition
 * add that parent's native position and UpdatePositionFromNative subtracts it. Change events are
 * raised after the member is updated, so listeners read the new value.
 */
#include "gui/widget_root.h"

#include <algorithm>
#include <cmath>

#include "gui/native_view.h"
#include "gui/objc_support.h"

namespace Orrin::GUI {
namespace {

using Private::Selector;

id WindowOf(id view)
{
    return view ? objc_msgSend<id>(view, Selector("window")) : nil;
}

// A view that is its window's content is placed by the window, never by
// the widget.
bool IsPlaceable(id view)
{
    return view && !IsWindowContentView(view);
}

} // namespace

CWidgetRoot::CWidgetRoot() = default;

CWidgetRoot::~CWidgetRoot()
{
    // Listeners run while the handle and cursor are still in place, but any derived part of the
    // object is already gone.
    m_deletedEvent.Notify();
    m_nativeHandle = nullptr;
    m_cursor.reset();
}

void CWidgetRoot::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    SetNativeViewEnabled(LiveView(), enabled);
    m_enabledChangedEvent.Notify();
}

id CWidgetRoot::GetOwningWindow() const
{
    return WindowOf(AsNSView(LiveView()));
}

void CWidgetRoot::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    SetNativeViewHidden(LiveView(), visible);
    m_visibleChangedEvent.Notify();
}

bool CWidgetRoot::IsShown() const
{
    return IsNativeViewShown(LiveView());
}

void CWidgetRoot::SetPosition(const Core::C2DPoint& position)
{
    // The view needs native coordinates: position (5, 5) under a creation parent at native (10,
    // 20) becomes (15, 25).
    Core::C2DPoint target = position;
    if (m_creationParent)
        target += m_creationParent->GetNativePosition();
    if (IsPlaceable(LiveView()) && GetNativeViewPosition(LiveView()) != target)
        SetNativeViewPosition(LiveView(), target);
    // Stored last and without the parent's offset, so the requested value stands whatever the
    // native call did to m_position. It is stored even when the view cannot be placed.
    m_position = position;
}

void CWidgetRoot::MoveBy(const Core::C2DVector& delta)
{
    if (IsPlaceable(LiveView()))
        MoveNativeView(LiveView(), delta);
    // A relative move needs no parent offset, since the same delta holds in both coordinate
    // systems.
    m_position += delta;
}

void CWidgetRoot::BringToFront()
{
    BringNativeViewToFront(LiveView());
}

bool CWidgetRoot::IsTransparent() const
{
    return !IsNativeViewOpaque(LiveView());
}

void CWidgetRoot::SetFocus(bool focus)
{
    if (focus) {
        SetNativeFocus(LiveView());
        return;
    }
    if (HasFocus())
        // A going view gives its focus up too.
        objc_msgSend<BOOL, id>(WindowOf(m_nativeHandle), Selector("makeFirstResponder:"), nil);
}

bool CWidgetRoot::HasFocus() const
{
    return HasNativeFocus(LiveView());
}

void CWidgetRoot::SetOpacity(float opacity)
{
    // Not a number has no place on the scale: the opacity stays.
    if (std::isnan(opacity))
        return;
    // Clamping comes before the comparison, so asking for 1.5 at opacity 1 neither redraws nor
    // raises the event.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    Invalidate();
    m_opacityChangedEvent.Notify();
}

Core::TIArgEventProvider<const IKeyEvent&>& CWidgetRoot::GetKeyDownEventProvider(IKeyEventFilter* filter)
{
    return m_keyDownManager.GetEventProvider(filter);
}

Core::TIArgEventProvider<const IKeyEvent&>& CWidgetRoot::GetKeyUpEventProvider(IKeyEventFilter* filter)
{
    return m_keyUpManager.GetEventProvider(filter);
}

void CWidgetRoot::InvalidateRect(const Core::C2DRectangle& rect)
{
    InvalidateNativeRect(LiveView(), rect);
}

void CWidgetRoot::Invalidate()
{
    // The rectangle starts at the widget's own origin, not at m_position, because it is in view
    // coordinates.
    if (IsCreated())
        InvalidateRect(Core::C2DRectangle(Core::C2DPoint(), m_size));
}

void CWidgetRoot::SetCursor(const ICursor* cursor)
{
    // The clone is made before the old cursor is released, so passing the cursor already held
    // works. The caller keeps its own.
    m_cursor.reset(cursor ? cursor->Clone() : nullptr);
}

IWidget* CWidgetRoot::GetParentWidget()
{
    // Views made by others get their adapter from the Cocoa layer.
    return GetWidgetFromNativeHandle(GetNativeParentView(LiveView()));
}

Core::C2DPoint CWidgetRoot::GetNativePosition() const
{
    Core::C2DPoint position = m_position;
    // Recurses up the chain of creation parents, adding each one's relative position.
    if (m_creationParent)
        position += m_creationParent->GetNativePosition();
    return position;
}

void CWidgetRoot::UpdatePositionFromNative(const Core::C2DPoint& nativePosition)
{
    m_position = nativePosition;
    // The inverse of GetNativePosition: native (15, 25) under a parent at (10, 20) is stored as
    // (5, 5).
    if (m_creationParent) {
        Core::C2DPoint offset = m_creationParent->GetNativePosition();
        offset.Negate();
        m_position += offset;
    }
}

void CWidgetRoot::SetParent(IWidget* parent)
{
    // A null parent is ignored, not taken as a request to detach the view.
    if (parent)
        SetNativeParent(LiveView(), parent->GetNativeHandle());
}

void CWidgetRoot::PlaceAbove(IWidget* other)
{
    if (other)
        PlaceNativeViewAbove(LiveView(), other->GetNativeHandle());
}

void CWidgetRoot::SendToBack()
{
    SendNativeViewToBack(LiveView());
}

void CWidgetRoot::PlaceBelow(IWidget* other)
{
    if (other)
        PlaceNativeViewBelow(LiveView(), other->GetNativeHandle());
}

Core::C2DPoint CWidgetRoot::GetScreenPosition() const
{
    // The empty point is the view's own origin, so the result is where that origin lies on the
    // screen.
    return ConvertViewToScreen(LiveView(), Core::C2DPoint());
}

void CWidgetRoot::Destroy()
{
    RemoveNativeView(LiveView());
    // Cleared only after the removal, which still needs the view. Position, size and the other
    // members keep their values.
    m_nativeHandle = nullptr;
}

void CWidgetRoot::SetSize(const Core::C2DSize& size)
{
    // Negative sides become zero before anything is stored or sent to the view: (-5, 30) turns
    // into (0, 30).
    m_requestedSize = Core::C2DSize(std::max(size.GetWidth(), 0), std::max(size.GetHeight(), 0));
    SetNativeViewSize(LiveView(), m_requestedSize);
    m_size = m_requestedSize;
}

void CWidgetRoot::WithNativeHandle(INativeHandleUser& user, void* context)
{
    if (LiveView())
        user.UseNativeHandle(LiveView(), context);
}

double CWidgetRoot::GetScaleFactor() const
{
    return GetNativeScaleFactor(LiveView());
}

} // namespace Orrin::GUI

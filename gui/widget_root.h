// The portable half of every native widget: the state that does not depend
// on the platform (flags, position, size, opacity, focus options, cursor,
// event providers, key managers), applied to the view through the view
// primitives whenever the view exists. Setters before creation only store;
// events are raised only on a real change. The Cocoa layer derives from it,
// creates the view and raises the events that come from the platform.
#pragma once

#include <memory>

#include "core/events/arg_event_provider.h"
#include "core/events/event_provider.h"
#include "gui/cursor.h"
#include "gui/key_events_manager.h"
#include "gui/widget.h"

namespace Orrin::GUI {

class CWidgetRoot : public virtual IWidget, public virtual IWindowProc
{
public:
    CWidgetRoot();
    // Raises the deleted event; the view itself stays (the native layer
    // deals with it).
    ~CWidgetRoot() override;
    CWidgetRoot(const CWidgetRoot&) = delete;
    CWidgetRoot& operator=(const CWidgetRoot&) = delete;

    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }
    void SetEnabled(bool enabled) override;

    id GetOwningWindow() const override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    bool IsShown() const override;
    Core::IEventProvider& GetVisibleChangedEventProvider() override { return m_visibleChangedEvent; }
    // The stored position is the requested point; the view goes to it plus
    // the creation parent's native position.
    void SetPosition(const Core::C2DPoint& position) override;
    void MoveBy(const Core::C2DVector& delta) override;
    Core::C2DPoint GetPosition() const override { return m_position; }
    void BringToFront() override;
    bool IsTransparent() const override;
    void SetFocus(bool focus) override;
    bool HasFocus() const override;
    Core::IEventProvider& GetFocusChangedEventProvider() override { return m_focusChangedEvent; }
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return m_opacity; }
    Core::IEventProvider& GetOpacityChangedEventProvider() override { return m_opacityChangedEvent; }
    Core::TIArgEventProvider<const IEvent&>& GetNativeEventProvider() override { return m_nativeEvent; }

    void SetAcceptFocus(bool accept) override { m_acceptFocus = accept; }
    bool AcceptsFocus() const override { return m_acceptFocus; }
    void SetAutoFocus(bool autoFocus) override { m_autoFocus = autoFocus; }
    bool IsAutoFocus() const override { return m_autoFocus; }
    bool IsMouseOver() const override { return m_mouseOver; }
    bool HasMouseCapture() const override { return false; }
    Core::TIArgEventProvider<Core::C2DPoint>& GetPointEventProvider() override { return m_pointEvent; }
    Core::IEventProvider& GetMouseOverChangedEventProvider() override { return m_mouseOverChangedEvent; }
    Core::TIArgEventProvider<Core::C2DPoint>& GetMouseMoveEventProvider() override { return m_mouseMoveEvent; }
    Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEventProvider() override { return m_mouseButtonEvent; }
    Core::TIArgEventProvider<const IMouseEvent&>& GetDoubleClickEventProvider() override { return m_doubleClickEvent; }
    Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEventProvider() override { return m_mouseWheelEvent; }
    void SetMouseSensitive(bool sensitive) override { m_mouseSensitive = sensitive; }
    bool IsMouseSensitive() const override { return m_mouseSensitive; }
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyDownEventProvider(IKeyEventFilter* filter) override;
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyUpEventProvider(IKeyEventFilter* filter) override;
    void InvalidateRect(const Core::C2DRectangle& rect) override;
    void Invalidate() override;
    void SetCursor(const ICursor* cursor) override;
    ICursor* GetCursor() const override { return m_cursor.get(); }
    // The widget of the superview; none for a window's content view.
    IWidget* GetParentWidget() override;
    Core::C2DPoint GetNativePosition() const override;
    Core::IEventProvider& GetNativePositionChangedEventProvider() override { return m_nativePositionChangedEvent; }

    // None while the view goes: from the start of its going the widget
    // answers as if it had no view, so what the going runs cannot move,
    // resize, redraw or reparent a view that is being let go of.
    id GetNativeHandle() const override { return LiveView(); }
    void SetParent(IWidget* parent) override;
    void PlaceAbove(IWidget* other) override;
    void SendToBack() override;
    void PlaceBelow(IWidget* other) override;
    Core::C2DPoint GetScreenPosition() const override;
    Core::IEventProvider& GetWindowChangedEventProvider() override { return m_windowChangedEvent; }

    // Removes the view from its superview and forgets it.
    void Destroy() override;
    Core::IEventProvider& GetDestroyedEventProvider() override { return m_destroyedEvent; }
    bool IsCreated() const override { return LiveView() != nullptr; }
    bool IsViewGoing() const { return m_viewGoing; }
    // Keeps the view's top-left corner; negative components count as 0.
    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChangedEvent; }
    virtual Core::IEventProvider& GetClientSizeChangedEventProvider() { return m_clientSizeChangedEvent; }
    Core::C2DSize GetClientSize() override { return m_size; }
    Core::C2DRectangle GetClientRect() override { return Core::C2DRectangle(Core::C2DPoint(), m_size); }
    void WithNativeHandle(INativeHandleUser& user, void* context) override;
    double GetScaleFactor() const override;
    Core::IEventProvider& GetCreatedEventProvider() override { return m_createdEvent; }
    virtual Core::IEventProvider& GetDeletedEventProvider() { return m_deletedEvent; }

    IWidgetBase* GetCreationParent() const { return m_creationParent; }

protected:
    void SetNativeHandle(id view) { m_nativeHandle = view; }
    void SetCreationParent(IWidgetBase* parent) { m_creationParent = parent; }
    // After a move the platform made, the stored position follows the
    // view's position in its superview.
    void UpdatePositionFromNative(const Core::C2DPoint& nativePosition);
    void SetMouseOver(bool over) { m_mouseOver = over; }
    id LiveView() const { return m_viewGoing ? nil : m_nativeHandle; }


    id m_nativeHandle = nullptr;
    // From the start of the view's going until it is forgotten; the
    // widget's own teardown still reaches the view through m_nativeHandle.
    bool m_viewGoing = false;
    std::unique_ptr<ICursor> m_cursor;
    Core::CEventProvider m_mouseOverChangedEvent;
    bool m_mouseOver = false;
    Core::CEventProvider m_createdEvent;
    Core::CEventProvider m_destroyedEvent;
    Core::CEventProvider m_deletedEvent;
    Core::CEventProvider m_sizeChangedEvent;
    Core::CEventProvider m_clientSizeChangedEvent;
    Core::CEventProvider m_focusChangedEvent;
    Core::TArgEventProvider<Core::C2DPoint> m_pointEvent;
    Core::TArgEventProvider<Core::C2DPoint> m_mouseMoveEvent;
    Core::TArgEventProvider<const IMouseEvent&> m_mouseButtonEvent;
    Core::TArgEventProvider<const IMouseEvent&> m_doubleClickEvent;
    Core::TArgEventProvider<const IMouseWheelEvent&> m_mouseWheelEvent;
    Core::TArgEventProvider<const IEvent&> m_nativeEvent;
    Core::CEventProvider m_opacityChangedEvent;
    // Handed out by a const getter: listening does not change the widget.
    mutable Core::CEventProvider m_enabledChangedEvent;
    Core::CEventProvider m_visibleChangedEvent;
    Core::CEventProvider m_nativePositionChangedEvent;
    Core::CEventProvider m_windowChangedEvent;
    Core::CEventProvider m_nativeLayerEvent;
    CKeyEventsManager m_keyDownManager;
    CKeyEventsManager m_keyUpManager;
    bool m_enabled = true;
    Core::C2DSize m_size;
    Core::C2DSize m_requestedSize;
    bool m_visible = true;
    Core::C2DPoint m_position;
    float m_opacity = 1.0f;
    bool m_mouseSensitive = true;
    bool m_autoFocus = false;
    bool m_acceptFocus = true;
    IWidgetBase* m_creationParent = nullptr;
};

} // namespace Orrin::GUI

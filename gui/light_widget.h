// Light widgets: widgets without a native view of their own. Each owns a
// graphics object that its container draws for it, sits at a position in its
// container and keeps an ordered list of child light widgets, the first
// drawn first (bottom), the last on top. The root of a tree is hosted by a
// native widget that draws the tree and routes input to it through its input
// manager. Every concrete light widget derives from CLightWidget, gives it
// its graphics (GetGraphics) and calls AttachToContainer from its constructor
// and DetachFromContainer from its destructor.
//
// Nothing dangles when a widget leaves a tree: removal, RemoveAllChildren and
// destruction make the input manager forget the widget and its whole subtree
// (focus, capture, hover and drag and drop caches), and withdraw the
// subtree's drag and drop registrations from it.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "core/command.h"
#include "core/containers/vector_views.h"
#include "core/events/arg_event_provider.h"
#include "core/events/event_provider.h"
#include "core/events/value.h"
#include "core/ownership.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "core/graphics_2d.h"
#include "gui/cursor.h"
#include "gui/drag_drop.h"
#include "gui/input_manager.h"
#include "gui/key_events_manager.h"
#include "gui/keyboard_target.h"
#include "gui/mouse_target.h"
#include "gui/widget.h"

namespace Orrin::GUI {

class ILightWidget : public virtual IWidgetBase
{
public:
    using CInvalidateEventProvider = Core::TArgEventProvider<const Core::C2DRectangle&>;

    // The container's, recursively; at the root the stored one.
    virtual IInputManager* GetInputManager() const = 0;
    // Makes the widget the root of the tree hosted by `native`.
    virtual void SetNativeContainer(IWidgetBase* native, IInputManager* manager) = 0;
    // (0, 0) without a native widget above.
    virtual Core::C2DPoint GetScreenPosition() const = 0;
    virtual Core::IEventProvider& GetShownEvent() = 0;
    virtual void NotifyShownChanged() = 0;
    virtual void NotifyNativePositionChanged() = 0;
    virtual ILightWidget* GetContainer() const = 0;
    // Leaves the current container and joins `container` (null: none) right
    // above `after`, owned by it when `ownership` is 1.
    virtual void SetContainer(ILightWidget* container, int ownership, ILightWidget* after) = 0;
    // `after` null, the child itself or not a child: the child goes on top.
    // A present child only takes the new ownership flag.
    virtual void AddChild(ILightWidget* child, int ownership, ILightWidget* after) = 0;
    // The ownership flag the child had; 0 when absent. Never deletes it.
    virtual int RemoveChild(ILightWidget* child) = 0;
    // Owned children are deleted.
    virtual void RemoveAllChildren() = 0;
    // A new iterator the caller deletes; first item at the bottom.
    virtual Containers::I2WaysIterator<ILightWidget>* CreateChildrenIterator() = 0;
    // The widget's own graphics, which belongs to the derived class.
    virtual Graphics::I2DGraphics* GetGraphics() = 0;
    virtual const Graphics::I2DGraphics* GetGraphics() const = 0;
    // Draws the widget and its children.
    virtual Graphics::I2DGraphics* GetRecursiveGraphics() = 0;
    virtual const Graphics::I2DGraphics* GetRecursiveGraphics() const = 0;
    virtual IKeyboardTarget* GetKeyboardTarget() = 0;
    virtual IMouseTarget* GetMouseTarget() = 0;
    // Null unless the widget's hit test accepts the point (widget coordinates).
    virtual IDragDropSource* GetDragSourceAt(const Core::C2DPoint& point) = 0;
    virtual IDragDropTarget* GetDropTargetAt(const Core::C2DPoint& point) = 0;
    virtual Core::TIValue<EWidgetState>& GetStateValue() = 0;
    // Drawn through a cache bitmap, redrawn only when invalidated.
    virtual void SetBuffered(bool buffered) = 0;
    virtual bool IsBuffered() const = 0;
    virtual void SetBlendMode(int mode) = 0;
    virtual int GetBlendMode() const = 0;
};

class CLightWidget : public virtual ILightWidget
{
public:
    class CRecursiveGraphics;

    // The widget's mouse input, called with events in widget coordinates.
    class CLightMouseTarget : public IMouseTarget
    {
    public:
        explicit CLightMouseTarget(CLightWidget& widget) : m_widget(widget) {}

        void OnLeftButtonDown(const IMouseEvent& event) override;
        void OnLeftButtonUp(const IMouseEvent& event) override;
        void OnLeftClick(const IMouseEvent& event) override;
        bool OnLeftDoubleClick(const IMouseEvent& event) override;
        void OnRightButtonDown(const IMouseEvent& event) override;
        void OnRightButtonUp(const IMouseEvent& event) override;
        void OnRightClick(const IMouseEvent& event) override;
        void OnRightDoubleClick(const IMouseEvent& event) override;
        void OnMouseEnter(const IMouseEvent& event) override;
        void OnMouseMove(const IMouseEvent& event) override;
        void OnMouseOver(const IMouseEvent& event) override;
        void OnMouseLeave(const IMouseEvent& event) override;
        bool OnMouseDrag(const IMouseEvent& event) override;
        void OnMouseWheel(const IMouseWheelEvent& event) override;

        bool IsMouseOver() const { return m_mouseOver; }
        bool IsAutoFocus() const { return m_autoFocus; }
        void SetAutoFocus(bool autoFocus) { m_autoFocus = autoFocus; }

    private:
        void ButtonDown(const IMouseEvent& event, bool left);
        void SetMouseOver(bool over);

        CLightWidget& m_widget;
        bool m_mouseOver = false;
        bool m_autoFocus = false;
    };

    class CLightKeyboardTarget : public IKeyboardTarget
    {
    public:
        explicit CLightKeyboardTarget(CLightWidget& widget) : m_widget(widget) {}

        void OnKeyDown(const IKeyEvent& event) override;
        void OnKeyUp(const IKeyEvent& event) override;
        void OnKeyChar(const IKeyEvent& event) override;
        bool WantsKey(const IKeyEvent& event) override;
        void OnFocusGained(const IEvent& event) override;
        void OnFocusLost(const IEvent& event) override;

    private:
        CLightWidget& m_widget;
    };

    // The graphics that draws the widget and its children, translated and
    // clipped, straight into the surface or through a cache bitmap.
    class CRecursiveGraphics : public Graphics::I2DGraphics
    {
    public:
        explicit CRecursiveGraphics(CLightWidget& widget);
        ~CRecursiveGraphics() override;
        CRecursiveGraphics(const CRecursiveGraphics&) = delete;
        CRecursiveGraphics& operator=(const CRecursiveGraphics&) = delete;

        void Draw(Graphics::IDrawSurface& surface) override;
        bool HitTest(const Core::C2DPoint& point) override;
        // Taken only when the widget can apply it (buffered, or a childless
        // widget whose graphics takes it); stored without invalidation.
        bool SetOpacity(double opacity) override;
        Core::TArgEventProvider<const Core::C2DRectangle&>& GetInvalidateEventProvider() override
        {
            return m_invalidateEvent;
        }
        bool IsTransparent() override;
        void ExcludeOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& offset,
                               const Core::C2DRectangle& clip) override;
        void SetRenderingScale(double scale) override;
        void SetSize(const Core::C2DSize& size) override;
        Core::C2DSize GetSize() const override;
        Core::IEventProvider& GetSizeChangedEventProvider() override;

        void SetBuffered(bool buffered);
        bool IsBuffered() const { return m_buffered; }
        // The cache, null until a buffered or translucent draw made one; as
        // large as the part of the widget that showed.
        const Graphics::IBitmap* GetCacheBitmap() const { return m_cache.get(); }
        bool IsCacheDirty() const { return m_cacheDirty; }

    private:
        void OnWidgetInvalidated(const Core::C2DRectangle& rect);
        void DrawThroughCache(Graphics::IDrawSurface& surface);
        void DrawContent(Graphics::IDrawSurface& surface);

        CLightWidget& m_widget;
        Core::TArgEventProvider<const Core::C2DRectangle&> m_invalidateEvent;
        Core::TArgCommandListener<Core::TArgCommand<CRecursiveGraphics, const Core::C2DRectangle&>,
                                  const Core::C2DRectangle&>
            m_invalidateListener;
        bool m_buffered = false;
        // The cache holds `m_cacheArea` of the widget drawn at
        // `m_cacheFullSize` pixels: the part that showed when it was drawn.
        std::unique_ptr<Graphics::CDIBBitmap> m_cache;
        Core::C2DSize m_cacheFullSize;
        Core::C2DRectangle m_cacheArea;
        bool m_cacheDirty = true;
    };

    CLightWidget();
    // Leaves its container (when the derived destructor has not already) and
    // deletes its owned children.
    ~CLightWidget() override;
    CLightWidget(const CLightWidget&) = delete;
    CLightWidget& operator=(const CLightWidget&) = delete;

    // IEnable
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledEvent; }
    void SetEnabled(bool enabled) override;

    // IObject
    id GetOwningWindow() const override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    bool IsShown() const override;
    Core::IEventProvider& GetVisibleChangedEventProvider() override { return m_visibleEvent; }
    void SetPosition(const Core::C2DPoint& position) override;
    void MoveBy(const Core::C2DVector& delta) override;
    Core::C2DPoint GetPosition() const override { return m_position; }
    void BringToFront() override;
    bool IsTransparent() const override;
    void SetFocus(bool take) override;
    bool HasFocus() const override;
    Core::IEventProvider& GetFocusChangedEventProvider() override { return m_focusEvent; }
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return static_cast<float>(m_opacity); }
    Core::IEventProvider& GetOpacityChangedEventProvider() override { return m_opacityEvent; }
    Core::TIArgEventProvider<const IEvent&>& GetNativeEventProvider() override { return m_nativeEvent; }

    // IWidgetBase
    void SetAcceptFocus(bool accept) override { m_acceptFocus = accept; }
    bool AcceptsFocus() const override { return m_acceptFocus; }
    void SetAutoFocus(bool autoFocus) override;
    bool IsAutoFocus() const override { return m_lightMouseTarget.IsAutoFocus(); }
    bool IsMouseOver() const override { return m_lightMouseTarget.IsMouseOver(); }
    bool HasMouseCapture() const override;
    bool HitTest(const Core::C2DPoint& point) override;
    Core::TIArgEventProvider<Core::C2DPoint>& GetPointEventProvider() override { return m_pointEvent; }
    Core::IEventProvider& GetMouseOverChangedEventProvider() override { return m_mouseOverEvent; }
    Core::TIArgEventProvider<Core::C2DPoint>& GetMouseMoveEventProvider() override { return m_mouseMoveEvent; }
    Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEventProvider() override { return m_mouseButtonEvent; }
    Core::TIArgEventProvider<const IMouseEvent&>& GetDoubleClickEventProvider() override { return m_doubleClickEvent; }
    Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEventProvider() override { return m_wheelEvent; }
    void SetMouseSensitive(bool sensitive) override { m_mouseSensitive = sensitive; }
    bool IsMouseSensitive() const override { return m_mouseSensitive; }
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyDownEventProvider(IKeyEventFilter* filter) override;
    Core::TIArgEventProvider<const IKeyEvent&>& GetKeyUpEventProvider(IKeyEventFilter* filter) override;
    bool AddDragSource(IDragDropSource* source) override;
    bool RemoveDragSource(IDragDropSource* source) override;
    bool AddDropTarget(IDragDropTarget* target) override;
    bool RemoveDropTarget(IDragDropTarget* target) override;
    void InvalidateRect(const Core::C2DRectangle& rect) override { InvalidateRect(rect, true); }
    void Invalidate() override;
    void SetCursor(const ICursor* cursor) override;
    ICursor* GetCursor() const override { return m_cursor.get(); }
    IWidget* GetParentWidget() override;
    Core::C2DPoint GetNativePosition() const override;
    Core::IEventProvider& GetNativePositionChangedEventProvider() override { return m_nativePositionEvent; }

    // ILightWidget
    IInputManager* GetInputManager() const override;
    void SetNativeContainer(IWidgetBase* native, IInputManager* manager) override;
    Core::C2DPoint GetScreenPosition() const override;
    Core::IEventProvider& GetShownEvent() override { return m_shownEvent; }
    void NotifyShownChanged() override;
    void NotifyNativePositionChanged() override;
    ILightWidget* GetContainer() const override { return m_container; }
    void SetContainer(ILightWidget* container, int ownership, ILightWidget* after) override;
    void AddChild(ILightWidget* child, int ownership, ILightWidget* after) override;
    int RemoveChild(ILightWidget* child) override;
    void RemoveAllChildren() override;
    Containers::I2WaysIterator<ILightWidget>* CreateChildrenIterator() override;
    Graphics::I2DGraphics* GetRecursiveGraphics() override { return &m_recursiveGraphics; }
    const Graphics::I2DGraphics* GetRecursiveGraphics() const override { return &m_recursiveGraphics; }
    IKeyboardTarget* GetKeyboardTarget() override { return &m_lightKeyboardTarget; }
    IMouseTarget* GetMouseTarget() override { return &m_lightMouseTarget; }
    IDragDropSource* GetDragSourceAt(const Core::C2DPoint& point) override;
    IDragDropTarget* GetDropTargetAt(const Core::C2DPoint& point) override;
    Core::TIValue<EWidgetState>& GetStateValue() override { return m_state; }
    void SetBuffered(bool buffered) override { m_recursiveGraphics.SetBuffered(buffered); }
    bool IsBuffered() const override { return m_recursiveGraphics.IsBuffered(); }
    void SetBlendMode(int mode) override;
    int GetBlendMode() const override { return m_blendMode; }

    // Raised after each invalidation, without and with the rectangle
    // (widget coordinates).
    virtual Core::IEventProvider& GetInvalidatedEvent() { return m_invalidatedEvent; }
    virtual CInvalidateEventProvider& GetInvalidateEventProvider() { return m_invalidateEvent; }
    // The size is the graphics' size.
    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeChangedEventProvider() override;
    // Raised after the widget handled a size change of its graphics.
    virtual Core::IEventProvider& GetSizeEvent() { return m_sizeEvent; }
    // Forwarders in which a derived class or a client installs its own
    // keyboard or mouse handling: assign a target wrapping the handler.
    virtual CKeyboardTarget& GetCustomKeyboardTarget() { return m_customKeyboardTarget; }
    virtual CMouseTarget& GetCustomMouseTarget() { return m_customMouseTarget; }

    // The light widget behind an interface pointer, or null.
    static CLightWidget* FromInterface(ILightWidget* widget);

protected:
    // Subscribe to (and unsubscribe from) the graphics' invalidate and
    // size-changed events. DetachFromContainer also leaves the container and
    // the tree, while the derived graphics still answers the widget's size.
    void AttachToContainer();
    void DetachFromContainer();

private:
    using CChildHolder = Core::TOwnership<ILightWidget>;

    // `raise` tells whether the widget's own invalidate events are raised;
    // the container always hears of the area.
    void InvalidateRect(const Core::C2DRectangle& rect, bool raise);
    void InvalidateInContainer();
    void UpdateState();
    void OnGraphicsInvalidated(const Core::C2DRectangle& rect);
    void OnGraphicsSizeChanged();
    IWidgetBase* GetNativeContainer() const;
    void ApplyRenderingScale(IWidgetBase* oldNative);
    // The input manager forgets the widget and its subtree, and the subtree's
    // drag and drop registrations leave it.
    void LeaveInputManager(IInputManager* manager);
    // The subtree's registrations with `manager`, on or off.
    void RegisterDragDrop(IInputManager* manager, bool on);
    void RegisterOwnDragDrop(IInputManager* manager, bool on);
    std::vector<CChildHolder*>::iterator FindChild(ILightWidget* child);
    Core::C2DRectangle GetChildRect(ILightWidget* child) const;

    friend class CLightMouseTarget;
    friend class CLightKeyboardTarget;
    friend class CRecursiveGraphics;

    std::vector<CChildHolder*> m_children;
    // The children of m_children, for a look-up that does not walk a
    // container of many thousands each time one more is added.
    std::unordered_set<const ILightWidget*> m_childSet;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_mouseSensitive = true;
    Core::C2DPoint m_position;
    double m_opacity = 1.0;
    int m_blendMode = Graphics::kDrawOpOver;
    Core::TValue<EWidgetState> m_state{kStateNormal};
    std::unique_ptr<ICursor> m_cursor;
    ILightWidget* m_container = nullptr;
    IWidgetBase* m_nativeContainer = nullptr;
    IInputManager* m_inputManager = nullptr;
    mutable Core::CEventProvider m_enabledEvent;
    Core::CEventProvider m_visibleEvent;
    Core::CEventProvider m_positionEvent;
    Core::CEventProvider m_invalidatedEvent;
    CInvalidateEventProvider m_invalidateEvent;
    Core::CEventProvider m_sizeEvent;
    Core::CEventProvider m_mouseOverEvent;
    Core::CEventProvider m_focusEvent;
    Core::CEventProvider m_opacityEvent;
    Core::CEventProvider m_nativePositionEvent;
    Core::CEventProvider m_shownEvent;
    Core::TArgEventProvider<Core::C2DPoint> m_pointEvent;
    Core::TArgEventProvider<Core::C2DPoint> m_mouseMoveEvent;
    Core::TArgEventProvider<const IMouseEvent&> m_mouseButtonEvent;
    Core::TArgEventProvider<const IMouseEvent&> m_doubleClickEvent;
    Core::TArgEventProvider<const IMouseWheelEvent&> m_wheelEvent;
    Core::TArgEventProvider<const IEvent&> m_nativeEvent;
    CKeyEventsManager m_keyDownManager;
    CKeyEventsManager m_keyUpManager;
    CKeyboardTarget m_customKeyboardTarget{nullptr};
    CMouseTarget m_customMouseTarget{nullptr};
    CLightMouseTarget m_lightMouseTarget{*this};
    CLightKeyboardTarget m_lightKeyboardTarget{*this};
    CRecursiveGraphics m_recursiveGraphics{*this};
    bool m_acceptFocus = true;
    Core::TArgCommandListener<Core::TArgCommand<CLightWidget, const Core::C2DRectangle&>, const Core::C2DRectangle&>
        m_graphicsInvalidateListener{&CLightWidget::OnGraphicsInvalidated, this};
    Core::TCommandListener<Core::TCommand<CLightWidget>> m_graphicsSizeListener{&CLightWidget::OnGraphicsSizeChanged,
                                                                                 this};
    Core::C2DSize m_lastSize;
    CDragSources m_dragSources;
    CDropTargets m_dropTargets;
    bool m_busy = false;
    // Set while the base destructor runs: the derived graphics is gone, so
    // the size is the last one seen.
    bool m_destroying = false;
    bool m_attached = false;
};

} // namespace Orrin::GUI

// The Cocoa half of every native widget: the portable widget bound to one
// NSView. It owns the view's run-time class, whose methods find the widget
// through the view's back-pointer (or the table of adapted views) and turn
// each Cocoa message into a virtual operation; it keeps the widget's size,
// position, visibility, enabled state and focus in step with the view,
// tracks the mouse over it, observes its frame, and binds a timer provider
// and a thread invoker to the thread and run loop that made the view.
//
// Everything runs on the main thread; other threads reach the widget only
// through its thread invoker and the deferred display it posts.
#pragma once

#include "core/command.h"
#include "core/system/osx_thread_invoker.h"
#include "core/system/osx_timer_provider.h"
#include "gui/macos/drag_drop_bridge.h"
#include "gui/macos/osx_native_event.h"
#include "gui/macos/widget_recursive_drawer.h"
#include "gui/widget_root.h"

namespace Orrin::GUI {

class CWidgetBaseClassMethods;

class CWidgetBase : public CWidgetRoot
{
public:
    // The name of the area tracker's class (before the module suffix) and of
    // its variable that points to the widget.
    static constexpr const char* kAreaTrackerClassName = "CWidgetBase_ObjCAreaTrackerClass";
    static constexpr const char* kAreaTrackerVariable = "m_GUIWidgetBaseDataMember";
    // Options of the tracking area: entered and exited, moved, active in the
    // key window, in the visible rectangle, enabled during drags.
    static constexpr unsigned long kTrackingOptions = 0x623;

    CWidgetBase();
    // Clears the view's back-pointer before anything else, so the view's
    // later dealloc finds no widget.
    ~CWidgetBase() override;

    // ISystemObject
    System::ITimerProvider& GetTimerProvider() override { return m_timerProvider; }
    System::IThreadInvoker& GetThreadInvoker() override { return m_threadInvoker; }

    // IObject, IWidgetBase, IWidget
    bool HasFocus() const override { return m_hasKeyboardFocus; }
    void SetOpacity(float opacity) override;
    bool AddDragSource(IDragDropSource* source) override { return m_dragDropBridge.AddDragSource(source); }
    bool RemoveDragSource(IDragDropSource* source) override { return m_dragDropBridge.RemoveDragSource(source); }
    bool AddDropTarget(IDragDropTarget* target) override { return m_dragDropBridge.AddDropTarget(target); }
    bool RemoveDropTarget(IDragDropTarget* target) override { return m_dragDropBridge.RemoveDropTarget(target); }
    void InvalidateRect(const Core::C2DRectangle& rect) override;
    void Invalidate() override;
    bool CanBecomeKeyView() const override;
    void SetCanBecomeKeyView(bool canBecome) override { m_acceptsKeyFocus = canBecome; }
    void SetUpdateOnInvalidate(bool update) override;
    Graphics::I2DDrawer* GetRecursiveDrawer() override { return &m_recursiveDrawer; }
    bool HasMouseCapture() const override { return false; }
    void UpdateNative() override {}
    // Inside the size and accepted by AcceptsMouseAt.
    bool HitTest(const Core::C2DPoint& point) override;
    CWidgetIterator* CreateChildrenIterator(int flags) override;
    // Ends the binding to the view; the widget can be created again. The
    // view is held until then, so nothing the going runs can free it
    // under the widget.
    void Destroy() override;

    // IWindowProc: the superclass's behaviour.
    void ProcessNativeEvent(INativeEvent& event) override { DefaultProc(event); }

    // A high priority asks for redraws ahead of normal widgets; the view's
    // redraws are not ordered here, so the flag is kept and readable only.
    void SetRedrawPriority(bool high) { m_highRedrawPriority = high; }
    bool IsRedrawPriorityHigh() const { return m_highRedrawPriority; }

    // Whether the calling thread is the one that made the view.
    bool IsWidgetThread() const { return m_threadInvoker.IsInvokerThread(); }

    // The drawer of the widget's graphics; null here.
    virtual Graphics::I2DDrawer* GetDrawer() { return nullptr; }
    // Builds (unregistered) the view class under the Cocoa superclass.
    virtual Class CreateObjCClass(Class superclass, const char* className);
    virtual void AttachObservers();
    virtual void DetachObservers();
    // The point is in the widget's coordinates.
    virtual bool AcceptsMouseAt(const Core::C2DPoint& point);
    // The view's dealloc.
    virtual void OnNativeDestroy(Private::COSXNativeEvent& event);
    // The superclass's behaviour for the message.
    virtual void DefaultProc(INativeEvent& event);
    virtual void OnNativeEvent(Private::COSXNativeNSEvent& event);
    virtual void OnTrackingEvent(Private::COSXNativeNSEvent&) {}
    virtual void OnDestroy(const IEvent& event);
    virtual void OnGeometryChanged() {}
    virtual void OnHitTest(Private::COSXNativeHitTestEvent& event) { DefaultProc(event); }
    virtual void OnAcceptsFirstResponder(Private::COSXNativeBoolReturnEvent& event) { DefaultProc(event); }
    virtual void OnBecomeFirstResponder(Private::COSXNativeBoolReturnEvent& event) { DefaultProc(event); }
    virtual void OnResignFirstResponder(Private::COSXNativeBoolReturnEvent& event) { DefaultProc(event); }
    virtual void OnEnable(Private::COSXNativeBoolEvent&) {}
    virtual void OnWindowChanged(const IEvent&) {}
    virtual void ResetMouseButtons() {}

    Class GetNativeSuperclass() const { return m_nativeSuperclass; }
    bool HasDisplayPending() const { return m_displayPending; }
    Private::CDragDropBridge& GetDragDropBridge() { return m_dragDropBridge; }
    id GetTrackingArea() const { return m_trackingArea; }

protected:
    friend class CWidgetBaseClassMethods;

    // The view's frame as size and position, compared with the last ones;
    // moves the subviews of a view that is not flipped and raises the
    // events of what changed.
    void UpdateFrame();
    // The invoker runs on the calling thread, the timers on its run loop.
    void BindToCurrentThread();
    // Forgets the view, the should-not-move flag, the parent and the native
    // superclass.
    void ForgetView();
    // The view stops naming the widget.
    virtual void Unbind(id view);
    // The view that goes, or a view inside it, leaves its window's first
    // responder, and the focus flag is cleared and told however it left.
    void GiveUpFocus();
    void SetNativeSuperclass(Class superclass) { m_nativeSuperclass = superclass; }
    // The event entry of every mouse, key, flags and wheel message.
    void HandleNSEvent(Private::COSXNativeNSEvent& event);
    // The area tracker's messages.
    void HandleTrackingEvent(Private::COSXNativeNSEvent& event);
    void SetFocusFlag(bool focus);
    void SetLastFrame(const Core::C2DSize& size, const Core::C2DPoint& position)
    {
        m_lastSize = size;
        m_lastPosition = position;
    }
    void SetCurrentWindow(id window) { m_currentWindow = window; }
    void SetAcceptsKeyFocusFlag(bool accepts) { m_acceptsKeyFocus = accepts; }

    Class m_nativeSuperclass = nullptr;
    COSXTimerProvider m_timerProvider;
    COSXThreadInvoker m_threadInvoker;
    id m_trackingArea = nil;
    id m_tracker = nil;
    bool m_observersInstalled = false;
    bool m_hasKeyboardFocus = false;
    Private::CDragDropBridge m_dragDropBridge;
    Core::C2DSize m_lastSize;
    Core::C2DPoint m_lastPosition;
    bool m_acceptsKeyFocus = false;
    bool m_shouldNotMoveWhileResize = false;
    bool m_displayPending = false;
    bool m_immediateRedraw = false;
    bool m_highRedrawPriority = false;
    Core::TCommand<CWidgetBase> m_displayCommand;
    id m_currentWindow = nil;
    CWidgetRecursiveDrawer m_recursiveDrawer;

private:
    void Display();
};

// The view's rounded frame size and its origin in the superview, top-left.
Core::C2DSize GetRoundedFrameSize(id view);

} // namespace Orrin::GUI

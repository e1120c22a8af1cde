// The creatable native widget: it makes its own view, paints the view through
// its graphics on a cairo draw surface, and routes the view's mouse and key
// messages to its input targets. Concrete widgets change its behaviour by
// supplying graphics, targets or an events handler of their own.
#pragma once

#include <cstdint>

#include "gui/creatable_widget.h"
#include "gui/macos/widget_base.h"
#include "gui/native_targets.h"
#include "gui/widget_events_target.h"

namespace Orrin::Graphics {
class I2DGraphics;
}

namespace Orrin::GUI {

class CWidget : public CWidgetBase, public virtual ICreatableWidget
{
public:
    // Releases an object handed over with SetNativeState.
    using AttachedObjectRelease = void (*)(void* object);

    CWidget();
    ~CWidget() override;

    // IChildCreate
    bool CreateIn(IWidgetBase* parent) override { return DoCreateIn(parent); }
    bool CreateInWindow(IWindow* window) override { return DoCreateInWindow(window); }
    bool Create(IWidget* parent) override { return DoCreate(parent); }

    // In the parent's nearest native widget, which becomes the creation
    // parent.
    virtual bool DoCreateIn(IWidgetBase* parent);
    // As the window's content, at (0, 0) of its content view.
    virtual bool DoCreateInWindow(IWindow* window);
    // Makes the view, through CreateNativeView.
    virtual bool DoCreate(IWidget* parent) = 0;
    // False cancels the creation.
    virtual bool OnCreate(const IWindowCreateEvent& event) { return GetEventsHandler().OnCreate(event); }
    virtual void OnPaint(Private::COSXNativeDrawEvent& event);
    // The model whose widgets this view draws: that of the nearest view
    // above that knows it, or null (any model) outside a skin.
    virtual const void* GetDrawnModelKey();
    virtual Graphics::I2DGraphics* GetGraphics() { return nullptr; }
    virtual IWidgetEventsTarget& GetEventsHandler() { return m_eventsHandler; }
    virtual IMouseTarget& GetMouseTarget() { return m_mouseTarget; }
    virtual IKeyboardTarget& GetKeyboardTarget() { return m_keyboardTarget; }

    bool IsTransparent() const override;
    bool HasMouseCapture() const override;
    void ResetNativeState() override {}
    // Unless the new state is 2, the attached object goes with the change.
    void SetNativeState(int state) override;
    int GetNativeState() const { return m_nativeState; }
    // The widget owns the object until a change of native state or its end,
    // and releases it through `release`; a previous one is released first.
    void SetAttachedObject(void* object, AttachedObjectRelease release);
    void* GetAttachedObject() const { return m_attachedObject; }
    // Before creation the graphics take the size too.
    void SetSize(const Core::C2DSize& size) override;
    // How the view is buffered offscreen: 0 none, 1 card, 2 full. The view
    // draws through the platform's own backing store here, so the mode is
    // kept for the layer above and has no drawing effect.
    void SetOffscreenType(int type) { m_offscreenType = type; }
    int GetOffscreenType() const { return m_offscreenType; }

    Graphics::I2DDrawer* GetDrawer() override;
    Class CreateObjCClass(Class superclass, const char* className) override;
    bool AcceptsMouseAt(const Core::C2DPoint& point) override;
    void OnNativeEvent(Private::COSXNativeNSEvent& event) override;
    void OnTrackingEvent(Private::COSXNativeNSEvent& event) override;
    void OnDestroy(const IEvent& event) override;
    void OnGeometryChanged() override;
    void OnHitTest(Private::COSXNativeHitTestEvent& event) override;
    void OnAcceptsFirstResponder(Private::COSXNativeBoolReturnEvent& event) override;
    void OnBecomeFirstResponder(Private::COSXNativeBoolReturnEvent& event) override;
    void OnResignFirstResponder(Private::COSXNativeBoolReturnEvent& event) override;
    void OnEnable(Private::COSXNativeBoolEvent& event) override;
    void OnWindowChanged(const IEvent& event) override;
    void ResetMouseButtons() override;

protected:
    friend class CWidgetClassMethods;

    // The common creation: a view of a subclass (base name, "_", the Cocoa
    // class's name) of the Cocoa class inside the parent view, at the
    // widget's native position and size. Answers whether the widget has a
    // view afterwards: never while its previous view goes (from what that
    // runs: a pending command, the destroyed event); ask once it has gone.
    bool CreateNativeView(id parentView, Class cocoaClass, const char* baseName);
    // An NSView subclass with base name "CWidget" inside the parent widget's
    // view, or inside the given view.
    bool CreateNSView(IWidget* parent);
    bool CreateNSViewIn(id parentView);

    CNativeWidgetEventsHandler m_eventsHandler;
    CNativeMouseTarget m_mouseTarget;
    CNativeKeyboardTarget m_keyboardTarget;
    uint8_t m_rightButtonDown = 0;
    uint8_t m_leftButtonDown = 0;
    uint8_t m_middleButtonDown = 0;
    uint32_t m_lastModifierFlags = 0;
    void* m_attachedObject = nullptr;
    AttachedObjectRelease m_attachedObjectRelease = nullptr;
    int32_t m_nativeState = 1;
    int32_t m_offscreenType = 1;
    bool m_buttonStateKnown = false;

private:
    void ReleaseAttachedObject();
    void NotifyMouseListeners(const IMouseEvent& event);
    void LeaveMouseOver(const IMouseEvent& event);
};

} // namespace Orrin::GUI

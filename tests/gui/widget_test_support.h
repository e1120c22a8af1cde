// A small concrete widget, button and window over the portable roots, for
// tests of the widget model without the Cocoa layer: their views and windows
// are plain stand-in ones the test makes and attaches.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/button.h"
#include "gui/native_event.h"
#include "gui/native_view.h"
#include "gui/native_window.h"
#include "gui/widget_root.h"
#include "gui/window_root.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::Testing {

// Neither runs anything: the roots never ask for them.
class CIdleSystem : public System::ITimerProvider, public System::IThreadInvoker
{
public:
    void AddTimer(int, Core::ICommand*) override {}
    void RemoveTimer(Core::ICommand* command, bool deleteIt) override
    {
        if (deleteIt)
            delete command;
    }
    bool Invoke(Core::ICommand* command, bool deleteIt) override { return Drop(command, deleteIt); }
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override { return Drop(command, deleteIt); }
    bool IsInvokerThread() const override { return true; }

private:
    static bool Drop(Core::ICommand* command, bool deleteIt)
    {
        if (deleteIt)
            delete command;
        return false;
    }
};

inline BOOL AnswerYes(id, SEL)
{
    return YES;
}

// A view class of framework widgets: it has the widget variable and takes
// the keyboard focus.
inline Class TestWidgetViewClass()
{
    static Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "WidgetTestSupport_View", 0);
        class_addIvar(made, GetWidgetVariableName(), sizeof(void*), 3, "^v");
        class_addMethod(made, sel_registerName("acceptsFirstResponder"), reinterpret_cast<IMP>(&AnswerYes), "c@:");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// A window class of framework windows: it has both window variables.
inline Class TestWindowClass()
{
    static Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSWindow"), "WidgetTestSupport_Window", 0);
        class_addIvar(made, GetWindowVariableName(), sizeof(void*), 3, "^v");
        class_addIvar(made, GetNullWindowVariableName(), sizeof(void*), 3, "^v");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

class CTestWidget : public CWidgetRoot
{
public:
    CTestWidget() = default;
    ~CTestWidget() override
    {
        if (m_view) {
            AttachWidgetToView(m_view, nullptr);
            objc_release(m_view);
        }
    }

    // Makes a framework view with the stored size under the parent view (or
    // none), at the stored native position, as the Cocoa layer would.
    id CreateView(id parentView)
    {
        const NSRect frame{{0, 0}, {static_cast<CGFloat>(m_size.GetWidth()), static_cast<CGFloat>(m_size.GetHeight())}};
        id view = StandIn::Cocoa::Testing::MakeView(frame, class_getName(TestWidgetViewClass()));
        if (parentView)
            objc_msgSend<void, id>(parentView, StandIn::Cocoa::Testing::Sel("addSubview:"), view);
        Adopt(view);
        SetNativeViewPosition(view, GetNativePosition());
        return view;
    }
    // Takes over a retained view and attaches the widget to it.
    void Adopt(id view)
    {
        m_view = view;
        SetNativeHandle(view);
        AttachWidgetToView(view, static_cast<IWidget*>(this));
    }
    void SetCreationParentForTest(IWidgetBase* parent) { SetCreationParent(parent); }
    void UpdatePositionFromNativeForTest(const Core::C2DPoint& native) { UpdatePositionFromNative(native); }

    bool HitTest(const Core::C2DPoint&) override { return false; }
    bool AddDragSource(IDragDropSource*) override { return false; }
    bool RemoveDragSource(IDragDropSource*) override { return false; }
    bool AddDropTarget(IDragDropTarget*) override { return false; }
    bool RemoveDropTarget(IDragDropTarget*) override { return false; }
    void UpdateNative() override {}
    CWidgetIterator* CreateChildrenIterator(int) override { return nullptr; }
    bool CanBecomeKeyView() const override { return false; }
    void SetCanBecomeKeyView(bool) override {}
    void ResetNativeState() override {}
    void SetNativeState(int) override {}
    void SetUpdateOnInvalidate(bool) override {}
    Graphics::I2DDrawer* GetRecursiveDrawer() override { return nullptr; }
    System::ITimerProvider& GetTimerProvider() override { return m_system; }
    System::IThreadInvoker& GetThreadInvoker() override { return m_system; }
    void ProcessNativeEvent(INativeEvent&) override {}

    // Raises the focus-changed event, as the Cocoa layer does after a change
    // of first responder.
    void RaiseFocusChanged() { m_focusChangedEvent.Notify(); }

private:
    CIdleSystem m_system;
    // The test's reference, kept after Destroy forgets the view.
    id m_view = nullptr;
};

class CTestButton : public CTestWidget, public virtual IButton
{
public:
    void SetDefault(bool isDefault) override { calls.push_back(isDefault); }
    void Click() override {}

    std::vector<bool> calls;
};

class CTestWindow : public CWindowRoot
{
public:
    ~CTestWindow() override
    {
        if (m_window) {
            AttachWindowObject(m_window, nullptr);
            objc_msgSend<void>(m_window, StandIn::Cocoa::Testing::Sel("close"));
            objc_release(m_window);
        }
    }

    // Makes a framework window over the content rectangle (bottom-left
    // screen coordinates) and attaches the window object to it.
    id CreateWindow(NSRect content)
    {
        id window = StandIn::Cocoa::Testing::MakeWindow(content, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable,
                                                       class_getName(TestWindowClass()));
        m_window = window;
        SetNativeHandle(window);
        AttachWindowObject(window, static_cast<IWindow*>(this));
        return window;
    }

    IWidget* GetContent() override { return m_content.Get(); }
    void SetContent(IWidget* content, bool owned) override { m_content.Set(content, owned); }
    void SetOwnerWindow(id) override {}
    void ShowModal() override {}
    void EndModal() override {}
    void SetModal(bool) override {}
    void Close() override {}
    System::ITimerProvider& GetTimerProvider() override { return m_system; }
    System::IThreadInvoker& GetThreadInvoker() override { return m_system; }
    void ProcessNativeEvent(INativeEvent&) override {}

private:
    CIdleSystem m_system;
    id m_window = nullptr;
};

// Counts the events of a provider.
struct CEventCounter : Core::INotify
{
    void Notify() override { ++count; }
    int count = 0;
};

} // namespace Orrin::GUI::Testing

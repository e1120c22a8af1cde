// OpenGL widgets in a window of the application kit stand-in, and mouse
// events made by the test.
#pragma once

#include <string>
#include <vector>

#include "graphics/opengl/opengl_widget.h"
#include "gui/native_view.h"
#include "platform/opengl/ns_opengl.h"
#include "platform/opengl/stand_in.h"
#include "tests/gui/widget_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::OpenGL::Testing {

using namespace StandIn::Cocoa::Testing;

// The operations of a native widget that the OpenGL widgets leave to the
// widget layer.
template <typename Base>
class TTestWidget : public Base
{
public:
    bool HitTest(const Core::C2DPoint&) override { return true; }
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

private:
    GUI::Testing::CIdleSystem m_system;
};

class CMouseEvent : public IMouseEvent
{
public:
    CMouseEvent(int x, int y, bool left = true, bool right = false, bool control = false)
        : m_position(x, y), m_left(left), m_right(right), m_control(control)
    {
    }

    INativeEvent* GetNativeEvent() const override { return nullptr; }
    Core::C2DPoint GetPosition() const override { return m_position; }
    bool IsModifierDown(EModifierKey key) const override { return key == kModifierCtrl && m_control; }
    bool IsButtonDown(int button) const override { return (button == 0 && m_left) || (button == 1 && m_right); }
    bool IsAnyButtonDown() const override { return m_left || m_right; }

private:
    Core::C2DPoint m_position;
    bool m_left;
    bool m_right;
    bool m_control;
};

class CWheelEvent : public IMouseWheelEvent
{
public:
    CWheelEvent(int delta, bool shift = false) : m_delta(delta), m_shift(shift) {}

    INativeEvent* GetNativeEvent() const override { return nullptr; }
    int GetWheelDelta() const override { return m_delta; }
    bool IsModifierDown(EModifierKey key) const override { return key == kModifierShift && m_shift; }

private:
    int m_delta;
    bool m_shift;
};

// Names the events it hears in one shared log.
class CNamedListener : public Core::INotify
{
public:
    CNamedListener(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Notify() override { m_log.push_back(m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

inline id CurrentContext()
{
    return objc_msgSend<id>(ClassObject("NSOpenGLContext"), Sel("currentContext"));
}

} // namespace Orrin::GUI::OpenGL::Testing

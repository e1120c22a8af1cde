// OpenGL widgets in a window of the application kit stand-in, and mouse
// events made by the test.
#pragma once

#include <string>
#include <vector>

#include "graphics/opengl/opengl_widget.h"
#include "gui/native_view.h"
#include "platform/opengl/ns_opengl.h"
#include "platform/opengl/stand_in.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::OpenGL::Testing {

using namespace StandIn::Cocoa::Testing;

// A mouse event whose answers are fixed when it is made. The left button is down by default, so a
// press or drag needs just a point, while a left release has to pass false. The point is in view
// coordinates.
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
    // Button 0 is the left and 1 the right; any other number reads as up.
    bool IsButtonDown(int button) const override { return (button == 0 && m_left) || (button == 1 && m_right); }
    bool IsAnyButtonDown() const override { return m_left || m_right; }

private:
    Core::C2DPoint m_position;
    bool m_left;
    bool m_right;
    bool m_control;
};

// A wheel event of whole steps, signed as the widget receives them, with shift as the one modifier
// it can report.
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
    // A reference, so the log must outlive the listener's last Notify. Sharing one log between
    // listeners is what preserves the order across different events.
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Gives nil when no context is current. The caller gets no reference to release.
inline id CurrentContext()
{
    return objc_msgSend<id>(ClassObject("NSOpenGLContext"), Sel("currentContext"));
}

} // namespace Orrin::GUI::OpenGL::Testing

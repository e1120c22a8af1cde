// The input targets a native widget starts with: they hand the events that
// the platform has a default behaviour for back to it, through the owner's
// default handling, and ignore the rest.
#pragma once

#include "gui/keyboard_target.h"
#include "gui/mouse_target.h"
#include "gui/system_object.h"

namespace Orrin::GUI {

class CNativeMouseTarget : public IMouseTarget
{
public:
    // The owner is not owned and must outlive the target.
    explicit CNativeMouseTarget(IWindowProc& owner) : m_owner(owner) {}

    void OnLeftButtonDown(const IMouseEvent& event) override { Process(event); }
    void OnLeftButtonUp(const IMouseEvent& event) override { Process(event); }
    void OnLeftClick(const IMouseEvent& event) override { Process(event); }
    bool OnLeftDoubleClick(const IMouseEvent& event) override;
    void OnRightButtonDown(const IMouseEvent& event) override { Process(event); }
    void OnRightButtonUp(const IMouseEvent& event) override { Process(event); }
    void OnRightClick(const IMouseEvent&) override {}
    void OnRightDoubleClick(const IMouseEvent& event) override { Process(event); }
    void OnMouseEnter(const IMouseEvent&) override {}
    void OnMouseMove(const IMouseEvent&) override {}
    void OnMouseOver(const IMouseEvent& event) override { Process(event); }
    void OnMouseLeave(const IMouseEvent&) override {}
    // The move is never used here, so a drag and drop may start.
    bool OnMouseDrag(const IMouseEvent& event) override;
    void OnMouseWheel(const IMouseWheelEvent& event) override { Process(event); }

private:
    void Process(const IEvent& event);

    IWindowProc& m_owner;
};

// Wants every key, so that the platform sees each one.
class CNativeKeyboardTarget : public IKeyboardTarget
{
public:
    explicit CNativeKeyboardTarget(IWindowProc& owner) : m_owner(owner) {}

    void OnKeyDown(const IKeyEvent& event) override { Process(event); }
    void OnKeyUp(const IKeyEvent& event) override { Process(event); }
    void OnKeyChar(const IKeyEvent& event) override { Process(event); }
    bool WantsKey(const IKeyEvent&) override { return true; }
    void OnFocusGained(const IEvent& event) override { Process(event); }
    void OnFocusLost(const IEvent& event) override { Process(event); }

private:
    void Process(const IEvent& event);

    IWindowProc& m_owner;
};

} // namespace Orrin::GUI

// The mouse input of a widget, and a target that forwards to another.
#pragma once

#include "gui/event.h"

namespace Orrin::GUI {

// The full set of mouse notifications a widget can receive, all pure, so a direct implementer must
// supply each one, even those it ignores. Most only report; the double click of the left button
// and the drag also return an answer to the caller. The forwarding class below implements the
// whole set, so a class derived from it can override a few operations and let the rest pass
// through.
class IMouseTarget
{
public:
    virtual void OnLeftButtonDown(const IMouseEvent& event) = 0;
    virtual void OnLeftButtonUp(const IMouseEvent& event) = 0;
    virtual void OnLeftClick(const IMouseEvent& event) = 0;
    virtual bool OnLeftDoubleClick(const IMouseEvent& event) = 0;
    virtual void OnRightButtonDown(const IMouseEvent& event) = 0;
    virtual void OnRightButtonUp(const IMouseEvent& event) = 0;
    virtual void OnRightClick(const IMouseEvent& event) = 0;
    virtual void OnRightDoubleClick(const IMouseEvent& event) = 0;
    virtual void OnMouseEnter(const IMouseEvent& event) = 0;
    virtual void OnMouseMove(const IMouseEvent& event) = 0;
    virtual void OnMouseOver(const IMouseEvent& event) = 0;
    virtual void OnMouseLeave(const IMouseEvent& event) = 0;
    // True: the move was used and no drag and drop starts.
    virtual bool OnMouseDrag(const IMouseEvent& event) = 0;
    virtual void OnMouseWheel(const IMouseWheelEvent& event) = 0;
    virtual ~IMouseTarget() = default;
};

// Without a wrapped target nothing happens and the answers are false.
class CMouseTarget : public IMouseTarget
{
public:
    // Keeps the bare pointer without taking ownership; null is allowed.
    explicit CMouseTarget(IMouseTarget* wrapped) : m_wrapped(wrapped) {}

    void OnLeftButtonDown(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnLeftButtonDown(e); }
    void OnLeftButtonUp(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnLeftButtonUp(e); }
    void OnLeftClick(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnLeftClick(e); }
    // The null test comes first and short-circuits, so the wrapped target's own answer is returned
    // unchanged when there is one.
    bool OnLeftDoubleClick(const IMouseEvent& e) override { return m_wrapped && m_wrapped->OnLeftDoubleClick(e); }
    void OnRightButtonDown(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnRightButtonDown(e); }
    void OnRightButtonUp(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnRightButtonUp(e); }
    void OnRightClick(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnRightClick(e); }
    void OnRightDoubleClick(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnRightDoubleClick(e); }
    void OnMouseEnter(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnMouseEnter(e); }
    void OnMouseMove(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnMouseMove(e); }
    void OnMouseOver(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnMouseOver(e); }
    void OnMouseLeave(const IMouseEvent& e) override { if (m_wrapped) m_wrapped->OnMouseLeave(e); }
    bool OnMouseDrag(const IMouseEvent& e) override { return m_wrapped && m_wrapped->OnMouseDrag(e); }
    void OnMouseWheel(const IMouseWheelEvent& e) override { if (m_wrapped) m_wrapped->OnMouseWheel(e); }

private:
    // Set only by the constructor and not deleted here, so the wrapped target must outlive this
    // object or at least its last event.
    IMouseTarget* m_wrapped;
};

} // namespace Orrin::GUI

// The keyboard input of a widget, and a target that forwards to another.
#pragma once

#include "gui/event.h"

namespace Orrin::GUI {

class IKeyboardTarget
{
public:
    virtual void OnKeyDown(const IKeyEvent& event) = 0;
    virtual void OnKeyUp(const IKeyEvent& event) = 0;
    virtual void OnKeyChar(const IKeyEvent& event) = 0;
    // Whether the target handles this key.
    virtual bool WantsKey(const IKeyEvent& event) = 0;
    virtual void OnFocusGained(const IEvent& event) = 0;
    virtual void OnFocusLost(const IEvent& event) = 0;
    virtual ~IKeyboardTarget() = default;
};

// Without a wrapped target nothing happens and no key is wanted.
class CKeyboardTarget : public IKeyboardTarget
{
public:
    explicit CKeyboardTarget(IKeyboardTarget* wrapped) : m_wrapped(wrapped) {}

    void OnKeyDown(const IKeyEvent& e) override { if (m_wrapped) m_wrapped->OnKeyDown(e); }
    void OnKeyUp(const IKeyEvent& e) override { if (m_wrapped) m_wrapped->OnKeyUp(e); }
    void OnKeyChar(const IKeyEvent& e) override { if (m_wrapped) m_wrapped->OnKeyChar(e); }
    bool WantsKey(const IKeyEvent& e) override { return m_wrapped && m_wrapped->WantsKey(e); }
    void OnFocusGained(const IEvent& e) override { if (m_wrapped) m_wrapped->OnFocusGained(e); }
    void OnFocusLost(const IEvent& e) override { if (m_wrapped) m_wrapped->OnFocusLost(e); }

private:
    IKeyboardTarget* m_wrapped;
};

} // namespace Orrin::GUI

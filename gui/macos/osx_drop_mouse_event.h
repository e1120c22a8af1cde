// The mouse event drop targets receive during a drag over a view: its
// position is the dragging location in the view, and its modifiers are read
// from the operation mask the modifiers narrowed (Option to copy, Command to
// generic, Control to link). No button counts as down.
#pragma once

#include "gui/event.h"
#include "gui/macos/osx_native_event.h"

namespace Orrin::GUI::Private {

class COSXDropMouseEvent : public IMouseEvent
{
public:
    COSXDropMouseEvent(id draggingInfo, id view) : m_info(draggingInfo), m_view(view) {}

    INativeEvent* GetNativeEvent() const override { return &m_placeholder; }
    // In the view's top-left coordinates; (0, 0) without dragging info or view.
    Core::C2DPoint GetPosition() const override;
    bool IsModifierDown(EModifierKey key) const override;
    bool IsButtonDown(int button) const override { return button == 0 && m_buttonDown; }
    bool IsAnyButtonDown() const override { return m_buttonDown; }

private:
    mutable CDummyEvent m_placeholder;
    id m_info;
    id m_view;
    bool m_buttonDown = false;
};

} // namespace Orrin::GUI::Private

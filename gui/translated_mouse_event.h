// A mouse event seen from a light widget: its position moved by an offset
// (minus the light widget's position), everything else the wrapped event's.
#pragma once

#include "gui/event.h"

namespace Orrin::GUI::Private {

class CTranslatedMouseEvent : public IMouseEvent
{
public:
    explicit CTranslatedMouseEvent(const IMouseEvent& wrapped) : m_wrapped(wrapped) {}

    void SetOffset(const Core::C2DPoint& offset) { m_offset = offset; }

    INativeEvent* GetNativeEvent() const override { return m_wrapped.GetNativeEvent(); }
    Core::C2DPoint GetPosition() const override
    {
        const Core::C2DPoint position = m_wrapped.GetPosition();
        return Core::C2DPoint(position.GetX() + m_offset.GetX(), position.GetY() + m_offset.GetY());
    }
    bool IsModifierDown(EModifierKey key) const override { return m_wrapped.IsModifierDown(key); }
    bool IsButtonDown(int button) const override { return m_wrapped.IsButtonDown(button); }
    bool IsAnyButtonDown() const override { return m_wrapped.IsAnyButtonDown(); }

private:
    Core::C2DPoint m_offset;
    const IMouseEvent& m_wrapped;
};

} // namespace Orrin::GUI::Private

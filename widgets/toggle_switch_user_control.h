// The input of momentary switches: the parameter is at its maximum position
// while the left button (or Enter, an arrow or a page key) holds the switch,
// and back at its minimum on release; each press is one edit gesture.
// Dragging out of a held switch releases it, dragging back in while the
// button is still down presses it again. A double click is one more press
// and release. The enable switch turns the keys off, never the mouse.
//
// Mouse events go on to the wrapped target first; the switch's own keys do
// not go on. Main thread only.
#pragma once

#include "core/events/enable.h"
#include "gui/keyboard_target.h"
#include "gui/mouse_target.h"

namespace Orrin::GUI {
class ILightWidget;
} // namespace Orrin::GUI

namespace Orrin::DataModel::Controls {
class IParamControl;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

class CPushableWidgetState;

class CToggleSwitchUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // Nothing is owned.
    CToggleSwitchUserControl(GUI::IMouseTarget* wrappedMouse, GUI::IKeyboardTarget* wrappedKeyboard,
                             GUI::ILightWidget& widget, Controls::IParamControl& control, CPushableWidgetState& state);
    ~CToggleSwitchUserControl() override;
    CToggleSwitchUserControl(const CToggleSwitchUserControl&) = delete;
    CToggleSwitchUserControl& operator=(const CToggleSwitchUserControl&) = delete;

    // Pressing opens the gesture, pushes and sets position 1; releasing sets
    // position 0, pops and closes the gesture. Nothing on the same state.
    void SetPressed(bool pressed);
    bool IsPressed() const { return m_pressed; }

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    bool OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IMouseEvent& event) override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnFocusLost(const GUI::IEvent& event) override;

private:
    bool IsOwnKey(const GUI::IKeyEvent& event) const;

    GUI::ILightWidget& m_widget;
    bool m_pressed = false;
    bool m_repressOnEnter = false;
    Controls::IParamControl& m_control;
    CPushableWidgetState& m_state;
};

} // namespace Orrin::DataModel::GUIWidgets

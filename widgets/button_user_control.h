// The input of the parameter buttons: a click advances the parameter to its
// next position (after the last, back to the first unless looping is off), a
// click with the reset modifier, a right click or 'D' sets the default. A
// press is one edit gesture, closed at the release; dragging out of a held
// button releases it without advancing and dragging back in pushes it again.
// Enter and the navigation keys push at key down and advance at key up, so a
// held key with repeat advances once.
//
// Every implemented event goes on to the wrapped target after it is handled.
// Main thread only.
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

class CButtonUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // Nothing is owned.
    CButtonUserControl(GUI::IMouseTarget* wrappedMouse, GUI::IKeyboardTarget* wrappedKeyboard,
                       GUI::ILightWidget& widget, Controls::IParamControl& control, CPushableWidgetState& state);
    ~CButtonUserControl() override;
    CButtonUserControl(const CButtonUserControl&) = delete;
    CButtonUserControl& operator=(const CButtonUserControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    bool OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IMouseEvent& event) override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    void SetLoop(bool loop) { m_loop = loop; }
    bool IsLoop() const { return m_loop; }
    // A modifier code: 0 Alt, 1 Shift, 2 Command, 3 Ctrl.
    void SetResetModifierKey(int modifier) { m_resetModifier = modifier; }
    int GetResetModifierKey() const { return m_resetModifier; }

private:
    static bool IsOwnKey(const GUI::IKeyEvent& event);
    static bool IsPushKey(const GUI::IKeyEvent& event);
    bool IsPushed() const;
    void Push();
    void Release(bool advance);
    void Advance();
    void Reset();

    GUI::ILightWidget& m_widget;
    bool m_heldOnLeave = false;
    Controls::IParamControl& m_control;
    CPushableWidgetState& m_state;
    bool m_loop = true;
    int m_resetModifier = 0;
};

} // namespace Orrin::DataModel::GUIWidgets

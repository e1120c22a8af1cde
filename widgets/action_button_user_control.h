// The input of the action buttons: a click runs the action of the pressed
// button (left or right) at the release, only when the pointer is still over
// the button, or at the press when set to run on mouse down. A press is one
// edit gesture of both action controls; dragging out of a held button
// releases it without running anything and dragging back in pushes it again.
// Enter pushes at key down and runs at key up.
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
class CActionControl;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

class CPushableWidgetState;

class CActionButtonUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // Nothing is owned.
    CActionButtonUserControl(GUI::IMouseTarget* wrappedMouse, GUI::IKeyboardTarget* wrappedKeyboard,
                             GUI::ILightWidget& widget, Controls::CActionControl& left,
                             Controls::CActionControl& right, CPushableWidgetState& state);
    ~CActionButtonUserControl() override;
    CActionButtonUserControl(const CActionButtonUserControl&) = delete;
    CActionButtonUserControl& operator=(const CActionButtonUserControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    bool OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    void OnRightDoubleClick(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IMouseEvent& event) override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    void SetExecuteOnMouseDown(bool onDown) { m_executeOnMouseDown = onDown; }
    bool IsExecuteOnMouseDown() const { return m_executeOnMouseDown; }

private:
    bool IsPushed() const;
    void Press(int button, bool trigger);
    void Release(int button, bool trigger);
    void Run(int button);

    GUI::ILightWidget& m_widget;
    bool m_heldOnLeave = false;
    bool m_executeOnMouseDown = false;
    Controls::CActionControl& m_left;
    Controls::CActionControl& m_right;
    CPushableWidgetState& m_state;
};

} // namespace Orrin::DataModel::GUIWidgets

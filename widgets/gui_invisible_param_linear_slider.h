// The slider of INVISIBLE_PARAM_SLIDER: it draws nothing and is laid over a
// picture of a slider. A press sets the parameter to the point under the
// pointer along its axis (bottom or left 0, top or right 1) and the value then
// follows the pointer: the pixel range is the widget's length, reset at every
// size change (a range set in between holds until then). Wheel, keys, reset
// gestures and the fine-edit dialog are the knob's. A click gives it the
// keyboard focus.
#pragma once

#include "core/command.h"
#include "datamodel/values/param_control.h"
#include "graphics/2d_empty_graphics.h"
#include "gui/light_widget.h"
#include "widgets/param_knob_keyboard_control.h"
#include "widgets/param_slider_mouse_target.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::GUIWidgets {

class CGUIInvisibleParamLinearSlider : public GUI::CLightWidget
{
public:
    // The parameter may be null (the skin connects it later); the timer
    // provider, which may be null, ends wheel gestures.
    CGUIInvisibleParamLinearSlider(ICaptureParam* param, System::ITimerProvider* timers);
    ~CGUIInvisibleParamLinearSlider() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_keyboardControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseControl; }

    // The axis; vertical at construction.
    void SetHorizontal(bool horizontal);
    bool IsHorizontal() const { return m_mouseControl.IsHorizontal(); }
    // Both controls, until the next size change.
    void SetPixelRange(int pixels);
    // Both controls.
    void SetFineEditDialogEnabled(bool enabled);

    Controls::CParamControl& GetControl() { return m_control; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    Graphics::C2DEmptyGraphics& GetEmptyGraphics() { return m_graphics; }
    CParamSliderMouseTarget& GetMouseControl() { return m_mouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    void OnSizeChanged();

    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CParamSliderMouseTarget m_mouseControl;
    CParamKnobKeyboardControl m_keyboardControl;
    Core::TCommandListener<Core::TCommand<CGUIInvisibleParamLinearSlider>> m_sizeListener{
        &CGUIInvisibleParamLinearSlider::OnSizeChanged, this};
};

} // namespace Orrin::DataModel::GUIWidgets

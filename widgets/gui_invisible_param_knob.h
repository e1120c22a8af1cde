// The knob of INVISIBLE_PARAM_KNOB: the knob's editing without drawing, an
// area laid over a background image. It keeps the positions its parameter
// gives (none for a continuous one) unless the skin sets a count.
#pragma once

#include "datamodel/values/param_control.h"
#include "graphics/2d_empty_graphics.h"
#include "gui/light_widget.h"
#include "widgets/param_knob_keyboard_control.h"
#include "widgets/param_knob_mouse_control.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::GUIWidgets {

class CGUIInvisibleParamKnob : public GUI::CLightWidget
{
public:
    CGUIInvisibleParamKnob(ICaptureParam* param, System::ITimerProvider* timers);
    ~CGUIInvisibleParamKnob() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_keyboardControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseControl; }

    void SetHorizontal(bool horizontal) { m_mouseControl.SetHorizontal(horizontal); }
    void SetPixelRange(int pixels);

    Controls::CParamControl& GetControl() { return m_control; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CParamKnobMouseControl& GetMouseControl() { return m_mouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CParamKnobMouseControl m_mouseControl;
    CParamKnobKeyboardControl m_keyboardControl;
};

} // namespace Orrin::DataModel::GUIWidgets

// The film-strip knob of IMAGE_PARAM_KNOB: a light widget showing one
// parameter as a frame of a film strip (one strip per widget state) and
// editing it with the mouse and the keyboard controls. It starts with two
// frames, so without images_count it steps between two positions. A click
// gives it the keyboard focus.
#pragma once

#include "datamodel/values/param_control.h"
#include "gui/light_widget.h"
#include "widgets/param_knob_graphics.h"
#include "widgets/param_knob_keyboard_control.h"
#include "widgets/param_knob_mouse_control.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::GUIWidgets {

class CGUIImageParamKnob : public GUI::CLightWidget
{
public:
    // The parameter may be null (the skin connects it later); the timer
    // provider, which may be null, ends wheel gestures.
    CGUIImageParamKnob(ICaptureParam* param, System::ITimerProvider* timers);
    ~CGUIImageParamKnob() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_keyboardControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseControl; }

    void SetHorizontal(bool horizontal) { m_mouseControl.SetHorizontal(horizontal); }
    // Both controls.
    void SetPixelRange(int pixels);

    Controls::CParamControl& GetControl() { return m_control; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CParamKnobGraphics& GetKnobGraphics() { return m_graphics; }
    CParamKnobMouseControl& GetMouseControl() { return m_mouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    CParamKnobGraphics m_graphics;
    CParamKnobMouseControl m_mouseControl;
    CParamKnobKeyboardControl m_keyboardControl;
};

} // namespace Orrin::DataModel::GUIWidgets

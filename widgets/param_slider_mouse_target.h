// The mouse editing of sliders: the knob's (drag, reset clicks, wheel,
// fine-edit dialog) with a jump to the clicked point. A press off the thumb
// first sets the value under the pointer, inside the gesture the drag then
// continues, so the thumb follows the mouse from there; a press on the thumb
// keeps the value. Without slider graphics (an invisible slider) the whole
// widget is the track.
#pragma once

#include "widgets/param_knob_mouse_control.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUISkinParamLinearMeterGraphicsBase;

class CParamSliderMouseTarget : public CParamKnobMouseControl
{
public:
    // `graphics` (not owned) may be null.
    CParamSliderMouseTarget(GUI::IMouseTarget* wrapped, GUI::ILightWidget& widget, CPushableWidgetState& state,
                            Controls::IParamControl& control, System::ITimerProvider* timers,
                            CGUISkinParamLinearMeterGraphicsBase* graphics);

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;

private:
    CGUISkinParamLinearMeterGraphicsBase* m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets

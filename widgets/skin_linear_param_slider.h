// The image slider of IMAGE_PARAM_SLIDER: a light widget showing a parameter
// as a straight track of images with a thumb at the value. It is dragged,
// clicked (the value jumps to the click), scrolled and keyed like the image
// knob. By default the pixel range is the usable track length, so the thumb
// follows the mouse; a set pixel range holds until the next size change.
// A click gives it the keyboard focus.
#pragma once

#include "core/command.h"
#include "datamodel/values/param_control.h"
#include "gui/light_widget.h"
#include "widgets/param_knob_keyboard_control.h"
#include "widgets/param_slider_mouse_target.h"
#include "widgets/pushable_widget_state.h"
#include "widgets/skin_param_linear_slider_graphics.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::GUIWidgets {

class CSkinLinearParamSlider : public GUI::CLightWidget
{
public:
    // The parameter may be null (the skin connects it later); the timer
    // provider, which may be null, ends wheel gestures.
    CSkinLinearParamSlider(ICaptureParam* param, System::ITimerProvider* timers);
    ~CSkinLinearParamSlider() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_keyboardControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseTarget; }

    // The track's direction and the drag axis; vertical at construction.
    void SetOrientation(bool horizontal);
    // Both controls, until the next size change.
    void SetPixelRange(int pixels);
    // The usable track length (never below 0).
    void UpdatePixelRange();
    // Both controls.
    void SetFineEditDialogEnabled(bool enabled);

    Controls::CParamControl& GetControl() { return m_control; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CSkinParamLinearSliderGraphics& GetSliderGraphics() { return m_graphics; }
    CParamSliderMouseTarget& GetMouseControl() { return m_mouseTarget; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    CSkinParamLinearSliderGraphics m_graphics;
    CParamSliderMouseTarget m_mouseTarget;
    CParamKnobKeyboardControl m_keyboardControl;
    Core::TCommandListener<Core::TCommand<CSkinLinearParamSlider>> m_sizeListener{
        &CSkinLinearParamSlider::UpdatePixelRange, this};
};

} // namespace Orrin::DataModel::GUIWidgets

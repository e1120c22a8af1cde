// The joystick of XYZ_IMAGE_PARAM_JOYSTICK: a thumb image over a rectangle
// shows x (left to right) and y (bottom to top) as a point, and the wheel
// steps a third parameter z. Dragging moves the thumb with the pointer: the
// controls' pixel ranges always equal the thumb's travel (the size less
// both margins on each axis). Input is the scratch pad's. A click gives it
// the keyboard focus.
#pragma once

#include "core/command.h"
#include "datamodel/values/param_control.h"
#include "gui/light_widget.h"
#include "widgets/gui_image_action_button.h"
#include "widgets/image_joystick_graphics.h"
#include "widgets/param_scratch_pad.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::GUIWidgets {

class CGUIImageParamJoystick : public GUI::CLightWidget
{
public:
    // Each parameter may be null (the skin connects them later); the timer
    // provider, which may be null, ends wheel gestures.
    CGUIImageParamJoystick(ICaptureParam* x, ICaptureParam* y, ICaptureParam* z, System::ITimerProvider* timers);
    ~CGUIImageParamJoystick() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_keyboardControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseControl; }

    // Both the mouse's and the keyboard's.
    void SetFineEditDialogEnabled(bool enabled);

    Controls::CParamControl& GetXControl() { return m_x; }
    Controls::CParamControl& GetYControl() { return m_y; }
    Controls::CParamControl& GetZControl() { return m_z; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CImageJoystickGraphics& GetJoystickGraphics() { return m_graphics; }
    CScratchPadMouseControl& GetMouseControl() { return m_mouseControl; }
    CScratchPadKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    // The thumb's travel, never below 0 (wider margins stop the drag).
    void UpdatePixelRanges();

    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Controls::CParamControl m_z;
    CPushableWidgetState m_state;
    CPushableStateIndex m_stateIndex{m_state};
    CImageJoystickGraphics m_graphics;
    CScratchPadMouseControl m_mouseControl;
    CScratchPadKeyboardControl m_keyboardControl;
    Core::TCommandListener<Core::TCommand<CGUIImageParamJoystick>> m_sizeListener{
        &CGUIImageParamJoystick::UpdatePixelRanges, this};
    Core::TCommandListener<Core::TCommand<CGUIImageParamJoystick>> m_marginsListener{
        &CGUIImageParamJoystick::UpdatePixelRanges, this};
};

} // namespace Orrin::DataModel::GUIWidgets

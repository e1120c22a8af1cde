// The film-strip button of IMAGE_PARAM_BUTTON: a light widget showing one
// parameter as a frame of a film strip (one strip per widget state), whose
// clicks step the parameter through its positions. Two frames (the default)
// make it a two-position switch. A click gives it the keyboard focus.
#pragma once

#include "datamodel/values/param_control.h"
#include "gui/light_widget.h"
#include "widgets/button_user_control.h"
#include "widgets/param_knob_graphics.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUIImageParamButton : public GUI::CLightWidget
{
public:
    // The parameter may be null (the skin connects it later).
    explicit CGUIImageParamButton(ICaptureParam* param);
    ~CGUIImageParamButton() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_userControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_userControl; }

    void SetLoop(bool loop) { m_userControl.SetLoop(loop); }
    bool IsLoop() const { return m_userControl.IsLoop(); }

    Controls::CParamControl& GetControl() { return m_control; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CParamKnobGraphics& GetKnobGraphics() { return m_graphics; }
    CButtonUserControl& GetUserControl() { return m_userControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    CParamKnobGraphics m_graphics;
    CButtonUserControl m_userControl;
};

} // namespace Orrin::DataModel::GUIWidgets

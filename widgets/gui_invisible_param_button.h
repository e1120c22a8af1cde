// The button of INVISIBLE_PARAM_BUTTON: the parameter button's clicks over
// an area that draws nothing and is hit over its whole size. Each click
// advances the parameter to its next position, after the last back to the
// first unless looping is off. A click gives it the keyboard focus.
#pragma once

#include "datamodel/values/param_control.h"
#include "graphics/2d_empty_graphics.h"
#include "gui/light_widget.h"
#include "widgets/button_user_control.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUIInvisibleParamButton : public GUI::CLightWidget
{
public:
    // The parameter may be null (the skin connects it later).
    explicit CGUIInvisibleParamButton(ICaptureParam* param);
    ~CGUIInvisibleParamButton() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_userControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_userControl; }

    void SetLoop(bool loop) { m_userControl.SetLoop(loop); }
    bool IsLoop() const { return m_userControl.IsLoop(); }

    Controls::CParamControl& GetControl() { return m_control; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CButtonUserControl& GetUserControl() { return m_userControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CButtonUserControl m_userControl;
};

} // namespace Orrin::DataModel::GUIWidgets

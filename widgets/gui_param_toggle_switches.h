// The momentary switches of IMAGE_PARAM_TOGGLE_SWITCH (one image per pushed
// state) and INVISIBLE_PARAM_TOGGLE_SWITCH (an area that draws nothing and is
// hit over its whole size). Their parameter has two positions: held, its
// maximum; released, its minimum. A click gives them the keyboard focus.
#pragma once

#include "datamodel/values/param_control.h"
#include "graphics/2d_empty_graphics.h"
#include "graphics/pushable_image_widget_graphics.h"
#include "gui/light_widget.h"
#include "widgets/gui_image_action_button.h"
#include "widgets/pushable_widget_state.h"
#include "widgets/toggle_switch_user_control.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUIImageParamToggleSwitch : public GUI::CLightWidget
{
public:
    // The parameter may be null (the skin connects it later).
    explicit CGUIImageParamToggleSwitch(ICaptureParam* param);
    ~CGUIImageParamToggleSwitch() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_userControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_userControl; }

    Controls::CParamControl& GetControl() { return m_control; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CPushableImageWidgetGraphics& GetImageGraphics() { return m_graphics; }
    CToggleSwitchUserControl& GetUserControl() { return m_userControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    CPushableStateIndex m_stateIndex{m_state};
    CPushableImageWidgetGraphics m_graphics;
    CToggleSwitchUserControl m_userControl;
};

class CGUIInvisibleParamToggleSwitch : public GUI::CLightWidget
{
public:
    explicit CGUIInvisibleParamToggleSwitch(ICaptureParam* param);
    ~CGUIInvisibleParamToggleSwitch() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_userControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_userControl; }

    Controls::CParamControl& GetControl() { return m_control; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CToggleSwitchUserControl& GetUserControl() { return m_userControl; }

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CToggleSwitchUserControl m_userControl;
};

} // namespace Orrin::DataModel::GUIWidgets

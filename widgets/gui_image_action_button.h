// The image button of IMAGE_ACTION_BUTTON: one image per widget state, a
// click runs the left action and a right click the right action. It is
// enabled exactly while its left action is (so, without one, disabled). A
// click gives it the keyboard focus.
#pragma once

#include "core/command.h"
#include "datamodel/values/action_control.h"
#include "graphics/pushable_image_widget_graphics.h"
#include "gui/light_widget.h"
#include "widgets/action_button_user_control.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::DataModel::GUIWidgets {

// The state value as the image index of the state images.
class CPushableStateIndex : public Core::TIConstValue<int>
{
public:
    explicit CPushableStateIndex(const CPushableWidgetState& state) : m_state(state) {}
    int GetValue() const override { return int(m_state.GetValue()); }
    Core::IEventProvider& GetValueChangedEvent() const override { return m_state.GetValueChangedEvent(); }

private:
    const CPushableWidgetState& m_state;
};

class CGUIImageActionButton : public GUI::CLightWidget
{
public:
    // Either action may be null (the skin connects them later).
    CGUIImageActionButton(Objects::IConstAction* action, Objects::IConstAction* rightAction);
    ~CGUIImageActionButton() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_userControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_userControl; }

    Controls::CActionControl& GetActionControl() { return m_left; }
    Controls::CActionControl& GetRightActionControl() { return m_right; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CPushableImageWidgetGraphics& GetImageGraphics() { return m_graphics; }
    CActionButtonUserControl& GetUserControl() { return m_userControl; }

private:
    void FollowAction() { SetEnabled(m_left.IsEnabled()); }

    Controls::CActionControl m_left;
    Controls::CActionControl m_right;
    CPushableWidgetState m_state;
    CPushableStateIndex m_stateIndex{m_state};
    CPushableImageWidgetGraphics m_graphics;
    CActionButtonUserControl m_userControl;
    Core::TCommandListener<Core::TCommand<CGUIImageActionButton>> m_enableFollower{
        &CGUIImageActionButton::FollowAction, this};
};

} // namespace Orrin::DataModel::GUIWidgets

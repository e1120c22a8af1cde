// The menu buttons of IMAGE_PARAM_MENU_BUTTON and INVISIBLE_PARAM_MENU_BUTTON:
// an action button (with images, or an invisible hit area) whose action opens
// a menu of the parameter's positions, with the menu button's own wheel, key
// and right-click input in front of the button's. Clicking, pushing, images
// and the Enter key are the action button's; the button stays pushed while
// the menu is open, as the action runs at the release.
#pragma once

#include "core/ownership.h"
#include "widgets/drop_down_list_button_action.h"
#include "widgets/gui_image_action_button.h"
#include "widgets/gui_invisible_action_button.h"
#include "widgets/skin_param_drop_down_user_control.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::GUIWidgets {

// The action is built before the button that runs it.
using CDropDownListActionHolder = Core::THolder<CDropDownListButtonAction>;

class CGUIImageParamDropDownList : private CDropDownListActionHolder, public CGUIImageActionButton
{
public:
    // The parameter may be null (the skin connects it later); the timer
    // provider, which may be null, ends wheel gestures.
    CGUIImageParamDropDownList(ICaptureParam* param, System::ITimerProvider* timers);
    ~CGUIImageParamDropDownList() override;

    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_dropDownControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_dropDownControl; }

    CDropDownListButtonAction& GetAction() { return CDropDownListActionHolder::Get(); }
    Controls::CParamControl& GetControl() { return GetAction().GetControl(); }
    CSkinParamDropDownUserControl& GetDropDownControl() { return m_dropDownControl; }

private:
    CSkinParamDropDownUserControl m_dropDownControl;
};

class CGUIInvisibleParamDropDownList : private CDropDownListActionHolder, public CGUIInvisibleActionButton
{
public:
    CGUIInvisibleParamDropDownList(ICaptureParam* param, System::ITimerProvider* timers);
    ~CGUIInvisibleParamDropDownList() override;

    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_dropDownControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_dropDownControl; }

    CDropDownListButtonAction& GetAction() { return CDropDownListActionHolder::Get(); }
    Controls::CParamControl& GetControl() { return GetAction().GetControl(); }
    CSkinParamDropDownUserControl& GetDropDownControl() { return m_dropDownControl; }

private:
    CSkinParamDropDownUserControl m_dropDownControl;
};

} // namespace Orrin::DataModel::GUIWidgets

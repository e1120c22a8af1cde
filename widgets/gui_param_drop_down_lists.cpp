/*
 * Builds two menu buttons that differ only in their button base. The holder base comes first, so
 * the action exists when the button takes its address; the drop-down control then wraps the
 * button's user control and shares the action's parameter control.
 */
#include "widgets/gui_param_drop_down_lists.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIImageParamDropDownList::CGUIImageParamDropDownList(ICaptureParam* param, System::ITimerProvider* timers)
    : CDropDownListActionHolder(nullptr, param), CGUIImageActionButton(&CDropDownListActionHolder::Get(), nullptr),
      m_dropDownControl(&GetUserControl(), &GetUserControl(), GetAction().GetControl(), timers)
{
    // The action was built with a null widget, before the button existed.
    GetAction().SetWidget(this);
}

CGUIImageParamDropDownList::~CGUIImageParamDropDownList() = default;

CGUIInvisibleParamDropDownList::CGUIInvisibleParamDropDownList(ICaptureParam* param, System::ITimerProvider* timers)
    : CDropDownListActionHolder(nullptr, param),
      CGUIInvisibleActionButton(&CDropDownListActionHolder::Get(), nullptr),
      m_dropDownControl(&GetUserControl(), &GetUserControl(), GetAction().GetControl(), timers)
{
    GetAction().SetWidget(this);
}

CGUIInvisibleParamDropDownList::~CGUIInvisibleParamDropDownList() = default;

} // namespace Orrin::DataModel::GUIWidgets

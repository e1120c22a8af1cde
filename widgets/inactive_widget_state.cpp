/*
 * Keeps a two-valued state in step with whether a widget is enabled, reading it again on each
 * change of the widget's own state value.
 */
#include "widgets/inactive_widget_state.h"

#include "gui/light_widget.h"

namespace Orrin::DataModel::GUIWidgets {

CInactiveWidgetState::CInactiveWidgetState(GUI::ILightWidget& widget)
    : Core::TValue<InactiveWidget::EStateValue>(InactiveWidget::kActive), m_widget(widget)
{
    m_widget.GetStateValue().GetValueChangedEvent().AddListener(&m_widgetStateListener);
    // The first reading is taken here, since the listener hears only later changes.
    Update();
}

CInactiveWidgetState::~CInactiveWidgetState()
{
    m_widget.GetStateValue().GetValueChangedEvent().RemoveListener(&m_widgetStateListener);
}

void CInactiveWidgetState::Update()
{
    SetValue(m_widget.IsEnabled() ? InactiveWidget::kActive : InactiveWidget::kInactive);
}

} // namespace Orrin::DataModel::GUIWidgets

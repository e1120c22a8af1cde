/*
 * Derives one display state from the widget and the pushed flag, and does so again whenever the
 * widget's state value or the flag changes.
 */
#include "widgets/pushable_widget_state.h"

#include "gui/light_widget.h"

namespace Orrin::DataModel::GUIWidgets {

CPushableWidgetState::CPushableWidgetState(GUI::ILightWidget& widget)
    : Core::TValue<PushableWidget::EStateValue>(PushableWidget::kNormal), m_widget(widget)
{
    m_widget.GetStateValue().GetValueChangedEvent().AddListener(&m_widgetStateListener);
    // The listener reports only later changes, so the first value is computed here.
    Update();
}

CPushableWidgetState::~CPushableWidgetState()
{
    m_widget.GetStateValue().GetValueChangedEvent().RemoveListener(&m_widgetStateListener);
}

void CPushableWidgetState::Update()
{
    PushableWidget::EStateValue value = PushableWidget::kNormal;
    if (!m_widget.IsEnabled())
        value = PushableWidget::kDisabled;
    else if (m_pushed)
        value = PushableWidget::kPushed;
    else if (m_widget.IsMouseOver())
        value = PushableWidget::kHovered;
    else if (m_widget.HasFocus())
        value = PushableWidget::kFocused;
    SetValue(value);
}

void CPushableWidgetState::SetPushed(bool pushed)
{
    if (pushed == m_pushed)
        return;
    // Update reads the flag, so it is set first; the event comes last so that its listeners find
    // flag and value in step.
    m_pushed = pushed;
    Update();
    m_pushedChangedEvent.Notify();
}

} // namespace Orrin::DataModel::GUIWidgets

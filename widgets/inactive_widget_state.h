// A two-valued look of display widgets: inactive while the widget is
// disabled, active otherwise. The value picks the image strip.
#pragma once

#include "core/command.h"
#include "core/events/value.h"

namespace Orrin::GUI {
class ILightWidget;
} // namespace Orrin::GUI

namespace Orrin::DataModel::GUIWidgets {

namespace InactiveWidget {

// Also the slots of the strips ("_disabled", "").
enum EStateValue : int
{
    kInactive = 0,
    kActive = 1,
};

} // namespace InactiveWidget

class CInactiveWidgetState : public Core::TValue<InactiveWidget::EStateValue>
{
public:
    // The widget is not owned and must outlive the state.
    explicit CInactiveWidgetState(GUI::ILightWidget& widget);
    ~CInactiveWidgetState() override;
    CInactiveWidgetState(const CInactiveWidgetState&) = delete;
    CInactiveWidgetState& operator=(const CInactiveWidgetState&) = delete;

    // The value-changed event fires only on a change.
    void Update();

private:
    GUI::ILightWidget& m_widget;
    Core::TCommandListener<Core::TCommand<CInactiveWidgetState>> m_widgetStateListener{&CInactiveWidgetState::Update,
                                                                                       this};
};

} // namespace Orrin::DataModel::GUIWidgets

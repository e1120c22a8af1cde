// The look of a widget the mouse can hold down: the widget's own state
// (disabled, hovered, focused, normal) with "pushed" added while its mouse
// control holds it. The value picks the widget's image; the pushed flag is
// published to skins. Whoever sets the flag calls Update and then raises the
// pushed-changed event (SetPushed does both).
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/value.h"

namespace Orrin::GUI {
class ILightWidget;
} // namespace Orrin::GUI

namespace Orrin::DataModel::GUIWidgets {

namespace PushableWidget {

// Also the slots of the state images ("_disabled", "", "_focus", "_hover",
// "_pushed").
enum EStateValue : int
{
    kDisabled = 0,
    kNormal = 1,
    kFocused = 2,
    kHovered = 3,
    kPushed = 4,
};

} // namespace PushableWidget

class CPushableWidgetState : public Core::TValue<PushableWidget::EStateValue>
{
public:
    // The widget is not owned and must outlive the state.
    explicit CPushableWidgetState(GUI::ILightWidget& widget);
    ~CPushableWidgetState() override;
    CPushableWidgetState(const CPushableWidgetState&) = delete;
    CPushableWidgetState& operator=(const CPushableWidgetState&) = delete;

    // Recomputes the value: disabled, else pushed, else hovered, else
    // focused, else normal. The value-changed event fires only on a change.
    void Update();

    bool IsPushed() const { return m_pushed; }
    // Nothing when the flag has that value already; else the flag, Update,
    // then the pushed-changed event.
    void SetPushed(bool pushed);
    Core::IEventProvider& GetPushedChangedEvent() { return m_pushedChangedEvent; }

private:
    GUI::ILightWidget& m_widget;
    bool m_pushed = false;
    Core::CEventProvider m_pushedChangedEvent;
    Core::TCommandListener<Core::TCommand<CPushableWidgetState>> m_widgetStateListener{&CPushableWidgetState::Update,
                                                                                       this};
};

} // namespace Orrin::DataModel::GUIWidgets

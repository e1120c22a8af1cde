// The platform's check box (or push-on/push-off button) as a native widget.
// A click goes to the events handler the derived class supplies, then the
// clicked event is raised; the native state has toggled by then.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/text/char_string.h"
#include "gui/button_events_handler.h"
#include "gui/macos/widget.h"

namespace Orrin::GUI::Widgets {

class CCheckBoxBase : public CWidget
{
public:
    CCheckBoxBase();
    ~CCheckBoxBase() override;

    // A stored title is not applied: callers set it after creation.
    bool DoCreate(IWidget* parent) override;
    // Applied at once when created.
    void SetPushLike(bool pushLike);
    void SetText(const char* text);
    bool IsChecked() const;
    void SetChecked(bool checked);
    Core::IEventProvider& GetClickedEvent() { return m_clickedEvent; }

    // The handler of clicks. Named apart from the widget's own events
    // handler, whose name it would otherwise hide with another type.
    virtual IButtonEventsHandler* GetButtonEventsHandler() = 0;

private:
    void HandleClick();
    void ApplyStyle();

    Core::CEventProvider m_clickedEvent;
    Core::TCommand<CCheckBoxBase> m_clickCommand;
    id m_actionTarget = nil;
    bool m_pushLike = false;
    Core::CCharString m_title;
};

} // namespace Orrin::GUI::Widgets

// A native drop-down list that announces each choice the user makes through
// its selection-changed event; choices made from code raise nothing.
// Listeners read the new choice with GetSelectedItem.
#pragma once

#include "core/events/event_provider.h"
#include "gui/macos/drop_down_list_widget_base.h"

namespace Orrin::GUI::Widgets {

class CDropDownList : public CDropDownListWidgetBase
{
public:
    class CDropDownListEventsHandler : public IDropDownListEventsHandler
    {
    public:
        void OnBeginSelectionChange() override {}
        void OnSelectionChanged(int) override { m_selectionChanged.Notify(); }
        void OnEndSelectionChange() override {}
        Core::IEventProvider& GetEventProvider() { return m_selectionChanged; }

    private:
        Core::CEventProvider m_selectionChanged;
    };

    CDropDownList() = default;
    ~CDropDownList() override = default;

    IDropDownListEventsHandler* GetDropDownEventsHandler() override { return &m_eventsHandler; }
    Core::IEventProvider& GetSelectionChangedEvent() { return m_eventsHandler.GetEventProvider(); }

private:
    CDropDownListEventsHandler m_eventsHandler;
};

} // namespace Orrin::GUI::Widgets

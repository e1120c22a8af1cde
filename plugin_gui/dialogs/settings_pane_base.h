// What the pages of the plug-in settings dialog share: a scrolling pane whose
// document is a light-widget host on a transparent, not hit-testable root.
// Native controls are created in the host, labels are light widgets of its
// root. The page builds its content when the pane's view is created and
// tears it down when the view goes. Main thread only.
#pragma once

#include <memory>

#include "gui/macos/light_widget_adapter.h"
#include "gui/macos/scrollable_pane.h"
#include "gui/text_light_widget.h"
#include "gui/widget_events_target.h"

namespace Orrin::Audio::Plugin {

class CSettingsPaneBase : public GUI::Widgets::CScrollablePane
{
public:
    ~CSettingsPaneBase() override;
    CSettingsPaneBase(const CSettingsPaneBase&) = delete;
    CSettingsPaneBase& operator=(const CSettingsPaneBase&) = delete;

    GUI::IWidgetEventsTarget& GetEventsHandler() override { return m_events; }
    GUI::CLightWidgetAdapter& GetHost() { return m_host; }

protected:
    CSettingsPaneBase();

    // True when the content was built.
    virtual bool OnWidgetCreated(const GUI::IWindowCreateEvent& event) = 0;
    virtual void OnWidgetDestroying() = 0;
    // A label in the pane's font, shown by the host's root (not owned by it).
    void ShowLabel(GUI::LightWidgets::CTextLightWidget& label);

private:
    class CEvents : public GUI::CWidgetEventsTarget
    {
    public:
        CEvents(CSettingsPaneBase& pane, GUI::IWidgetEventsTarget& wrapped) : CWidgetEventsTarget(wrapped), m_pane(pane)
        {
        }
        bool OnCreate(const GUI::IWindowCreateEvent& event) override;
        void OnDestroy(const GUI::IEvent& event) override;

    private:
        CSettingsPaneBase& m_pane;
    };

    CEvents m_events;
    GUI::CLightWidgetAdapter m_host;
};

} // namespace Orrin::Audio::Plugin

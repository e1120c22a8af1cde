/*
 * Ties a settings page to its pane's view events, so that the page's content is built after the
 * pane's own creation has succeeded and torn down before the pane's own cleanup.
 */
#include "plugin_gui/dialogs/settings_pane_base.h"

#include "graphics/2d_empty_graphics.h"
#include "graphics/widgets/graphics_light_widget.h"

namespace Orrin::Audio::Plugin {

// The wrapped handler is asked from CScrollablePane by name, as this class's override returns
// m_events, which is still being constructed.
CSettingsPaneBase::CSettingsPaneBase()
    : m_events(*this, CScrollablePane::GetEventsHandler()),
      m_host(new GUI::LightWidgets::CGraphicsLightWidget(new Graphics::C2DEmptyGraphics(true, false), 1), 1)
{
}

CSettingsPaneBase::~CSettingsPaneBase()
{
    SetContent(nullptr, false);
}

void CSettingsPaneBase::ShowLabel(GUI::LightWidgets::CTextLightWidget& label)
{
    m_host.GetRootLightWidget()->AddChild(&label, 0, nullptr);
}

bool CSettingsPaneBase::CEvents::OnCreate(const GUI::IWindowCreateEvent& event)
{
    if (!CWidgetEventsTarget::OnCreate(event))
        return false;
    return m_pane.OnWidgetCreated(event);
}

void CSettingsPaneBase::CEvents::OnDestroy(const GUI::IEvent& event)
{
    m_pane.OnWidgetDestroying();
    CWidgetEventsTarget::OnDestroy(event);
}

} // namespace Orrin::Audio::Plugin

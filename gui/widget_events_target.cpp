/*
 * An event without a native part ends here and never reaches the owner's default handling.
 */
#include "gui/widget_events_target.h"

#include "gui/native_event.h"

namespace Orrin::GUI {

void CNativeWidgetEventsHandler::OnUnhandledEvent(const IEvent& event)
{
    if (INativeEvent* native = event.GetNativeEvent())
        m_owner.ProcessNativeEvent(*native);
}

} // namespace Orrin::GUI

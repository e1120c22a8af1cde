#include "gui/native_targets.h"

#include "gui/native_event.h"

namespace Orrin::GUI {
namespace {

// Events the system made itself have no native part: nothing to hand back.
void HandToPlatform(IWindowProc& owner, const IEvent& event)
{
    if (INativeEvent* native = event.GetNativeEvent())
        owner.ProcessNativeEvent(*native);
}

} // namespace

bool CNativeMouseTarget::OnLeftDoubleClick(const IMouseEvent& event)
{
    Process(event);
    return false;
}

bool CNativeMouseTarget::OnMouseDrag(const IMouseEvent& event)
{
    Process(event);
    return false;
}

void CNativeMouseTarget::Process(const IEvent& event)
{
    HandToPlatform(m_owner, event);
}

void CNativeKeyboardTarget::Process(const IEvent& event)
{
    HandToPlatform(m_owner, event);
}

} // namespace Orrin::GUI

#include "datamodel/objects/action.h"

namespace Orrin::DataModel::Objects {

void CAction::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_enabledChangedEvent.Notify();
}

void CAction::Execute()
{
    if (!m_enabled || !m_command.Get())
        return;
    // What runs may end this action: a script removing the item it belongs to.
    const Core::CLifeline::CWatch watch(m_lifeline);
    BeginRun();
    if (watch.IsGone())
        return;
    // A listener of the start may have taken the command away.
    if (Core::ICommand* command = m_command.Get())
        command->Execute();
    if (!watch.IsGone())
        EndRun();
}

void CAction::BeginRun()
{
    if (m_runningCount++ == 0)
        m_runningEvent.Notify();
}

void CAction::EndRun()
{
    if (--m_runningCount == 0)
        m_runningEvent.Notify();
}

} // namespace Orrin::DataModel::Objects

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
    Core::ICommand* command = m_command.Get();
    if (!m_enabled || !command)
        return;
    BeginRun();
    command->Execute();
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

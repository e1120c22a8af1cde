/*
 * Connect is the one path for binding, re-binding and unbinding; the constructor and destructor go
 * through it too.
 */
#include "datamodel/values/action_control.h"

namespace Orrin::DataModel::Controls {

CActionControl::CActionControl(Objects::IConstAction* action)
{
    Connect(action);
}

CActionControl::~CActionControl()
{
    Disconnect();
}

bool CActionControl::IsEnabled() const
{
    return m_action && m_action->IsEnabled();
}

void CActionControl::Connect(Objects::IConstAction* action)
{
    // Read while the old action is still bound, to compare with the new one below.
    const bool wasEnabled = IsEnabled();
    // The old listeners go first, so binding the same action again does not register the relays
    // twice.
    if (m_action)
    {
        m_action->GetEnabledChangedEvent().RemoveListener(&m_enabledRelay);
        m_action->GetInfo().GetChangedEvent().RemoveListener(&m_infoRelay);
    }
    m_action = action;
    if (!m_action)
        return;
    m_action->GetEnabledChangedEvent().AttachListener(&m_enabledRelay);
    m_action->GetInfo().GetChangedEvent().AttachListener(&m_infoRelay);
    m_connectionChangedEvent.Notify();
    if (IsEnabled() != wasEnabled)
        m_enabledChangedEvent.Notify();
    m_actionChangedEvent.Notify();
}

} // namespace Orrin::DataModel::Controls

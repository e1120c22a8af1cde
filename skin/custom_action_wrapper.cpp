#include "skin/custom_action_wrapper.h"

namespace Orrin::AppEngine {

CCustomActionWrapper::CCustomActionWrapper(ICustomAction* action) : m_action(action)
{
    SetCommand(&m_runCommand, false);
}

CCustomActionWrapper::~CCustomActionWrapper()
{
    RemoveEndListener();
    delete m_action;
    m_action = nullptr;
}

void CCustomActionWrapper::RemoveEndListener()
{
    if (m_endListener == nullptr)
        return;
    if (m_endProvider != nullptr)
        m_endProvider->RemoveListener(m_endListener);
    delete m_endListener;
    m_endListener = nullptr;
    m_endProvider = nullptr;
}

void CCustomActionWrapper::Disconnect()
{
    RemoveEndListener();
    if (m_action != nullptr)
        m_action->Disconnect();
}

void CCustomActionWrapper::RunCustomAction()
{
    if (m_action == nullptr)
        return;
    Core::IEventProvider* provider = m_action->GetEndEventProvider();
    if (provider != nullptr && m_endListener == nullptr)
    {
        m_endListener = new CListener(&CCustomActionWrapper::OnCustomActionEnded, this);
        m_endProvider = provider;
        provider->AttachListener(m_endListener);
    }
    // The pending run is counted before the action starts: an action that
    // reports its end while Execute is still on the stack must not leave the
    // wrapper running for ever.
    if (m_endListener != nullptr)
    {
        ++m_pendingRuns;
        BeginRun();
    }
    m_action->Execute();
}

void CCustomActionWrapper::OnCustomActionEnded()
{
    // An end without a pending run (a spurious or repeated report) is ignored.
    if (m_endListener != nullptr && m_pendingRuns > 0)
    {
        --m_pendingRuns;
        EndRun();
    }
}

} // namespace Orrin::AppEngine

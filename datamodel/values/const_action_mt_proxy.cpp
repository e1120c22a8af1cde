#include "datamodel/values/const_action_mt_proxy.h"

#include "core/events/notify.h"

namespace Orrin::DataModel::Objects {

CConstActionMTProxy::CConstActionMTProxy(IConstAction& action, System::IThreadInvoker* userInterfaceInvoker,
                                         System::IThreadInvoker* actionInvoker)
    : m_userInterfaceInvoker(userInterfaceInvoker), m_actionInvoker(actionInvoker), m_action(&action),
      m_relay(std::make_shared<System::CPostedRelay>(std::initializer_list<Core::ICommand*>{&m_updateCommand}))
{
    RunOnActionThread(&Self::Attach);
    if (m_runningCount.load() != 0)
        m_runningChangedEvent.Notify();
}

CConstActionMTProxy::~CConstActionMTProxy()
{
    // Detached first, so that nothing posted is delivered into a proxy on
    // its way out.
    m_relay->Detach();
    RunOnActionThread(&Self::Detach);
}

void CConstActionMTProxy::RunOnActionThread(void (Self::*member)())
{
    Core::TCommand<Self> command(member, this);
    System::InvokeOrRunHere(*m_actionInvoker, command);
}

void CConstActionMTProxy::Execute()
{
    if (!m_enabled.load())
        return;
    RunningCountUp();
    m_actionInvoker->Invoke(&m_executeCommand, false);
    RunningCountDown();
}

void CConstActionMTProxy::UpdateValue()
{
    System::CScopedLock lock(m_lock);
    if (!m_updatesEnabled)
        return;
    if (m_enabledDirty.load())
    {
        const bool was = m_enabled.load();
        m_actionInvoker->Invoke(&m_refreshEnabledCommand, false);
        if (m_enabled.load() != was)
            m_enabledChangedEvent.Notify();
    }
    // A listener of the enabled event may have held updates back.
    if (m_infoDirty.load() && m_updatesEnabled)
    {
        m_actionInvoker->Invoke(&m_refreshInfoCommand, false);
        if (auto* infoEvent = dynamic_cast<Core::CEventProvider*>(&m_info.GetChangedEvent()))
            infoEvent->Notify();
    }
}

void CConstActionMTProxy::EnableUpdate(bool enabled)
{
    System::CScopedLock lock(m_lock);
    m_updatesEnabled = enabled;
}

void CConstActionMTProxy::RunningCountUp()
{
    if (m_runningCount.fetch_add(1) == 0)
        m_runningChangedEvent.Notify();
}

void CConstActionMTProxy::RunningCountDown()
{
    // A stop whose start the proxy never saw leaves the count at 0: a
    // negative count would read as running.
    int count = m_runningCount.load();
    do
    {
        if (count == 0)
            return;
    } while (!m_runningCount.compare_exchange_weak(count, count - 1));
    if (count == 1)
        m_runningChangedEvent.Notify();
}

void CConstActionMTProxy::Post(Core::ICommand& command)
{
    if (m_userInterfaceInvoker)
        System::CPostedRelay::Post(m_relay, *m_userInterfaceInvoker, command);
    else
        command.Execute();
}

void CConstActionMTProxy::Attach()
{
    using Listener = Core::TCommandListener<Core::TCommand<Self>>;
    m_runningListener = new Listener(&Self::OnActionRunningChanged, this);
    m_action->GetRunningChangedEvent().AddListener(m_runningListener);
    m_enabledListener = new Listener(&Self::OnActionEnabledChanged, this);
    m_action->GetEnabledChangedEvent().AddListener(m_enabledListener);
    m_infoListener = new Listener(&Self::OnActionInfoChanged, this);
    m_action->GetInfo().GetChangedEvent().AddListener(m_infoListener);

    RefreshInfo();
    // The copy starts from the action's state: a proxy that said enabled for
    // a disabled action would let its users run it.
    RefreshEnabled();
    if (m_action->IsRunning())
        m_runningCount.fetch_add(1);
}

void CConstActionMTProxy::Detach()
{
    m_action->GetRunningChangedEvent().RemoveListener(m_runningListener, true);
    m_action->GetEnabledChangedEvent().RemoveListener(m_enabledListener, true);
    m_action->GetInfo().GetChangedEvent().RemoveListener(m_infoListener, true);
}

void CConstActionMTProxy::RefreshInfo()
{
    // Cleared before the copy: a change landing after it marks it again.
    m_infoDirty.store(false);
    // The copy announces itself when UpdateValue has finished with it, on
    // the user-interface thread.
    auto* infoEvent = dynamic_cast<Core::CEventProvider*>(&m_info.GetChangedEvent());
    if (infoEvent)
        infoEvent->EnableNotifications(false);
    const IConstActionInfo& info = m_action->GetInfo();
    m_info.SetNames(info);
    m_info.AttachObjectsFactory(info.GetObjectsFactory(), false);
    if (infoEvent)
        infoEvent->EnableNotifications(true);
}

void CConstActionMTProxy::RefreshEnabled()
{
    m_enabledDirty.store(false);
    m_enabled.store(m_action->IsEnabled());
}

void CConstActionMTProxy::ExecuteAction()
{
    m_executing.store(true);
    m_action->Execute();
    m_executing.store(false);
}

void CConstActionMTProxy::OnActionRunningChanged()
{
    // The proxy's own executions are counted by Execute.
    if (m_executing.load())
        return;
    Post(m_action->IsRunning() ? m_runningCountUpCommand : m_runningCountDownCommand);
}

void CConstActionMTProxy::OnActionEnabledChanged()
{
    m_enabledDirty.store(true);
    if (m_userInterfaceInvoker)
        System::CPostedRelay::PostMerged(m_relay, *m_userInterfaceInvoker, kUpdatePost);
    else
        UpdateValue();
}

void CConstActionMTProxy::OnActionInfoChanged()
{
    m_infoDirty.store(true);
    if (m_userInterfaceInvoker)
        System::CPostedRelay::PostMerged(m_relay, *m_userInterfaceInvoker, kUpdatePost);
    else
        UpdateValue();
}

} // namespace Orrin::DataModel::Objects

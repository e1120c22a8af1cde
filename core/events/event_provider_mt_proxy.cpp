/*
 * Carries source events over to the target thread. The constructor registers m_forwarder on the
 * source; each event then reaches OnSourceEvent, which notifies at once or queues m_renotifier,
 * whose execution calls the proxy's Notify. The destructor withdraws the registration by the same
 * route.
 */
#include "core/events/event_provider_mt_proxy.h"

namespace Orrin::DataModel {

namespace {

class CListenerRegistration : public Core::ICommand
{
public:
    CListenerRegistration(Core::IEventProvider* source, Core::INotify* listener, bool attach)
        : m_source(source), m_listener(listener), m_attach(attach)
    {
    }

    void Execute() override
    {
        if (m_attach)
            m_source->AttachListener(m_listener);
        else
            m_source->RemoveListener(m_listener);
    }

private:
    Core::IEventProvider* m_source;
    Core::INotify* m_listener;
    bool m_attach;
};

} // namespace

CEventProviderMTProxy::CEventProviderMTProxy(Core::IEventProvider* source, System::IThreadInvoker* targetInvoker,
                                             System::IThreadInvoker* sourceInvoker)
    : m_sourceInvoker(sourceInvoker), m_targetInvoker(targetInvoker), m_source(source),
      m_forwarder(&CEventProviderMTProxy::OnSourceEvent, this),
      m_renotifier(&Core::INotify::Notify, static_cast<Core::INotify*>(this))
{
    // Done in the body, once both commands are built, because an event may arrive as soon as the
    // forwarder is attached.
    RunOnSourceThread(true);
}

CEventProviderMTProxy::~CEventProviderMTProxy()
{
    // A source invoker that can no longer reach its thread must not leave the
    // listener registered on the source, which would then call a destroyed
    // proxy: it is removed here instead.
    if (!RunOnSourceThread(false) && m_source)
        m_source->RemoveListener(&m_forwarder);
}

bool CEventProviderMTProxy::RunOnSourceThread(bool attach)
{
    if (!m_source)
        return true;
    auto* command = new CListenerRegistration(m_source, &m_forwarder, attach);
    if (!m_sourceInvoker)
    {
        // With no invoker to hand the command to, it is run and deleted here.
        command->Execute();
        delete command;
        return true;
    }
    return m_sourceInvoker->Invoke(command, true);
}

void CEventProviderMTProxy::OnSourceEvent()
{
    // The queued command is a member reused for every event, so three source events queue the same
    // pointer three times and nothing is allocated for them here.
    if (!m_targetInvoker || m_targetInvoker->IsInvokerThread())
        Notify();
    else
        m_targetInvoker->InvokeAsync(&m_renotifier, false);
}

} // namespace Orrin::DataModel

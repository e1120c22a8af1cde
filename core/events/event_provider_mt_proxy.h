// CEventProviderMTProxy listens to a provider that lives on one thread and
// re-fires each of its events on another thread through that thread's
// invoker: every source event becomes one later notification of the proxy's
// listeners on the target thread (queued events are not coalesced). Without a
// target invoker, or when the source notifies on the target thread, the proxy
// notifies at once.
//
// The forwarding listener is attached and removed on the source's thread,
// synchronously through the source invoker, so a plain single-thread source
// needs no lock. Destroy a proxy on the target thread once the commands its
// target invoker still holds have run or been discarded: a queued
// re-notification refers to the proxy. An owner that cannot wait for that
// gives the proxy a CRelayedThreadInvoker over the target and detaches it
// before the proxy goes.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "core/events/mt_event_provider.h"
#include "core/system/thread_invoker.h"

namespace Orrin::DataModel {

class CEventProviderMTProxy : public System::CMTEventProvider
{
public:
    // `targetInvoker` may be null; a null source invoker registers on the
    // calling thread.
    CEventProviderMTProxy(Core::IEventProvider* source, System::IThreadInvoker* targetInvoker,
                          System::IThreadInvoker* sourceInvoker);
    ~CEventProviderMTProxy() override;

private:
    void OnSourceEvent();
    // Attaches or removes the forwarding listener on the source's thread.
    bool RunOnSourceThread(bool attach);

    System::IThreadInvoker* m_sourceInvoker;
    System::IThreadInvoker* m_targetInvoker;
    Core::IEventProvider* m_source;
    Core::TCommandListener<Core::TCommand<CEventProviderMTProxy>> m_forwarder;
    Core::TCommand<Core::INotify> m_renotifier;
};

} // namespace Orrin::DataModel

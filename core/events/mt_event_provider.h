// CMTEventProvider: an event provider whose listener list is guarded by a
// recursive lock, for values and objects used from several threads. The lock
// is held for each list operation and for the whole notification pass, so
// listeners run under it: they may add or remove listeners of the same
// provider, while another thread that adds, removes or notifies waits until
// the pass is over. Listeners must therefore never wait for another thread
// that uses the same provider.
#pragma once

#include "core/events/event_provider.h"
#include "core/system/critical_section.h"

namespace Orrin::System {

class CMTEventProvider : public Core::CEventProvider
{
public:
    void AddListener(Core::INotify* listener) override;
    void AttachListener(Core::INotify* listener) override;
    void RemoveListener(Core::INotify*& listener, bool deleteIt) override;
    void RemoveListener(Core::INotify* listener) override;
    void Notify() override;

protected:
    CCriticalSection m_lock;
};

} // namespace Orrin::System

// CMTEventProvider: an event provider whose listener list is guarded by a
// recursive lock, for values and objects used from several threads. The lock
// is held for each list operation and for the whole notification pass, so
// listeners run under it: they may add or remove listeners of the same
// provider, while another thread that adds, removes or notifies waits until
// the pass is over. Listeners must therefore never wait for another thread
// that uses the same provider.
//
// NotifyWithoutWaiting is for the audio thread, which must not wait: when
// another thread holds the lock, the pass is left to that thread, which runs
// it once its own operation is over.
#pragma once

#include <atomic>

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
    void NotifyWithoutWaiting();

protected:
    CCriticalSection m_lock;

private:
    // Unlocks, then runs the passes asked for meanwhile by threads that found
    // the lock held.
    void Unlock();
    std::atomic<bool> m_pending{false};
};

} // namespace Orrin::System

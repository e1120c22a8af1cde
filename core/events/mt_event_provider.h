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
#include "core/system/lifeline.h"

namespace Orrin::System {

class CMTEventProvider : public Core::CEventProvider
{
public:
    CMTEventProvider() = default;
    // A listener of its own pass, or one deleted by RemoveListener, may
    // destroy it: the lock each call in progress holds is let go here, and
    // the calls end without it.
    ~CMTEventProvider() override;
    CMTEventProvider(const CMTEventProvider&) = delete;
    CMTEventProvider& operator=(const CMTEventProvider&) = delete;

    void AddListener(Core::INotify* listener) override;
    void AttachListener(Core::INotify* listener) override;
    void RemoveListener(Core::INotify*& listener, bool deleteIt) override;
    void RemoveListener(Core::INotify* listener) override;
    void Notify() override;
    void NotifyWithoutWaiting();
    // Passes on other threads watch the lifeline: a watch kept on it from
    // this thread would race them.
    Core::CLifeline* GetLifeline() override { return nullptr; }

protected:
    CCriticalSection m_lock;

private:
    // Unlocks, then runs the passes asked for meanwhile by threads that found
    // the lock held.
    void Unlock();
    // Runs `call` with the lock held; false when it destroyed this.
    template <typename Call>
    bool Held(Call&& call);
    std::atomic<bool> m_pending{false};
    // Calls in progress (under the lock), each holding it once.
    int m_holds = 0;
    Core::CLifeline m_lifeline;
};

} // namespace Orrin::System

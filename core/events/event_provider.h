// The single-thread event provider: a list of listeners called in the order in
// which they were added. A provider is itself a listener, so providers chain:
// registering provider B on provider A makes every event of A an event of B.
//
// While a listener's call is in progress the provider never calls it again;
// listeners may add and remove listeners (themselves included) from inside
// their call. A nested Notify of the same provider shares the outer pass's
// cursor: it runs to the end of the list and the outer pass then stops.
// Notify allocates nothing, so a provider may notify on the audio thread.
// Not synchronized: a provider belongs to one thread.
#pragma once

#include "core/events/listener_list.h"
#include "core/events/notify.h"

namespace Orrin::Core {

class CEventProvider : public IEventProvider, public virtual INotify
{
public:
    CEventProvider();
    ~CEventProvider() override;
    CEventProvider(const CEventProvider&) = delete;
    CEventProvider& operator=(const CEventProvider&) = delete;

    // A null listener is ignored.
    void AddListener(INotify* listener) override;
    void AttachListener(INotify* listener) override;
    // Without deleteIt, removes the first registration of the listener. With
    // deleteIt, removes every registration (none may outlive the listener),
    // deletes the listener and nulls the pointer, also when it was not
    // registered. A null listener does nothing.
    void RemoveListener(INotify*& listener, bool deleteIt) override;
    void RemoveListener(INotify* listener) override;
    CLifeline* GetLifeline() override { return &m_listeners.GetLifeline(); }

    void Notify() override;

    // While disabled, notifications are dropped, not deferred.
    virtual void EnableNotifications(bool enable);
    bool AreNotificationsEnabled() const { return m_enabled; }

    int GetListenerCount() const { return m_listeners.GetCount(); }
    bool HasListeners() const { return m_listeners.GetCount() > 0; }

private:
    using CList = Detail::TListenerList<INotify>;

    CList m_listeners;
    CList::SCursor m_cursor; // one per provider, shared by nested passes
    bool m_enabled = true;
};

} // namespace Orrin::Core

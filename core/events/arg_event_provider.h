// An event provider whose events carry an argument (an invalidated rectangle, a
// mouse event). Listeners are called in the order in which they were added, a
// listener whose call is in progress is skipped, and, being itself a listener,
// the provider relays an argument event to its own listeners.
//
// Unlike CEventProvider every pass keeps its own cursor: a nested Notify with
// another argument does not cut the outer pass short, so each listener sees
// each argument once. Removing listeners during a pass is safe.
// Not synchronized: a provider belongs to one thread.
#pragma once

#include "core/events/listener_list.h"
#include "core/events/notify.h"

namespace Orrin::Core {

template <typename A>
class TArgEventProvider : public TIArgEventProvider<A>, public virtual TIArgNotify<A>
{
public:
    using IListener = TIArgNotify<A>;

    TArgEventProvider() = default;
    TArgEventProvider(const TArgEventProvider&) = delete;
    TArgEventProvider& operator=(const TArgEventProvider&) = delete;

    // A null listener is ignored.
    void AddListener(IListener* listener) override
    {
        if (listener)
            m_listeners.Append(listener);
    }

    void AttachListener(IListener* listener) override { AddListener(listener); }

    // As CEventProvider: with deleteIt every registration goes, the listener is
    // deleted and the pointer nulled; without, the first registration goes.
    void RemoveListener(IListener*& listener, bool deleteIt) override
    {
        m_listeners.Remove(listener, deleteIt);
    }

    void RemoveListener(IListener* listener) override
    {
        if (listener)
            m_listeners.RemoveFirst(listener);
    }

    void Notify(A argument) override
    {
        typename CList::SCursor cursor;
        typename CList::CCursorScope scope(m_listeners, cursor);
        cursor.next = m_listeners.First();
        while (m_listeners.Step(cursor, [&argument](IListener* listener) {
            listener->Notify(argument);
        })) {
        }
    }

    int GetListenerCount() const { return m_listeners.GetCount(); }
    bool HasListeners() const { return m_listeners.GetCount() > 0; }

private:
    using CList = Detail::TListenerList<IListener>;

    CList m_listeners;
};

} // namespace Orrin::Core

/*
 * Runs each base operation between Lock and Unlock, inside Held, which reports whether the call
 * destroyed the provider; Unlock also runs the passes requested through m_pending.
 */
#include "core/events/mt_event_provider.h"

namespace Orrin::System {

CMTEventProvider::~CMTEventProvider()
{
    // Deletion from a Notify nested in another finds m_holds at 2 and releases both levels, since
    // neither call will reach Unlock.
    for (; m_holds > 0; --m_holds)
        m_lock.Unlock();
}

template <typename Call>
bool CMTEventProvider::Held(Call&& call)
{
    ++m_holds;
    const Core::CLifeline::CWatch watch(m_lifeline);
    call();
    // The count went with the object, so it must not be decremented.
    if (watch.IsGone())
        return false;
    --m_holds;
    return true;
}

void CMTEventProvider::AddListener(Core::INotify* listener)
{
    m_lock.Lock();
    if (Held([&] { CEventProvider::AddListener(listener); }))
        Unlock();
}

void CMTEventProvider::AttachListener(Core::INotify* listener)
{
    m_lock.Lock();
    if (Held([&] { CEventProvider::AttachListener(listener); }))
        Unlock();
}

// Deleting the listener may destroy this (a listener that owns its provider).
void CMTEventProvider::RemoveListener(Core::INotify*& listener, bool deleteIt)
{
    m_lock.Lock();
    if (Held([&] { CEventProvider::RemoveListener(listener, deleteIt); }))
        Unlock();
}

void CMTEventProvider::RemoveListener(Core::INotify* listener)
{
    m_lock.Lock();
    if (Held([&] { CEventProvider::RemoveListener(listener); }))
        Unlock();
}

void CMTEventProvider::Notify()
{
    m_lock.Lock();
    // Cleared before the pass, so a request made during it sets the flag again and gets a pass of
    // its own.
    m_pending.store(false);
    if (Held([this] { CEventProvider::Notify(); }))
        Unlock();
}

void CMTEventProvider::NotifyWithoutWaiting()
{
    // Asked before trying: a holder that unlocks after a failed try sees it.
    m_pending.store(true);
    if (m_lock.TryLock())
        Unlock();
}

void CMTEventProvider::Unlock()
{
    for (;;)
    {
        while (m_pending.exchange(false))
            if (!Held([this] { CEventProvider::Notify(); }))
                return;
        m_lock.Unlock();
        // A request may land after the last exchange but before the release; if TryLock fails, the
        // new holder's Unlock picks it up.
        if (!m_pending.load() || !m_lock.TryLock())
            return;
    }
}

} // namespace Orrin::System

#include "core/events/mt_event_provider.h"

namespace Orrin::System {

void CMTEventProvider::AddListener(Core::INotify* listener)
{
    m_lock.Lock();
    CEventProvider::AddListener(listener);
    Unlock();
}

void CMTEventProvider::AttachListener(Core::INotify* listener)
{
    m_lock.Lock();
    CEventProvider::AttachListener(listener);
    Unlock();
}

void CMTEventProvider::RemoveListener(Core::INotify*& listener, bool deleteIt)
{
    m_lock.Lock();
    CEventProvider::RemoveListener(listener, deleteIt);
    Unlock();
}

void CMTEventProvider::RemoveListener(Core::INotify* listener)
{
    m_lock.Lock();
    CEventProvider::RemoveListener(listener);
    Unlock();
}

void CMTEventProvider::Notify()
{
    m_lock.Lock();
    m_pending.store(false);
    CEventProvider::Notify();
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
            CEventProvider::Notify();
        m_lock.Unlock();
        if (!m_pending.load() || !m_lock.TryLock())
            return;
    }
}

} // namespace Orrin::System

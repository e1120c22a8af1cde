#include "core/events/mt_event_provider.h"

namespace Orrin::System {

CMTEventProvider::~CMTEventProvider()
{
    for (; m_passes > 0; --m_passes)
        m_lock.Unlock();
}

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
    if (NotifyLocked())
        Unlock();
}

bool CMTEventProvider::NotifyLocked()
{
    ++m_passes;
    const Core::CLifeline::CWatch watch(m_lifeline);
    CEventProvider::Notify();
    if (watch.IsGone())
        return false;
    --m_passes;
    return true;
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
            if (!NotifyLocked())
                return;
        m_lock.Unlock();
        if (!m_pending.load() || !m_lock.TryLock())
            return;
    }
}

} // namespace Orrin::System

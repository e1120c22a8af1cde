#include "core/events/mt_event_provider.h"

namespace Orrin::System {

void CMTEventProvider::AddListener(Core::INotify* listener)
{
    CScopedLock lock(m_lock);
    CEventProvider::AddListener(listener);
}

void CMTEventProvider::AttachListener(Core::INotify* listener)
{
    CScopedLock lock(m_lock);
    CEventProvider::AttachListener(listener);
}

void CMTEventProvider::RemoveListener(Core::INotify*& listener, bool deleteIt)
{
    CScopedLock lock(m_lock);
    CEventProvider::RemoveListener(listener, deleteIt);
}

void CMTEventProvider::RemoveListener(Core::INotify* listener)
{
    CScopedLock lock(m_lock);
    CEventProvider::RemoveListener(listener);
}

void CMTEventProvider::Notify()
{
    CScopedLock lock(m_lock);
    CEventProvider::Notify();
}

} // namespace Orrin::System

/*
 * Forwards registrations to the listener list and walks that list in Notify with the one cursor
 * registered here for good.
 */
#include "core/events/event_provider.h"

namespace Orrin::Core {

CEventProvider::CEventProvider()
{
    m_listeners.Register(m_cursor);
}

CEventProvider::~CEventProvider() = default;

void CEventProvider::AddListener(INotify* listener)
{
    if (listener)
        m_listeners.Append(listener);
}

void CEventProvider::AttachListener(INotify* listener)
{
    AddListener(listener);
}

void CEventProvider::RemoveListener(INotify*& listener, bool deleteIt)
{
    m_listeners.Remove(listener, deleteIt);
}

void CEventProvider::RemoveListener(INotify* listener)
{
    if (listener)
        m_listeners.RemoveFirst(listener);
}

void CEventProvider::Notify()
{
    if (!m_enabled)
        return;
    // With listeners A, B, C and a nested Notify from A, the inner pass skips busy A, calls B and
    // C, and leaves the cursor at the end.
    m_cursor.next = m_listeners.First();
    while (m_listeners.Step(m_cursor, [](INotify* listener) { listener->Notify(); })) {
    }
}

void CEventProvider::EnableNotifications(bool enable)
{
    m_enabled = enable;
}

} // namespace Orrin::Core

#include "core/system/locked_list.h"

namespace Orrin::System {

CLockedList::~CLockedList()
{
    CScopedLock lock(m_lock);
    // Each object is taken off before it is deleted: its destructor removes
    // itself from this list.
    while (!m_objects.empty())
    {
        GUI::IObjectAdapter* object = m_objects.front();
        m_objects.remove(object);
        object->Detach();
        delete object;
    }
}

void CLockedList::Add(GUI::IObjectAdapter* object)
{
    CScopedLock lock(m_lock);
    m_objects.push_back(object);
}

void CLockedList::Remove(GUI::IObjectAdapter* object)
{
    CScopedLock lock(m_lock);
    m_objects.remove(object);
}

int CLockedList::GetCount()
{
    CScopedLock lock(m_lock);
    return static_cast<int>(m_objects.size());
}

} // namespace Orrin::System

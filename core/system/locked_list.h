// CLockedList: a list of objects guarded by its own lock, holding the live
// native widget adapters. Adapters add themselves when constructed and remove
// themselves when destroyed; those still in the list when it is destroyed (at
// module exit) are detached and deleted then.
#pragma once

#include <list>

#include "core/system/critical_section.h"
#include "core/system/object_adapter.h"

namespace Orrin::System {

class CLockedList
{
public:
    CLockedList() = default;
    // Detaches and deletes every object still listed.
    ~CLockedList();
    CLockedList(const CLockedList&) = delete;
    CLockedList& operator=(const CLockedList&) = delete;

    void Add(GUI::IObjectAdapter* object);
    // Removes every occurrence.
    void Remove(GUI::IObjectAdapter* object);
    int GetCount();

private:
    CCriticalSection m_lock;
    std::list<GUI::IObjectAdapter*> m_objects; // not owned while the list lives
};

} // namespace Orrin::System

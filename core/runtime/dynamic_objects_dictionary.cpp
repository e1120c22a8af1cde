#include "core/runtime/dynamic_objects_dictionary.h"

#include <cstring>

#include "core/containers/iterators.h"

namespace Orrin::Runtime {

namespace {

constexpr std::size_t kInitialBuckets = 16;

// The object of an entry, for the object iterators.
struct CEntryObjectAccess
{
    template <typename R, typename E>
    static R Convert(E& element)
    {
        return *element.second->Get();
    }
};

char* CopyName(const char* name)
{
    const std::size_t length = std::strlen(name) + 1;
    char* copy = new char[length];
    std::memcpy(copy, name, length);
    return copy;
}

using CTable = CDynamicObjectsDictionary::CTable;

} // namespace

CDynamicObjectsDictionary::CDynamicObjectsDictionary() : m_table(kInitialBuckets)
{
    m_table.max_load_factor(1.0f);
}

CDynamicObjectsDictionary::~CDynamicObjectsDictionary()
{
    Clear();
}

IDynamicObject* CDynamicObjectsDictionary::Find(const char* name) const
{
    if (!name)
        return nullptr;
    const auto found = m_table.find(name);
    return found == m_table.end() ? nullptr : found->second->Get();
}

Containers::IIterator<IDynamicObject>* CDynamicObjectsDictionary::NewIterator() const
{
    return new Containers::TStdIterator<const CTable, IDynamicObject, CEntryObjectAccess>(m_table);
}

Containers::IConstIterator<IDynamicObject>* CDynamicObjectsDictionary::NewConstIterator() const
{
    return new Containers::TStdConstIterator<CTable, IDynamicObject, CEntryObjectAccess>(m_table);
}

Containers::IConstValueIterator<const char*>* CDynamicObjectsDictionary::NewNamesIterator() const
{
    return new Containers::TStdConstValueIterator<CTable, const char*, Containers::TStdPairFirstValueAccess>(m_table);
}

void CDynamicObjectsDictionary::Clear()
{
    for (auto& [name, holder] : m_table)
    {
        NotifyRemoved(name, *holder);
        delete holder;
        delete[] name;
    }
    m_table.clear();
}

bool CDynamicObjectsDictionary::Add(const char* name, IDynamicObject* object, bool owned)
{
    // The holder takes the object first, so a refusal deletes an owned one.
    CHolder* holder = new CHolder(object, owned);
    // A null name could never be found again, and an entry without an object
    // has nothing to iterate over: both are refused like a taken name.
    if (!name || !object)
    {
        delete holder;
        return false;
    }
    // One hash: the insertion itself finds a taken name.
    char* key = CopyName(name);
    const auto [inserted, added] = m_table.emplace(key, holder);
    if (!added)
    {
        delete[] key;
        delete holder;
        return false;
    }
    Entry entry{inserted->first, object};
    m_addedEvent.Notify(entry);
    return true;
}

void CDynamicObjectsDictionary::Remove(const char* name)
{
    if (!name)
        return;
    const auto found = m_table.find(name);
    if (found == m_table.end())
        return;
    NotifyRemoved(found->first, *found->second);
    delete Erase(name);
}

IDynamicObject* CDynamicObjectsDictionary::Detach(const char* name, int& owned)
{
    if (!name)
        return nullptr;
    const auto found = m_table.find(name);
    if (found == m_table.end())
        return nullptr;
    owned = found->second->GetMode();
    IDynamicObject* object = found->second->Get();
    NotifyRemoved(found->first, *found->second);
    CHolder* holder = Erase(name);
    if (!holder)
        return nullptr; // a listener removed it meanwhile
    holder->Release();
    delete holder;
    return object;
}

void CDynamicObjectsDictionary::NotifyRemoved(const char* name, CHolder& holder)
{
    Entry entry{name, holder.Get()};
    m_removedEvent.Notify(entry);
}

CDynamicObjectsDictionary::CHolder* CDynamicObjectsDictionary::Erase(const char* name)
{
    // Looked up again: a listener may have changed the table meanwhile.
    const auto found = m_table.find(name);
    if (found == m_table.end())
        return nullptr;
    const char* key = found->first;
    CHolder* holder = found->second;
    m_table.erase(found);
    delete[] key;
    return holder;
}

} // namespace Orrin::Runtime

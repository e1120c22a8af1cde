#include "core/runtime/dynamic_object.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Orrin::Runtime {

namespace {

constexpr std::size_t kMinimumBuckets = 4;

std::size_t InitialBuckets(int expectedMembers)
{
    std::size_t buckets = kMinimumBuckets;
    while (buckets < static_cast<std::size_t>(expectedMembers > 0 ? expectedMembers : 0))
        buckets <<= 1;
    return buckets;
}

} // namespace

CDynamicObject::CDynamicObject() : CDynamicObject(0) {}

CDynamicObject::CDynamicObject(int expectedMembers) : m_members(InitialBuckets(expectedMembers))
{
    m_members.max_load_factor(1.0f);
    ResetRecent();
}

void CDynamicObject::ResetRecent()
{
    m_recentCount = static_cast<int>(std::min<std::size_t>(m_members.bucket_count(), kMaxRecent));
    for (SRecent& recent : m_recent)
    {
        recent.name.store(nullptr, std::memory_order_relaxed);
        recent.entry.store(nullptr, std::memory_order_relaxed);
    }
}

const CDynamicObject::CEntry* CDynamicObject::Find(const char* name) const
{
    if (!name)
        return nullptr;
    int slot = -1;
    for (int i = 0; i < m_recentCount; ++i)
    {
        if (m_recent[i].name.load(std::memory_order_relaxed) != name)
            continue;
        // Names are unique, so an entry whose name has the same text is the one.
        const CEntry* entry = m_recent[i].entry.load(std::memory_order_relaxed);
        if (entry && std::strcmp(entry->first, name) == 0)
            return entry;
        slot = i;
        break;
    }
    const auto found = m_members.find(name);
    if (found == m_members.end())
        return nullptr;
    const CEntry* entry = &*found;
    if (slot < 0)
    {
        // Round robin; two threads that pick the same slot at once only cost
        // each other a later hash.
        const unsigned next = m_recentNext.load(std::memory_order_relaxed);
        m_recentNext.store(next + 1, std::memory_order_relaxed);
        slot = static_cast<int>(next % static_cast<unsigned>(m_recentCount));
    }
    m_recent[slot].entry.store(entry, std::memory_order_relaxed);
    m_recent[slot].name.store(name, std::memory_order_relaxed);
    return entry;
}

CDynamicObject::~CDynamicObject()
{
    for (auto& member : m_members)
        delete member.second;
}

bool CDynamicObject::Insert(Core::IVoid* holder, const char* key)
{
    const std::size_t buckets = m_members.bucket_count();
    // One hash: the insertion itself finds a taken name.
    if (!m_members.emplace(key, holder).second)
    {
        delete holder;
        return false;
    }
    if (m_members.bucket_count() != buckets)
        ResetRecent();
    return true;
}

bool CDynamicObject::AddMember(Core::IVoid* holder, const char* name)
{
    if (!holder || !name || !*name)
    {
        delete holder;
        return false;
    }
    const std::size_t length = std::strlen(name) + 1;
    std::unique_ptr<char[]> copy(new char[length]);
    std::memcpy(copy.get(), name, length);
    if (!Insert(holder, copy.get()))
        return false;
    m_ownedNames.push_back(std::move(copy));
    return true;
}

bool CDynamicObject::AddStaticMember(Core::IVoid* holder, const char* staticName)
{
    if (!holder || !staticName || !*staticName)
    {
        delete holder;
        return false;
    }
    return Insert(holder, staticName);
}

const void* CDynamicObject::GetConstMember(const char* name) const
{
    const CEntry* entry = Find(name);
    if (!entry)
        return nullptr;
    const Core::IVoid* holder = entry->second;
    return holder->GetVoid();
}

void* CDynamicObject::GetMember(const char* name)
{
    const CEntry* entry = Find(name);
    return entry ? entry->second->GetVoid() : nullptr;
}

} // namespace Orrin::Runtime

#include "core/runtime/dynamic_object.h"

#include <cstring>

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
}

CDynamicObject::~CDynamicObject()
{
    for (auto& [name, holder] : m_members)
    {
        delete holder;
        delete[] name;
    }
}

bool CDynamicObject::AddMember(Core::IVoid* holder, const char* name)
{
    if (!holder || !name || !*name || m_members.find(name) != m_members.end())
    {
        delete holder;
        return false;
    }
    const std::size_t length = std::strlen(name) + 1;
    char* copy = new char[length];
    std::memcpy(copy, name, length);
    m_members.emplace(copy, holder);
    return true;
}

const void* CDynamicObject::GetConstMember(const char* name) const
{
    if (!name)
        return nullptr;
    const auto found = m_members.find(name);
    if (found == m_members.end())
        return nullptr;
    const Core::IVoid* holder = found->second;
    return holder->GetVoid();
}

void* CDynamicObject::GetMember(const char* name)
{
    if (!name)
        return nullptr;
    const auto found = m_members.find(name);
    return found == m_members.end() ? nullptr : found->second->GetVoid();
}

} // namespace Orrin::Runtime

#include "skin/action_factory_entry.h"

namespace Orrin::AppEngine {

bool CActionFactoryMap::Insert(const char* typeName, ICustomActionFactory* factory, bool owned,
                               CSkinModelFactory* owner)
{
    if (typeName == nullptr || typeName[0] == 0 || factory == nullptr || m_entries.count(typeName) != 0)
    {
        if (owned)
            delete factory;
        return false;
    }
    m_entries.emplace(typeName, std::make_unique<CActionFactoryEntry>(typeName, factory, owned, owner));
    return true;
}

bool CActionFactoryMap::Remove(const char* typeName)
{
    return typeName != nullptr && m_entries.erase(typeName) != 0;
}

const CActionFactoryEntry* CActionFactoryMap::Find(const char* typeName) const
{
    if (typeName == nullptr)
        return nullptr;
    const auto found = m_entries.find(typeName);
    return found != m_entries.end() ? found->second.get() : nullptr;
}

void CActionFactoryMap::CloneActionFactories(CActionFactoryMap& target, const CActionFactoryMap& source)
{
    for (const auto& [name, entry] : source.m_entries)
        if (ICustomActionFactory* clone = entry->GetFactory()->Clone())
            target.Insert(name.c_str(), clone, true, nullptr);
}

void CActionFactoryMap::CopyCustomActionFactoriesTo(ICustomAppModel& model) const
{
    for (const auto& [name, entry] : m_entries)
        model.AddCustomActionFactory(name.c_str(), entry->GetFactory(), false);
}

} // namespace Orrin::AppEngine

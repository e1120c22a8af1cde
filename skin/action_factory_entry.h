// The action types a skin model knows by name: each entry holds a factory,
// whether the entry owns it, and the skin model factory it creates actions
// for (none in entries made by cloning, which create nothing).
#pragma once

#include <memory>
#include <string>

#include <boost/unordered_map.hpp>

#include "core/ownership.h"
#include "core/text/char_string.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/custom_app_model.h"

namespace Orrin::AppEngine {

class CSkinModelFactory;

class CActionFactoryEntry
{
public:
    CActionFactoryEntry(const char* typeName, ICustomActionFactory* factory, bool owned, CSkinModelFactory* owner)
        : m_typeName(typeName), m_factory(factory, owned), m_owner(owner)
    {
    }
    CActionFactoryEntry(const CActionFactoryEntry&) = delete;
    CActionFactoryEntry& operator=(const CActionFactoryEntry&) = delete;

    const char* GetTypeName() const { return m_typeName; }
    ICustomActionFactory* GetFactory() const { return m_factory.Get(); }
    CSkinModelFactory* GetOwner() const { return m_owner; }

    // The full pass of one ACTION element of this type: the action is made,
    // and when its "id" is required wrapped, queued for linking and
    // registered. False without owner, without an action or without "id".
    bool CreateModelAction(const Containers::IConstNamedAttributes& attributes) const;
    // The declaration pass: a silent throw-away action whose look-ups become
    // requirements. False without owner or without an action.
    bool PreParseAction(const Containers::IConstNamedAttributes& attributes) const;

private:
    Core::CCharString m_typeName;
    // Creating actions changes the factory, not the entry.
    mutable Core::TOwnership<ICustomActionFactory> m_factory;
    CSkinModelFactory* m_owner;
};

// Type names are unique and compared exactly.
class CActionFactoryMap
{
public:
    CActionFactoryMap() = default;
    // Clones every factory of `other`, owned and without owner.
    CActionFactoryMap(const CActionFactoryMap& other) { CloneActionFactories(*this, other); }
    CActionFactoryMap& operator=(const CActionFactoryMap&) = delete;

    // False for a null or empty name and for a name already taken: the
    // newcomer is then deleted when it was handed over owned. A null factory
    // is refused the same way.
    bool Insert(const char* typeName, ICustomActionFactory* factory, bool owned, CSkinModelFactory* owner);
    // Deletes an owned factory; false when the name is unknown.
    bool Remove(const char* typeName);
    const CActionFactoryEntry* Find(const char* typeName) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    void Clear() { m_entries.clear(); }

    // A clone of every factory of `source` into `target`, owned, without
    // owner; null clones are skipped.
    static void CloneActionFactories(CActionFactoryMap& target, const CActionFactoryMap& source);
    // Hands every factory, not owned, to the model's AddCustomActionFactory.
    void CopyCustomActionFactoriesTo(ICustomAppModel& model) const;

private:
    boost::unordered_map<std::string, std::unique_ptr<CActionFactoryEntry>> m_entries;
};

} // namespace Orrin::AppEngine

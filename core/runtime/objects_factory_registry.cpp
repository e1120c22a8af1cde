/*
 * Maps a class GUID and an interface GUID, joined into one text key, to the creator registered for
 * that pair. Registration and lookup build the key with the same helper, so both agree on its
 * form, and the free functions at the end pass their arguments to one shared registry. Creation
 * finds the creator and hands it the original two texts.
 */
#include "core/runtime/objects_factory_registry.h"

#include <cstring>
#include <string>

namespace Orrin::Runtime {

namespace {

// Nothing is trimmed or normalised: GUIDs keep the letter case their declaring
// source chose, and the same GUID in another case is another key.
std::string MakeKey(const char* classGUID, const char* interfaceGUID)
{
    std::string key;
    // Two braced GUID texts of 38 characters and the dash make 77, so such a key needs no second
    // allocation.
    key.reserve(80);
    if (classGUID)
        key += classGUID;
    // Added even beside a null text, so the missing side still shows: "-X" and "X-" are different
    // keys.
    key += '-';
    if (interfaceGUID)
        key += interfaceGUID;
    return key;
}

} // namespace

CObjectsFactory::~CObjectsFactory()
{
    // The map holds bare pointers and would free only its own nodes, not these texts.
    for (auto& entry : m_creators)
        delete[] entry.first;
}

bool CObjectsFactory::Register(const char* classGUID, const char* interfaceGUID, IObjectFactory* creator)
{
    // A null creator would only turn a later CreateObject into a crash.
    if (!creator)
        return false;
    const std::string key = MakeKey(classGUID, interfaceGUID);
    if (m_creators.find(key.c_str()) != m_creators.end())
        return false;
    // The map keeps just the pointer, so the text must outlive the local string. Copying after
    // both refusals means a refused call leaves nothing to free.
    char* ownedKey = new char[key.size() + 1];
    std::memcpy(ownedKey, key.c_str(), key.size() + 1);
    m_creators.emplace(ownedKey, creator);
    return true;
}

IObjectFactory* CObjectsFactory::Find(const char* classGUID, const char* interfaceGUID) const
{
    const std::string key = MakeKey(classGUID, interfaceGUID);
    auto found = m_creators.find(key.c_str());
    return found == m_creators.end() ? nullptr : found->second;
}

bool CObjectsFactory::IsRegistered(const char* classGUID, const char* interfaceGUID) const
{
    return Find(classGUID, interfaceGUID) != nullptr;
}

void* CObjectsFactory::CreateObject(const char* classGUID, const char* interfaceGUID) const
{
    IObjectFactory* creator = Find(classGUID, interfaceGUID);
    // The creator compares the GUIDs itself, so null can also come from a registered creator that
    // refuses them.
    return creator ? creator->CreateObject(classGUID, interfaceGUID) : nullptr;
}

CObjectsFactory& GetObjectsFactory()
{
    // Being local, it is constructed by the first call, even one from a static initializer in
    // another source file.
    static CObjectsFactory registry;
    return registry;
}

bool RegisterObjectFactory(const char* classGUID, const char* interfaceGUID, IObjectFactory* creator)
{
    return GetObjectsFactory().Register(classGUID, interfaceGUID, creator);
}

bool IsObjectRegistered(const char* classGUID, const char* interfaceGUID)
{
    return GetObjectsFactory().IsRegistered(classGUID, interfaceGUID);
}

void* CreateObject(const char* classGUID, const char* interfaceGUID)
{
    return GetObjectsFactory().CreateObject(classGUID, interfaceGUID);
}

} // namespace Orrin::Runtime

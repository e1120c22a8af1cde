/*
 * Presents one named metadata item as an object whose members are created on request by the
 * metadata factory, and fills a dictionary with such proxies for saving or loading. A proxy caches
 * its members by interface GUID and gives them back in its destructor, which therefore still needs
 * the factory. Both directions share one pass, which differs in the interface it asks for and the
 * policy question it puts.
 */
#include "skin/metadata_item_persistent_proxy.h"

#include <memory>

#include "core/serialization/value_serializable.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::AppEngine {

CMetadataItemPersistentProxy::CMetadataItemPersistentProxy(const Runtime::INamedObjectsFactory& metadata,
                                                           const char* itemName)
    : m_metadata(metadata), m_itemName(itemName)
{
}

CMetadataItemPersistentProxy::~CMetadataItemPersistentProxy()
{
    // The cache key doubles as the GUID that DeleteObject needs; null entries stand for members
    // the factory did not create.
    for (const auto& [guid, member] : m_members)
        if (member)
            m_metadata.DeleteObject(member, guid.c_str());
}

// A failed creation is cached too, as null, so the factory is asked once per GUID. Callers must
// not free the pointer: it belongs to the proxy and lasts as long as the proxy does.
const void* CMetadataItemPersistentProxy::GetConstMember(const char* name) const
{
    if (name)
    {
        const auto found = m_members.find(name);
        if (found != m_members.end())
            return found->second;
    }
    void* member = m_metadata.CreateObject(m_itemName.GetString(), name, nullptr);
    if (name && *name)
        m_members.emplace(name, member);
    else if (member)
    {
        // Without a GUID to give it back under later, it would leak.
        m_metadata.DeleteObject(member, name);
        member = nullptr;
    }
    return member;
}

void* CMetadataItemPersistentProxy::GetMember(const char* name) { return const_cast<void*>(GetConstMember(name)); }

namespace {

enum class EDirection { kSave, kLoad };

// True when at least one item went in; false also when there are no names to walk or the policy
// turns every item down.
bool AddItems(const Runtime::INamedObjectsFactory& metadata, Runtime::IDynamicObjectsDictionary& items,
              const Containers::IConstNamedAttributes* context, const DataModel::IDataModelPersistencyPolicy* policy,
              EDirection direction)
{
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(metadata.CreateNamesIterator());
    if (!names)
        return false;
    const char* valueGUID = direction == EDirection::kSave
                                ? Runtime::GetInterfaceGUID<Serialization::IValueSerializable>()
                                : Runtime::GetInterfaceGUID<Serialization::IValueDeSerialize>();
    bool added = false;
    for (names->First(); !names->IsEnd(); names->Next())
    {
        const char* name = names->GetValue();
        // Asked before the proxy exists, so a refused item costs no object creation. Without a
        // policy nothing is refused here.
        if (policy)
        {
            const bool admitted = direction == EDirection::kSave
                                      ? policy->ShouldSaveMetadataItem(context, metadata, name)
                                      : policy->ShouldLoadMetadataItem(context, metadata, name);
            if (!admitted)
                continue;
        }
        auto proxy = std::make_unique<CMetadataItemPersistentProxy>(metadata, name);
        // Besides testing for the interface this fills the proxy's cache, so a later request for
        // the same GUID gets this very object.
        if (!proxy->GetMember(valueGUID))
            continue;
        // Saving has a second question, about the item's own info. That info may be null when the
        // item offers none, and the policy is asked all the same.
        if (policy && direction == EDirection::kSave)
        {
            const auto* info = static_cast<const DataModel::IConstObjectInfo*>(
                proxy->GetMember(Runtime::GetInterfaceGUID<DataModel::IConstObjectInfo>()));
            if (!policy->ShouldSaveObject(context, info))
                continue;
        }
        if (items.Add(name, proxy.release(), true))
            added = true;
    }
    return added;
}

} // namespace

bool AddSavableMetadataItems(const Runtime::INamedObjectsFactory& metadata, Runtime::IDynamicObjectsDictionary& items,
                             const Containers::IConstNamedAttributes* context,
                             const DataModel::IDataModelPersistencyPolicy* policy)
{
    return AddItems(metadata, items, context, policy, EDirection::kSave);
}

bool AddLoadableMetadataItems(const Runtime::INamedObjectsFactory& metadata, Runtime::IDynamicObjectsDictionary& items,
                              const Containers::IConstNamedAttributes* context,
                              const DataModel::IDataModelPersistencyPolicy* policy)
{
    return AddItems(metadata, items, context, policy, EDirection::kLoad);
}

} // namespace Orrin::AppEngine

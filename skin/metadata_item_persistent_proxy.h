// One metadata item seen as a model object, so that a model state captures
// and applies metadata with the machinery it uses for model values. The proxy
// asks the metadata for the item's interfaces on demand and remembers every
// answer, null ones included; it gives each object it obtained back to the
// metadata when destroyed.
//
// The two fill functions put a proxy, owned, into a temporary dictionary for
// every item that may be saved (AddSavableMetadataItems) or loaded
// (AddLoadableMetadataItems) under the persistency policy (null: all) and the
// context (null allowed); each answers whether it added any.
#pragma once

#include <string>

#include <boost/unordered_map.hpp>

#include "core/containers/named_attributes.h"
#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/text/char_string.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/values/data_model_persistency_policy.h"

namespace Orrin::AppEngine {

class CMetadataItemPersistentProxy : public Runtime::IDynamicObject
{
public:
    // The metadata is not owned and must outlive the proxy.
    CMetadataItemPersistentProxy(const Runtime::INamedObjectsFactory& metadata, const char* itemName);
    CMetadataItemPersistentProxy(const CMetadataItemPersistentProxy&) = delete;
    CMetadataItemPersistentProxy& operator=(const CMetadataItemPersistentProxy&) = delete;
    ~CMetadataItemPersistentProxy() override;

    // Both the same: the metadata's object for the item and the interface.
    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;

private:
    mutable boost::unordered_map<std::string, void*> m_members;
    const Runtime::INamedObjectsFactory& m_metadata;
    Core::CCharString m_itemName;
};

bool AddSavableMetadataItems(const Runtime::INamedObjectsFactory& metadata, Runtime::IDynamicObjectsDictionary& items,
                             const Containers::IConstNamedAttributes* context,
                             const DataModel::IDataModelPersistencyPolicy* policy);
bool AddLoadableMetadataItems(const Runtime::INamedObjectsFactory& metadata, Runtime::IDynamicObjectsDictionary& items,
                              const Containers::IConstNamedAttributes* context,
                              const DataModel::IDataModelPersistencyPolicy* policy);

} // namespace Orrin::AppEngine

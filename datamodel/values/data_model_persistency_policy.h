// The policy that decides, when model objects are saved to or loaded from a
// data stream, whether an object's value and each of its metadata items take
// part. Decisions depend on the object's metadata and on the stream's
// applicative context ("Preset", "Undo", ...). Passing no policy means that
// everything is saved and loaded.
#pragma once

#include "core/containers/named_attributes.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::DataModel {

class IDataModelPersistencyPolicy
{
public:
    // `context` is the stream's context attributes and may be null; `info`
    // may be null (the object is then let through).
    virtual bool ShouldSaveMetadataItem(const Containers::IConstNamedAttributes* context,
                                        const Runtime::INamedObjectsFactory& metadata, const char* itemName) const = 0;
    virtual bool ShouldLoadMetadataItem(const Containers::IConstNamedAttributes* context,
                                        const Runtime::INamedObjectsFactory& metadata, const char* itemName) const = 0;
    virtual bool ShouldSaveObject(const Containers::IConstNamedAttributes* context,
                                  const IConstObjectInfo* info) const = 0;
    virtual bool ShouldLoadObject(const Containers::IConstNamedAttributes* context,
                                  const IConstObjectInfo* info) const = 0;
    virtual ~IDataModelPersistencyPolicy() = default;
};

} // namespace Orrin::DataModel

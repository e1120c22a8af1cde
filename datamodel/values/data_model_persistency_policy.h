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

// The system's policy. It reads these metadata items:
// - "persistent" (parameter): exactly 0 keeps the object out of every save
//   and load;
// - "persistence_context" (string): a context list; with an applicative
//   context set, the object is saved and loaded only when it matches;
// - "locked" (parameter): exactly 1 keeps the object's value when data is
//   loaded in a context where the lock applies; "locked" itself is neither
//   written nor read in such a context;
// - "lock_context" (string): the context list in which the lock applies,
//   "Preset" when absent.
// Without an "ApplicativeContext" attribute only "persistent" counts.
//
// A context list names applicative contexts separated by ';', optionally
// preceded by "+" (the rule applies in those) or "-" (in all others); items
// match whole. Stateless: callable from any thread.
class CDataModelPersistencyPolicy : public IDataModelPersistencyPolicy
{
public:
    // The one instance, made on first use and never destroyed.
    static IDataModelPersistencyPolicy* GetInstance();

    // An empty list matches nothing, the list "-" every context.
    static bool MatchesContext(const char* applicativeContext, const char* contexts);
    // Whether a lock in this metadata applies in the context's applicative
    // context; false without context or applicative context.
    static bool IsLockApplied(const Containers::IConstNamedAttributes* context,
                              const Runtime::INamedObjectsFactory& metadata);

    bool ShouldSaveMetadataItem(const Containers::IConstNamedAttributes* context,
                                const Runtime::INamedObjectsFactory& metadata, const char* itemName) const override;
    bool ShouldLoadMetadataItem(const Containers::IConstNamedAttributes* context,
                                const Runtime::INamedObjectsFactory& metadata, const char* itemName) const override;
    bool ShouldSaveObject(const Containers::IConstNamedAttributes* context,
                          const IConstObjectInfo* info) const override;
    bool ShouldLoadObject(const Containers::IConstNamedAttributes* context,
                          const IConstObjectInfo* info) const override;
};

} // namespace Orrin::DataModel

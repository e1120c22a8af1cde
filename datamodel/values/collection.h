// A counted list of items that skins publish as a model object: readers follow
// its count, writers set it.
//
// A change of the count is told twice: the count-changing event carries the
// new count before any item is built or removed, the count-changed event
// follows once the items have been rebuilt. Listeners that hold on to items
// let go of those above the new count at the first and pick up the new ones
// at the second.
#pragma once

#include "core/containers/vector_views.h"
#include "core/events/notify.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/object_info.h"
#include "datamodel/values/collection_item.h"

namespace Orrin::DataModel {

// Disconnecting a collection disconnects its items; the model does it when
// it disconnects itself.
class IConstCollection : public virtual Containers::IConstCount, public virtual Core::IDisconnect
{
public:
    virtual ~IConstCollection() = default;
    // Handed out from const collections too: listening does not change them.
    virtual Core::TIArgEventProvider<int>& GetCountChangingEvent() const = 0;
    virtual Core::IEventProvider& GetCountChangedEvent() const = 0;
    // The item at `index` (from 0), or null when there is none.
    virtual ICollectionItem* GetItem(int index) = 0;
    // Builds the prototype item that the model's scripts are compiled
    // against; false when it could not be built.
    virtual bool Prepare() = 0;
};

class ICollection : public virtual IConstCollection, public virtual Containers::ICount
{
public:
    // The info of the object that publishes the count (a skin's "C.count"),
    // which decides whether a loaded state may set the count; null when the
    // count has no object of its own.
    virtual const IConstObjectInfo* GetCountInfo() const = 0;
};

} // namespace Orrin::DataModel

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::IConstCollection>
{
    static constexpr const char* kName = "IConstCollection";
    static constexpr const char* kGUID = "{678763D0-382C-4946-A1B9-5F13ACD72127}";
};

template <>
struct TTypeIdentity<DataModel::ICollection>
{
    static constexpr const char* kName = "ICollection";
    static constexpr const char* kGUID = "{933F7F5A-E9E7-41f1-BD26-D139A3175F33}";
};

} // namespace Orrin::Runtime

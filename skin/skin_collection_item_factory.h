// What a collection object asks of the factory that turns its recorded
// content into items: slots by index, filled one item at a time. The
// collection brackets every change with BeginUpdate and EndUpdate, grows the
// slots before it creates items and shrinks them after it took them out.
#pragma once

#include "core/containers/named_attributes.h"
#include "core/containers/vector_views.h"
#include "datamodel/values/collection_item.h"

namespace Orrin::AppEngine {

class ISkinModel;

class ISkinCollectionItemFactory : public virtual Containers::IConstCount
{
public:
    virtual void BeginUpdate() = 0;
    // The slots from this index on are empty.
    virtual int GetFilledCount() const = 0;
    // `delta` more empty slots when it is 1 or more, else nothing.
    virtual void Grow(int delta) = 0;
    // The item is stored in slot `index` whatever the result says, unless the
    // update's budget refuses it: the slot stays empty, as do the ones after.
    // Items are built from the first empty slot on.
    virtual bool CreateItem(int index, const char* name, const Containers::IConstNamedAttributes& attributes) = 0;
    // The same for the prototype item, built in pre-compile mode.
    virtual bool CreatePrototype(int index, const char* name,
                                 const Containers::IConstNamedAttributes& attributes) = 0;
    // Empties the slot and hands its item to the caller, who deletes it;
    // null for an index beyond the slots.
    virtual DataModel::ICollectionItem* DetachItem(int index) = 0;
    virtual DataModel::ICollectionItem* GetItem(int index) = 0;
    // `-delta` fewer trailing slots when `delta` is negative, else nothing.
    virtual void Shrink(int delta) = 0;
    virtual void EndUpdate(bool relayout) = 0;
    // The model that receives the items' objects.
    virtual ISkinModel* GetTargetModel() = 0;
};

} // namespace Orrin::AppEngine

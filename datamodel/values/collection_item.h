// One item of a collection: the objects one repetition of the collection's
// content built, found by their names within the item.
#pragma once

#include "core/events/notify.h"
#include "core/runtime/dynamic_object.h"

namespace Orrin::DataModel {

class ICollectionItem : public virtual Core::IDisconnect
{
public:
    // The object named "<item name>.<name>", or null.
    virtual Runtime::IDynamicObject* FindObject(const char* name) = 0;
};

} // namespace Orrin::DataModel

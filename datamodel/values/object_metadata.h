// Single items of a model object's metadata, read through the named-objects
// factory of its info. Each item is asked for by name and interface, read,
// and handed back to the factory at once.
#pragma once

#include "datamodel/objects/object_info.h"

namespace Orrin::DataModel {

// True when the metadata holds a read-only parameter "is_reference" above 0:
// the object stands for another one, so a stored value updates the current
// value in place rather than replacing it by a new object. False without
// metadata or without the item.
bool IsObjectReference(const IConstObjectInfo& info);

} // namespace Orrin::DataModel

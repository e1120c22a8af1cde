// The common metadata items that the skin model, the plug-in core and the
// script filter put into a model object's metadata: the lock that keeps a
// value when presets are loaded, the flag that keeps an object out of saved
// data, and the applicative contexts in which either rule applies. The
// persistency policy reads them.
//
// Each adds one item to the set; a name the set already holds keeps its first
// item.
#pragma once

#include "datamodel/objects/mt_shared_metadata.h"

namespace Orrin::DataModel::Objects {

// A read-only "locked" parameter, always on.
void AddConstLockedProperty(CMTSharedMetadata& metadata);
// A writable "locked" parameter that users may switch.
void AddLockedProperty(CMTSharedMetadata& metadata, bool defaultValue);
// A read-only "persistent" parameter; off keeps the object out of saved data.
void AddPersistentProperty(CMTSharedMetadata& metadata, bool defaultValue);
// A writable "lock_context" string: the applicative contexts in which the
// lock applies ("Preset" when the item is absent).
void AddLockContextProperty(CMTSharedMetadata& metadata, const char* contexts);
// A read-only "persistence_context" string: the applicative contexts in which
// the object is saved and loaded ("-Preset;Init": all but presets and the
// default preset).
void AddPersistenceContextProperty(CMTSharedMetadata& metadata, const char* contexts);

} // namespace Orrin::DataModel::Objects

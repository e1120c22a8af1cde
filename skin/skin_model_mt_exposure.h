// Publishing the objects of one skin model in another that lives on another
// thread: the source model as one named object (a factory of cross-thread
// proxies over its objects, plus the model itself), and each of its exposed
// objects through a cross-thread proxy registered in the target. Also the
// removal of objects that one model took from another by name.
//
// Filters are name pattern sets; a null filter accepts every name.
#pragma once

#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/system/thread_invoker.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::AppEngine {

// Runs on the target's thread and waits for the source's thread while each
// proxy reads its first value. A source without a name is not published as
// an object and its objects keep their plain names. True when the published
// object and every proxy were registered.
bool ExposeObjectsWithMTProxies(ISkinModel& target, ISkinModel& source, const ISkinModelExposure* filter);

// Registers in `target` a cross-thread proxy of every object of `dictionary`
// whose "<prefix>.<name>" (the plain name for an empty prefix) the filter
// accepts. The proxy reads and writes the object through `sourceInvoker` and
// raises its events through the target's invoker. Objects of a kind without
// a proxy (groups, collections) are skipped without failing. True when every
// registration succeeded, also when there was none.
bool AddObjectsMTProxies(ISkinModel& target, const char* prefix, System::IThreadInvoker* sourceInvoker,
                         const Runtime::IConstDynamicObjectsDictionary& dictionary, const ISkinModelExposure* filter);

// Removes from the target every name of the source's all-objects dictionary,
// taken as it is (no prefix). The target's other objects stay. Both models
// must belong to one thread.
void RemoveSkinModelObjects(ISkinModel& target, ISkinModel& source);

// "<prefix>.<name>", or the name alone for a null or empty prefix.
Core::CCharString MakePrefixedObjectName(const char* prefix, const char* name);

} // namespace Orrin::AppEngine

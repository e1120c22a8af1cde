// The skin model as other objects see it: found by identifier (a worker model
// names the model it runs) and asked for its services. Declared here, below
// the skin library, so that lookups can name its interface.
#pragma once

#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/runtime/type_info.h"
#include "core/system/thread_invoker.h"

namespace Orrin::AppEngine {

class ISkinModel
{
public:
    // The invoker given to the model's constructor: it runs commands on the
    // model's own thread.
    virtual System::IThreadInvoker* GetThreadInvoker() = 0;
    // Every object of the model by name, exposed or not.
    virtual Runtime::IDynamicObjectsDictionary& GetAllObjects() = 0;
    virtual ~ISkinModel() = default;
};

} // namespace Orrin::AppEngine

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<AppEngine::ISkinModel>
{
    static constexpr const char* kName = "ISkinModel";
    static constexpr const char* kGUID = "{B016A005-F4AF-4481-90F5-E26269045BAE}";
};

} // namespace Orrin::Runtime

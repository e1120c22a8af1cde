// What an action sees of the skin model while it connects: the objects
// registered under identifiers, and the model's thread and timers for
// actions that bring work back from threads of their own. Made on the stack
// for one connection.
#pragma once

#include "core/runtime/dynamic_object.h"
#include "core/system/thread_invoker.h"
#include "core/system/timer_provider.h"

namespace Orrin::AppEngine {

class IAppModelConnect
{
public:
    // The object registered under `identifier`, or null.
    virtual Runtime::IDynamicObject* FindObject(const char* identifier) = 0;
    // Commands handed to it run on the model's thread.
    virtual System::IThreadInvoker* GetThreadInvoker() = 0;
    virtual System::ITimerProvider* GetTimerProvider() = 0;
    virtual ~IAppModelConnect() = default;
};

} // namespace Orrin::AppEngine

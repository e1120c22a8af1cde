// IAppScriptEngineFactory: makes the script engine of a skin model, with the
// two switches the skin's attributes give.
#pragma once

#include "script/app_script_engine.h"

namespace Orrin::AppEngine {

// The two switches of a skin's script engine, taken from the skin's
// attributes; both on by default.
struct SScriptOptions
{
    bool useJIT = true;
    bool autoGarbageCollect = true;
    // What the engine's scripts count as running in (see
    // DataModel::CModelWork); null for any model.
    const void* modelKey = nullptr;
};

class IAppScriptEngineFactory
{
public:
    // A new engine, set up, owned by the caller; null when it cannot be set
    // up. Null options mean both switches on.
    virtual IAppScriptEngine* CreateScriptEngine(const SScriptOptions* options) = 0;
    virtual ~IAppScriptEngineFactory() = default;
};

} // namespace Orrin::AppEngine

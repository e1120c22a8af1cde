// Registers the threads script API with a script engine: the type "Thread"
// and the functions of the namespace "Thread" (CASScriptThread). Called once
// per engine while CASEngine::CreateEngine sets it up; the exception routines
// ("throw", "getExceptionInfo") are the SDK's, registered before it.
//
// Registered with native calling conventions only.
#pragma once

#include <angelscript.h>

namespace Orrin::AngelScriptEngine {

void RegisterThreadScriptAPI(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::AngelScriptEngine

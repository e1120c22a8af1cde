// Registers the threads script API with a script engine; called once per engine while
// CASEngine::CreateEngine sets it up.
#pragma once

#include <angelscript.h>

namespace Orrin::AngelScriptEngine {

// Registers nothing yet: the API comes with its own change.
void RegisterThreadScriptAPI(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::AngelScriptEngine

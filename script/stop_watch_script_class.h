// The script class "StopWatch": a reference-counted CPreciseCPUWatch that
// scripts create, start, stop and read ("elapsed", in milliseconds).
#pragma once

#include <angelscript.h>

namespace Orrin::System {

// Registered while a script engine is set up; results are not checked.
void RegisterStopWatchScriptClass(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::System

// The graphics script API, namespace "Orn::Graphics": skin scripts draw into
// the surface of the canvas being painted (GetCurrentContext) or into bitmaps
// they create or load, and save bitmaps as PNG files. Each script call is one
// call of the draw surface's interfaces. Nothing raises a script exception:
// failures are null handles or false. Linking this library installs it as
// the "Orn::Graphics" module of CASEngine::RegisterModule.
#pragma once

#include <angelscript.h>

namespace Orrin::Graphics {

// Registers the module with the native or the generic calling convention
// (UseGenericCallingConvention decides) and leaves the engine's default
// namespace global. Not guarded against a second call on the same engine.
void RegisterGraphicsScriptAPI(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::Graphics

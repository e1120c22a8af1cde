// The graphics script API, namespace "Orn::Graphics": skin scripts draw into
// the surface of the canvas being painted (GetCurrentContext) or into bitmaps
// they create or load, and save bitmaps as PNG files. Each script call is one
// call of the draw surface's interfaces. What the surface cannot draw (values
// that are not numbers, coordinates beyond its range, enumeration values it
// does not know, an unknown pixel format) raises a script exception and
// changes nothing; other failures are null handles or false. Linking this
// library installs it as the "Orn::Graphics" module of
// CASEngine::RegisterModule.
#pragma once

#include <angelscript.h>

namespace Orrin::Graphics {

// Registers the module with the native or the generic calling convention
// (UseGenericCallingConvention decides) and leaves the engine's default
// namespace global. Not guarded against a second call on the same engine.
void RegisterGraphicsScriptAPI(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::Graphics

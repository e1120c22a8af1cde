// The script library "OpenGL": the OpenGL 1.1 type aliases, constants and
// functions that skin scripts draw their 3D objects with. Everything goes into
// the engine's default namespace and lives in the engine; the library keeps no
// state. Linking this library installs it, from a static initializer, as the
// "OpenGL" module of CASEngine::RegisterModule, which registers it at most once
// per engine; a binary that never names the library links it whole.
#pragma once

#include <angelscript.h>

namespace Orrin::GUI::OpenGL {

// Registers the 14 aliases, the 572 constants and the functions: 187 with
// native calls, or 184 with generic calls when the library cannot call native
// functions. Not guarded against a second call on the same engine.
void RegisterOpenGLScriptLibrary(AngelScript::asIScriptEngine* engine);

// The same with the calling convention chosen by the caller.
void RegisterOpenGLScriptLibrary(AngelScript::asIScriptEngine* engine, bool generic);

} // namespace Orrin::GUI::OpenGL

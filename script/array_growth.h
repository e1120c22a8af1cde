// RegisterGeometricArrayGrowth: makes the array add-on's insertLast reserve
// room geometrically.
//
// The add-on grows an array by exactly one element per insertLast, copying
// the whole array each time, so filling one element by element takes time
// quadratic in its length. Once the add-on is registered, this points its
// insertLast at a method that first reserves the next power of two; the
// script API keeps its names and results. False when the add-on's
// insertLast was not found.
#pragma once

#include <angelscript.h>

namespace Orrin::AngelScriptEngine {

bool RegisterGeometricArrayGrowth(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::AngelScriptEngine

// RegisterGeometricArrayGrowth: makes the array add-on's growing methods
// (insertLast, both insertAt, resize) reserve room geometrically.
//
// The add-on grows an array to exactly the size asked, copying the whole
// array each time, so filling one element by element takes time quadratic in
// its length. Once the add-on is registered, this points those methods at
// ones that first reserve the next power of two when the array at most
// doubles; the script API keeps its names and results. False when one of
// those methods was not found.
#pragma once

#include <angelscript.h>

namespace Orrin::AngelScriptEngine {

bool RegisterGeometricArrayGrowth(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::AngelScriptEngine

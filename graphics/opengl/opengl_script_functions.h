// The OpenGL 1.1 functions of the script library "OpenGL": one table of
// script declarations, each with the OpenGL entry point for native calls and
// a wrapper for generic calls. A script call acts on the OpenGL context that
// is current on the calling thread.
//
// The four vector functions (glLightfv, glLightiv, glMaterialfv, glMaterialiv)
// take a script array in place of a pointer. An empty array raises "Index out
// of bounds"; an array shorter than OpenGL reads for the parameter name raises
// a script exception of its own; neither calls OpenGL.
//
// Scripts cannot set array pointers, so the calls that read client arrays
// (glEnableClientState, glArrayElement, glDrawArrays) raise a script
// exception instead of letting OpenGL read through a null pointer. Counts
// that would keep OpenGL busy for minutes are refused the same way: display
// list ranges beyond kMaxScriptDisplayListRange, evaluator meshes of more
// than kMaxScriptEvaluatorPoints points.
#pragma once

#include <angelscript.h>

#include <cstddef>
#include <span>

namespace Orrin::GUI::OpenGL {

struct SOpenGLScriptFunction
{
    const char* declaration; // "void glVertex3f (GLfloat x, GLfloat y, GLfloat z) "
    AngelScript::asSFuncPtr native;
    // Null for the functions left out of generic mode.
    AngelScript::asGENFUNC_t generic;
};

// All functions in registration order, those of native mode only included.
std::span<const SOpenGLScriptFunction> GetOpenGLScriptFunctions();

// The number of array elements OpenGL reads for a parameter name of the
// light and material vector functions.
std::size_t OpenGLParameterElementCount(unsigned parameterName);

// The script exception raised for an array shorter than that.
extern const char* const kShortOpenGLArrayException;

inline constexpr int kMaxScriptDisplayListRange = 65536;
inline constexpr long long kMaxScriptEvaluatorPoints = 1LL << 20;

// Needs the type aliases and the script-array add-on. Results are not
// examined: the engine's message callback reports a rejected declaration.
void RegisterOpenGLScriptFunctions(AngelScript::asIScriptEngine* engine, bool generic);

} // namespace Orrin::GUI::OpenGL

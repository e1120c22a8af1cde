// The OpenGL 1.1 tokens of the script library "OpenGL": one table of script
// declarations and values, each value a process-wide variable whose address
// the engine reads. Scripts see them read-only, as `const GLenum` or
// `const GLbitfield` globals.
#pragma once

#include <angelscript.h>

#include <cstdint>
#include <span>

namespace Orrin::GUI::OpenGL {

struct SOpenGLScriptConstant
{
    const char* declaration; // "const GLenum GL_ACCUM"
    std::uint32_t value;
};

// In registration order: the header's core tokens, its extension tokens, then
// the two aliases `GL_LOGIC_OP` and `GL_TEXTURE_COMPONENTS`.
std::span<const SOpenGLScriptConstant> GetOpenGLScriptConstants();

// Needs the aliases `GLenum` and `GLbitfield`. Results are not examined: the
// engine's message callback reports a rejected declaration.
void RegisterOpenGLScriptConstants(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::GUI::OpenGL

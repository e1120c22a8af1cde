/*
 * Hands a script engine the OpenGL type names, constants and functions in one pass. A static
 * initializer gives the one-argument entry point to CASEngine, which can later call it for an
 * engine; that overload picks the calling convention and passes on to the one that does the work.
 */
#include "graphics/opengl/opengl_script_library.h"

#include "graphics/opengl/opengl_script_constants.h"
#include "graphics/opengl/opengl_script_functions.h"
#include "script/as_engine.h"
#include "script/calling_convention.h"

namespace Orrin::GUI::OpenGL {

namespace {

void RegisterTypeAliases(AngelScript::asIScriptEngine* engine)
{
    // A typedef adds a name, not a type: to a script GLenum, GLbitfield and GLuint are all uint.
    static const char* const aliases[][2] = {
        {"GLenum", "uint"},      {"GLboolean", "uint8"}, {"GLbitfield", "uint"}, {"GLbyte", "int8"},
        {"GLshort", "int16"},    {"GLint", "int"},       {"GLsizei", "int"},     {"GLubyte", "uint8"},
        {"GLushort", "uint16"},  {"GLuint", "uint"},     {"GLfloat", "float"},   {"GLclampf", "float"},
        {"GLdouble", "double"},  {"GLclampd", "double"},
    };
    for (const auto& alias : aliases)
        engine->RegisterTypedef(alias[0], alias[1]);
}

// orrin_script lies below this library and reaches it through its module hook.
[[maybe_unused]] const bool s_installed =
    (AngelScriptEngine::CASEngine::SetModuleRegistration(
         AngelScriptEngine::CASEngine::EModule::kOpenGL,
         static_cast<AngelScriptEngine::CASEngine::ModuleRegistration>(&RegisterOpenGLScriptLibrary)),
     true);

} // namespace

void RegisterOpenGLScriptLibrary(AngelScript::asIScriptEngine* engine)
{
    RegisterOpenGLScriptLibrary(engine, AngelScriptEngine::UseGenericCallingConvention());
}

void RegisterOpenGLScriptLibrary(AngelScript::asIScriptEngine* engine, bool generic)
{
    if (!engine)
        return;
    // Aliases go first because the function declarations use names such as GLfloat, which the
    // engine must know to parse them.
    RegisterTypeAliases(engine);
    RegisterOpenGLScriptConstants(engine);
    RegisterOpenGLScriptFunctions(engine, generic);
}

} // namespace Orrin::GUI::OpenGL

/*
 * Gives the engine wrapper a factory whose compilers combine the wrapper's options with
 * process-wide extra flags.
 */
#include "script/jit/jit_installer.h"

#include <atomic>

#include "script/as_engine.h"
#include "script/jit/jit_compiler.h"

namespace jit {
namespace {

std::atomic<int> s_extraFlags{0};

AngelScript::asIJITCompiler* CreateJITCompiler(unsigned options)
{
    return new asCJITCompiler(static_cast<int>(options) | s_extraFlags.load());
}

} // namespace

void InstallJITCompiler(int extraFlags)
{
    // Stored first, so the factory's first compiler already has them.
    s_extraFlags.store(extraFlags);
    Orrin::AngelScriptEngine::CASEngine::SetJITCompilerFactory(&CreateJITCompiler);
}

} // namespace jit

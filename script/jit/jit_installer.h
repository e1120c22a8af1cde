// The one call that gives the script engine wrapper its JIT compiler. The
// wrapper's library sits below the JIT and never links it; a program (or test)
// that links both calls this once at start-up, and from then on every engine
// created with the JIT option compiles its scripts.
#pragma once

namespace jit {

// Installs the factory that makes an asCJITCompiler for each such engine, with
// the flags the wrapper asks for plus `extraFlags` (tests add
// asCJITCompiler::kCountExits). Calling it again replaces the extra flags.
void InstallJITCompiler(int extraFlags = 0);

} // namespace jit

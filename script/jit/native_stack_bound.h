// How deep compiled script functions may nest on the native stack. The VM
// keeps script frames on the heap, but a compiled function entering another
// compiled function directly adds a native frame per level, so recursion the
// VM runs would overflow the thread's stack. The routines that precede a
// direct entry ask here first; past the bound the callee is left to the VM.
#pragma once

namespace jit {

// True while the calling thread's stack has more than its reserve free below
// the caller. The reserve (a quarter of the stack, at least 64 KiB, at most
// 1 MiB, never more than half of the stack or of what was left at the
// thread's first call) is kept for what the deepest compiled level still
// calls: the engine, system functions, the VM itself.
bool NativeStackHasRoom();

} // namespace jit

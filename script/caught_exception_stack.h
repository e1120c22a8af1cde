// RestoreCaughtExceptionStack: keeps a frame that catches an exception from
// losing stack space.
//
// The VM resumes a catch with the frame's stack pointer where the exception
// left it: the arguments of a call that failed before it started (a method
// called through a null handle) stay pushed, and an outer frame that catches
// keeps the arguments of the call that raised. A loop that catches such an
// exception on every pass walks the stack pointer down past its block and
// writes over the heap. Called from a context's exception callback, this sets
// the catching frame's stack pointer back to the frame's own space, as it is
// between statements, where every catch begins. Its shape is that of an
// exception callback (the pointer is not used); every context that runs
// script code has it.
//
// It also keeps the engine from freeing objects twice: an instruction that
// raises where it stands (a division by zero, a null handle) is stepped over,
// so that the records of the instruction before it (a block's end, say)
// count as run when the engine unwinds the frame.
//
// A call of a registered method through a null handle is another matter: the
// VM keeps its own copy of the stack pointer across that call, with the
// arguments still pushed, and stores it over whatever the callback set. The
// catch block's first instruction, a JitEntry, is the next place the VM takes
// the stack pointer from the context again: marked there, the catch starts
// through EnterCatchBlock, which gives the frame its own space back. The JIT
// does the same in its code; engines without one use CatchEntryCompiler,
// which also takes out the JitEntries the library emitted that the try blocks
// do not need, so that interpreted code pays for none elsewhere.
#pragma once

#include <vector>

#include <angelscript.h>

namespace Orrin::AngelScriptEngine {

void RestoreCaughtExceptionStack(AngelScript::asIScriptContext* context, void* unused = nullptr);

// Whether a try of the raising call catches the exception `context` holds,
// looking no further than the call's own frames: an exception in a call nested
// in a script's call (exec, a sort's callback) ends that call, whatever try
// surrounds the outer one. The context's own WillExceptionBeCaught looks past.
bool CaughtInItsOwnCall(AngelScript::asIScriptContext* context);

// The JitEntry each catch block of `function` starts with (none when it was
// built without JIT instructions).
std::vector<AngelScript::asDWORD*> CatchBlockEntries(AngelScript::asIScriptFunction* function);

// Marks the catch blocks' JitEntries as ways into EnterCatchBlock. Whether the
// function has any.
bool MarkCatchBlockEntries(AngelScript::asIScriptFunction* function);

// The function the VM calls at a marked JitEntry.
void EnterCatchBlock(AngelScript::asSVMRegisters* registers, AngelScript::asPWORD entry);

// A JIT compiler that compiles nothing but the ways into catch blocks and
// drops the JitEntries the try blocks do not need.
AngelScript::asIJITCompiler& CatchEntryCompiler();

} // namespace Orrin::AngelScriptEngine

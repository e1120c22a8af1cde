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
// exception callback (the pointer is not used).
#pragma once

namespace AngelScript {
class asIScriptContext;
}

namespace Orrin::AngelScriptEngine {

void RestoreCaughtExceptionStack(AngelScript::asIScriptContext* context, void* unused = nullptr);

} // namespace Orrin::AngelScriptEngine

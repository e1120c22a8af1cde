// Calls between compiled script functions. A compiled caller lets the
// context set up the callee's frame, then enters the callee's code directly
// when it has some, and continues natively when the callee comes back to the
// caller's return point. Otherwise the caller leaves through its epilogue (a
// return without storing the registers, which the context already holds) and
// the VM runs the callee.
//
// A call site compiled before its callee holds two zero immediates and a
// pending call link in the compiler; the callee's compilation fills them.
// Until then the site leaves through the epilogue instead of calling 0.
#pragma once

#include <angelscript.h>

#include "script/jit/emitter.h"

class asCJITCompiler;

namespace AngelScript {
class asCScriptFunction;
} // namespace AngelScript

namespace jit {

// The epilogue shared by a function's exits: add rsp, 56; pop r15 and r14
// where the prologue saved them; pop rbp, rbx, r12, r13; ret. Written at the
// first exit, jumped to by the later ones.
struct EpilogueState
{
    assembler::Emitter* emitter;
    unsigned char* address = nullptr;
    bool used = false;
    // The prologue saved r14 and r15 (a loop keeps its index in r14).
    bool restoresIndexRegisters = false;
};

struct ScriptCallState
{
    assembler::Emitter* emitter;
    asCJITCompiler* compiler;
    unsigned char* callerEntry;                // the entry of the function being compiled
    const AngelScript::asDWORD* const* instruction; // the byte-code instruction being translated
    EpilogueState* epilogue;
};

// Calls the context's set-up of `callee` (InvokeScriptFunction). True when the
// callee is to be entered directly: direct calls are on and its byte code
// starts with a JitEntry; the code written then leaves through the epilogue
// when the set-up left the context inactive or the native stack is too deep.
bool EmitScriptCallSetup(ScriptCallState& state, AngelScript::asCScriptFunction* callee);

// Enters `callee`'s code: with its entry and resume address as constants when
// it is compiled already, else through a pending call link.
void EmitDirectScriptCall(ScriptCallState& state, AngelScript::asCScriptFunction* callee);

// Enters the compiled code of the function whose object `function` holds (not
// rdi, rsi or rax, which the call takes; its value is lost).
void EmitJitFunctionCall(ScriptCallState& state, assembler::Reg function);

// After a direct call: continues only when the context came back to `resume`
// (by default the instruction 8 bytes on) and has not finished; reloads the
// stack pointer and value register.
void EmitReturnCheck(ScriptCallState& state, const AngelScript::asDWORD* resume = nullptr);

void EmitExitToEpilogue(EpilogueState& epilogue);

} // namespace jit

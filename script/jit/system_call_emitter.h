// SystemCallEmitter: the code of a call from a compiled script function into a
// function the application registered. Either a direct System V call, with the
// arguments read from the VM stack, or the engine's own generic routine
// (CallSystemFunction), which handles every convention and argument kind.
//
// Around every call the emitter stores the VM state the engine may inspect,
// records the function being called in the context and afterwards hands
// control to the VM when the call raised an exception or asked to suspend.
// Call flags leave parts of that out (bit 0 the context bookkeeping and state
// test, 1 the null test of the object, 2 the suspend test, 3 the x87 reset,
// 4 the result store; bit 5 calls a method on a register's object through the
// engine).
#pragma once

#include <angelscript.h>

#include <functional>

#include "script/jit/emitter.h"

namespace AngelScript {
class asCScriptFunction;
struct asSSystemFunctionInterface;
} // namespace AngelScript

namespace jit {

class SystemCallEmitter
{
public:
    enum : int
    {
        kNoBookkeeping = 0x01,
        kNoNullTest = 0x02,
        kNoSuspendTest = 0x04,
        kNoFpuReset = 0x08,
        kNoResult = 0x10,
        kMethodThroughEngine = 0x20,
        // The caller tests the context's state itself after finishing the
        // instruction (ALLOC, which must store or free the new object first).
        kNoStateTest = 0x40,
    };
    // Direct-call modes: where the object goes among the arguments.
    enum Mode : int
    {
        kObjectFirst = 1,
        kObjectLast = 2,
        kNoObject = 3,
    };
    // Hands control to the VM at the current instruction, or the next one.
    using ExitHandler = std::function<void(assembler::JumpType condition, bool skipCurrent)>;

    SystemCallEmitter(assembler::Emitter& emitter, const AngelScript::asDWORD* const* currentInstruction, int baseFlags,
                      ExitHandler exit);

    // Chooses the way and writes the call. `object`, when given, holds the
    // object of a method of the object's own type; otherwise a method's object
    // is the VM stack's top. Throws the compile-time errors.
    void EmitSystemCall(AngelScript::asCScriptFunction* function, const assembler::Reg* object, int flags);

    void EmitDirectCall(AngelScript::asSSystemFunctionInterface& record, AngelScript::asCScriptFunction* function,
                        const assembler::Reg* object, int mode);
    void EmitGenericCall(AngelScript::asCScriptFunction* function, const assembler::Reg* object);
    void EmitEngineMethodCall(assembler::Reg object, AngelScript::asCScriptFunction* function);
    void EmitPreCall(AngelScript::asCScriptFunction* function);
    void EmitPostCall();

    // Whether the function goes the generic way.
    static bool NeedsGenericCall(const AngelScript::asSSystemFunctionInterface& record);

private:
    assembler::Emitter& m_emitter;
    const AngelScript::asDWORD* const* m_instruction;
    int m_baseFlags;
    ExitHandler m_exit;
    bool m_skipBookkeeping = false;
    bool m_checkObject = true;
    bool m_checkSuspend = true;
    bool m_handleResult = true;
    bool m_methodThroughEngine = false;
    bool m_testState = true;
};

} // namespace jit

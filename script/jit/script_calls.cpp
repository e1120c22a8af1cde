#include "script/jit/script_calls.h"

#include <as_scriptfunction.h>

#include "script/jit/byte_code.h"
#include "script/jit/engine_layout.h"
#include "script/jit/engine_routines.h"
#include "script/jit/jit_compiler.h"
#include "script/jit/register_numbers.h"

using namespace AngelScript;
using assembler::JumpType;
using assembler::MemRef;
using assembler::Reg;

namespace jit {
namespace {

using namespace regs;
// Bytes of scratch in a compiled function's native frame (the translator's).
constexpr int FrameScratch = 56;
// Byte offset of a JitEntry's pointer argument.
constexpr int JitEntryArgument = 4;

MemRef At(assembler::Emitter& e, uint8_t base, int32_t displacement, int width)
{
    MemRef memory(e, base, width);
    memory.displacement = displacement;
    return memory;
}

// `and` of a register with itself sets the flags as a test would.
void TestSelf(Reg reg)
{
    reg.AndReg(reg);
}

// Skips the epilogue exit when the flags say `condition`.
void ExitToEpilogueUnless(ScriptCallState& state, JumpType condition)
{
    unsigned char* slot = state.emitter->JumpShortForward(condition);
    EmitExitToEpilogue(*state.epilogue);
    state.emitter->ResolveShort(slot);
}

} // namespace

void EmitExitToEpilogue(EpilogueState& epilogue)
{
    assembler::Emitter& e = *epilogue.emitter;
    epilogue.used = true;
    if (epilogue.address != nullptr) {
        e.JumpTo(JumpType::Jump, epilogue.address);
        return;
    }
    epilogue.address = e.writePosition;
    Reg(e, Rsp, 64).AddImm(FrameScratch);
    if (epilogue.restoresIndexRegisters) {
        e.Pop(Reg(e, R15, 64));
        e.Pop(Reg(e, R14, 64));
    }
    e.Pop(Reg(e, Rbp, 64));
    e.Pop(Reg(e, Rbx, 64));
    e.Pop(Reg(e, R12, 64));
    e.Pop(Reg(e, R13, 64));
    e.Return();
}

bool EmitScriptCallSetup(ScriptCallState& state, asCScriptFunction* callee)
{
    assembler::Emitter& e = *state.emitter;
    Reg rdi(e, Rdi, 64);
    rdi.Load(At(e, Rbp, layout::RegistersContext, 64));
    e.CallWithArgs(reinterpret_cast<const void*>(&InvokeScriptFunction), "rp", &rdi, callee);

    asUINT length = 0;
    const asDWORD* byteCode = callee->GetByteCode(&length);
    const bool direct = (state.compiler->flags & asCJITCompiler::kNoDirectCalls) == 0 && byteCode != nullptr &&
                        length != 0 && Opcode(byteCode) == asBC_JitEntry;
    if (direct) {
        // The set-up may have failed (the context is no longer active) or the
        // native stack may be too deep for another level: the VM takes over.
        TestSelf(Reg(e, Rax, 32));
        ExitToEpilogueUnless(state, JumpType::NotZero);
    }
    return direct;
}

void EmitDirectScriptCall(ScriptCallState& state, asCScriptFunction* callee)
{
    assembler::Emitter& e = *state.emitter;
    Reg rdi(e, Rdi, 64);
    Reg rsi(e, Rsi, 64);
    Reg target(e, Rax, 64);
    rdi.MovFrom(Reg(e, Rbp, 64));

    const asDWORD* byteCode = callee->GetByteCode();
    const asPWORD resume = byteCode != nullptr ? PointerArgument(byteCode) : 0;
    const asJITFunction compiled = callee->scriptData != nullptr ? callee->scriptData->jitFunction : nullptr;
    if (resume != 0 && compiled != nullptr) {
        rsi.SetPointer(reinterpret_cast<const void*>(resume));
        target.SetPointer(reinterpret_cast<const void*>(compiled));
        state.compiler->AddDirectCallee(state.callerEntry, reinterpret_cast<const void*>(compiled));
    } else {
        unsigned char* argumentImmediate = rsi.SetImmPatchable(0);
        unsigned char* entryImmediate = target.SetImmPatchable(0);
        state.compiler->AddPendingCallLink(
            callee, asCJITCompiler::CallLink{state.callerEntry, entryImmediate, argumentImmediate});
        // A callee that never gets code leaves the call to the VM.
        TestSelf(target);
        ExitToEpilogueUnless(state, JumpType::NotZero);
    }
    const int stackBytes = e.PrepareCall("rr", &rdi, &rsi);
    e.CallReg(target);
    e.ReleaseStack(stackBytes);
}

void EmitJitFunctionCall(ScriptCallState& state, Reg function)
{
    assembler::Emitter& e = *state.emitter;
    if (function.number == Rdi || function.number == Rsi)
        throw 0;
    Reg rdi(e, Rdi, 64);
    Reg rsi(e, Rsi, 64);
    Reg target(e, Rax, 64);
    function.width = 64;
    rdi.MovFrom(Reg(e, Rbp, 64));
    function.Load(At(e, function.number, layout::FunctionScriptData, 64));
    rsi.Load(At(e, function.number, layout::ScriptDataByteCode, 64));
    rsi.Load(At(e, Rsi, JitEntryArgument, 64));
    target.Load(At(e, function.number, layout::ScriptDataJitFunction, 64));
    const int stackBytes = e.PrepareCall("rr", &rdi, &rsi);
    e.CallReg(target);
    e.ReleaseStack(stackBytes);
}

void EmitReturnCheck(ScriptCallState& state, const asDWORD* resume)
{
    assembler::Emitter& e = *state.emitter;
    if (resume == nullptr)
        resume = *state.instruction + 2;

    // A callee that came back normally left the program pointer at our return
    // point, the frame pointer at our frame and the context active. The frame
    // tells a recursive callee (the same function, so the same addresses)
    // that raised an exception or left for the VM right at that point from a
    // real return.
    Reg a(e, Rax, 64);
    a.SetPointer(resume);
    a.CompareMem(At(e, Rbp, layout::RegistersProgramPointer, 64));
    ExitToEpilogueUnless(state, JumpType::Zero);
    Reg(e, R12, 64).CompareMem(At(e, Rbp, layout::RegistersStackFramePointer, 64));
    ExitToEpilogueUnless(state, JumpType::Zero);

    // Only a callee that returned leaves the context active. A recursive
    // callee whose own call failed (stack overflow) stops at this same return
    // point with the exception set; going on would run on its cleaned-up frame.
    Reg b(e, Rax, 32);
    Reg c(e, Rcx, 64);
    b.SetImm(asEXECUTION_ACTIVE);
    c.Load(At(e, Rbp, layout::RegistersContext, 64));
    b.CompareMem(At(e, Rcx, layout::ContextState, 32));
    ExitToEpilogueUnless(state, JumpType::Zero);

    Reg(e, R13, 64).Load(At(e, Rbp, layout::RegistersStackPointer, 64));
    Reg(e, Rbx, 64).Load(At(e, Rbp, layout::RegistersValue, 64));
}

} // namespace jit

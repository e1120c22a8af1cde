// Calls, returns and suspension. Registered functions are called natively
// through the system-call emitter. Script functions are set up by the
// context; a compiled callee is then entered directly and the caller goes on
// natively when the callee came back to its return point. Otherwise the
// caller leaves through its epilogue and the VM runs the callee, re-entering
// the caller at the JitEntry after the call.
#include <as_context.h>
#include <as_scriptengine.h>
#include <as_scriptfunction.h>

#include "script/jit/engine_layout.h"
#include "script/jit/engine_routines.h"
#include "script/jit/jit_compiler.h"
#include "script/jit/translator.h"

using namespace AngelScript;
using assembler::JumpType;
using assembler::MemRef;
using assembler::Reg;

namespace jit {
namespace {

constexpr uint32_t CallSpace = 256;
constexpr uint32_t SystemCallSpace = 512;

} // namespace

void Translator::StoreReturnPoint()
{
    At(Rbp, layout::RegistersProgramPointer, 64).StorePointer(Following(pOp));
    At(Rbp, layout::RegistersStackPointer, 64).StoreReg(Register(R13));
}

void Translator::SaveVmState()
{
    At(Rbp, layout::RegistersProgramPointer, 64).StorePointer(pOp);
    At(Rbp, layout::RegistersStackPointer, 64).StoreReg(Register(R13));
}

void Translator::LeaveThroughEpilogue()
{
    EmitExitToEpilogue(epilogue);
    unreachable = true;
}

void Translator::CallScriptFunction(asCScriptFunction* callee)
{
    ScriptCallState state = CallState();
    if (EmitScriptCallSetup(state, callee)) {
        EmitDirectScriptCall(state, callee);
        EmitReturnCheck(state, Following(pOp));
    } else {
        LeaveThroughEpilogue();
    }
}

// When the routine gave no function to enter: a context it left inactive
// belongs to the VM as it is (through the epilogue, nothing stored); else the
// VM runs the instruction itself.
void Translator::LeaveForNoCallee()
{
    Reg rax = Register(Rax);
    rax.Load(At(Rbp, layout::RegistersContext, 64));
    Reg edx = Register(Rdx, 32);
    edx.Load(At(Rax, layout::ContextState, 32));
    edx.CompareImm(asEXECUTION_ACTIVE);
    unsigned char* active = emitter.JumpShortForward(JumpType::Zero);
    EmitExitToEpilogue(epilogue);
    emitter.ResolveShort(active);
    ExitToVm(JumpType::Jump);
}

bool Translator::TranslateCall(asBYTE opcode)
{
    const asDWORD* op = pOp;
    Reg rdi = Register(Rdi);
    Reg rsi = Register(Rsi);
    Reg rax = Register(Rax);
    const bool plainCalls = (flags & asCJITCompiler::kNoDirectCalls) != 0;

    switch (opcode) {
    case asBC_CALL: {
        EnsureSpace(CallSpace);
        StoreReturnPoint();
        CallScriptFunction(engine->scriptFunctions[IntArgument(op)]);
        return true;
    }
    case asBC_Thiscall1:
        if (TranslateArrayIndex())
            return true;
        [[fallthrough]];
    case asBC_CALLSYS:
        EnsureSpace(SystemCallSpace);
        systemCalls.EmitSystemCall(engine->scriptFunctions[IntArgument(op)], nullptr, 0);
        return true;
    case asBC_CALLINTF: {
        EnsureSpace(CallSpace);
        StoreReturnPoint();
        asCScriptFunction* method = engine->scriptFunctions[IntArgument(op)];
        if (plainCalls) {
            MemRef context = At(Rbp, layout::RegistersContext, 64);
            emitter.CallWithArgs(reinterpret_cast<const void*>(&CallInterfaceMethod), "mp", &context, method);
            LeaveThroughEpilogue();
            return true;
        }
        rdi.Load(At(Rbp, layout::RegistersContext, 64));
        emitter.CallWithArgs(reinterpret_cast<const void*>(&CallInterfaceMethod), "rp", &rdi, method);
        rax.AndReg(rax);
        unsigned char* resolved = emitter.JumpShortForward(JumpType::NotZero);
        EmitExitToEpilogue(epilogue);
        emitter.ResolveShort(resolved);
        Reg rcx = Register(Rcx);
        rcx.MovFrom(rax);
        ScriptCallState state = CallState();
        EmitJitFunctionCall(state, rcx);
        EmitReturnCheck(state, Following(op));
        return true;
    }
    case asBC_CALLBND: {
        EnsureSpace(SystemCallSpace);
        StoreReturnPoint();
        rdi.Load(At(Rbp, layout::RegistersContext, 64));
        emitter.CallWithArgs(reinterpret_cast<const void*>(&CallBoundFunction), "rc", &rdi, IntArgument(op));
        rax.AndReg(rax);
        unsigned char* bound = emitter.JumpShortForward(JumpType::NotZero);
        LeaveForNoCallee();
        emitter.ResolveShort(bound);
        if (plainCalls) {
            LeaveThroughEpilogue();
            return true;
        }
        Reg rcx = Register(Rcx);
        rcx.MovFrom(rax);
        ScriptCallState state = CallState();
        EmitJitFunctionCall(state, rcx);
        EmitReturnCheck(state, Following(op));
        return true;
    }
    case asBC_CallPtr: {
        EnsureSpace(CallSpace);
        rsi.Load(Variable(ShortArgument(op, 0), 64));
        rsi.AndReg(rsi);
        ExitToVm(JumpType::Zero);
        Reg edx = Register(Rdx, 32);
        edx.Load(At(Rsi, layout::FunctionType, 32));
        edx.CompareImm(asFUNC_SCRIPT);
        unsigned char* script = emitter.JumpShortForward(JumpType::Zero);
        ExitToVm(JumpType::Jump);
        emitter.ResolveShort(script);
        StoreReturnPoint();
        rdi.Load(At(Rbp, layout::RegistersContext, 64));
        emitter.CallWithArgs(reinterpret_cast<const void*>(&InvokeScriptFunction), "rr", &rdi, &rsi);
        LeaveThroughEpilogue();
        return true;
    }
    case asBC_RET: {
        if (plainCalls) {
            HandBack();
            return true;
        }
        EnsureSpace(CallSpace);
        Reg r13 = Register(R13);
        rdi.Load(At(Rbp, layout::RegistersContext, 64));
        emitter.CallWithArgs(reinterpret_cast<const void*>(&ReturnFromScriptFunction), "r", &rdi);
        r13.Load(At(Rbp, layout::RegistersStackPointer, 64));
        r13.AddImm(4 * static_cast<uint16_t>(ShortArgument(op, 0)));
        At(Rbp, layout::RegistersStackPointer, 64).StoreReg(r13);
        At(Rbp, layout::RegistersValue, 64).StoreReg(Register(Rbx));
        LeaveThroughEpilogue();
        return true;
    }
    case asBC_SUSPEND: {
        // Every loop has a suspend point; without suspension it is no code.
        if ((flags & asCJITCompiler::kNoSuspendCode) != 0)
            return true;
        // The call's way back reloads the xmm cache, so that it goes on
        // (one value per register).
        const XmmCache cache = Distinct(xmmBefore);
        EnsureSpace(CallSpace + BufferLoadSpace + MakeReferencesRealSpace +
                    20 * static_cast<uint32_t>(cache.count + xmmBefore.count));
        // Values not stored yet stay so on the usual way; one that shares a
        // register with another it is not kept under goes to memory now.
        XmmCache before = xmmBefore;
        StoreDirty(before, [&](int i) { return cache.RegisterOf(before.variables[i]) != before.registers[i]; });
        // cmp byte [flag], 0: one instruction on every pass of a loop.
        emitter.OpMem(0, false, 0x80, -1, At(Rbp, layout::RegistersProcessSuspend, 8), 7);
        emitter.Byte(0);
        unsigned char* noSuspend = emitter.JumpLongForward(JumpType::Zero);
        // The line callback may replace what a borrowed handle was read from.
        MakeReferencesReal();
        // The callback, and the VM if the context suspends, see the frame.
        XmmCache stored = cache;
        StoreDirty(stored, [](int) { return true; });
        StoreCarriedIndex(false);
        SaveVmState();
        rdi.Load(At(Rbp, layout::RegistersContext, 64));
        emitter.CallWithArgs(reinterpret_cast<const void*>(&SuspendCheck), "r", &rdi);
        if (carriesIndex)
            Register(R14, 32).Load(At(R15, 0, 32));
        // The VM resumes after the instruction, as when it suspends there
        // itself: the line callback runs once.
        Register(R10).SetImm(reinterpret_cast<uintptr_t>(Following(op)));
        Reg al = Register(Rax, 8);
        al.AndReg(al);
        emitter.JumpTo(JumpType::NotZero, exitSequence);
        for (int i = 0; i < cache.count; ++i)
            Xmm(cache.registers[i]).Load(CacheSlot(cache.variables[i]));
        // The call may have changed the arrays, and took rsi and rdi.
        if (activeLoop >= 0)
            LoadBuffers(activeLoop);
        emitter.ResolveLong(noSuspend);
        // The callback may have changed a global or a variable, so only what
        // was reloaded stays.
        SetXmm(cache);
        return true;
    }
    default:
        return false;
    }
}

} // namespace jit

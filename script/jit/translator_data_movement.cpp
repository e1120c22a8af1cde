// Moving values between variables, the VM stack, the value register, globals
// and constants.
#include "script/jit/translator.h"

using namespace AngelScript;
using assembler::MemRef;
using assembler::Reg;

namespace jit {
namespace {

const void* AsPointer(asPWORD value)
{
    return reinterpret_cast<const void*>(value);
}

} // namespace

bool Translator::TranslateDataMovement(asBYTE opcode)
{
    const asDWORD* op = pOp;
    const int a0 = ShortArgument(op, 0);
    Reg rax = Register(Rax);
    Reg eax = Register(Rax, 32);
    Reg rbx = Register(Rbx);
    Reg r13 = Register(R13);
    // A push that goes through rax leaves the stack top there when it ends
    // its run.
    auto pushedThroughRax = [this] {
        if (pendingStackBytes == 0)
            raxContents = RaxStackTop;
    };

    switch (opcode) {
    case asBC_PopPtr:
        r13.AddImm(8);
        return true;
    case asBC_PshGPtr: {
        MemRef slot = PushSlot(op, 8);
        rax.Load(Absolute(AsPointer(PointerArgument(op)), 64));
        slot.StoreReg(rax);
        pushedThroughRax();
        return true;
    }
    case asBC_PshC4:
    case asBC_TYPEID:
        PushSlot(op, 4).StoreImm(IntArgument(op));
        return true;
    case asBC_PshV4: {
        MemRef slot = PushSlot(op, 4);
        eax.Load(Variable(a0, 32));
        slot.StoreReg(eax);
        pushedThroughRax();
        return true;
    }
    case asBC_PSF: {
        MemRef slot = PushSlot(op, 8);
        rax.LoadAddress(Variable(a0, 64));
        slot.StoreReg(rax);
        pushedThroughRax();
        return true;
    }
    case asBC_SwapPtr:
        if (!RaxHolds(RaxStackTop))
            rax.Load(Stack(0, 64));
        rax.ExchangeMem(Stack(8, 64));
        Stack(0, 64).StoreReg(rax);
        raxContents = RaxStackTop;
        return true;
    case asBC_PshG4: {
        MemRef slot = PushSlot(op, 4);
        eax.Load(Absolute(AsPointer(PointerArgument(op)), 32));
        slot.StoreReg(eax);
        pushedThroughRax();
        return true;
    }
    case asBC_LdGRdR4:
        rbx.SetImm(PointerArgument(op));
        eax.Load(At(Rbx, 0, 32));
        Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    case asBC_PshC8: {
        MemRef slot = PushSlot(op, 8);
        rax.SetImm(QwordArgument(op));
        slot.StoreReg(rax);
        return true;
    }
    case asBC_PshVPtr: {
        MemRef slot = PushSlot(op, 8);
        rax.Load(Variable(a0, 64));
        slot.StoreReg(rax);
        pushedThroughRax();
        return true;
    }
    case asBC_PshV8: {
        MemRef slot = PushSlot(op, 8);
        rax.Load(Variable(a0, 64));
        slot.StoreReg(rax);
        return true;
    }
    case asBC_PopRPtr:
        rbx.Load(Stack(0, 64));
        r13.AddImm(8);
        return true;
    case asBC_PshRPtr:
        PushSlot(op, 8).StoreReg(rbx);
        return true;
    case asBC_PshNull: {
        MemRef slot = PushSlot(op, 8);
        rax.XorReg(rax);
        slot.StoreReg(rax);
        pushedThroughRax();
        return true;
    }
    case asBC_ClrVPtr:
        rax.XorReg(rax);
        Variable(a0, 64).StoreReg(rax);
        return true;
    case asBC_OBJTYPE:
    case asBC_PGA:
    case asBC_FuncPtr:
        PushSlot(op, 8).StorePointer(AsPointer(PointerArgument(op)));
        return true;
    case asBC_VAR:
        // The variable's index, sign-extended by the 64-bit store.
        PushSlot(op, 8).StoreImm(a0);
        return true;
    case asBC_SetV4:
    case asBC_SetV1:
    case asBC_SetV2:
        Variable(a0, 32).StoreImm(IntArgument(op));
        return true;
    case asBC_SetV8: {
        // The constant also goes to the xmm cache (movq), for the operation
        // that takes it next. It is cached under the address of the
        // instruction's argument, as a global would be, so that a loop
        // keeps it in a register across its passes.
        XmmCache cache = xmmBefore;
        const int key = GlobalKey(op + 1);
        int reg = cache.RegisterOf(key);
        if (reg < 0) {
            rax.SetImm(QwordArgument(op));
            reg = AllocateXmm(cache);
            emitter.OpRegReg(0x66, true, 0x0F, 0x6E, static_cast<uint8_t>(Xmm0Number + reg), Rax);
            cache.Add(key, reg);
        }
        cache.Use(reg);
        WriteDouble(cache, a0, reg);
        SetXmm(cache);
        return true;
    }
    case asBC_CpyVtoV4:
        eax.Load(Variable(ShortArgument(op, 1), 32));
        Variable(a0, 32).StoreReg(eax);
        return true;
    case asBC_CpyVtoV8: {
        // Through the xmm cache, which then holds both (doubles, likely;
        // the move changes no bits of anything else).
        XmmCache cache = xmmBefore;
        const int reg = CachedDouble(cache, ShortArgument(op, 1));
        WriteDouble(cache, a0, reg);
        SetXmm(cache);
        return true;
    }
    case asBC_CpyVtoR4:
        // The 32-bit load clears the upper half of rbx.
        Register(Rbx, 32).Load(Variable(a0, 32));
        return true;
    case asBC_CpyVtoR8:
        rbx.Load(Variable(a0, 64));
        return true;
    case asBC_CpyVtoG4:
        eax.Load(Variable(a0, 32));
        Absolute(AsPointer(PointerArgument(op)), 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    case asBC_CpyRtoV4:
        Variable(a0, 32).StoreReg(Register(Rbx, 32));
        return true;
    case asBC_CpyRtoV8:
        Variable(a0, 64).StoreReg(rbx);
        return true;
    case asBC_CpyGtoV4:
        eax.Load(Absolute(AsPointer(PointerArgument(op)), 32));
        Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    case asBC_WRTV1:
    case asBC_WRTV2:
    case asBC_WRTV4:
    case asBC_WRTV8: {
        const int width = opcode == asBC_WRTV1 ? 8 : opcode == asBC_WRTV2 ? 16 : opcode == asBC_WRTV4 ? 32 : 64;
        const int cached = width == 64 ? xmmBefore.RegisterOf(a0) : -1;
        if (cached >= 0) {
            RbxTarget(64).StoreReg(Xmm(cached));
            return true;
        }
        if (width == 64 && xmmBefore.AnyDirty()) {
            // Read from memory: what is dirty over it goes there first.
            XmmCache cache = xmmBefore;
            StoreOverlapping(cache, a0, true);
            xmmBefore = cache;
        }
        Reg value = Register(Rax, width);
        value.Load(Variable(a0, width));
        RbxTarget(width).StoreReg(value);
        if (opcode == asBC_WRTV4)
            raxContents = RaxVariable(a0);
        return true;
    }
    case asBC_RDR1:
    case asBC_RDR2:
        // movzx: a 4-byte load would read past a 1- or 2-byte value, which
        // may end a mapping.
        emitter.OpMem(0, false, 0x0F, opcode == asBC_RDR1 ? 0xB6 : 0xB7, RbxTarget(opcode == asBC_RDR1 ? 8 : 16),
                      Rax);
        Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    case asBC_RDR4: {
        eax.Load(RbxTarget(32));
        // A value only a comparison fused with its jump reads, from eax
        // (++i == n, say), is never stored.
        const asDWORD* compare = PatternFollower(op);
        const asDWORD* jump = compare != nullptr ? PatternFollower(compare) : nullptr;
        bool stored = true;
        if (jump != nullptr && ShortArgument(compare, 0) == a0 && !LiveWord(IndexOf(jump), a0)) {
            switch (Opcode(compare)) {
            case asBC_CMPi:
            case asBC_CMPu:
                stored = ShortArgument(compare, 1) == a0;
                break;
            case asBC_CMPIi:
            case asBC_CMPIu:
                stored = false;
                break;
            default:
                break;
            }
            if (!IsCompareJump(Opcode(jump)))
                stored = true;
        }
        if (stored)
            Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    }
    case asBC_RDR8: {
        // Through the xmm cache, which then holds the variable (a double,
        // likely).
        // A global's value may be in a register already, and stays there.
        XmmCache cache = xmmBefore;
        int reg = rbxGlobalBefore >= 0 ? cache.RegisterOf(rbxGlobalBefore) : -1;
        if (reg < 0) {
            reg = AllocateXmm(cache);
            Xmm(reg).Load(RbxTarget(64));
            if (rbxGlobalBefore >= 0)
                cache.Add(rbxGlobalBefore, reg);
        }
        WriteDouble(cache, a0, reg);
        SetXmm(cache);
        return true;
    }
    case asBC_LDG:
        // Set when an instruction needs it (see rbxDeferred).
        ForgetRbxDeferred();
        rbxDeferred = PointerArgument(op);
        return true;
    case asBC_LDV:
        // Set when an instruction needs it (see rbxDeferredVariable).
        ForgetRbxDeferred();
        rbxDeferredVariable = a0;
        rbxDeferredIsVariable = true;
        return true;
    case asBC_SetG4:
        Absolute(AsPointer(PointerArgument(op)), 32).StoreImm(IntArgument(op, AS_PTR_SIZE));
        return true;
    case asBC_ClrHi:
        // movzx ebx, bl: the VM clears the bytes above the boolean, and
        // whatever reads the value register next (the VM among them) may test
        // more than bl.
        emitter.OpRegReg(0, false, 0x0F, 0xB6, Rbx, Rbx);
        return true;
    default:
        return false;
    }
}

bool Translator::TryDataMovementPatterns(bool allowThree)
{
    const asDWORD* first = pOp;
    const asDWORD* second = Following(first);
    const asBYTE opcode = Opcode(first);
    const asBYTE next = Opcode(second);
    Reg eax = Register(Rax, 32);

    // SetV4 x, C; SetV4 y, C (; SetV4 z, C): the constant is loaded once.
    if (opcode == asBC_SetV4 && next == asBC_SetV4 && IntArgument(first) == IntArgument(second)) {
        const int32_t constant = IntArgument(first);
        if (constant == 0)
            eax.XorReg(eax);
        else
            eax.SetImm(static_cast<uint32_t>(constant));
        Variable(ShortArgument(first, 0), 32).StoreReg(eax);
        Variable(ShortArgument(second, 0), 32).StoreReg(eax);
        pOp = Following(second);
        if (allowThree && Opcode(pOp) == asBC_SetV4 && IntArgument(pOp) == constant) {
            Variable(ShortArgument(pOp, 0), 32).StoreReg(eax);
            pOp = Following(pOp);
        }
        return true;
    }

    // CpyRtoV4 x; CpyVtoV4 y, x: both stores from ebx.
    if (opcode == asBC_CpyRtoV4 && next == asBC_CpyVtoV4 &&
        SameVariable(ShortArgument(second, 1), ShortArgument(first, 0))) {
        Reg ebx = Register(Rbx, 32);
        Variable(ShortArgument(first, 0), 32).StoreReg(ebx);
        Variable(ShortArgument(second, 0), 32).StoreReg(ebx);
        pOp = Following(second);
        return true;
    }

    // RDR4 x; PshV4 x: the value read is pushed from eax.
    if (opcode == asBC_RDR4 && next == asBC_PshV4 && ShortArgument(first, 0) == ShortArgument(second, 0)) {
        eax.Load(RbxTarget(32));
        Variable(ShortArgument(first, 0), 32).StoreReg(eax);
        PushSlot(second, 4).StoreReg(eax);
        if (pendingStackBytes == 0)
            raxContents = RaxStackTop;
        pOp = Following(second);
        return true;
    }
    return false;
}

} // namespace jit

// Arithmetic, bit operations, increments and conversions.
//
// Float and double arithmetic, comparisons and conversions use scalar SSE:
// each operation rounds once to its type, as the VM's own code does, and
// honours the same MXCSR modes (a host that sets flush-to-zero gets the same
// results either way). The x87 unit at its extended precision would round a
// double product twice and ignore those modes.
#include <as_context.h>

#include <climits>

#include "script/jit/arithmetic_routines.h"
#include "script/jit/conversion_routines.h"
#include "script/jit/translator.h"

using namespace AngelScript;
using assembler::JumpType;
using assembler::MemRef;
using assembler::Reg;

namespace jit {
namespace {

constexpr uint8_t Xmm0 = 16;

const float OneFloat = 1.0f;
const double OneDouble = 1.0;

const void* Routine(void (*routine)(const void*, void*))
{
    return reinterpret_cast<const void*>(routine);
}

template <typename F>
const void* Address(F* function)
{
    return reinterpret_cast<const void*>(function);
}

bool IsZeroDouble(uint64_t bits)
{
    return (bits << 1) == 0;
}

} // namespace

bool Translator::TranslateArithmetic(asBYTE opcode)
{
    const asDWORD* op = pOp;
    const int a0 = ShortArgument(op, 0);
    // Arguments past the first exist only in instructions of two words or more.
    const bool wide = InstructionLength(opcode) >= 2;
    const int a1 = wide ? ShortArgument(op, 1) : 0;
    const int a2 = wide ? ShortArgument(op, 2) : 0;
    Reg eax = Register(Rax, 32);
    Reg rax = Register(Rax);
    Reg ecx = Register(Rcx, 32);
    Reg rcx = Register(Rcx);
    Reg edx = Register(Rdx, 32);
    Reg rdx = Register(Rdx);
    Reg rdi = Register(Rdi);
    Reg rsi = Register(Rsi);

    // The first source in eax, unless the previous instruction left it there.
    auto loadFirst = [&](int n) {
        if (!RaxHolds(RaxVariable(n)))
            eax.Load(Variable(n, 32));
    };
    // A conversion routine from v(source) to v(destination), by address.
    auto convert = [&](void (*routine)(const void*, void*), int source, int destination) {
        rdi.LoadAddress(Variable(source, 64));
        rsi.LoadAddress(Variable(destination, 64));
        emitter.CallWithArgs(Routine(routine), "rr", &rdi, &rsi);
    };
    // A zero divisor hands the instruction to the VM, which raises "Divide by
    // zero" with the variables untouched.
    auto integerZeroCheck = [&](Reg divisor) {
        divisor.Load(Variable(a2, divisor.width));
        divisor.TestReg(divisor);
        ExitToVm(JumpType::Zero);
        unreachable = false;
    };
    // The VM raises "Divide by zero" for a floating divisor of +0 or -0 too.
    auto floatingZeroCheck = [&](int width) {
        Reg scratch = Register(Rcx, width);
        scratch.SetImm(width == 64 ? 0x7FFFFFFFFFFFFFFFull : 0x7FFFFFFFull);
        scratch.AndMem(Variable(a2, width));
        ExitToVm(JumpType::Zero);
    };
    // The overflow byte a power routine left at [rsp]: on overflow the VM
    // runs the instruction and raises its exception.
    auto overflowCheck = [&] {
        Register(Rcx, 8).Load(At(Rsp, 0, 8));
        Register(Rcx, 8).TestReg(Register(Rcx, 8));
        ExitToVm(JumpType::NotZero);
    };
    // dest := v(a1) op v(a2): single in xmm0, double in the xmm cache, where
    // both operands stay for the instructions after and the result goes to
    // a register of its own. The operands keep their order (with two NaNs,
    // the first one's payload is the result's).
    auto scalar = [&](int width, void (Reg::*operation)(MemRef), uint8_t registerForm = 0) {
        if (width == 32) {
            Reg xmm0 = Register(Xmm0, width);
            xmm0.Load(Variable(a1, width));
            (xmm0.*operation)(Variable(a2, width));
            Variable(a0, width).StoreReg(xmm0);
            return;
        }
        XmmCache cache = xmmBefore;
        const int second = CachedDouble(cache, a2);
        const int first = CachedDouble(cache, a1, second);
        const int result = AllocateXmm(cache, first, second);
        ScalarDouble(registerForm, result, first, second);
        WriteDouble(cache, a0, result);
        SetXmm(cache);
    };
    // ++ or -- of the float or double at [rbx].
    auto stepAtRbx = [&](int width, bool increment) {
        Reg xmm0 = Register(Xmm0, width);
        const MemRef one = width == 64 ? Absolute(&OneDouble, 64) : Absolute(&OneFloat, 32);
        xmm0.Load(At(Rbx, 0, width));
        if (increment)
            xmm0.AddMem(one);
        else
            xmm0.SubMem(one);
        At(Rbx, 0, width).StoreReg(xmm0);
    };

    switch (opcode) {
    case asBC_NOT: {
        Reg al = Register(Rax, 8);
        if (!RaxHolds(RaxVariable(a0)))
            al.Load(Variable(a0, 8));
        al.TestReg(al);
        al.SetCondition(JumpType::Zero);
        eax.ZeroExtendByte(al);
        Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    }
    case asBC_NEGi:
        Variable(a0, 32).Negate();
        return true;
    case asBC_NEGf:
    case asBC_NEGd: {
        // Flipping the sign bit is what the VM's negation does: no rounding,
        // and a signalling NaN stays as it is.
        MemRef sign = Variable(a0, 32);
        if (opcode == asBC_NEGd)
            sign.displacement += 4;
        sign.XorImm(INT32_MIN);
        return true;
    }
    case asBC_INCi16:
    case asBC_INCi8:
    case asBC_INCi:
    case asBC_INCi64:
        RbxTarget(opcode == asBC_INCi16 ? 16 : opcode == asBC_INCi8 ? 8 : opcode == asBC_INCi ? 32 : 64).Increment();
        return true;
    case asBC_DECi16:
    case asBC_DECi8:
    case asBC_DECi:
    case asBC_DECi64:
        RbxTarget(opcode == asBC_DECi16 ? 16 : opcode == asBC_DECi8 ? 8 : opcode == asBC_DECi ? 32 : 64).Decrement();
        return true;
    case asBC_INCf:
    case asBC_DECf:
        stepAtRbx(32, opcode == asBC_INCf);
        return true;
    case asBC_INCd:
    case asBC_DECd:
        stepAtRbx(64, opcode == asBC_INCd);
        return true;
    case asBC_IncVi:
    case asBC_DecVi: {
        if (IsCarriedIndex(a0)) {
            if (opcode == asBC_IncVi)
                Register(R14, 32).AddImm(1);
            else
                Register(R14, 32).SubImm(1);
            return true;
        }
        // Through eax, which then holds the value for the comparison that
        // usually follows; in memory when nothing can take it from eax (a
        // jump target or a JitEntry comes next, where rax is not known).
        const asDWORD* next = PatternFollower(op);
        if ((next == nullptr || Opcode(next) == asBC_JitEntry) && !RaxHolds(RaxVariable(a0))) {
            if (opcode == asBC_IncVi)
                Variable(a0, 32).Increment();
            else
                Variable(a0, 32).Decrement();
            return true;
        }
        if (!RaxHolds(RaxVariable(a0)))
            eax.Load(Variable(a0, 32));
        if (opcode == asBC_IncVi)
            eax.AddImm(1);
        else
            eax.SubImm(1);
        Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    }
    case asBC_BNOT:
        Variable(a0, 32).Not();
        return true;
    case asBC_BAND:
    case asBC_BOR:
    case asBC_BXOR:
        loadFirst(a1);
        if (opcode == asBC_BAND)
            eax.AndMem(Variable(a2, 32));
        else if (opcode == asBC_BOR)
            eax.OrMem(Variable(a2, 32));
        else
            eax.XorMem(Variable(a2, 32));
        Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    case asBC_BSLL:
    case asBC_BSRL:
    case asBC_BSRA:
        // The processor takes the count modulo 32, as the VM's shift does.
        loadFirst(a1);
        ecx.Load(Variable(a2, 32));
        if (opcode == asBC_BSLL)
            eax.ShiftLeftByCl(ecx);
        else if (opcode == asBC_BSRL)
            eax.ShiftRightByCl(ecx);
        else
            eax.ShiftRightArithByCl(ecx);
        Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    case asBC_iTOf: {
        Reg xmm0 = Register(Xmm0, 32);
        xmm0.ConvertIntMem(Variable(a0, 32));
        Variable(a0, 32).StoreReg(xmm0);
        return true;
    }
    case asBC_fTOi:
        convert(ConvertFloatToInt, a0, a0);
        return true;
    case asBC_uTOf:
        convert(ConvertUIntToFloat, a0, a0);
        return true;
    case asBC_fTOu:
        convert(ConvertFloatToUInt, a0, a0);
        return true;
    case asBC_sbTOi:
    case asBC_swTOi:
    {
        // movsx eax, byte or word (the form is chosen by the narrow width).
        const int width = opcode == asBC_sbTOi ? 8 : 16;
        Register(Rax, width).LoadSigned(Variable(a0, width));
    }
        Variable(a0, 32).StoreReg(eax);
        return true;
    case asBC_ubTOi:
    case asBC_iTOb:
        Variable(a0, 32).AndImm(0xFF);
        return true;
    case asBC_uwTOi:
    case asBC_iTOw:
        Variable(a0, 32).AndImm(0xFFFF);
        return true;
    case asBC_dTOi:
        convert(ConvertDoubleToInt, a1, a0);
        return true;
    case asBC_dTOu:
        convert(ConvertDoubleToUInt, a1, a0);
        return true;
    case asBC_uTOd:
        convert(ConvertUIntToDouble, a1, a0);
        return true;
    case asBC_dTOf: {
        Reg xmm0 = Register(Xmm0, 32);
        xmm0.ConvertFloatingMem(Variable(a1, 64));
        Variable(a0, 32).StoreReg(xmm0);
        return true;
    }
    case asBC_iTOd: {
        Reg xmm0 = Register(Xmm0, 64);
        xmm0.ConvertIntMem(Variable(a1, 32));
        Variable(a0, 64).StoreReg(xmm0);
        return true;
    }
    case asBC_fTOd: {
        Reg xmm0 = Register(Xmm0, 64);
        xmm0.ConvertFloatingMem(Variable(a1, 32));
        Variable(a0, 64).StoreReg(xmm0);
        return true;
    }
    case asBC_ADDi:
    case asBC_SUBi:
    case asBC_MULi:
        loadFirst(a1);
        if (opcode == asBC_ADDi)
            eax.AddMem(Variable(a2, 32));
        else if (opcode == asBC_SUBi)
            eax.SubMem(Variable(a2, 32));
        else
            eax.MulMem(Variable(a2, 32));
        Variable(a0, 32).StoreReg(eax);
        return true;
    case asBC_DIVi:
    case asBC_MODi: {
        integerZeroCheck(ecx);
        eax.Load(Variable(a1, 32));
        // The minimum divided by -1 faults in idiv; the VM raises "Overflow
        // in integer division" there.
        ecx.CompareImm(-1);
        unsigned char* notMinusOne = emitter.JumpShortForward(JumpType::NotZero);
        eax.CompareImm(INT32_MIN);
        ExitToVm(JumpType::Zero);
        emitter.ResolveShort(notMinusOne);
        emitter.Byte(0x99); // cdq: edx := the sign of eax
        ecx.DivideSigned();
        Variable(a0, 32).StoreReg(opcode == asBC_DIVi ? eax : edx);
        return true;
    }
    case asBC_ADDf:
        scalar(32, &Reg::AddMem);
        return true;
    case asBC_SUBf:
        scalar(32, &Reg::SubMem);
        return true;
    case asBC_MULf:
        scalar(32, &Reg::MulMem);
        return true;
    case asBC_DIVf:
        floatingZeroCheck(32);
        scalar(32, &Reg::DivMem);
        return true;
    case asBC_MODf:
    case asBC_MODd: {
        const int width = opcode == asBC_MODf ? 32 : 64;
        floatingZeroCheck(width);
        rdi.LoadAddress(Variable(a1, 64));
        rsi.LoadAddress(Variable(a2, 64));
        emitter.CallWithArgs(opcode == asBC_MODf ? Address(ModFloat) : Address(ModDouble), "rr", &rdi, &rsi);
        Variable(a0, width).StoreReg(Register(Xmm0, width));
        return true;
    }
    case asBC_ADDd:
        scalar(64, &Reg::AddMem, 0x58);
        return true;
    case asBC_SUBd:
        scalar(64, &Reg::SubMem, 0x5C);
        return true;
    case asBC_MULd:
        scalar(64, &Reg::MulMem, 0x59);
        return true;
    case asBC_DIVd:
        floatingZeroCheck(64);
        scalar(64, &Reg::DivMem, 0x5E);
        return true;
    case asBC_ADDIi:
    case asBC_SUBIi:
        loadFirst(a1);
        if (opcode == asBC_ADDIi)
            eax.AddImm(IntArgument(op, 1));
        else
            eax.SubImm(IntArgument(op, 1));
        Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    case asBC_MULIi:
        eax.MulMemImm(Variable(a1, 32), IntArgument(op, 1));
        Variable(a0, 32).StoreReg(eax);
        raxContents = RaxVariable(a0);
        return true;
    case asBC_ADDIf:
    case asBC_SUBIf:
    case asBC_MULIf: {
        // The constant is read where it stands, in the instruction itself.
        Reg xmm0 = Register(Xmm0, 32);
        const MemRef constant = Absolute(op + 2, 32);
        xmm0.Load(Variable(a1, 32));
        if (opcode == asBC_ADDIf)
            xmm0.AddMem(constant);
        else if (opcode == asBC_SUBIf)
            xmm0.SubMem(constant);
        else
            xmm0.MulMem(constant);
        Variable(a0, 32).StoreReg(xmm0);
        return true;
    }
    case asBC_i64TOi:
        convert(ConvertInt64ToInt, a1, a0);
        return true;
    case asBC_uTOi64:
        convert(ConvertUIntToInt64, a1, a0);
        return true;
    case asBC_iTOi64:
        convert(ConvertIntToInt64, a1, a0);
        return true;
    case asBC_fTOi64:
        convert(ConvertFloatToInt64, a1, a0);
        return true;
    case asBC_fTOu64:
        convert(ConvertFloatToUInt64, a1, a0);
        return true;
    case asBC_i64TOf:
        convert(ConvertInt64ToFloat, a1, a0);
        return true;
    case asBC_u64TOf:
        convert(ConvertUInt64ToFloat, a1, a0);
        return true;
    case asBC_dTOi64:
        convert(ConvertDoubleToInt64, a0, a0);
        return true;
    case asBC_dTOu64:
        convert(ConvertDoubleToUInt64, a0, a0);
        return true;
    case asBC_i64TOd:
        convert(ConvertInt64ToDouble, a0, a0);
        return true;
    case asBC_u64TOd:
        convert(ConvertUInt64ToDouble, a0, a0);
        return true;
    case asBC_NEGi64:
        Variable(a0, 64).Negate();
        return true;
    case asBC_BNOT64:
        Variable(a0, 64).Not();
        return true;
    case asBC_ADDi64:
    case asBC_SUBi64:
    case asBC_MULi64:
    case asBC_BAND64:
    case asBC_BOR64:
    case asBC_BXOR64: {
        const MemRef second = Variable(a2, 64);
        rax.Load(Variable(a1, 64));
        switch (opcode) {
        case asBC_ADDi64: rax.AddMem(second); break;
        case asBC_SUBi64: rax.SubMem(second); break;
        case asBC_MULi64: rax.MulMem(second); break;
        case asBC_BAND64: rax.AndMem(second); break;
        case asBC_BOR64: rax.OrMem(second); break;
        default: rax.XorMem(second); break;
        }
        Variable(a0, 64).StoreReg(rax);
        return true;
    }
    case asBC_DIVi64:
    case asBC_MODi64: {
        integerZeroCheck(rcx);
        // The routine divides in C++, where the minimum divided by -1 traps;
        // the VM raises "Overflow in integer division" there.
        rcx.CompareImm(-1);
        unsigned char* notMinusOne = emitter.JumpShortForward(JumpType::NotZero);
        rax.SetImm(static_cast<uint64_t>(INT64_MIN));
        rax.CompareMem(Variable(a1, 64));
        ExitToVm(JumpType::Zero);
        emitter.ResolveShort(notMinusOne);
        rdi.LoadAddress(Variable(a1, 64));
        rsi.LoadAddress(Variable(a2, 64));
        rdx.LoadAddress(Variable(a0, 64));
        emitter.CallWithArgs(opcode == asBC_DIVi64 ? Address(DivInt64) : Address(ModInt64), "rrr", &rdi, &rsi, &rdx);
        return true;
    }
    case asBC_BSLL64:
    case asBC_BSRL64:
    case asBC_BSRA64:
        // The processor takes the count modulo 64, as the VM's shift does.
        rax.Load(Variable(a1, 64));
        ecx.Load(Variable(a2, 32));
        if (opcode == asBC_BSLL64)
            rax.ShiftLeftByCl(rcx);
        else if (opcode == asBC_BSRL64)
            rax.ShiftRightByCl(rcx);
        else
            rax.ShiftRightArithByCl(rcx);
        Variable(a0, 64).StoreReg(rax);
        return true;
    case asBC_DIVu:
    case asBC_MODu:
        integerZeroCheck(ecx);
        eax.Load(Variable(a1, 32));
        edx.XorReg(edx);
        ecx.DivideUnsigned();
        Variable(a0, 32).StoreReg(opcode == asBC_DIVu ? eax : edx);
        return true;
    case asBC_DIVu64:
    case asBC_MODu64:
        integerZeroCheck(rcx);
        rax.Load(Variable(a1, 64));
        edx.XorReg(edx);
        rcx.DivideUnsigned();
        Variable(a0, 64).StoreReg(opcode == asBC_DIVu64 ? rax : rdx);
        return true;
    case asBC_POWi:
    case asBC_POWu: {
        MemRef base = Variable(a1, 32);
        MemRef exponent = Variable(a2, 32);
        rdx.LoadAddress(At(Rsp, 0, 64));
        const void* routine = opcode == asBC_POWi
                                  ? Address(static_cast<int (*)(int, int, bool&)>(as_powi))
                                  : Address(static_cast<asDWORD (*)(asDWORD, asDWORD, bool&)>(as_powu));
        emitter.CallWithArgs(routine, "mmr", &base, &exponent, &rdx);
        overflowCheck();
        Variable(a0, 32).StoreReg(eax);
        return true;
    }
    case asBC_POWf:
    case asBC_POWd:
    case asBC_POWi64:
    case asBC_POWu64: {
        Reg rcxAddress = Register(Rcx);
        rdi.LoadAddress(Variable(a1, 64));
        rsi.LoadAddress(Variable(a2, 64));
        rdx.LoadAddress(At(Rsp, 0, 64));
        rcxAddress.LoadAddress(Variable(a0, 64));
        const void* routine = opcode == asBC_POWf    ? Address(PowFloatChecked)
                              : opcode == asBC_POWd  ? Address(PowDoubleChecked)
                              : opcode == asBC_POWi64 ? Address(PowInt64Checked)
                                                      : Address(PowUInt64Checked);
        emitter.CallWithArgs(routine, "rrrr", &rdi, &rsi, &rdx, &rcxAddress);
        overflowCheck();
        return true;
    }
    case asBC_POWdi: {
        MemRef exponent = Variable(a2, 32);
        rdi.LoadAddress(Variable(a1, 64));
        rdx.LoadAddress(At(Rsp, 0, 64));
        rcx.LoadAddress(Variable(a0, 64));
        emitter.CallWithArgs(Address(PowDoubleIntChecked), "rmrr", &rdi, &exponent, &rdx, &rcx);
        overflowCheck();
        return true;
    }
    default:
        return false;
    }
}

bool Translator::TryArithmeticPatterns(bool allowThree)
{
    const asDWORD* first = pOp;
    const asDWORD* second = Following(first);
    const asBYTE opcode = Opcode(first);
    const asBYTE next = Opcode(second);

    // RDR8 t; op t, x, y with t among x and y (ADDd, SUBd, MULd: no exit in
    // between): the value read is taken from its register and t is stored
    // once, with the result.
    if (opcode == asBC_RDR8 && (next == asBC_ADDd || next == asBC_SUBd || next == asBC_MULd) &&
        ShortArgument(second, 0) == ShortArgument(first, 0)) {
        const int t = ShortArgument(first, 0);
        const int x = ShortArgument(second, 1);
        const int y = ShortArgument(second, 2);
        const int other = x == t ? y : x;
        if ((x != t && y != t) || (other != t && other >= t - 1 && other <= t + 1))
            return false;
        XmmCache cache = xmmBefore;
        StoreOverlapping(cache, t, false);
        cache.Written(t, 64);
        // A global read stays in the cache (perhaps from an earlier read).
        int read = rbxGlobalBefore >= 0 ? cache.RegisterOf(rbxGlobalBefore) : -1;
        if (read < 0) {
            read = AllocateXmm(cache);
            Xmm(read).Load(RbxTarget(64));
            if (rbxGlobalBefore >= 0)
                cache.Add(rbxGlobalBefore, read);
        }
        cache.Use(read);
        const int otherReg = other == t ? read : CachedDouble(cache, other, read);
        const int result = AllocateXmm(cache, read, otherReg);
        const uint8_t form = next == asBC_ADDd ? 0x58 : next == asBC_SUBd ? 0x5C : 0x59;
        ScalarDouble(form, result, x == t ? read : otherReg, y == t ? read : otherReg);
        WriteDouble(cache, t, result);
        SetXmm(cache);
        rbxElementContents = rbxElementBefore;
        rbxVariableContents = rbxVariableBefore;
        rbxGlobalContents = rbxGlobalBefore;
        pOp = Following(second);
        return true;
    }

    if (opcode == asBC_CpyVtoV4) {
        const int x = ShortArgument(first, 0);
        const int y = ShortArgument(first, 1);
        // CpyVtoV4 x, y; iTOf x: converted straight from y.
        if (next == asBC_iTOf && SameVariable(ShortArgument(second, 0), x)) {
            Reg xmm0 = Register(Xmm0, 32);
            xmm0.ConvertIntMem(Variable(y, 32));
            Variable(x, 32).StoreReg(xmm0);
            pOp = Following(second);
            return true;
        }
        // CpyVtoV4 x, y; fTOd z, x: copied and widened from y.
        if (next == asBC_fTOd && SameVariable(ShortArgument(second, 1), x)) {
            Reg eax = Register(Rax, 32);
            Reg xmm0 = Register(Xmm0, 64);
            eax.Load(Variable(y, 32));
            Variable(x, 32).StoreReg(eax);
            xmm0.ConvertFloatingMem(Variable(y, 32));
            Variable(ShortArgument(second, 0), 64).StoreReg(xmm0);
            pOp = Following(second);
            return true;
        }
        return false;
    }

    // SetV8 t, C; op t, s, t (; CpyVtoV8 d, t): s op C with C read from the
    // SetV8 instruction, t written only when nothing else takes the result.
    if (opcode == asBC_SetV8 && allowThree &&
        (next == asBC_ADDd || next == asBC_SUBd || next == asBC_MULd || next == asBC_DIVd)) {
        const int t = ShortArgument(first, 0);
        const int s = ShortArgument(second, 1);
        if (ShortArgument(second, 0) != t || ShortArgument(second, 2) != t)
            return false;
        // s must be read before t is written: they may not share a slot.
        if (s >= t - 1 && s <= t + 1)
            return false;
        // A zero divisor is left to DIVd's own check.
        if (next == asBC_DIVd && IsZeroDouble(QwordArgument(first)))
            return false;
        const MemRef constant = Absolute(first + 1, 64);
        XmmCache cache = xmmBefore;
        const int source = CachedDouble(cache, s);
        // The constant in a register already (kept through a loop, see
        // SetV8), else read from the instruction.
        const int constantReg = cache.RegisterOf(GlobalKey(first + 1));
        const int result = AllocateXmm(cache, source, constantReg);
        Reg value = Xmm(result);
        if (constantReg >= 0) {
            cache.Use(constantReg);
            const uint8_t form = next == asBC_ADDd ? 0x58 : next == asBC_SUBd ? 0x5C : next == asBC_MULd ? 0x59 : 0x5E;
            ScalarDouble(form, result, source, constantReg);
        } else {
            CopyXmm(result, source);
            switch (next) {
            case asBC_ADDd: value.AddMem(constant); break;
            case asBC_SUBd: value.SubMem(constant); break;
            case asBC_MULd: value.MulMem(constant); break;
            default: value.DivMem(constant); break;
            }
        }
        WriteDouble(cache, t, result);
        const asDWORD* third = Following(second);
        pOp = third;
        if (Opcode(third) == asBC_CpyVtoV8 && SameVariable(ShortArgument(third, 1), t)) {
            // A copy over part of t leaves t out of the cache (stored
            // first, if it was not).
            WriteDouble(cache, ShortArgument(third, 0), result);
            pOp = Following(third);
        }
        SetXmm(cache);
        return true;
    }
    return false;
}

} // namespace jit

// Comparisons, tests, jumps and switch tables.
//
// A comparison leaves 1 (greater), 0 (equal) or 0xFF (less) in bl and keeps
// the rest of rbx; the 64-bit ones write all of ebx. Tests and conditional
// jumps read bl only.
#include "script/jit/arithmetic_routines.h"
#include "script/jit/jit_compiler.h"
#include "script/jit/translator.h"

using namespace AngelScript;
using assembler::JumpType;
using assembler::MemRef;
using assembler::Reg;

namespace jit {
namespace {

constexpr uint8_t Xmm0 = 16;

template <typename F>
const void* Address(F* function)
{
    return reinterpret_cast<const void*>(function);
}

bool IsFusableComparison(asBYTE opcode)
{
    return opcode == asBC_CMPi || opcode == asBC_CMPu || opcode == asBC_CMPIi || opcode == asBC_CMPIu;
}

// The condition a fused comparison jumps on, by the jump that follows it.
bool FusedCondition(asBYTE jump, bool isSigned, JumpType& condition)
{
    switch (jump) {
    case asBC_JZ: condition = JumpType::Zero; return true;
    case asBC_JNZ: condition = JumpType::NotZero; return true;
    case asBC_JS: condition = isSigned ? JumpType::Less : JumpType::Below; return true;
    case asBC_JNS: condition = isSigned ? JumpType::GreaterOrEqual : JumpType::NotBelow; return true;
    case asBC_JP: condition = isSigned ? JumpType::Greater : JumpType::Above; return true;
    case asBC_JNP: condition = isSigned ? JumpType::LessOrEqual : JumpType::NotAbove; return true;
    default: return false;
    }
}

} // namespace

bool Translator::TranslateComparison(asBYTE opcode)
{
    const asDWORD* op = pOp;
    const int a0 = ShortArgument(op, 0);
    // Arguments past the first exist only in instructions of two words or more.
    const bool wide = InstructionLength(opcode) >= 2;
    const int a1 = wide ? ShortArgument(op, 1) : 0;
    Reg bl = Register(Rbx, 8);
    Reg ebx = Register(Rbx, 32);
    Reg eax = Register(Rax, 32);
    Reg rax = Register(Rax);

    // bl := 1 when `greater` holds, else 0; then, unless `notLess` holds
    // (the flags are still those of the comparison), 0xFF.
    auto setThreeWay = [&](JumpType greater, JumpType notLess) {
        bl.SetCondition(greater);
        unsigned char* skip = emitter.JumpShortForward(notLess);
        bl.Not();
        emitter.ResolveShort(skip);
    };
    // bl := the test of bl, widened to all of ebx.
    auto test = [&](JumpType condition, bool againstZero) {
        if (againstZero)
            bl.CompareImm(0);
        else
            bl.TestReg(bl);
        bl.SetCondition(condition);
        ebx.ZeroExtendByte(bl);
    };
    // Jumps leave the xmm registers alone: the target learns what they hold.
    auto jump = [&](JumpType condition, bool againstZero) {
        if (condition != JumpType::Jump) {
            if (againstZero)
                bl.CompareImm(0);
            else
                bl.TestReg(bl);
        }
        jumpCache = &xmmBefore;
        jumpReconciled = false;
        JumpToInstruction(condition, JumpTarget(op));
        jumpCache = nullptr;
        jumpedAway = condition == JumpType::Jump;
        if (jumpReconciled)
            SetXmm(afterJump);
    };
    // Floating comparisons compare v(a1) with v(a0), the operands swapped:
    // unordered operands then set the carry as "a0 greater" does, which gives
    // 1 as the VM does for a NaN (neither equal nor less).
    auto floating = [&](int width, MemRef second) {
        Reg xmm0 = Register(Xmm0, width);
        xmm0.Load(second);
        xmm0.CompareMem(Variable(a0, width));
        setThreeWay(JumpType::Below, JumpType::NotAbove);
    };
    auto compare64 = [&](const void* routine) {
        Reg rdi = Register(Rdi);
        Reg rsi = Register(Rsi);
        rdi.LoadAddress(Variable(a0, 64));
        rsi.LoadAddress(Variable(a1, 64));
        emitter.CallWithArgs(routine, "rr", &rdi, &rsi);
        ebx.MovFrom(eax);
    };

    switch (opcode) {
    case asBC_JMP:
        jump(JumpType::Jump, false);
        return true;
    case asBC_JZ:
    case asBC_JLowZ:
        jump(JumpType::Zero, false);
        return true;
    case asBC_JNZ:
    case asBC_JLowNZ:
        jump(JumpType::NotZero, false);
        return true;
    case asBC_JS:
        jump(JumpType::Sign, false);
        return true;
    case asBC_JNS:
        jump(JumpType::NotSign, false);
        return true;
    case asBC_JP:
        jump(JumpType::Greater, true);
        return true;
    case asBC_JNP:
        jump(JumpType::LessOrEqual, true);
        return true;
    case asBC_TZ:
        test(JumpType::Zero, false);
        return true;
    case asBC_TNZ:
        test(JumpType::NotZero, false);
        return true;
    case asBC_TS:
        test(JumpType::Sign, false);
        return true;
    case asBC_TNS:
        test(JumpType::NotSign, false);
        return true;
    case asBC_TP:
        test(JumpType::Greater, true);
        return true;
    case asBC_TNP:
        test(JumpType::LessOrEqual, true);
        return true;
    case asBC_CMPd:
        floating(64, Variable(a1, 64));
        return true;
    case asBC_CMPf:
        floating(32, Variable(a1, 32));
        return true;
    case asBC_CMPIf:
        // The constant is read where it stands, in the instruction itself.
        floating(32, Absolute(op + 1, 32));
        return true;
    case asBC_CMPu:
    case asBC_CMPi:
        if (IsCarriedIndex(a0)) {
            Register(R14, 32).CompareMem(Variable(a1, 32));
        } else {
            if (!RaxHolds(RaxVariable(a0)))
                eax.Load(Variable(a0, 32));
            eax.CompareMem(Variable(a1, 32));
        }
        if (opcode == asBC_CMPu)
            setThreeWay(JumpType::Above, JumpType::NotBelow);
        else
            setThreeWay(JumpType::Greater, JumpType::GreaterOrEqual);
        return true;
    case asBC_CMPIi:
    case asBC_CMPIu:
        if (IsCarriedIndex(a0)) {
            Register(R14, 32).CompareImm(IntArgument(op));
        } else {
            if (!RaxHolds(RaxVariable(a0)))
                eax.Load(Variable(a0, 32));
            eax.CompareImm(IntArgument(op));
        }
        if (opcode == asBC_CMPIu)
            setThreeWay(JumpType::Above, JumpType::NotBelow);
        else
            setThreeWay(JumpType::Greater, JumpType::GreaterOrEqual);
        return true;
    case asBC_CmpPtr:
        // Always loaded: the rax cache may describe a 32-bit read of a0.
        rax.Load(Variable(a0, 64));
        rax.CompareMem(Variable(a1, 64));
        setThreeWay(JumpType::Above, JumpType::NotBelow);
        return true;
    case asBC_CMPi64:
        compare64(Address(CompareInt64));
        return true;
    case asBC_CMPu64:
        compare64(Address(CompareUInt64));
        return true;
    case asBC_JMPP:
        if ((flags & asCJITCompiler::kNoSwitchTables) != 0) {
            HandBack();
            return true;
        }
        TranslateSwitch();
        return true;
    default:
        return false;
    }
}

void Translator::TranslateSwitch()
{
    // The VM goes to the word 2 * index after the JMPP. The byte-code
    // optimiser drops a JMP to the instruction right after the table, so the
    // table may end one JMP short: that index reaches the instruction after
    // the JMPs, through a jump of its own below. Any index further out (none
    // in sound byte code) goes to the VM at the word it would run.
    const asDWORD* firstCase = Following(pOp);
    size_t jumps = 0;
    const asDWORD* after = firstCase;
    for (; after < end && Opcode(after) == asBC_JMP; after = Following(after))
        ++jumps;
    const bool reachesAfter = after < end;
    const size_t entries = jumps + (reachesAfter ? 1 : 0);
    uint64_t* table = AllocateBlock(entries == 0 ? 1 : entries);
    switchTable = SwitchTable{table, jumps, 0};

    Reg rax = Register(Rax);
    Reg rcx = Register(Rcx);
    Reg rdx = Register(Rdx);
    rax.SetImm(reinterpret_cast<uintptr_t>(table));
    Register(Rdx, 32).LoadSigned(Variable(ShortArgument(pOp, 0), 64));
    // Unsigned, so that a negative index is out of the table too.
    rdx.CompareImm(static_cast<int32_t>(entries));
    unsigned char* outside = emitter.JumpShortForward(JumpType::NotBelow);
    rcx.Load(At(Rax, 0, 64).Indexed(rdx.Scaled(8)));
    rcx.TestReg(rcx);
    unsigned char* noCode = emitter.JumpShortForward(JumpType::Zero);
    emitter.JumpReg(rcx);
    emitter.ResolveShort(outside);
    emitter.ResolveShort(noCode);
    rcx.SetImm(reinterpret_cast<uintptr_t>(firstCase));
    Register(R10).LoadAddress(At(Rcx, 0, 64).Indexed(rdx.Scaled(8)));
    emitter.JumpTo(JumpType::Jump, exitSequence);
    if (reachesAfter) {
        // Entered through the table, with no register known to hold a variable.
        EnsureSpace(InstructionSpace);
        table[jumps] = reinterpret_cast<uintptr_t>(emitter.writePosition);
        JumpToInstruction(JumpType::Jump, after);
    }
    jumpedAway = true;
}

bool Translator::TryComparisonPatterns()
{
    const asDWORD* comparison = pOp;
    const asDWORD* jumpOp = Following(comparison);
    const asBYTE opcode = Opcode(comparison);
    if (!IsFusableComparison(opcode))
        return false;
    JumpType condition;
    if (!FusedCondition(Opcode(jumpOp), opcode == asBC_CMPi || opcode == asBC_CMPIi, condition))
        return false;

    // rbx is left as it is (see KeepsRbxDeferred).
    ForgetRbxDeferred();
    const bool carried = IsCarriedIndex(ShortArgument(comparison, 0));
    Reg eax = Register(carried ? R14 : Rax, 32);
    if (!carried && !RaxHolds(RaxVariable(ShortArgument(comparison, 0))))
        eax.Load(Variable(ShortArgument(comparison, 0), 32));
    if (opcode == asBC_CMPi || opcode == asBC_CMPu)
        eax.CompareMem(Variable(ShortArgument(comparison, 1), 32));
    else
        eax.CompareImm(IntArgument(comparison));
    pOp = jumpOp;
    jumpCache = &xmmBefore;
    jumpReconciled = false;
    JumpToInstruction(condition, JumpTarget(jumpOp));
    jumpCache = nullptr;
    pOp = Following(jumpOp);
    // Neither the comparison nor the jump touches the xmm registers, unless
    // the jump set them up for a loop's head.
    SetXmm(jumpReconciled ? afterJump : xmmBefore);
    return true;
}

} // namespace jit

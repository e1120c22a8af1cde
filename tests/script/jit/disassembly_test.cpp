// Every form of the assembler, over all sixteen registers, the widths and the
// addressing cases, decodes to the instruction it is meant to be.
#include <cinttypes>

#include "script/jit/argument_registers.h"
#include "tests/script/jit/jit_test_support.h"

namespace assembler::test {
namespace {

// One memory operand to encode. A non-zero absolute address takes the place of base and
// displacement. Scale 0 means no index register, so index 0 counts as rax only when scale is set.
// Absolute cases must keep scale 0, since M renders them without an index.
struct MemCase
{
    uint8_t base;
    uint8_t index;
    uint8_t scale;
    int32_t displacement;
    uint64_t absolute;
};

// Every base with no, a byte and a dword displacement (rsp and r12 need a SIB
// byte, rbp and r13 a zero displacement byte); every usable index with each
// scale; absolute addresses below and above 2^31.
std::vector<MemCase> MemCases()
{
    std::vector<MemCase> cases;
    for (uint8_t base = 0; base < 16; ++base) {
        for (int32_t displacement : {0, 8, -200})
            cases.push_back({base, 0, 0, displacement, 0});
    }
    const uint8_t bases[] = {0, 4, 5, 12, 13, 15, 11};
    const uint8_t scales[] = {1, 2, 4, 8};
    // Counts the indexed cases, and so drives scale and displacement independently of the
    // registers. The scale repeats every 4 cases and the displacement every 3: case 0 has scale 1
    // and no displacement, case 1 scale 2 and -7, case 5 scale 2 and 100000. With seven bases per
    // index, each index meets all four scales and each base all twelve pairs.
    int n = 0;
    for (uint8_t index = 0; index < 16; ++index) {
        // Leaves out 4 (rsp), whose code in the index field of a SIB byte means no index, and 12
        // (r12), which has the same low three bits.
        if ((index & 7) == 4)
            continue;
        for (uint8_t base : bases) {
            cases.push_back({base, index, scales[n % 4], n % 3 == 0 ? 0 : n % 3 == 1 ? -7 : 100000, 0});
            ++n;
        }
    }
    cases.push_back({0, 0, 0, 0, 0x1000});
    // The largest address that a sign-extended 32-bit displacement can hold; the next case is
    // beyond it and goes through r11.
    cases.push_back({0, 0, 0, 0, 0x7FFFFFFF});
    cases.push_back({0, 0, 0, 0, 0x123456789});
    return cases;
}

// An immediate as the decoder prints it: in hex, cut to the operand's width. -1000 is #fffffc18 at
// width 32 and #fffffffffffffc18 at width 64.
std::string ImmText(uint64_t value, int width)
{
    // Width 64 needs no mask, and shifting a 64-bit value by 64 would be undefined.
    if (width < 64)
        value &= (uint64_t{1} << width) - 1;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "#%" PRIx64, value);
    return buffer;
}

// Turns a MemCase into an operand for the emitter and into the text expected from the decoder.
// Build on one side and Pre and M on the other must agree on how they read a case, so a new kind
// of case has to be added to all of them.
class DisassemblyTest : public EmitterTest
{
protected:
    // The operand belongs to the next instruction emitted: a test uses it once and then takes the
    // decoded text, so that each comparison sees a single form.
    MemRef Build(const MemCase& c, int width)
    {
        MemRef m = c.absolute != 0 ? MemRef::Absolute(e, c.absolute) : R(c.base).Deref().Plus(c.displacement);
        if (c.scale != 0)
            m = m.Indexed(R(c.index).Scaled(c.scale));
        // Set last, so that it overrides any width the steps above left in the operand.
        m.width = width;
        return m;
    }

    // The memory operand as rendered, after the r11 load that far absolute
    // addresses need.
    static std::string Pre(const MemCase& c)
    {
        // The load is an instruction of its own and is decoded first: 0x123456789 gives "movabs
        // r11, #123456789; " ahead of the tested form.
        return c.absolute > 0x7FFFFFFF ? "movabs r11, " + ImmText(c.absolute, 64) + "; " : "";
    }

    // bits is the size the instruction should access, which can differ from the width given to
    // Build, as for a sign-extending load or a stored pointer. Base 4 with index 0, scale 2 and
    // displacement -7 at 64 bits reads m64[rsp,rax*2,-7]; *0 marks a missing index.
    static std::string M(const MemCase& c, int bits)
    {
        char buffer[96];
        // Tested before the near addresses, whose condition also holds for a far one. r11 then
        // contains the whole address, which leaves displacement 0. A near address has no base and
        // is printed in decimal: 0x1000 becomes m64[,*0,4096].
        if (c.absolute > 0x7FFFFFFF)
            std::snprintf(buffer, sizeof buffer, "m%d[r11,*0,0]", bits);
        else if (c.absolute != 0)
            std::snprintf(buffer, sizeof buffer, "m%d[,*0,%" PRIu64 "]", bits, c.absolute);
        else if (c.scale != 0)
            std::snprintf(buffer, sizeof buffer, "m%d[%s,%s*%d,%d]", bits, RegName(c.base, 64), RegName(c.index, 64),
                          c.scale, c.displacement);
        else
            std::snprintf(buffer, sizeof buffer, "m%d[%s,*0,%d]", bits, RegName(c.base, 64), c.displacement);
        return buffer;
    }
};

// Byte registers 4 to 7 would be AH..BH without REX and SPL..DIL with it: the
// translator keeps to 0 to 3 at width 8.
bool UsableAt(int number, int width)
{
    return width != 8 || number < 4 || number > 7;
}

// Each form is emitted for every listed width and every MemCase, and the decoded text is compared
// before the next one is emitted.
TEST_F(DisassemblyTest, RegisterWithMemoryForms)
{
    struct Form
    {
        const char* mnemonic;
        std::vector<int> widths;
        // Order of the operands in the decoded text. A store names memory first as its
        // destination; xchg is printed that way too, although the exchange is symmetric.
        bool memoryFirst;
        // The lambdas below capture nothing, so they convert to plain function pointers and get
        // the register and operand as arguments.
        void (*emit)(Reg, MemRef);
    };
    const Form forms[] = {
        {"mov", {8, 16, 32, 64}, false, [](Reg r, MemRef m) { r.Load(m); }},
        {"mov", {8, 16, 32, 64}, true, [](Reg r, MemRef m) { m.StoreReg(r); }},
        {"cmp", {8, 16, 32, 64}, false, [](Reg r, MemRef m) { r.CompareMem(m); }},
        {"xchg", {8, 16, 32, 64}, true, [](Reg r, MemRef m) { r.ExchangeMem(m); }},
        {"add", {32, 64}, false, [](Reg r, MemRef m) { r.AddMem(m); }},
        {"sub", {32, 64}, false, [](Reg r, MemRef m) { r.SubMem(m); }},
        {"and", {32, 64}, false, [](Reg r, MemRef m) { r.AndMem(m); }},
        {"or", {32, 64}, false, [](Reg r, MemRef m) { r.OrMem(m); }},
        {"xor", {32, 64}, false, [](Reg r, MemRef m) { r.XorMem(m); }},
        {"imul", {32, 64}, false, [](Reg r, MemRef m) { r.MulMem(m); }},
        {"lea", {64}, false, [](Reg r, MemRef m) { r.LoadAddress(m); }},
    };
    const std::vector<MemCase> cases = MemCases();
    for (const Form& form : forms) {
        for (int width : form.widths) {
            // Each case with a quarter of the registers, in turn: every register
            // meets every kind of addressing.
            for (size_t i = 0; i < cases.size(); ++i) {
                const MemCase& c = cases[i];
                // Case 5, for example, takes registers 1, 5, 9 and 13, and at width 8 register 5
                // is then skipped.
                for (uint8_t n = i % 4; n < 16; n += 4) {
                    if (!UsableAt(n, width))
                        continue;
                    form.emit(R(n, width), Build(c, width));
                    const std::string reg = RegName(n, width);
                    const std::string mem = M(c, width);
                    const std::string expected = Pre(c) + form.mnemonic + " " +
                                                 (form.memoryFirst ? mem + ", " + reg : reg + ", " + mem);
                    ASSERT_EQ(TakeDecoded(), expected) << form.mnemonic << " width " << width;
                }
            }
        }
    }
}

// Covers loads that sign-extend and multiplications of a memory operand by a constant, with all
// sixteen registers for each MemCase.
TEST_F(DisassemblyTest, ExtendingAndImmediateMemoryForms)
{
    for (const MemCase& c : MemCases()) {
        for (uint8_t n = 0; n < 16; ++n) {
            // Width 8 gives the size read from memory, while the destination is the 32-bit
            // register. Registers 4 to 7 are therefore usable here, without the UsableAt check.
            R(n, 8).LoadSigned(Build(c, 8));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "movsx " + RegName(n, 32) + ", " + M(c, 8));
            R(n, 16).LoadSigned(Build(c, 16));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "movsx " + RegName(n, 32) + ", " + M(c, 16));
            // A 32-bit register over a qword operand sign-extends a dword.
            R(n, 32).LoadSigned(Build(c, 64));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "movsxd " + RegName(n, 64) + ", " + M(c, 32));
            for (int width : {32, 64}) {
                // The register has no width of its own here; the memory operand decides between
                // the 32-bit and 64-bit forms. The constant 5 fits a sign-extended byte and -1000
                // needs a dword, which are different encodings of imul.
                R(n).MulMemImm(Build(c, width), 5);
                ASSERT_EQ(TakeDecoded(), Pre(c) + "imul " + RegName(n, width) + ", " + M(c, width) + ", #5");
                R(n).MulMemImm(Build(c, width), -1000);
                ASSERT_EQ(TakeDecoded(), Pre(c) + "imul " + RegName(n, width) + ", " + M(c, width) + ", " +
                                             ImmText(static_cast<uint64_t>(-1000), width));
            }
        }
    }
}

// Numbers 16 to 31 are the xmm registers. The loads name the width only on the memory operand, and
// it alone chooses between movsd and movss.
TEST_F(DisassemblyTest, XmmMemoryForms)
{
    for (const MemCase& c : MemCases()) {
        for (uint8_t n = 16; n < 32; ++n) {
            R(n).Load(Build(c, 64));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "movsd " + RegName(n, 64) + ", " + M(c, 64));
            R(n).Load(Build(c, 32));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "movss " + RegName(n, 32) + ", " + M(c, 32));
            Build(c, 64).StoreReg(R(n, 64));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "movsd " + M(c, 64) + ", " + RegName(n, 64));
            Build(c, 32).StoreReg(R(n, 32));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "movss " + M(c, 32) + ", " + RegName(n, 32));
        }
    }
}

// The same calls that give integer instructions on general registers give scalar floating-point
// ones on xmm registers, single or double by width.
TEST_F(DisassemblyTest, XmmScalarArithmeticForms)
{
    struct Form
    {
        const char* single;
        const char* dbl;
        void (*emit)(Reg, MemRef);
    };
    const Form forms[] = {
        {"addss", "addsd", [](Reg r, MemRef m) { r.AddMem(m); }},
        {"subss", "subsd", [](Reg r, MemRef m) { r.SubMem(m); }},
        {"mulss", "mulsd", [](Reg r, MemRef m) { r.MulMem(m); }},
        {"divss", "divsd", [](Reg r, MemRef m) { r.DivMem(m); }},
        {"ucomiss", "ucomisd", [](Reg r, MemRef m) { r.CompareMem(m); }},
    };
    const std::vector<MemCase> cases = MemCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const MemCase& c = cases[i];
        // A quarter of the xmm registers for each case, in turn: case 6 takes 18, 22, 26 and 30.
        for (uint8_t n = static_cast<uint8_t>(16 + i % 4); n < 32; n += 4) {
            for (const Form& form : forms) {
                form.emit(R(n, 32), Build(c, 32));
                ASSERT_EQ(TakeDecoded(), Pre(c) + form.single + " " + RegName(n, 32) + ", " + M(c, 32));
                form.emit(R(n, 64), Build(c, 64));
                ASSERT_EQ(TakeDecoded(), Pre(c) + form.dbl + " " + RegName(n, 64) + ", " + M(c, 64));
            }
            // In the conversions the register's width is the precision of the result and the
            // memory operand's width is the size of the source. A 64-bit register over a 32-bit
            // operand is thus cvtsi2sd from a dword, or cvtss2sd when the source is floating
            // point.
            R(n, 32).ConvertIntMem(Build(c, 32));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "cvtsi2ss " + RegName(n, 32) + ", " + M(c, 32));
            R(n, 64).ConvertIntMem(Build(c, 32));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "cvtsi2sd " + RegName(n, 64) + ", " + M(c, 32));
            R(n, 64).ConvertIntMem(Build(c, 64));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "cvtsi2sd " + RegName(n, 64) + ", " + M(c, 64));
            R(n, 64).ConvertFloatingMem(Build(c, 32));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "cvtss2sd " + RegName(n, 64) + ", " + M(c, 32));
            R(n, 32).ConvertFloatingMem(Build(c, 64));
            ASSERT_EQ(TakeDecoded(), Pre(c) + "cvtsd2ss " + RegName(n, 32) + ", " + M(c, 64));
        }
    }
    // Scalar arithmetic has no 16-bit form, and DivMem has none for a general register; both must
    // throw rather than emit something else.
    EXPECT_ANY_THROW(R(16, 16).AddMem(Build(cases[0], 16)));
    EXPECT_ANY_THROW(R(0, 32).DivMem(Build(cases[0], 32)));
}

// Covers the forms whose only operand besides an immediate or the x87 stack is memory.
TEST_F(DisassemblyTest, MemoryOnlyForms)
{
    for (const MemCase& c : MemCases()) {
        const std::string pre = Pre(c);
        for (int width : {8, 16, 32, 64}) {
            const std::string mem = M(c, width);
            // The immediate is cut to the operand's width at 8, 16 and 32 bits and sign-extended
            // from a dword at 64: -3 is #fd at width 8 and #fffffffffffffffd at width 64.
            Build(c, width).StoreImm(-3);
            ASSERT_EQ(TakeDecoded(), pre + "mov " + mem + ", " + ImmText(static_cast<uint64_t>(-3), width));
            Build(c, width).Increment();
            ASSERT_EQ(TakeDecoded(), pre + "inc " + mem);
            Build(c, width).Decrement();
            ASSERT_EQ(TakeDecoded(), pre + "dec " + mem);
            Build(c, width).Negate();
            ASSERT_EQ(TakeDecoded(), pre + "neg " + mem);
            Build(c, width).Not();
            ASSERT_EQ(TakeDecoded(), pre + "not " + mem);
        }
        for (int width : {32, 64}) {
            Build(c, width).AndImm(0x1234);
            ASSERT_EQ(TakeDecoded(), pre + "and " + M(c, width) + ", #1234");
            Build(c, width).XorImm(0x1234);
            ASSERT_EQ(TakeDecoded(), pre + "xor " + M(c, width) + ", #1234");
        }
        e.Push(Build(c, 64));
        ASSERT_EQ(TakeDecoded(), pre + "push " + M(c, 64));
        // A pointer is stored as a qword even though the operand was built with width 32. This one
        // fits a sign-extended 32-bit immediate, so a single mov is enough.
        Build(c, 32).StorePointer(reinterpret_cast<void*>(0x7FFFFFFE));
        ASSERT_EQ(TakeDecoded(), pre + "mov " + M(c, 64) + ", #7ffffffe");

        // AsDouble replaces the width 32 given to Build, so a qword is loaded.
        e.FpuLoadDouble(Build(c, 32).AsDouble());
        ASSERT_EQ(TakeDecoded(), pre + "fld " + M(c, 64));
        e.FpuLoadFloat(Build(c, 32).AsFloat());
        ASSERT_EQ(TakeDecoded(), pre + "fld " + M(c, 32));
        e.FpuLoadInt(Build(c, 32));
        ASSERT_EQ(TakeDecoded(), pre + "fild " + M(c, 32));
        e.FpuAddDouble(Build(c, 64));
        ASSERT_EQ(TakeDecoded(), pre + "fadd " + M(c, 64));
        e.FpuMulDouble(Build(c, 64));
        ASSERT_EQ(TakeDecoded(), pre + "fmul " + M(c, 64));
        // The flag reverses the operands: false computes st(0) - memory, true computes memory -
        // st(0). Division below follows the same rule.
        e.FpuSubDouble(false, Build(c, 64));
        ASSERT_EQ(TakeDecoded(), pre + "fsub " + M(c, 64));
        e.FpuSubDouble(true, Build(c, 64));
        ASSERT_EQ(TakeDecoded(), pre + "fsubr " + M(c, 64));
        e.FpuDivDouble(false, Build(c, 64));
        ASSERT_EQ(TakeDecoded(), pre + "fdiv " + M(c, 64));
        e.FpuDivDouble(true, Build(c, 64));
        ASSERT_EQ(TakeDecoded(), pre + "fdivr " + M(c, 64));
        e.FpuAddFloat(Build(c, 32));
        ASSERT_EQ(TakeDecoded(), pre + "fadd " + M(c, 32));
        e.FpuMulFloat(Build(c, 32));
        ASSERT_EQ(TakeDecoded(), pre + "fmul " + M(c, 32));
        e.FpuSubFloat(Build(c, 32));
        ASSERT_EQ(TakeDecoded(), pre + "fsub " + M(c, 32));
        e.FpuDivFloat(Build(c, 32));
        ASSERT_EQ(TakeDecoded(), pre + "fdiv " + M(c, 32));
        // The flag says whether the value is popped. With false it stays on the x87 stack, and a
        // later instruction has to remove it.
        e.FpuStoreDouble(false, Build(c, 64));
        ASSERT_EQ(TakeDecoded(), pre + "fst " + M(c, 64));
        e.FpuStoreDouble(true, Build(c, 64));
        ASSERT_EQ(TakeDecoded(), pre + "fstp " + M(c, 64));
        e.FpuStoreFloat(false, Build(c, 32));
        ASSERT_EQ(TakeDecoded(), pre + "fst " + M(c, 32));
        e.FpuStoreFloat(true, Build(c, 32));
        ASSERT_EQ(TakeDecoded(), pre + "fstp " + M(c, 32));
    }
}

TEST_F(DisassemblyTest, RegisterForms)
{
    // Indexed by the processor's condition code, 0 to 15. The loop over SetCondition casts the
    // same number to JumpType, so the order here must match the values of that enum.
    static const char* const conditions[] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                             "s", "ns", "p", "np", "l", "ge", "le", "g"};
    for (uint8_t n = 0; n < 16; ++n) {
        for (int width : {8, 16, 32, 64}) {
            if (!UsableAt(n, width))
                continue;
            const std::string reg = RegName(n, width);
            // Every byte of the constant differs, which shows how much of it is kept: #11 at width
            // 8, #2211 at 16, #44332211 at 32. Only width 64 takes the full constant, with movabs.
            R(n, width).SetImm(0x8877665544332211);
            ASSERT_EQ(TakeDecoded(), (width == 64 ? "movabs " : "mov ") + reg + ", " + ImmText(0x8877665544332211, width));
            R(n, width).AndImm(-16);
            ASSERT_EQ(TakeDecoded(), "and " + reg + ", " + ImmText(static_cast<uint64_t>(-16), width));
            R(n, width).CompareImm(-16);
            ASSERT_EQ(TakeDecoded(), "cmp " + reg + ", " + ImmText(static_cast<uint64_t>(-16), width));
            if (width != 16) { // no operand-size prefix: the 32-bit form
                R(n, width).Not();
                ASSERT_EQ(TakeDecoded(), "not " + reg);
            }
            // A second register that is never n itself. At width 8 it is kept within 0 to 3, where
            // byte registers are usable: n = 9 pairs with 0 there and with 12 at the other widths.
            const uint8_t other = static_cast<uint8_t>((n + 3) % (width == 8 ? 4 : 16));
            R(n, width).AndReg(R(other, width));
            ASSERT_EQ(TakeDecoded(), "and " + reg + ", " + RegName(other, width));
            R(n, width).TestReg(R(other, width));
            ASSERT_EQ(TakeDecoded(), "test " + reg + ", " + RegName(other, width));
        }
        for (int width : {32, 64}) {
            const std::string reg = RegName(n, width);
            // 127 is the largest value that fits a signed byte immediate and 128 the first that
            // needs a dword. -1 fits a byte and must be sign-extended, to #ffffffff at width 32.
            for (int32_t value : {5, 127, 128, -1, 200000}) {
                R(n, width).AddImm(value);
                ASSERT_EQ(TakeDecoded(), "add " + reg + ", " + ImmText(static_cast<uint64_t>(int64_t{value}), width));
                R(n, width).SubImm(value);
                ASSERT_EQ(TakeDecoded(), "sub " + reg + ", " + ImmText(static_cast<uint64_t>(int64_t{value}), width));
            }
            R(n, width).Negate();
            ASSERT_EQ(TakeDecoded(), "neg " + reg);
            R(n, width).DivideUnsigned();
            ASSERT_EQ(TakeDecoded(), "div " + reg);
            R(n, width).DivideSigned();
            ASSERT_EQ(TakeDecoded(), "idiv " + reg);
            // The processor takes a variable shift count only from cl, so register 1 at width 8 is
            // the one passed.
            R(n, width).ShiftLeftByCl(R(1, 8));
            ASSERT_EQ(TakeDecoded(), "shl " + reg + ", cl");
            R(n, width).ShiftRightByCl(R(1, 8));
            ASSERT_EQ(TakeDecoded(), "shr " + reg + ", cl");
            R(n, width).ShiftRightArithByCl(R(1, 8));
            ASSERT_EQ(TakeDecoded(), "sar " + reg + ", cl");
            for (uint8_t s = 0; s < 16; ++s) {
                // A move of a register onto itself emits nothing, hence the empty text for s == n.
                // The xor below must still be emitted in that case, since it clears the register.
                R(n, width).MovFrom(R(s, width));
                ASSERT_EQ(TakeDecoded(), s == n ? "" : "mov " + reg + ", " + RegName(s, width));
                R(n, width).XorReg(R(s, width));
                ASSERT_EQ(TakeDecoded(), "xor " + reg + ", " + RegName(s, width));
                // Exchanging a register with itself emits nothing. Otherwise the argument is
                // printed first, except for n == 0, so rax leads whenever it takes part: n = 0
                // with s = 3 and n = 3 with s = 0 both read xchg rax, rbx at width 64.
                R(n, width).ExchangeReg(R(s, width));
                const std::string other = RegName(s, width);
                ASSERT_EQ(TakeDecoded(), s == n ? ""
                                         : n == 0 ? "xchg " + reg + ", " + other
                                                  : "xchg " + other + ", " + reg);
            }
            // movzx into the 32-bit register clears the upper half as well.
            R(n, width).ZeroExtendByte(R(static_cast<uint8_t>(n % 4), 8));
            ASSERT_EQ(TakeDecoded(), std::string("movzx ") + RegName(n, 32) + ", " + RegName(n % 4, 8));
        }
        if (UsableAt(n, 8)) {
            for (unsigned cc = 0; cc < 16; ++cc) {
                R(n, 8).SetCondition(static_cast<JumpType>(cc));
                ASSERT_EQ(TakeDecoded(), std::string("set") + conditions[cc] + " " + RegName(n, 8));
            }
        }
        // Push and pop work on the full 64-bit register, also when no width is given.
        e.Push(R(n));
        ASSERT_EQ(TakeDecoded(), std::string("push ") + RegName(n, 64));
        e.Pop(R(n));
        ASSERT_EQ(TakeDecoded(), std::string("pop ") + RegName(n, 64));
        e.CallReg(R(n, 64));
        ASSERT_EQ(TakeDecoded(), std::string("call ") + RegName(n, 64));
        e.JumpReg(R(n, 64));
        ASSERT_EQ(TakeDecoded(), std::string("jmp ") + RegName(n, 64));
    }
}

// Unlike the general registers, an xmm register moved onto itself still produces an instruction.
// The precision is named on one side only: by the destination in the first move, by the source in
// the second.
TEST_F(DisassemblyTest, XmmRegisterMoves)
{
    for (uint8_t n = 16; n < 32; ++n) {
        for (uint8_t s = 16; s < 32; ++s) {
            R(n, 64).MovFrom(R(s));
            ASSERT_EQ(TakeDecoded(), std::string("movsd ") + RegName(n, 64) + ", " + RegName(s, 64));
            R(n).MovFrom(R(s, 32));
            ASSERT_EQ(TakeDecoded(), std::string("movss ") + RegName(n, 32) + ", " + RegName(s, 32));
        }
    }
}

TEST_F(DisassemblyTest, FixedForms)
{
    // Forms that take no Reg or MemRef, so one example of each is enough. SetDirection(true) means
    // ascending addresses, hence cld. CopyString takes the element size in bytes; at 4 it gives
    // the string instruction movsd, told from the scalar move of the same name by its rdi and rsi
    // operands. The flag of FpuCompare asks for a pop after the comparison.
    const struct
    {
        void (*emit)(Emitter&);
        const char* expected;
    } cases[] = {
        {[](Emitter& e) { e.Return(); }, "ret"},
        {[](Emitter& e) { e.SetDirection(true); }, "cld"},
        {[](Emitter& e) { e.SetDirection(false); }, "std"},
        {[](Emitter& e) { e.CopyString(1); }, "movsb m8[rdi,*0,0], m8[rsi,*0,0]"},
        {[](Emitter& e) { e.CopyString(2); }, "movsw m16[rdi,*0,0], m16[rsi,*0,0]"},
        {[](Emitter& e) { e.CopyString(4); }, "movsd m32[rdi,*0,0], m32[rsi,*0,0]"},
        {[](Emitter& e) { e.CopyString(8); }, "movsq m64[rdi,*0,0], m64[rsi,*0,0]"},
        {[](Emitter& e) { e.FpuInit(); }, "fninit"},
        {[](Emitter& e) { e.FpuPop(); }, "fstp st(0)"},
        {[](Emitter& e) { e.FpuNegate(); }, "fchs"},
        {[](Emitter& e) { e.FpuLoadOne(); }, "fld1"},
        {[](Emitter& e) { e.FpuCompare(3, false); }, "fucomi st(3)"},
        {[](Emitter& e) { e.FpuCompare(1, true); }, "fucomip st(1)"},
    };
    // The text is taken after every form, so a mismatch in one does not carry over into the next.
    for (const auto& c : cases) {
        c.emit(e);
        EXPECT_EQ(TakeDecoded(), c.expected);
    }
}

} // namespace
} // namespace assembler::test

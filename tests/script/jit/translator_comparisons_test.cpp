// Comparisons, tests, jumps and switch tables: compiled byte code run on a VM
// frame, and the code the fused comparisons become.
#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "script/jit/translator.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

// Compiles hand-written byte code and either runs it on a frame or decodes it. The compiler and
// engine are shared by the cases of one test, while each case brings a frame of its own.
class ComparisonTest : public ::testing::Test
{
protected:
    // Returns how far the program pointer got, in byte-code words from the start of the function.
    // A result equal to code.Position() means the native code reached the end; an exit to the VM
    // on the way would leave the position of the instruction handed over.
    size_t Run(const ByteCode& code, NativeFrame& frame)
    {
        HandFunction function(raw.engine, code);
        EXPECT_EQ(function.Compile(compiler), 0);
        frame.Run(function);
        return static_cast<size_t>(frame.registers.programPointer - function.At(0));
    }

    // The function stays compiled, so a test can compare the text first and then run the same
    // code. The text starts after the JitEntry and ends with the last code on the current page.
    std::string Decoded(HandFunction& function)
    {
        EXPECT_EQ(function.Compile(compiler), 0);
        const auto* from = reinterpret_cast<const unsigned char*>(PointerArgument(function.At(0)));
        const assembler::ExecutablePage* page = compiler.pages.currentPage;
        return disassembler.Render(from, static_cast<size_t>(page->base + page->used - from),
                                   reinterpret_cast<uintptr_t>(from));
    }

    asCJITCompiler compiler{asCJITCompiler::kNoSuspendCode};
    RawEngine raw;
    Disassembler disassembler;
};

// The low byte is zero so that an expected bl can be or-ed in, and the bytes above it are nonzero
// so that a write wider than bl shows.
constexpr uint64_t UpperBytes = 0x1234567890ABCD00;

// The result in bl is 0xFF for less, 0 for equal and 1 for greater. A NaN on either side, or on
// both, gives 1, as if the first operand were greater, and -0.0 equals 0.0.
TEST_F(ComparisonTest, ComparisonsWriteBlAndKeepTheRestOfRbx)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double nanDouble = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        asEBCInstr op;
        // The 32-bit operations use the low half of each operand.
        uint64_t a, b; // b is the constant of the immediate forms
        uint8_t expected;
    } cases[] = {
        {asBC_CMPi, 3, 5, 0xFF},
        {asBC_CMPi, 5, 3, 1},
        {asBC_CMPi, 4, 4, 0},
        {asBC_CMPi, 0xFFFFFFFF, 1, 0xFF},
        {asBC_CMPu, 0xFFFFFFFF, 1, 1},
        {asBC_CMPu, 1, 2, 0xFF},
        {asBC_CMPIi, static_cast<uint32_t>(-9), static_cast<uint32_t>(-8), 0xFF},
        {asBC_CMPIu, static_cast<uint32_t>(-9), 8, 1},
        {asBC_CMPIu, 8, 8, 0},
        {asBC_CMPf, std::bit_cast<uint32_t>(1.5f), std::bit_cast<uint32_t>(2.5f), 0xFF},
        {asBC_CMPf, std::bit_cast<uint32_t>(-0.0f), std::bit_cast<uint32_t>(0.0f), 0},
        {asBC_CMPf, std::bit_cast<uint32_t>(nan), std::bit_cast<uint32_t>(1.0f), 1},
        {asBC_CMPf, std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(nan), 1},
        {asBC_CMPIf, std::bit_cast<uint32_t>(3.0f), std::bit_cast<uint32_t>(2.0f), 1},
        {asBC_CMPIf, std::bit_cast<uint32_t>(nan), std::bit_cast<uint32_t>(2.0f), 1},
        {asBC_CMPIf, std::bit_cast<uint32_t>(2.0f), std::bit_cast<uint32_t>(nan), 1},
        {asBC_CMPd, std::bit_cast<uint64_t>(-inf), std::bit_cast<uint64_t>(-1e308), 0xFF},
        {asBC_CMPd, std::bit_cast<uint64_t>(inf), std::bit_cast<uint64_t>(inf), 0},
        {asBC_CMPd, std::bit_cast<uint64_t>(nanDouble), std::bit_cast<uint64_t>(nanDouble), 1},
        {asBC_CMPd, std::bit_cast<uint64_t>(0.5), std::bit_cast<uint64_t>(nanDouble), 1},
        {asBC_CmpPtr, 0x7000000000000000, 0x7000000000000001, 0xFF},
        {asBC_CmpPtr, 0x8000000000000000, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(asBCInfo[c.op].name + std::string(" ") + std::to_string(c.a) + ", " + std::to_string(c.b));
        // These two operations compare 64-bit operands. Each fills two 4-byte slots, so variables
        // 2 and 4 do not overlap.
        const bool wide = c.op == asBC_CMPd || c.op == asBC_CmpPtr;
        const bool immediate = c.op == asBC_CMPIi || c.op == asBC_CMPIu || c.op == asBC_CMPIf;
        ByteCode code;
        if (immediate)
            code.JitEntry().WD(c.op, 2, static_cast<int32_t>(c.b));
        else
            code.JitEntry().WW(c.op, 2, 4);
        NativeFrame frame;
        // Bl starts with a value that is no valid result, so a comparison that failed to write it,
        // for example on equal operands where 0 is expected, would be noticed.
        frame.registers.valueRegister = UpperBytes | 0x42;
        if (wide) {
            frame.SetVar64(2, c.a);
            frame.SetVar64(4, c.b);
        } else {
            // The cast keeps the bit pattern: 0xFFFFFFFF is stored as -1, which CMPi finds less
            // than 1 and CMPu finds greater.
            frame.SetVar(2, static_cast<int32_t>(c.a));
            frame.SetVar(4, static_cast<int32_t>(c.b));
        }
        EXPECT_EQ(Run(code, frame), code.Position());
        // Only bl may change: for 3 against 5 the register ends as 0x1234567890ABCDFF.
        EXPECT_EQ(frame.registers.valueRegister, UpperBytes | c.expected);
    }
}

// Unlike the narrower comparisons, these write a 32-bit result, and on x86-64 a write to ebx
// clears the upper half of rbx. So -1 ends as 0x00000000FFFFFFFF and nothing of UpperBytes is
// left. With the same operands, -1 and 1, CMPi64 gives -1 but CMPu64 gives 1, since -1 is the
// largest unsigned value.
TEST_F(ComparisonTest, SixtyFourBitComparisonsWriteAllOfEbx)
{
    const struct
    {
        asEBCInstr op;
        int64_t a, b;
        int32_t expected;
    } cases[] = {
        {asBC_CMPi64, -1, 1, -1},
        {asBC_CMPu64, -1, 1, 1},
        {asBC_CMPi64, INT64_MAX, INT64_MIN, 1},
        {asBC_CMPu64, 7, 7, 0},
    };
    for (const auto& c : cases) {
        ByteCode code;
        code.JitEntry().WW(c.op, 2, 4);
        NativeFrame frame;
        frame.registers.valueRegister = UpperBytes;
        frame.SetVar64(2, static_cast<uint64_t>(c.a));
        frame.SetVar64(4, static_cast<uint64_t>(c.b));
        EXPECT_EQ(Run(code, frame), code.Position());
        EXPECT_EQ(frame.registers.valueRegister, static_cast<uint32_t>(c.expected)) << asBCInfo[c.op].name;
    }
}

// The tests read bl as a signed byte, so 0xFF counts as negative: TS gives 1 for it and TP gives
// 0. Zero is neither negative nor positive, which is why TNP holds for both 0 and 0xFF.
TEST_F(ComparisonTest, TestsTurnBlIntoABooleanInEbx)
{
    const struct
    {
        asEBCInstr op;
        uint8_t bl;
        uint64_t expected;
    } cases[] = {
        {asBC_TS, 0xFF, 1}, {asBC_TS, 1, 0},  {asBC_TNS, 0, 1},  {asBC_TNS, 0xFF, 0}, {asBC_TZ, 0, 1},
        {asBC_TZ, 1, 0},    {asBC_TNZ, 1, 1}, {asBC_TNZ, 0, 0},  {asBC_TP, 1, 1},     {asBC_TP, 0xFF, 0},
        {asBC_TP, 0, 0},    {asBC_TNP, 0, 1}, {asBC_TNP, 0xFF, 1}, {asBC_TNP, 1, 0},
    };
    for (const auto& c : cases) {
        ByteCode code;
        code.JitEntry().Op(c.op);
        NativeFrame frame;
        // The nonzero bytes above bl must neither influence the test nor survive it, as the result
        // is exactly 0 or 1 in the whole register.
        frame.registers.valueRegister = UpperBytes | c.bl;
        EXPECT_EQ(Run(code, frame), code.Position());
        EXPECT_EQ(frame.registers.valueRegister, c.expected) << asBCInfo[c.op].name << " of " << int{c.bl};
    }

    // CMPi of 3 and 5, then TS: ebx = 1.
    ByteCode code;
    // The comparison keeps the upper bytes and the test drops them, so the pair must leave a plain
    // 1.
    code.JitEntry().WW(asBC_CMPi, 1, 2).Op(asBC_TS);
    NativeFrame frame;
    frame.registers.valueRegister = UpperBytes;
    frame.SetVar(1, 3);
    frame.SetVar(2, 5);
    EXPECT_EQ(Run(code, frame), code.Position());
    EXPECT_EQ(frame.registers.valueRegister, 1u);
}

// The jump reads the flags of the native compare directly, without a result in bl. JS after the
// signed CMPi becomes jl, and JP after the unsigned CMPIu becomes ja.
TEST_F(ComparisonTest, AComparisonAndTheJumpAfterItBecomeOneCompareAndBranch)
{
    ByteCode code;
    code.JitEntry();                    // 0
    code.WW(asBC_CMPi, 1, 2);           // 3
    code.Jump(asBC_JS, 13);             // 5
    code.WD(asBC_CMPIu, 1, 7);          // 7
    code.Jump(asBC_JP, 15);             // 9
    code.WD(asBC_SetV4, 3, 1);          // 11
    code.WD(asBC_SetV4, 4, 1);          // 13
    code.WD(asBC_SetV4, 5, 1);          // 15
    HandFunction function(raw.engine, code);
    const std::string text = Decoded(function);
    // Variable n lives at r12 - 4n, so variables 1 and 2 are at -4 and -8. The first pair must
    // open the code; the second may stand anywhere after it.
    EXPECT_EQ(text.find("mov eax, m32[r12,*0,-4]; cmp eax, m32[r12,*0,-8]; jl "), 0u) << text;
    EXPECT_NE(text.find("mov eax, m32[r12,*0,-4]; cmp eax, #7; ja "), std::string::npos) << text;

    // 2147483647 vs -1: not less, no jump; then unsigned above 7: a jump.
    NativeFrame frame;
    frame.registers.valueRegister = UpperBytes;
    frame.SetVar(1, INT32_MAX);
    frame.SetVar(2, -1);
    // Zeroed so that a store the jumps skip can be told from one that ran. The path is 3, 5, 7, 9
    // and then 15, so only variable 5 becomes 1.
    for (int n = 3; n <= 5; ++n)
        frame.SetVar(n, 0);
    frame.Run(function);
    EXPECT_EQ(frame.registers.programPointer, function.End());
    EXPECT_EQ(frame.Var(3), 0);
    EXPECT_EQ(frame.Var(4), 0);
    EXPECT_EQ(frame.Var(5), 1);
    EXPECT_EQ(frame.registers.valueRegister, UpperBytes) << "a fused comparison leaves the value register";
}

// A value read through the value register and compared at once (++i == n)
// goes to its variable only when something reads it later: here the copy
// after the branch does, on both ways.
TEST_F(ComparisonTest, AValueComparedAsItIsReadIsStoredWhenReadLater)
{
    // With 7 the branch falls through and sets variable 3; with 8 it jumps over that store to 11.
    // LDV puts the address of variable 1 into the value register and RDR4 reads through it into
    // variable 2.
    for (const int32_t value : {7, 8}) {
        ByteCode code;
        code.JitEntry();                // 0
        code.W(asBC_LDV, 1);            // 3
        code.W(asBC_RDR4, 2);           // 4
        code.WD(asBC_CMPIi, 2, 7);      // 5
        code.Jump(asBC_JNZ, 11);        // 7
        code.WD(asBC_SetV4, 3, 1);      // 9
        code.WW(asBC_CpyVtoV4, 4, 2);   // 11
        NativeFrame frame;
        frame.SetVar(1, value);
        for (int n = 2; n <= 4; ++n)
            frame.SetVar(n, 0);
        EXPECT_EQ(Run(code, frame), code.Position());
        // Variable 2 must hold the value on both paths, even though the comparison could use it
        // straight from a register; variable 4 is copied from it.
        EXPECT_EQ(frame.Var(2), value);
        EXPECT_EQ(frame.Var(3), value == 7 ? 1 : 0);
        EXPECT_EQ(frame.Var(4), value);
    }
}

// The same bits must branch by the signedness of the comparison, not of the jump: -1 against 0
// takes JS after CMPi, but not after CMPu, where it is 4294967295.
TEST_F(ComparisonTest, FusedJumpsTakeTheConditionOfTheirSignedness)
{
    const struct
    {
        asEBCInstr compare, jump;
        int32_t a, b;
        bool taken;
    } cases[] = {
        {asBC_CMPi, asBC_JZ, 4, 4, true},       {asBC_CMPi, asBC_JNZ, 4, 4, false},
        {asBC_CMPi, asBC_JS, -1, 0, true},      {asBC_CMPu, asBC_JS, -1, 0, false},
        {asBC_CMPi, asBC_JNS, -1, 0, false},    {asBC_CMPu, asBC_JNS, -1, 0, true},
        {asBC_CMPi, asBC_JP, 0, -1, true},      {asBC_CMPu, asBC_JP, 0, -1, false},
        {asBC_CMPIi, asBC_JNP, -5, -5, true},   {asBC_CMPIu, asBC_JNP, -4, -5, false},
        {asBC_CMPIi, asBC_JP, INT32_MIN, 0, false},
    };
    for (const auto& c : cases) {
        ByteCode code;
        code.JitEntry();                                     // 0
        // Both forms take two words, so the jump stands at 5 and its target at 9 in either case.
        if (c.compare == asBC_CMPIi || c.compare == asBC_CMPIu)
            code.WD(c.compare, 1, c.b);                      // 3
        else
            code.WW(c.compare, 1, 2);
        code.Jump(c.jump, 9);                                // 5
        code.WD(asBC_SetV4, 3, 1);                           // 7: not taken
        code.WD(asBC_SetV4, 4, 1);                           // 9: always
        NativeFrame frame;
        frame.SetVar(1, c.a);
        frame.SetVar(2, c.b);
        frame.SetVar(3, 0);
        EXPECT_EQ(Run(code, frame), code.Position());
        // A taken jump skips the store at 7 and leaves variable 3 at 0.
        EXPECT_EQ(frame.Var(3), c.taken ? 0 : 1) << asBCInfo[c.compare].name << " " << asBCInfo[c.jump].name;
        EXPECT_EQ(frame.Var(4), 1);
    }
}

// Covers jumps whose comparison is not fused with them, and targets on both sides of the jump. An
// exit to the VM inside the loop would end the run before code.Position().
TEST_F(ComparisonTest, LoopsRunNativelyBackwardAndForward)
{
    // sum = 0; i = 10; do { sum += i; --i; } while (i > 0) -- then a forward
    // jump over an instruction.
    ByteCode code;
    code.JitEntry();                    // 0
    code.WD(asBC_SetV4, 1, 0);          // 3
    code.WD(asBC_SetV4, 2, 10);         // 5
    code.WWW(asBC_ADDi, 1, 1, 2);       // 7: loop
    code.W(asBC_DecVi, 2);              // 9
    code.WD(asBC_CMPIi, 2, 0);          // 10
    // Standing between the comparison and its jump, this instruction makes the jump depend on bl
    // instead of on the flags of the compare.
    code.Op(asBC_ClrHi);                // 12: keeps the comparison in bl
    code.Jump(asBC_JP, 7);              // 13
    code.Jump(asBC_JMP, 19);            // 15
    code.WD(asBC_SetV4, 1, -1);         // 17: skipped
    code.WD(asBC_SetV4, 3, 5);          // 19
    NativeFrame frame;
    frame.registers.valueRegister = 0;
    EXPECT_EQ(Run(code, frame), code.Position());
    // 10 + 9 + ... + 1 = 55. A value of -1 would mean that the forward jump at 15 did not skip the
    // store at 17.
    EXPECT_EQ(frame.Var(1), 55);
    EXPECT_EQ(frame.Var(2), 0);
    EXPECT_EQ(frame.Var(3), 5);
}

// Code behind an instruction handed to the VM may have no native body, yet a later jump can still
// name it. Such a jump must leave with the program pointer at its target, so that the VM goes on
// from there.
TEST_F(ComparisonTest, AJumpBackToAnInstructionWithoutCodeLeavesItToTheVm)
{
    ByteCode code;
    code.JitEntry();                    // 0
    code.W(asBC_STR, 0);                // 3: handed to the VM, nothing after it reachable
    code.WD(asBC_SetV4, 1, 7);          // 4: gets only an exit
    code.JitEntry();                    // 6: the VM enters here
    code.Jump(asBC_JNZ, 4);             // 9
    HandFunction function(raw.engine, code);
    ASSERT_EQ(function.Compile(compiler), 0);
    NativeFrame frame;
    frame.SetVar(1, 0);
    // A nonzero bl takes the JNZ back to 4.
    frame.registers.valueRegister = 1;
    // Entered at the second JitEntry, position 6, since a run from 0 would stop at the STR.
    frame.Run(function, 6);
    EXPECT_EQ(frame.registers.programPointer, function.At(4)) << "the VM runs the target";
    // The store at 4 has not run natively; the VM would still do it.
    EXPECT_EQ(frame.Var(1), 0);
    // A zero bl does not take the jump, and the native code runs on to the end.
    frame.registers.valueRegister = 0;
    frame.Run(function, 6);
    EXPECT_EQ(frame.registers.programPointer, function.End());
}

// JMPP picks one of the JMPs that follow it by the value of its variable. Each JMP takes two
// words, so case i stands at 4 + 2i. The compiled form goes through a table of native addresses,
// one entry for each case.
TEST_F(ComparisonTest, ASwitchReachesTheCodeOfEachCase)
{
    ByteCode code;
    code.JitEntry();                    // 0
    code.W(asBC_JMPP, 1);               // 3
    code.Jump(asBC_JMP, 10);            // 4: case 0
    code.Jump(asBC_JMP, 12);            // 6: case 1
    code.Jump(asBC_JMP, 14);            // 8: case 2
    code.WD(asBC_SetV4, 2, 100);        // 10
    code.WD(asBC_SetV4, 3, 101);        // 12
    code.WD(asBC_SetV4, 4, 102);        // 14
    HandFunction function(raw.engine, code);
    ASSERT_EQ(function.Compile(compiler), 0);
    // The table belongs to the compiler and is filed under the entry address of the function.
    // There must be exactly one block, or the pointer taken from it below might not be the table.
    const auto blocks = compiler.entryBlocks.equal_range(function.EntryAddress());
    ASSERT_EQ(std::distance(blocks.first, blocks.second), 1);
    uint64_t* table = blocks.first->second.get();
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(table[i], 0u);

    // Each case falls through the ones after it.
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        NativeFrame frame;
        // With index 1 the run enters at 12: variable 2 stays 0, variable 3 gets 101 and variable
        // 4 gets 102.
        frame.SetVar(1, index);
        for (int n = 2; n <= 4; ++n)
            frame.SetVar(n, 0);
        frame.Run(function);
        EXPECT_EQ(frame.registers.programPointer, function.End());
        EXPECT_EQ(frame.Var(2), index <= 0 ? 100 : 0);
        EXPECT_EQ(frame.Var(3), index <= 1 ? 101 : 0);
        EXPECT_EQ(frame.Var(4), 102);
    }

    // A case without code hands its JMP to the VM.
    const uint64_t saved = table[1];
    // The compiled switch reads the table at run time, so a cleared entry takes effect without
    // another compile. The run then leaves at 4 + 2 * 1 = 6, the JMP of case 1.
    table[1] = 0;
    NativeFrame frame;
    frame.SetVar(1, 1);
    frame.Run(function);
    EXPECT_EQ(frame.registers.programPointer, function.At(6));
    table[1] = saved;
}

// With tables turned off no block is filed for the function, and the run stops at the JMPP itself,
// position 3, before a case is chosen.
TEST_F(ComparisonTest, WithoutSwitchTablesTheSwitchGoesToTheVm)
{
    // A compiler of its own, because the one in the fixture builds switch tables.
    asCJITCompiler plain{asCJITCompiler::kNoSuspendCode | asCJITCompiler::kNoSwitchTables};
    ByteCode code;
    code.JitEntry().W(asBC_JMPP, 1).Jump(asBC_JMP, 6).WD(asBC_SetV4, 2, 100);
    HandFunction function(raw.engine, code);
    ASSERT_EQ(function.Compile(plain), 0);
    EXPECT_EQ(plain.entryBlocks.count(function.EntryAddress()), 0u);
    NativeFrame frame;
    frame.SetVar(1, 0);
    frame.SetVar(2, 0);
    frame.Run(function);
    EXPECT_EQ(frame.registers.programPointer, function.At(3));
    // The code of the case was not reached natively.
    EXPECT_EQ(frame.Var(2), 0);
}

} // namespace
} // namespace jit::test

// The data-movement byte codes, push runs and the rax cache: the code the
// compiler writes, decoded, and what it does when run on a VM frame.
#include <sys/mman.h>
#include <unistd.h>

#include <functional>

#include "script/jit/translator.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

// Most tests here compare the exact native text first and then run the same function on the frame,
// so a change in the generated code must keep both the form and the effect.
class DataMovementTest : public ::testing::Test
{
protected:
    // Compiles `code` (which starts with a JitEntry); the code of its
    // instructions after the JitEntry, decoded, without the exit at the end.
    std::string Compile(HandFunction& function)
    {
        EXPECT_EQ(function.Compile(compiler), 0);
        const auto* from = reinterpret_cast<const unsigned char*>(PointerArgument(function.At(0)));
        const assembler::ExecutablePage* page = compiler.pages.currentPage;
        std::string text =
            disassembler.Render(from, static_cast<size_t>(page->base + page->used - from), reinterpret_cast<uintptr_t>(from));
        // The exit loads the end of the byte code into r10 and jumps into the entry code. Both
        // addresses depend on where things were allocated, so the expected texts could not contain
        // them. If the code ends in some other way nothing is cut, and the text comparison shows
        // it.
        const std::string exit = "movabs r10, " + Text(function.End()) + "; jmp " + Text(function.EntryAddress() + 30);
        if (text.size() >= exit.size() && text.compare(text.size() - exit.size(), exit.size(), exit) == 0)
            text.erase(text.size() - exit.size());
        // Removes the separator left in front of the exit.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "; ") == 0)
            text.erase(text.size() - 2);
        return text;
    }

    asCJITCompiler compiler{asCJITCompiler::kNoSuspendCode};
    RawEngine raw;
    Disassembler disassembler;
    // Each test gets a new fixture and so a new frame, but several runs within one test share its
    // variables, registers and stack.
    NativeFrame frame;
};

// The stack grows down. Three 4-byte pushes lower r13 once by 12, and the first pushed goes to the
// highest place, offset 8. In the decoded text immediates are hexadecimal, as in #c, while offsets
// are decimal.
TEST_F(DataMovementTest, ThreePushesLowerTheStackPointerOnceAndFillItTopDown)
{
    ByteCode code;
    code.JitEntry().D(asBC_PshC4, 1).D(asBC_PshC4, 2).D(asBC_PshC4, 3);
    HandFunction function(raw.engine, code);
    EXPECT_EQ(Compile(function),
              "sub r13, #c; mov m32[r13,*0,8], #1; mov m32[r13,*0,4], #2; mov m32[r13,*0,0], #3");
    frame.Run(function);
    EXPECT_EQ(frame.Pushed(), 12);
    // Word 0 is the top of the stack, so it holds the last push.
    EXPECT_EQ(frame.StackWord(0), 3u);
    EXPECT_EQ(frame.StackWord(1), 2u);
    EXPECT_EQ(frame.StackWord(2), 1u);
}

// Items of different width share one lowering: 8 + 4 = 12 bytes. The pointer was pushed first and
// lies above the constant, at offset 4. It passes through rax because x86 has no move from memory
// to memory.
TEST_F(DataMovementTest, APointerAndAConstantShareOneRun)
{
    ByteCode code;
    code.JitEntry().W(asBC_PshVPtr, 2).D(asBC_PshC4, 5);
    HandFunction function(raw.engine, code);
    EXPECT_EQ(Compile(function),
              "sub r13, #c; mov rax, m64[r12,*0,-8]; mov m64[r13,*0,4], rax; mov m32[r13,*0,0], #5");
    frame.SetVar64(2, 0x1122334455667788);
    frame.Run(function);
    EXPECT_EQ(frame.Pushed(), 12);
    EXPECT_EQ(frame.StackQword(4), 0x1122334455667788u);
    EXPECT_EQ(frame.StackWord(0), 5u);
}

// Merging across the PopPtr would change what it pops, and merging 6 with 8 would be wrong for the
// jump at 10, which must lower the stack for the push at 8 alone.
TEST_F(DataMovementTest, RunsEndAtOtherInstructionsAndAtJumpTargets)
{
    ByteCode code;
    code.JitEntry();                // 0
    code.D(asBC_PshC4, 1);          // 3
    code.Op(asBC_PopPtr);           // 5
    code.D(asBC_PshC4, 2);          // 6
    code.D(asBC_PshC4, 3);          // 8: a jump target starts a run of its own
    code.Jump(asBC_JNZ, 8);         // 10: not taken, the value register is 0
    HandFunction function(raw.engine, code);
    const std::string text = Compile(function);
    // Compared only up to the jump's test of bl, since the code after it contains addresses.
    EXPECT_EQ(text.substr(0, text.find("; test bl, bl")),
              "sub r13, #4; mov m32[r13,*0,0], #1; add r13, #8; sub r13, #4; mov m32[r13,*0,0], #2; "
              "sub r13, #4; mov m32[r13,*0,0], #3");
    frame.Run(function);
    EXPECT_EQ(frame.registers.programPointer, function.End());
    // The pushes and the pop add up to 4 - 8 + 4 + 4 = 4 bytes, so the 2 lies at the place where
    // the stack started and the 3 just below it.
    EXPECT_EQ(frame.Pushed(), 4);
    EXPECT_EQ(frame.StackWord(0), 3u);
    EXPECT_EQ(frame.StackWord(1), 2u);
}

// SetV1 and SetV2 store 32 bits with the upper part zero, and VAR widens its 16-bit argument to a
// signed 64-bit value.
TEST_F(DataMovementTest, SmallConstantsFillTheWholeSlotAndVarIsSignExtended)
{
    ByteCode code;
    code.JitEntry().WD(asBC_SetV1, 1, 0x12).WD(asBC_SetV2, 2, 0x1234).W(asBC_VAR, -3);
    HandFunction function(raw.engine, code);
    EXPECT_EQ(Compile(function), "mov m32[r12,*0,-4], #12; mov m32[r12,*0,-8], #1234; sub r13, #8; "
                                 "mov m64[r13,*0,0], #fffffffffffffffd");
    // Starts with all bits set: a store of one byte would leave 0xFFFFFF12 instead of 0x12.
    frame.SetVar(1, -1);
    frame.SetVar(2, -1);
    frame.Run(function);
    EXPECT_EQ(frame.Var(1), 0x12);
    EXPECT_EQ(frame.Var(2), 0x1234);
    EXPECT_EQ(frame.StackQword(0), static_cast<uint64_t>(-3));
}

// A 32-bit move into ebx clears bits 32 to 63 on x86-64, so no separate instruction is needed: all
// ones become 7.
TEST_F(DataMovementTest, ThirtyTwoBitCopiesToTheValueRegisterClearItsUpperHalf)
{
    ByteCode code;
    code.JitEntry().W(asBC_CpyVtoR4, 1);
    HandFunction function(raw.engine, code);
    EXPECT_EQ(Compile(function), "mov ebx, m32[r12,*0,-4]");
    frame.SetVar(1, 7);
    frame.registers.valueRegister = ~uint64_t{0};
    frame.Run(function);
    EXPECT_EQ(frame.registers.valueRegister, 7u);
}

// After the last push rax still equals the top of the stack, so SwapPtr goes straight to the xchg
// without a reload. The exchange puts 0xBBBB at offset 8 and brings 0xAAAA into rax, which is then
// stored at offset 0.
TEST_F(DataMovementTest, ThePushThatEndsARunLeavesTheStackTopInRax)
{
    ByteCode code;
    code.JitEntry().Q(asBC_PshC8, 0xAAAA).W(asBC_PshVPtr, 2).Op(asBC_SwapPtr);
    HandFunction function(raw.engine, code);
    EXPECT_EQ(Compile(function), "sub r13, #10; movabs rax, #aaaa; mov m64[r13,*0,8], rax; mov rax, m64[r12,*0,-8]; "
                                 "mov m64[r13,*0,0], rax; xchg m64[r13,*0,8], rax; mov m64[r13,*0,0], rax");
    frame.SetVar64(2, 0xBBBB);
    frame.Run(function);
    EXPECT_EQ(frame.StackQword(0), 0xAAAAu);
    EXPECT_EQ(frame.StackQword(8), 0xBBBBu);
}

// Position 4 is reached both from the push above it and from the jump at 5, so what rax holds
// after the push cannot be assumed there. Hence the reload from the stack top before the xchg. The
// code is only decoded, as running it would loop forever.
TEST_F(DataMovementTest, TheRaxCacheIsNotTrustedAtAJumpTarget)
{
    ByteCode code;
    code.JitEntry();                // 0
    code.W(asBC_PshVPtr, 2);        // 3
    code.Op(asBC_SwapPtr);          // 4: a jump target
    code.Jump(asBC_JMP, 4);         // 5
    HandFunction function(raw.engine, code);
    const std::string text = Compile(function);
    EXPECT_EQ(text.substr(0, text.find("; jmp")), "sub r13, #8; mov rax, m64[r12,*0,-8]; mov m64[r13,*0,0], rax; "
                                                         "mov rax, m64[r13,*0,0]; xchg m64[r13,*0,8], rax; "
                                                         "mov m64[r13,*0,0], rax");
}

// The loads must be exactly one and two bytes wide, and they zero-extend: 0xF2 becomes 242, not
// -14.
TEST_F(DataMovementTest, ByteAndWordReadsStayWithinTheirValue)
{
    ByteCode byteRead;
    byteRead.JitEntry().W(asBC_RDR1, 1);
    HandFunction readByte(raw.engine, byteRead);
    EXPECT_EQ(Compile(readByte), "movzx eax, m8[rbx,*0,0]; mov m32[r12,*0,-4], eax");
    ByteCode wordRead;
    wordRead.JitEntry().W(asBC_RDR2, 2);
    HandFunction readWord(raw.engine, wordRead);
    EXPECT_EQ(Compile(readWord), "movzx eax, m16[rbx,*0,0]; mov m32[r12,*0,-8], eax");

    // Each value ends its mapping: a wider load would fault.
    const size_t pageSize = static_cast<size_t>(getpagesize());
    auto* memory = static_cast<unsigned char*>(
        mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    // The second page allows no access, so the two bytes written below are the last readable ones.
    ASSERT_EQ(mprotect(memory + pageSize, pageSize, PROT_NONE), 0);
    memory[pageSize - 2] = 0x34;
    memory[pageSize - 1] = 0xF2;
    // All bits set, so that the test sees whether the whole slot is overwritten.
    frame.SetVar(1, -1);
    frame.SetVar(2, -1);
    // Points at the last readable byte for the byte read; the word read starts one byte earlier
    // and gives 0xF234, the low byte coming first in memory.
    frame.registers.valueRegister = reinterpret_cast<uintptr_t>(memory + pageSize - 1);
    frame.Run(readByte);
    EXPECT_EQ(frame.Var(1), 0xF2);
    frame.registers.valueRegister = reinterpret_cast<uintptr_t>(memory + pageSize - 2);
    frame.Run(readWord);
    EXPECT_EQ(frame.Var(2), 0xF234);
    munmap(memory, 2 * pageSize);
}

// Only bl survives: 0x7700AB01 becomes 1.
TEST_F(DataMovementTest, ClearingTheValueRegistersHighBytesKeepsTheBoolean)
{
    ByteCode code;
    code.JitEntry().Op(asBC_ClrHi);
    HandFunction function(raw.engine, code);
    EXPECT_EQ(Compile(function), "movzx ebx, bl");
    frame.registers.valueRegister = 0x7700AB01;
    frame.Run(function);
    EXPECT_EQ(frame.registers.valueRegister, 1u);
}

// A value already in a register is reused instead of being loaded or encoded again. The reuse must
// follow the variable it belongs to: after CpyRtoV4 into variable 1, a copy of variable 1 can come
// from ebx, but a copy of variable 3 needs its own load.
TEST_F(DataMovementTest, PatternsLoadOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(ByteCode&)> write;
        std::string code;
    };
    // A constant goes through eax only when the next store repeats it: the lone 1 after two zeros
    // is stored directly. Zero is made with xor instead of a move.
    const Case cases[] = {
        {"three equal constants", [](ByteCode& c) { c.WD(asBC_SetV4, 1, 7).WD(asBC_SetV4, 2, 7).WD(asBC_SetV4, 3, 7); },
         "mov eax, #7; mov m32[r12,*0,-4], eax; mov m32[r12,*0,-8], eax; mov m32[r12,*0,-12], eax"},
        {"two zeros", [](ByteCode& c) { c.WD(asBC_SetV4, 1, 0).WD(asBC_SetV4, 2, 0).WD(asBC_SetV4, 3, 1); },
         "xor eax, eax; mov m32[r12,*0,-4], eax; mov m32[r12,*0,-8], eax; mov m32[r12,*0,-12], #1"},
        {"register to two variables", [](ByteCode& c) { c.W(asBC_CpyRtoV4, 1).WW(asBC_CpyVtoV4, 2, 1); },
         "mov m32[r12,*0,-4], ebx; mov m32[r12,*0,-8], ebx"},
        {"copy of another variable", [](ByteCode& c) { c.W(asBC_CpyRtoV4, 1).WW(asBC_CpyVtoV4, 2, 3); },
         "mov m32[r12,*0,-4], ebx; mov eax, m32[r12,*0,-12]; mov m32[r12,*0,-8], eax"},
        {"read and push", [](ByteCode& c) { c.W(asBC_RDR4, 1).W(asBC_PshV4, 1); },
         "mov eax, m32[rbx,*0,0]; mov m32[r12,*0,-4], eax; sub r13, #4; mov m32[r13,*0,0], eax"},
    };
    for (const Case& c : cases) {
        ByteCode code;
        code.JitEntry();
        c.write(code);
        HandFunction function(raw.engine, code);
        // Only the text is checked here. The functions share one compiler, and each is decoded
        // right after it is compiled, while its code is still the last on the page.
        EXPECT_EQ(Compile(function), c.code) << c.name;
    }
}

// Runs each short sequence on a frame with known contents and checks the effect alone, not the
// native text, so the generated code may change as long as the results hold.
TEST_F(DataMovementTest, EveryInstructionMovesWhatTheVmWould)
{
    // Static, so that lambdas without a capture can name them and their addresses can be written
    // into the byte code.
    static uint64_t global64 = 0x0102030405060708;
    static uint32_t global32 = 0xCAFE;
    static uint64_t target = 0;
    // Beyond 32-bit reach, so that stores of it take two steps.
    const void* farPointer = reinterpret_cast<const void*>(uintptr_t{0x123456789ABC});

    // The first function appends the instructions behind a JitEntry, and the second looks at the
    // frame after the run.
    struct Case
    {
        const char* name;
        std::function<void(ByteCode&)> write;
        std::function<void(NativeFrame&)> check;
    };
    const Case cases[] = {
        {"PshGPtr", [](ByteCode& c) { c.P(asBC_PshGPtr, &global64); },
         [](NativeFrame& f) { EXPECT_EQ(f.StackQword(0), global64); }},
        {"PSF", [](ByteCode& c) { c.W(asBC_PSF, 4); },
         [](NativeFrame& f) { EXPECT_EQ(f.StackQword(0), reinterpret_cast<uintptr_t>(f.framePointer - 4)); }},
        {"PshG4", [](ByteCode& c) { c.P(asBC_PshG4, &global32); },
         [](NativeFrame& f) { EXPECT_EQ(f.StackWord(0), 0xCAFEu); }},
        {"LdGRdR4", [](ByteCode& c) { c.WP(asBC_LdGRdR4, 1, &global32); },
         [](NativeFrame& f) {
             // The instruction has two results: the value in the variable, and the address of the
             // global in the value register.
             EXPECT_EQ(f.Var(1), 0xCAFE);
             EXPECT_EQ(f.registers.valueRegister, reinterpret_cast<uintptr_t>(&global32));
         }},
        {"PshC8", [](ByteCode& c) { c.Q(asBC_PshC8, 0x8877665544332211); },
         [](NativeFrame& f) { EXPECT_EQ(f.StackQword(0), 0x8877665544332211u); }},
        {"PshV8", [](ByteCode& c) { c.W(asBC_PshV8, 6); }, [](NativeFrame& f) { EXPECT_EQ(f.StackQword(0), f.Var64(6)); }},
        {"PshRPtr then PopRPtr", [](ByteCode& c) { c.Op(asBC_PshRPtr).W(asBC_PshVPtr, 6).Op(asBC_PopRPtr); },
         [](NativeFrame& f) {
             // The value register's 0x66 is pushed first and variable 6 on top of it. The pop
             // takes variable 6 into the register and leaves 0x66 behind: 16 - 8 = 8 bytes.
             EXPECT_EQ(f.registers.valueRegister, f.Var64(6));
             EXPECT_EQ(f.StackQword(0), 0x66u);
             EXPECT_EQ(f.Pushed(), 8);
         }},
        {"PshNull", [](ByteCode& c) { c.Op(asBC_PshNull); }, [](NativeFrame& f) { EXPECT_EQ(f.StackQword(0), 0u); }},
        {"PopPtr", [](ByteCode& c) { c.Op(asBC_PshNull).Op(asBC_PopPtr); }, [](NativeFrame& f) { EXPECT_EQ(f.Pushed(), 0); }},
        {"ClrVPtr", [](ByteCode& c) { c.W(asBC_ClrVPtr, 6); }, [](NativeFrame& f) { EXPECT_EQ(f.Var64(6), 0u); }},
        {"OBJTYPE", [=](ByteCode& c) { c.P(asBC_OBJTYPE, farPointer); },
         [=](NativeFrame& f) { EXPECT_EQ(f.StackQword(0), reinterpret_cast<uintptr_t>(farPointer)); }},
        {"PGA", [](ByteCode& c) { c.P(asBC_PGA, &global64); },
         [](NativeFrame& f) { EXPECT_EQ(f.StackQword(0), reinterpret_cast<uintptr_t>(&global64)); }},
        {"FuncPtr", [](ByteCode& c) { c.P(asBC_FuncPtr, reinterpret_cast<void*>(0x1000)); },
         [](NativeFrame& f) { EXPECT_EQ(f.StackQword(0), 0x1000u); }},
        {"TYPEID", [](ByteCode& c) { c.D(asBC_TYPEID, -5); }, [](NativeFrame& f) { EXPECT_EQ(f.StackWord(0), 0xFFFFFFFBu); }},
        {"SetV8", [](ByteCode& c) { c.WQ(asBC_SetV8, 6, 0xFEDCBA9876543210); },
         [](NativeFrame& f) { EXPECT_EQ(f.Var64(6), 0xFEDCBA9876543210u); }},
        {"CpyVtoV4", [](ByteCode& c) { c.WW(asBC_CpyVtoV4, 1, 2); }, [](NativeFrame& f) { EXPECT_EQ(f.Var(1), f.Var(2)); }},
        {"CpyVtoV8", [](ByteCode& c) { c.WW(asBC_CpyVtoV8, 4, 6); },
         [](NativeFrame& f) { EXPECT_EQ(f.Var64(4), f.Var64(6)); }},
        {"CpyVtoR8", [](ByteCode& c) { c.W(asBC_CpyVtoR8, 6); },
         [](NativeFrame& f) { EXPECT_EQ(f.registers.valueRegister, f.Var64(6)); }},
        {"CpyVtoG4", [](ByteCode& c) { c.WP(asBC_CpyVtoG4, 2, &target); },
         [](NativeFrame& f) { EXPECT_EQ(target, 0xFFFFFFFF00000000u | static_cast<uint32_t>(f.Var(2))); }},
        {"CpyRtoV4", [](ByteCode& c) { c.W(asBC_CpyRtoV4, 1); }, [](NativeFrame& f) { EXPECT_EQ(f.Var(1), 0x66); }},
        {"CpyRtoV8", [](ByteCode& c) { c.W(asBC_CpyRtoV8, 4); }, [](NativeFrame& f) { EXPECT_EQ(f.Var64(4), 0x66u); }},
        {"CpyGtoV4", [](ByteCode& c) { c.WP(asBC_CpyGtoV4, 1, &global32); },
         [](NativeFrame& f) { EXPECT_EQ(f.Var(1), 0xCAFE); }},
        {"LDG then WRTV1", [](ByteCode& c) { c.P(asBC_LDG, &target).W(asBC_WRTV1, 2); },
         [](NativeFrame& f) { EXPECT_EQ(target, 0xFFFFFFFFFFFFFF00u | (f.Var(2) & 0xFF)); }},
        {"LDG then WRTV2", [](ByteCode& c) { c.P(asBC_LDG, &target).W(asBC_WRTV2, 2); },
         [](NativeFrame& f) { EXPECT_EQ(target, 0xFFFFFFFFFFFF0000u | (f.Var(2) & 0xFFFF)); }},
        {"LDG then WRTV4", [](ByteCode& c) { c.P(asBC_LDG, &target).W(asBC_WRTV4, 2); },
         [](NativeFrame& f) { EXPECT_EQ(target, 0xFFFFFFFF00000000u | static_cast<uint32_t>(f.Var(2))); }},
        {"LDG then WRTV8", [](ByteCode& c) { c.P(asBC_LDG, &target).W(asBC_WRTV8, 6); },
         [](NativeFrame& f) { EXPECT_EQ(target, f.Var64(6)); }},
        {"LDV then RDR4", [](ByteCode& c) { c.W(asBC_LDV, 2).W(asBC_RDR4, 1); },
         [](NativeFrame& f) {
             // The value register keeps the address after the read, so a later instruction can
             // still go through it.
             EXPECT_EQ(f.registers.valueRegister, reinterpret_cast<uintptr_t>(f.framePointer - 2));
             EXPECT_EQ(f.Var(1), f.Var(2));
         }},
        {"LDV then RDR8", [](ByteCode& c) { c.W(asBC_LDV, 6).W(asBC_RDR8, 4); },
         [](NativeFrame& f) { EXPECT_EQ(f.Var64(4), f.Var64(6)); }},
        {"SetG4", [](ByteCode& c) { c.PD(asBC_SetG4, &global32, 0xBEEF); }, [](NativeFrame&) { EXPECT_EQ(global32, 0xBEEFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The SetG4 case changes this global, so it is set again before each case.
        global32 = 0xCAFE;
        // All ones show which bytes a store leaves alone: WRTV1 writes the low byte 0xEF of
        // variable 2, and the target must end as 0xFFFFFFFFFFFFFFEF.
        target = ~uint64_t{0};
        ByteCode code;
        code.JitEntry();
        c.write(code);
        HandFunction function(raw.engine, code);
        ASSERT_EQ(function.Compile(compiler), 0);
        NativeFrame f;
        f.SetVar(1, 0x1111);
        // The top bit is set, so a wrongly sign-extended copy into 64 bits would show.
        f.SetVar(2, static_cast<int32_t>(0x89ABCDEF));
        // The 64-bit variables take slots 3 to 6, clear of variables 1 and 2. Each has its own
        // pattern, so a copy from the wrong slot fails the check.
        f.SetVar64(4, 0x4444444444444444);
        f.SetVar64(6, 0x6666666655555555);
        f.registers.valueRegister = 0x66;
        f.stackStart[0] = 0x55;
        f.stackStart[1] = 0;
        f.Run(function);
        // The whole sequence ran natively; had the VM been handed one of its instructions, the
        // pointer would stop there.
        EXPECT_EQ(f.registers.programPointer, function.End());
        c.check(f);
    }
}

} // namespace
} // namespace jit::test

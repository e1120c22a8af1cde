// Objects, handles and memory: the code the compiler writes for copies, null
// checks and casts, decoded, and what it does when run on a VM frame.
#include <cstring>

#include "script/jit/translator.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

// Each test assembles a few bytecode instructions by hand, compiles them and runs the result on a
// frame whose stack and variables it filled in first; several also compare the decoded machine
// code with the expected text. Compile has to come before the run and before any look at the text,
// since it is what turns the bytecode into native code. Operands are put on the VM stack by
// lowering stackPointer, which counts 4-byte words, so a pointer takes two. Where the program
// pointer ends up tells whether the native code finished or left an instruction to the VM.
class ObjectsTest : public ::testing::Test
{
protected:
    // The code after the JitEntry, decoded, with far calls written as near
    // ones.
    std::string Compile(HandFunction& function)
    {
        EXPECT_EQ(function.Compile(compiler), 0);
        // After compiling, the JitEntry's pointer argument holds the native address. Decoding runs
        // from there to the end of the page's used part, so the function must be the last one
        // compiled on that page.
        const auto* from = reinterpret_cast<const unsigned char*>(PointerArgument(function.At(0)));
        const assembler::ExecutablePage* page = compiler.pages.currentPage;
        std::string code =
            disassembler.Render(from, static_cast<size_t>(page->base + page->used - from), reinterpret_cast<uintptr_t>(from));
        const std::string load = "movabs r11, ";
        const std::string call = "; call r11";
        // Only a load of r11 directly followed by a call through it is rewritten; other loads stay
        // as they are. The tests can then expect the same "call target" text however far away the
        // callee lies.
        for (size_t at = code.find(load); at != std::string::npos; at = code.find(load, at + 1)) {
            const size_t end = code.find(';', at);
            if (end != std::string::npos && code.compare(end, call.size(), call) == 0)
                code.replace(at, end + call.size() - at, "call " + code.substr(at + load.size(), end - at - load.size()));
        }
        return code;
    }

    // The exit to the VM at `instruction`.
    std::string ExitAt(HandFunction& function, const asDWORD* instruction)
    {
        // An exit loads the bytecode address to resume at into r10, then jumps to shared code 30
        // bytes past the entry address.
        return "movabs r10, " + Text(instruction) + "; jmp " + Text(function.EntryAddress() + 30);
    }

    asCJITCompiler compiler{asCJITCompiler::kNoSuspendCode | asCJITCompiler::kSystemCallNoBookkeeping};
    RawEngine raw;
    Disassembler disassembler;
    NativeFrame frame;
};

TEST_F(ObjectsTest, ALargeCopyCallsMemcpyWithItsByteCount)
{
    ByteCode code;
    code.JitEntry().WD(asBC_COPY, 40, 0);
    HandFunction function(raw.engine, code);
    const std::string text = Compile(function);
    // 40 words of 4 bytes are 160 bytes, the hexadecimal a0 in edx. The destination is stored to
    // the stack slot before the call, as rax need not survive it.
    EXPECT_NE(text.find("mov m64[r13,*0,0], rax; mov rsi, rdx; mov rdi, rax; mov edx, #a0; call " +
                        Text(reinterpret_cast<const void*>(&::memcpy))),
              std::string::npos)
        << text;

    int32_t source[40];
    int32_t destination[40] = {};
    for (int i = 0; i < 40; ++i)
        source[i] = i * 7 - 3;
    // Two pointers take four words. The destination lies at the lower address, the top of the
    // stack, with the source beneath it.
    frame.registers.stackPointer -= 4;
    void* pointers[2] = {destination, source};
    std::memcpy(frame.registers.stackPointer, pointers, sizeof pointers);
    frame.Run(function);
    EXPECT_EQ(std::memcmp(destination, source, sizeof source), 0);
    // The source is replaced by the destination, which stays on the stack.
    EXPECT_EQ(frame.Pushed(), 8);
    EXPECT_EQ(frame.StackQword(0), reinterpret_cast<uintptr_t>(destination));
}

TEST_F(ObjectsTest, ASmallCopyFromNullRestoresTheStackAndLeavesTheCopyToTheVm)
{
    ByteCode code;
    code.JitEntry().WD(asBC_COPY, 3, 0);
    HandFunction function(raw.engine, code);
    const std::string text = Compile(function);
    // Three words: one string move of a dword, three times, inline.
    EXPECT_NE(text.find("xchg rsi, rdx; xchg rax, rdi; cld; movsd m32[rdi,*0,0], m32[rsi,*0,0]; movsd m32[rdi,*0,0], m32[rsi,*0,0]; "
                        "movsd m32[rdi,*0,0], m32[rsi,*0,0]; jmp"),
              std::string::npos)
        << text;
    // The fast path has already popped the destination, so the exit takes those 8 bytes back
    // before leaving. The JitEntry fills words 0 to 2, which puts the copy at word 3.
    EXPECT_NE(text.find("sub r13, #8; " + ExitAt(function, function.At(3))), std::string::npos) << text;

    int32_t destination[3] = {1, 2, 3};
    void* pointers[2] = {destination, nullptr};
    frame.registers.stackPointer -= 4;
    std::memcpy(frame.registers.stackPointer, pointers, sizeof pointers);
    frame.Run(function);
    // The VM resumes at the copy itself with both pointers still pushed (16 bytes), so it can run
    // the instruction from the start.
    EXPECT_EQ(frame.registers.programPointer, function.At(3));
    EXPECT_EQ(frame.Pushed(), 16);
    EXPECT_EQ(destination[0], 1);
}

TEST_F(ObjectsTest, ACopyOfThreeWordsMovesThem)
{
    ByteCode code;
    code.JitEntry().WD(asBC_COPY, 3, 0);
    HandFunction function(raw.engine, code);
    Compile(function);
    int32_t source[3] = {4, 5, 6};
    // The fourth element is a guard: a copy that moved more than three words would overwrite the
    // 99.
    int32_t destination[4] = {0, 0, 0, 99};
    void* pointers[2] = {destination, source};
    frame.registers.stackPointer -= 4;
    std::memcpy(frame.registers.stackPointer, pointers, sizeof pointers);
    frame.Run(function);
    EXPECT_EQ(destination[0], 4);
    EXPECT_EQ(destination[2], 6);
    EXPECT_EQ(destination[3], 99);
    EXPECT_EQ(frame.StackQword(0), reinterpret_cast<uintptr_t>(destination));
}

TEST_F(ObjectsTest, NullChecksAndObjectPointers)
{
    ByteCode code;
    code.JitEntry().WD(asBC_LoadThisR, -4, 0).D(asBC_PshC4, 5).D(asBC_PshC4, 6).W(asBC_ChkNullS, 2);
    HandFunction function(raw.engine, code);
    const std::string text = Compile(function);
    // LoadThisR -4 subtracts; ChkNullS 2 after a push run reads [r13+8].
    EXPECT_EQ(text.find("mov rbx, m64[r12,*0,0]; and rbx, rbx; jne #"), 0u) << text;
    // The two 4-byte pushes share a single stack adjustment of 8 bytes.
    EXPECT_NE(text.find("sub rbx, #4; sub r13, #8"), std::string::npos) << text;
    EXPECT_NE(text.find("mov eax, m32[r13,*0,8]; and eax, eax"), std::string::npos) << text;

    int32_t object[4] = {};
    // Variable 0 holds the object pointer. Starting at the third element keeps the offset of -4
    // bytes inside the array, at object + 1.
    frame.SetVar64(0, reinterpret_cast<uintptr_t>(object + 2));
    frame.registers.stackPointer -= 2;
    std::memset(frame.registers.stackPointer, 0, 8); // the slot ChkNullS 2 tests
    frame.Run(function);
    EXPECT_EQ(frame.registers.valueRegister, reinterpret_cast<uintptr_t>(object + 1));
    // JitEntry takes words 0 to 2, LoadThisR 3 and 4, and the pushes 5 to 8, so ChkNullS is at
    // word 9.
    EXPECT_EQ(frame.registers.programPointer, function.At(9)); // handed to the VM at ChkNullS
}

TEST_F(ObjectsTest, ACastOfANullHandleKeepsTheObjectRegisterAndPops)
{
    ByteCode code;
    code.JitEntry().D(asBC_Cast, 0);
    HandFunction function(raw.engine, code);
    Compile(function);
    void* handle = nullptr;
    // The cast finds the address of a handle on the stack, not the handle itself, so the null is
    // one level down.
    void* reference = &handle;
    frame.registers.stackPointer -= 2;
    std::memcpy(frame.registers.stackPointer, &reference, sizeof reference);
    int marker = 0;
    frame.registers.objectRegister = &marker;
    frame.Run(function);
    // The marker's address gives the register a known non-null value, so a cast that stored its
    // null result there would show up.
    EXPECT_EQ(frame.registers.objectRegister, &marker);
    EXPECT_EQ(frame.Pushed(), 0);
}

TEST_F(ObjectsTest, FreeOfANullVariableSkipsTheRelease)
{
    // A counted type whose release would crash on this frame (it has no
    // context): the null variable never reaches it.
    asIScriptModule* module = raw.Build("class C {} void f() { C c; }");
    ASSERT_NE(module, nullptr);
    asITypeInfo* type = module->GetTypeInfoByName("C");
    ByteCode code;
    // The push after the free shows that execution carried on: the 4 bytes checked at the end can
    // only come from it.
    code.JitEntry().WP(asBC_FREE, 2, type).D(asBC_PshC4, 1);
    HandFunction function(raw.engine, code);
    Compile(function);
    frame.SetVar64(2, 0);
    frame.Run(function);
    EXPECT_EQ(frame.Var64(2), 0u);
    EXPECT_EQ(frame.Pushed(), 4);
}

} // namespace
} // namespace jit::test

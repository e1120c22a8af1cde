// The sequences of calls between compiled script functions, decoded.
#include "script/jit/script_calls.h"

#include "script/jit/conversion_routines.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

using assembler::Emitter;
using assembler::ExecutablePage;
using assembler::Reg;

// Checks the machine code written for calls between script functions by decoding it and comparing
// the text. The fixture emits into a page of its own, and Take returns what was added since the
// previous Take, so a test can look at one sequence at a time. A call site leaves to the VM
// through a shared epilogue: the first exit writes its 11 bytes inline and records the address,
// later exits jump back there. Expected jump targets are therefore offsets from that address, and
// whether the callee was compiled before or after the call decides which sequence is expected.
constexpr const char* Epilogue = "add rsp, #38; pop rbp; pop rbx; pop r12; pop r13; ret";

// Call sites written into a page of their own, in a frame like a compiled
// function's, for callees of a module built without the JIT and compiled
// afterwards in the order each test needs.
class ScriptCallsTest : public ::testing::Test
{
protected:
    explicit ScriptCallsTest(int flags = asCJITCompiler::kNoSuspendCode)
        : compiler(flags),
          page(new ExecutablePage(assembler::CodePageRequestSize, reinterpret_cast<const void*>(&ConvertFloatToInt))),
          emitter(page, 32),
          mark(emitter.writePosition)
    {
        emitter.stackDepth = 80;
        module = raw.Build("int first() { return 1; } int second() { return 2; } int third() { return 3; }");
        EXPECT_NE(module, nullptr);
        // Functions compiled from here on are released through the compiler.
        raw.engine->SetJITCompiler(&compiler);
        // The state points at the instruction and epilogue members, so a test can set instruction
        // after construction and the next emit call sees it.
        state = ScriptCallState{&emitter, &compiler, page->base, &instruction, &epilogue};
    }
    ~ScriptCallsTest() override { page->Release(); }

    asCScriptFunction* Function(const char* name)
    {
        return static_cast<asCScriptFunction*>(module->GetFunctionByName(name));
    }
    int Compile(asCScriptFunction* function)
    {
        return compiler.CompileFunction(function, &function->scriptData->jitFunction);
    }
    // What was written since the last call, decoded.
    std::string Take()
    {
        // Rendering with the real address as the base gives absolute jump targets, which can be
        // compared with Text of a pointer.
        const std::string text = disassembler.Render(mark, static_cast<size_t>(emitter.writePosition - mark),
                                                     reinterpret_cast<uintptr_t>(mark));
        mark = emitter.writePosition;
        return text;
    }

    // Declared before raw and so destroyed after it: the engine holds a pointer to this compiler.
    asCJITCompiler compiler;
    RawEngine raw;
    asIScriptModule* module = nullptr;
    ExecutablePage* page;
    Emitter emitter;
    unsigned char* mark;
    const asDWORD* instruction = nullptr;
    EpilogueState epilogue{&emitter};
    ScriptCallState state{};
    Disassembler disassembler;
};

TEST_F(ScriptCallsTest, TheFirstExitToTheEpilogueWritesItTheLaterOnesJumpThere)
{
    unsigned char* start = emitter.writePosition;
    EmitExitToEpilogue(epilogue);
    EXPECT_EQ(Hex(start, static_cast<size_t>(emitter.writePosition - start)), "48 83 C4 38 5D 5B 41 5C 41 5D C3");
    EXPECT_EQ(epilogue.address, start);
    EXPECT_TRUE(epilogue.used);
    Take();
    EmitExitToEpilogue(epilogue);
    EXPECT_EQ(Take(), "jmp " + Text(start));
}

TEST_F(ScriptCallsTest, ACalleeCompiledFirstIsEnteredThroughConstants)
{
    asCScriptFunction* callee = Function("first");
    ASSERT_EQ(Compile(callee), 0);
    EmitDirectScriptCall(state, callee);
    // The entry is already known, so there is no test for zero and no exit, unlike the call to a
    // callee compiled later.
    EXPECT_EQ(Take(), "mov rdi, rbp; movabs rsi, " + Text(reinterpret_cast<const void*>(PointerArgument(callee->GetByteCode()))) +
                          "; movabs rax, " + Text(reinterpret_cast<const void*>(callee->scriptData->jitFunction)) +
                          "; call rax");
    EXPECT_TRUE(compiler.pendingCallLinks.empty());
    ASSERT_EQ(compiler.directCallees.count(page->base), 1u);
}

TEST_F(ScriptCallsTest, ACalleeCompiledLaterIsPatchedThroughTheWriteView)
{
    asCScriptFunction* callee = Function("second");
    unsigned char* site = emitter.writePosition;
    EmitDirectScriptCall(state, callee);
    const unsigned char* epilogueAt = epilogue.address;
    // Both immediates are zero until the callee is compiled. Until then the epilogue runs; once
    // the entry is filled in, jne skips its 11 bytes to the call.
    EXPECT_EQ(Take(), "mov rdi, rbp; movabs rsi, #0; movabs rax, #0; and rax, rax; jne " + Text(epilogueAt + 11) + "; " +
                          Epilogue + "; call rax");

    ASSERT_EQ(compiler.pendingCallLinks.count(callee), 1u);
    const asCJITCompiler::CallLink link = compiler.pendingCallLinks.find(callee)->second;
    EXPECT_EQ(link.callerEntry, page->base);
    // mov rdi, rbp takes 3 bytes and each movabs 10, of which 2 precede the immediate, so the
    // immediates start at offsets 5 and 15.
    EXPECT_EQ(link.argumentImmediate, page->Writable(site + 3 + 2));
    EXPECT_EQ(link.entryImmediate, page->Writable(site + 3 + 10 + 2));

    ASSERT_EQ(Compile(callee), 0);
    EXPECT_TRUE(compiler.pendingCallLinks.empty());
    // 3 + 10 + 10 = 23 bytes cover the instructions with the patched constants and stop before the
    // test for zero.
    const std::string patched = disassembler.Render(site, 23, reinterpret_cast<uintptr_t>(site));
    EXPECT_EQ(patched, "mov rdi, rbp; movabs rsi, " +
                           Text(reinterpret_cast<const void*>(PointerArgument(callee->GetByteCode()))) + "; movabs rax, " +
                           Text(reinterpret_cast<const void*>(callee->scriptData->jitFunction)));
}

TEST_F(ScriptCallsTest, TheCallSetUpLeavesToTheVmWhenTheCalleeCannotBeEntered)
{
    asCScriptFunction* callee = Function("third");
    EXPECT_TRUE(EmitScriptCallSetup(state, callee));
    const std::string text = Take();
    EXPECT_EQ(text.substr(0, text.find("; call")), "mov rdi, m64[rbp,*0,56]; movabs rsi, " + Text(callee));
    const std::string tail = "and eax, eax; jne " + Text(epilogue.address + 11) + "; " + Epilogue;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

class NoDirectCallsTest : public ScriptCallsTest
{
protected:
    // The flag replaces the default kNoSuspendCode, it is not added to it.
    NoDirectCallsTest() : ScriptCallsTest(asCJITCompiler::kNoDirectCalls) {}
};

TEST_F(NoDirectCallsTest, EveryCalleeGoesThroughTheVm)
{
    asCScriptFunction* callee = Function("first");
    ASSERT_EQ(Compile(callee), 0);
    EXPECT_FALSE(EmitScriptCallSetup(state, callee));
    EXPECT_EQ(epilogue.address, nullptr);
}

TEST_F(ScriptCallsTest, AfterADirectCallTheContextMustBeBackAtTheReturnPoint)
{
    const asDWORD* byteCode = Function("first")->GetByteCode();
    // The return point is two asDWORDs past the instruction, so 3 + 2 gives the byteCode + 5
    // expected below.
    instruction = byteCode + 3;
    EmitReturnCheck(state);
    // The first exit lies inline, hence + 11. The frame check then takes 4 + 2 + 2 = 8 bytes and
    // the context check 5 + 4 + 3 + 2 + 2 = 16; both jump back to the epilogue on a mismatch.
    const unsigned char* at = epilogue.address;
    // The return point, then the caller's frame (a recursive callee shares
    // the return point), then an active context.
    EXPECT_EQ(Take(), "movabs rax, " + Text(byteCode + 5) + "; cmp rax, m64[rbp,*0,0]; je " + Text(at + 11) + "; " +
                          Epilogue + "; cmp r12, m64[rbp,*0,8]; je " + Text(at + 11 + 8) + "; jmp " + Text(at) +
                          "; mov eax, #6; mov rcx, m64[rbp,*0,56]; cmp eax, m32[rcx,*0,24]; je " +
                          Text(at + 11 + 8 + 16) + "; jmp " + Text(at) +
                          "; mov r13, m64[rbp,*0,16]; mov rbx, m64[rbp,*0,24]");
}

TEST_F(ScriptCallsTest, AFunctionObjectsCodeIsEnteredThroughItsScriptData)
{
    EmitJitFunctionCall(state, Reg(emitter, 1, 64));
    EXPECT_EQ(Take(), "mov rdi, rbp; mov rcx, m64[rcx,*0,320]; mov rsi, m64[rcx,*0,0]; mov rsi, m64[rsi,*0,4]; "
                      "mov rax, m64[rcx,*0,184]; call rax");
    // Register 6 is rsi, which the sequence overwrites with the argument while it still needs the
    // base register to load the entry into rax.
    EXPECT_THROW(EmitJitFunctionCall(state, Reg(emitter, 6, 64)), int);
}

} // namespace
} // namespace jit::test

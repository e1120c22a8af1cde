/*
 * Drives the JIT compiler with small byte code put together by hand and with whole scripts, then
 * looks at the machine code and at the compiler's own records. A compilation appends code to the
 * current page, enters the function in pages.entryPages with each page it touches and writes code
 * addresses into the JitEntry instructions. A release drops the function's references and unmaps a
 * page that has none left. Other tests follow direct calls: a caller keeps the code of its callee,
 * and call sites wait for a callee that is not compiled yet.
 */
#include "script/jit/jit_compiler.h"

#include <sys/mman.h>

#include <cerrno>
#include <set>
#include <thread>

#include "script/as_engine.h"
#include "script/jit/jit_installer.h"
#include "script/jit/translator.h"
#include "tests/script/jit/jit_compiler_test_support.h"
#include "tests/script/script_test_support.h"

namespace jit::test {
namespace {

using assembler::ExecutablePage;
using assembler::JumpType;

// Compiled code begins with these 30 bytes and then the 27 of ExitSequence, so the code of a
// leading JitEntry is at entry + 57. The tests count with 30 and 57, which have to follow a change
// of either text.
constexpr const char* Prologue = "41 55 41 54 53 55 48 83 EC 38 48 89 FD 48 89 F0 4C 8B 65 08 4C 8B 6D 10 48 8B 5D 18 FF E0";
constexpr const char* ExitSequence = "4C 89 55 00 4C 89 65 08 4C 89 6D 10 48 89 5D 18 48 83 C4 38 5D 5B 41 5C 41 5D C3";

bool IsMappedAt(const void* address)
{
    // msync() fails with ENOMEM on an address that is not mapped. Any other failure counts as
    // mapped, among them EINVAL for an address inside a page, so callers pass the base of a page.
    return msync(const_cast<void*>(address), 1, MS_ASYNC) == 0 || errno != ENOMEM;
}

// One JitEntry and a store: the smallest function that runs.
ByteCode Small(int32_t value = 5)
{
    // Takes five words, three for the JitEntry and two for the store. Variable 1 then holds value,
    // which tells a test whose code ran.
    ByteCode code;
    code.JitEntry().WD(asBC_SetV4, 1, value);
    return code;
}

class CompilerTest : public ::testing::Test
{
protected:
    explicit CompilerTest(int flags = asCJITCompiler::kNoSuspendCode) : compiler(flags) {}

    // Disassembly of a function's code from `from` to the end of what the
    // compiler wrote into its page.
    std::string CodeFrom(const unsigned char* from)
    {
        // Renders up to what the current page has used, so it fits only the function compiled
        // last, and only while its code lies in one page.
        const ExecutablePage* page = compiler.pages.currentPage;
        return disassembler.Render(from, static_cast<size_t>(page->base + page->used - from),
                                   reinterpret_cast<uintptr_t>(from));
    }

    // Makes the current page look nearly full, so the next function starts a
    // new one.
    void FillCurrentPage(uint32_t leave) { compiler.pages.currentPage->used = compiler.pages.currentPage->size - leave; }

    asCJITCompiler compiler;
    RawEngine raw; // released first: the engine releases its functions through the compiler
    Disassembler disassembler;
};

TEST_F(CompilerTest, EmptyByteCodeIsLeftToTheVmWithoutTouchingAPage)
{
    HandFunction empty(raw.engine, ByteCode{});
    auto output = reinterpret_cast<asJITFunction>(uintptr_t{1});
    // 1 stands apart from 0 for success and -1 for a failed compilation: there is nothing to
    // compile.
    EXPECT_EQ(compiler.CompileFunction(empty.function, &output), 1);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(compiler.pages.currentPage, nullptr);
    EXPECT_TRUE(compiler.pages.entryPages.empty());
}

TEST_F(CompilerTest, FunctionsShareAFreshPageOneAfterAnother)
{
    HandFunction first(raw.engine, Small());
    HandFunction second(raw.engine, Small());
    ASSERT_EQ(first.Compile(compiler), 0);
    ExecutablePage* page = compiler.pages.currentPage;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size, 262144u);
    EXPECT_EQ(first.EntryAddress(), page->base);
    const uint32_t usedByFirst = page->used;
    EXPECT_GT(usedByFirst, 0u);

    ASSERT_EQ(second.Compile(compiler), 0);
    EXPECT_EQ(compiler.pages.currentPage, page);
    EXPECT_EQ(second.EntryAddress(), page->base + usedByFirst);
    EXPECT_EQ(page->references, 3u); // the compiler's and one per function
    EXPECT_EQ(compiler.pages.entryPages.size(), 2u);
}

TEST_F(CompilerTest, CodeStartsWithThePrologueAndTheExitSequence)
{
    HandFunction function(raw.engine, Small());
    ASSERT_EQ(function.Compile(compiler), 0);
    const unsigned char* entry = function.EntryAddress();
    EXPECT_EQ(Hex(entry, 30), Prologue);
    EXPECT_EQ(Hex(entry + 30, 27), ExitSequence);
    // The JitEntry's code follows, and the VM enters there.
    EXPECT_EQ(PointerArgument(function.At(0)), reinterpret_cast<asPWORD>(entry + 57));
}

TEST_F(CompilerTest, AFunctionThatFallsThroughExitsAtTheEndOfItsByteCode)
{
    HandFunction function(raw.engine, Small(77));
    ASSERT_EQ(function.Compile(compiler), 0);
    NativeFrame frame;
    // Code that does not touch the value register must hand it back unchanged.
    frame.registers.valueRegister = 0x1234;
    frame.Run(function);
    EXPECT_EQ(frame.Var(1), 77);
    EXPECT_EQ(frame.registers.programPointer, function.End());
    EXPECT_EQ(frame.registers.stackPointer, frame.stackStart);
    EXPECT_EQ(frame.registers.stackFramePointer, frame.framePointer);
    EXPECT_EQ(frame.registers.valueRegister, 0x1234u);

    const std::string code = CodeFrom(reinterpret_cast<const unsigned char*>(PointerArgument(function.At(0))));
    // The whole code of the function: the store of 77 (4d) into variable 1, four bytes below the
    // frame pointer, then the address at which the VM goes on and the jump to the exit sequence 30
    // bytes from the entry.
    EXPECT_EQ(code, "mov m32[r12,*0,-4], #4d; movabs r10, " + Text(function.End()) + "; jmp " +
                        Text(function.EntryAddress() + 30));
}

TEST_F(CompilerTest, AJumpTargetAfterCodeTheVmRunsGetsOnlyAnExit)
{
    ByteCode code;
    code.JitEntry();                // 0
    code.W(asBC_STR, 0);            // 3: handed to the VM
    code.WD(asBC_SetV4, 1, 7);      // 4: reached only by the jump
    // Jumps back to word 4, which makes that word a jump target although no compiled code before
    // it falls through to it.
    code.Jump(asBC_JMP, 4);         // 6
    HandFunction function(raw.engine, code);
    ASSERT_EQ(function.Compile(compiler), 0);

    NativeFrame frame;
    frame.SetVar(1, 0);
    frame.Run(function);
    EXPECT_EQ(frame.registers.programPointer, function.At(3));
    EXPECT_EQ(frame.Var(1), 0);

    const std::string text = CodeFrom(reinterpret_cast<const unsigned char*>(PointerArgument(function.At(0))));
    // The target's code only hands its address to the VM, which is left to run the store of 7
    // itself.
    EXPECT_NE(text.find("movabs r10, " + Text(function.At(4)) + "; jmp"), std::string::npos) << text;
    EXPECT_EQ(text.find("], #7"), std::string::npos) << "the target's instruction got code: " << text;
}

TEST_F(CompilerTest, JumpsBackGoToCodeOrExitWhereThereIsNone)
{
    ByteCode code;
    code.JitEntry();               // 0
    code.WD(asBC_SetV4, 1, 5);     // 3: code
    code.WD(asBC_SetV4, 2, 5);     // 5: taken by the pattern with 3, no code of its own
    code.WD(asBC_SetV4, 3, 6);     // 7
    HandFunction function(raw.engine, code);

    // A translation driven by hand, at the end of which jumps are written as
    // a jump instruction at word 7 would.
    compiler.pages.currentPage = new ExecutablePage(assembler::CodePageRequestSize, nullptr);
    unsigned char* entry = compiler.pages.currentPage->base;
    // The compiler's bookkeeping, done by hand: the new page's first reference is the compiler's,
    // this one is the function's and goes with the pair in entryPages.
    compiler.pages.currentPage->Retain();
    compiler.pages.entryPages.insert({entry, compiler.pages.currentPage});
    Translator translator(compiler, function.function, function.At(0), 9, entry);
    translator.Translate();
    // At word 7 both targets lie behind, so whether they have code is already settled.
    translator.pOp = function.At(7);

    unsigned char* mark = translator.emitter.writePosition;
    translator.JumpToInstruction(JumpType::NotZero, function.At(5));
    translator.JumpToInstruction(JumpType::Jump, function.At(3));
    const std::string text = disassembler.Render(mark, static_cast<size_t>(translator.emitter.writePosition - mark),
                                                 reinterpret_cast<uintptr_t>(mark));
    const auto codeOf3 = reinterpret_cast<const void*>(translator.instructionTable[3]);
    // Word 5 has no code of its own, so the jump loads its address for the VM and goes to the exit
    // sequence; word 3 has code and is reached by a plain jump. The load may stand before the
    // conditional jump because it leaves the flags alone.
    EXPECT_EQ(text, "movabs r10, " + Text(function.At(5)) + "; jne " + Text(translator.exitSequence) + "; jmp " +
                        Text(codeOf3));
    translator.ForgetJitEntries();
}

TEST_F(CompilerTest, EveryJitEntryArgumentIsAnAddressInItsFunctionsCode)
{
    // Set before the build, which is when the functions are handed to the compiler.
    raw.engine->SetJITCompiler(&compiler);
    asIScriptModule* module = raw.Build(R"(
        int g = 0;
        int twice(int x) { return x * 2; }
        int loop(int n) { int s = 0; for (int i = 0; i < n; ++i) s += twice(i); return s; }
        class C { int v = 3; int get() { return v + twice(v); } }
        int main() { C c; g = loop(10) + c.get(); return g; }
    )");
    ASSERT_NE(module, nullptr);

    std::vector<asCScriptFunction*> functions;
    for (asUINT i = 0; i < module->GetFunctionCount(); ++i)
        functions.push_back(static_cast<asCScriptFunction*>(module->GetFunctionByIndex(i)));
    asITypeInfo* type = module->GetTypeInfoByName("C");
    // false asks for the method itself and not the virtual stub, which has no byte code to look
    // at.
    for (asUINT i = 0; i < type->GetMethodCount(); ++i)
        functions.push_back(static_cast<asCScriptFunction*>(type->GetMethodByIndex(i, false)));

    // A function over several pages has several pairs in entryPages; the set keeps each entry once
    // and in address order for upper_bound().
    std::set<unsigned char*> entries;
    for (auto& pair : compiler.pages.entryPages)
        entries.insert(pair.first);
    int checked = 0;
    for (asCScriptFunction* function : functions) {
        auto* entry = reinterpret_cast<unsigned char*>(function->scriptData->jitFunction);
        ASSERT_NE(entry, nullptr) << function->GetDeclaration();
        const ExecutablePage* page = compiler.pages.entryPages.find(entry)->second;
        // The function's code runs to the next entry in its page.
        const auto next = entries.upper_bound(entry);
        // The next entry ends this function's code only when it lies in the same page; otherwise
        // the code runs to what the page has used.
        const unsigned char* codeEnd =
            next != entries.end() && page->Contains(*next) ? *next : page->base + page->used;
        asUINT length = 0;
        const asDWORD* byteCode = function->GetByteCode(&length);
        // Instructions differ in length, so the walk goes by each one's own; a fixed step would
        // take arguments for opcodes.
        for (const asDWORD* p = byteCode; p < byteCode + length; p += InstructionLength(Opcode(p))) {
            if (Opcode(p) != asBC_JitEntry)
                continue;
            const auto* argument = reinterpret_cast<const unsigned char*>(PointerArgument(p));
            // An argument below entry + 57 would lead into the prologue or the exit sequence.
            EXPECT_TRUE(argument >= entry + 57 && argument < codeEnd) << function->GetDeclaration();
            EXPECT_TRUE(page->Contains(argument)); // the execute view, not the write view
            ++checked;
        }
    }
    EXPECT_GT(checked, 8);

    asIScriptContext* context = raw.engine->CreateContext();
    context->Prepare(module->GetFunctionByName("main"));
    EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
    // loop(10) adds 2 * i for i from 0 to 9, which is 90; get() gives 3 + 6 = 9.
    EXPECT_EQ(context->GetReturnDWord(), 90u + 9u);
    context->Release();
}

TEST_F(CompilerTest, ReleasingTheCurrentPagesLastFunctionStartsANewPage)
{
    HandFunction first(raw.engine, Small());
    HandFunction second(raw.engine, Small());
    ASSERT_EQ(first.Compile(compiler), 0);
    const unsigned char* oldBase = compiler.pages.currentPage->base;
    // With the function gone, only the compiler's own reference is left on the page, and the
    // compiler gives that up as well instead of filling the page further.
    compiler.ReleaseJITFunction(first.Entry());
    // The released address must not stay behind as the function's entry.
    first.Entry() = nullptr;
    EXPECT_EQ(compiler.pages.currentPage, nullptr);
    EXPECT_TRUE(compiler.pages.entryPages.empty());
    EXPECT_FALSE(IsMappedAt(oldBase));

    ASSERT_EQ(second.Compile(compiler), 0);
    ASSERT_NE(compiler.pages.currentPage, nullptr);
    EXPECT_EQ(second.EntryAddress(), compiler.pages.currentPage->base);
}

TEST_F(CompilerTest, AFunctionOverThreePagesHoldsEachAndReleasesEach)
{
    HandFunction other(raw.engine, Small());
    ASSERT_EQ(other.Compile(compiler), 0);
    ExecutablePage* first = compiler.pages.currentPage;
    FillCurrentPage(1000);

    // Some 300 KiB of code from the first page's last KiB on.
    ByteCode code;
    code.JitEntry();
    // The code fills the 1000 bytes left, a whole second page of 256 KiB and part of a third.
    for (int i = 0; i < 32000; ++i)
        code.WD(asBC_SetV4, static_cast<int16_t>(1 + i % 50), i);
    HandFunction big(raw.engine, code);
    ASSERT_EQ(big.Compile(compiler), 0);

    // entryPages holds one pair for each page of the function, in the order the code went through
    // them.
    const auto [begin, end] = compiler.pages.entryPages.equal_range(big.EntryAddress());
    std::vector<ExecutablePage*> pages;
    for (auto pair = begin; pair != end; ++pair)
        pages.push_back(pair->second);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], first);
    EXPECT_EQ(pages[2], compiler.pages.currentPage);
    // The compiler's own reference has moved on to the last page.
    EXPECT_EQ(first->references, 2u);    // the two functions
    EXPECT_EQ(pages[1]->references, 1u); // the big function
    EXPECT_EQ(pages[2]->references, 2u); // the big function and the compiler
    const unsigned char* middle = pages[1]->base;
    const unsigned char* last = pages[2]->base;

    // The first page stays for the other function. The third loses its last function, so the
    // compiler lets go of it and has no current page.
    compiler.ReleaseJITFunction(big.Entry());
    big.Entry() = nullptr;
    EXPECT_EQ(first->references, 1u);
    EXPECT_TRUE(IsMappedAt(first->base));
    EXPECT_FALSE(IsMappedAt(middle));
    EXPECT_FALSE(IsMappedAt(last));
    EXPECT_EQ(compiler.pages.currentPage, nullptr);
}

TEST_F(CompilerTest, ReleasingAnUnknownEntryDoesNothing)
{
    HandFunction function(raw.engine, Small());
    ASSERT_EQ(function.Compile(compiler), 0);
    // One byte past the entry is no key in entryPages, so the function and the compiler keep their
    // references.
    compiler.ReleaseJITFunction(reinterpret_cast<asJITFunction>(function.EntryAddress() + 1));
    EXPECT_EQ(compiler.pages.entryPages.size(), 1u);
    EXPECT_EQ(compiler.pages.currentPage->references, 2u);
}

// Two functions in pages of their own.
class DirectCalleeTest : public CompilerTest
{
protected:
    // c is only set up here; the tests that need it compile it, and its code then follows b's in
    // the second page. The checks are EXPECT because ASSERT returns from its function, which a
    // constructor does not allow.
    DirectCalleeTest() : a(raw.engine, Small(1)), b(raw.engine, Small(2)), c(raw.engine, Small(3))
    {
        EXPECT_EQ(a.Compile(compiler), 0);
        pageA = compiler.pages.currentPage->base;
        // 100 bytes are too few for another function, so b opens a page of its own and the
        // compiler's reference leaves the first one. From then on a alone keeps pageA mapped.
        FillCurrentPage(100);
        EXPECT_EQ(b.Compile(compiler), 0);
        pageB = compiler.pages.currentPage->base;
    }

    void Release(HandFunction& function)
    {
        compiler.ReleaseJITFunction(function.Entry());
        function.Entry() = nullptr;
    }

    HandFunction a;
    HandFunction b;
    HandFunction c;
    const unsigned char* pageA;
    const unsigned char* pageB;
};

TEST_F(DirectCalleeTest, ACallerKeepsTheCodeOfACalleeItEntersDirectly)
{
    compiler.AddDirectCallee(a.EntryAddress(), reinterpret_cast<void*>(b.Entry()));
    Release(b);
    EXPECT_TRUE(IsMappedAt(pageB));
    // b's code is released but waits here, because a is still live and could enter it.
    EXPECT_EQ(compiler.releasedEntries.size(), 1u);

    // The last caller takes the waiting callee with it, so both pages go in one release.
    Release(a);
    EXPECT_FALSE(IsMappedAt(pageA));
    EXPECT_FALSE(IsMappedAt(pageB));
    EXPECT_TRUE(compiler.releasedEntries.empty());
    EXPECT_TRUE(compiler.directCallees.empty());
    EXPECT_TRUE(compiler.directCallers.empty());
    EXPECT_TRUE(compiler.pages.entryPages.empty());
}

TEST_F(DirectCalleeTest, ReleasedChainsStayForALiveCallerAndCyclesGo)
{
    ASSERT_EQ(c.Compile(compiler), 0);
    // c -> a -> b -> a
    compiler.AddDirectCallee(c.EntryAddress(), reinterpret_cast<void*>(a.Entry()));
    compiler.AddDirectCallee(a.EntryAddress(), reinterpret_cast<void*>(b.Entry()));
    compiler.AddDirectCallee(b.EntryAddress(), reinterpret_cast<void*>(a.Entry()));
    // c still reaches a directly and b through a, so neither may go yet.
    Release(a);
    Release(b);
    EXPECT_TRUE(IsMappedAt(pageA));
    EXPECT_TRUE(IsMappedAt(pageB));

    Release(c);
    // a and b name each other as callers, so counting callers would never free them; what matters
    // is that no live code reaches them any more.
    EXPECT_FALSE(IsMappedAt(pageA));
    EXPECT_TRUE(compiler.releasedEntries.empty());
    EXPECT_TRUE(compiler.pages.entryPages.empty());
}

TEST_F(DirectCalleeTest, AReleasedCycleGoesWhileOtherCodeStaysLive)
{
    ASSERT_EQ(c.Compile(compiler), 0);
    // a -> b -> a; c enters neither.
    compiler.AddDirectCallee(a.EntryAddress(), reinterpret_cast<void*>(b.Entry()));
    compiler.AddDirectCallee(b.EntryAddress(), reinterpret_cast<void*>(a.Entry()));
    Release(a);
    Release(b);
    // c shares b's page, which stays mapped for it. That b's code went too shows in
    // releasedEntries and in the one pair left in entryPages.
    EXPECT_FALSE(IsMappedAt(pageA));
    EXPECT_TRUE(compiler.releasedEntries.empty());
    EXPECT_TRUE(compiler.directCallers.empty());
    EXPECT_EQ(compiler.pages.entryPages.count(c.EntryAddress()), 1u);
    EXPECT_EQ(compiler.pages.entryPages.size(), 1u);
}

TEST_F(CompilerTest, APendingCallLinkIsFilledOnceAndThenForgotten)
{
    HandFunction caller(raw.engine, Small(1));
    HandFunction callee(raw.engine, Small(2));
    ASSERT_EQ(caller.Compile(compiler), 0);
    // The link names two 8-byte places, here in a local array that the test can read: the first
    // gets the callee's entry, the second the address of its first JitEntry code.
    uint64_t immediates[2] = {0, 0};
    auto* bytes = reinterpret_cast<unsigned char*>(immediates);
    compiler.AddPendingCallLink(callee.function, {caller.EntryAddress(), bytes, bytes + 8});

    ASSERT_EQ(callee.Compile(compiler), 0);
    EXPECT_EQ(immediates[0], reinterpret_cast<uintptr_t>(callee.EntryAddress()));
    EXPECT_EQ(immediates[1], PointerArgument(callee.At(0)));
    EXPECT_TRUE(compiler.pendingCallLinks.empty());
    EXPECT_TRUE(compiler.pendingLinksByCaller.empty());
    // Filling the link also makes callee a direct callee of caller, so its code outlives a release
    // while caller may enter it.
    ASSERT_EQ(compiler.directCallees.count(caller.EntryAddress()), 1u);
    EXPECT_EQ(compiler.directCallees.find(caller.EntryAddress())->second, callee.EntryAddress());

    // A recompilation (as of a shared function for another module) finds no
    // record to write through.
    immediates[0] = immediates[1] = 0;
    compiler.ReleaseJITFunction(callee.Entry());
    ASSERT_EQ(callee.Compile(compiler), 0);
    EXPECT_EQ(immediates[0], 0u);
}

TEST_F(CompilerTest, AReleasedCallersWaitingSitesAreForgotten)
{
    HandFunction caller(raw.engine, Small(1));
    HandFunction callee(raw.engine, Small(2));
    ASSERT_EQ(caller.Compile(compiler), 0);
    uint64_t immediates[2] = {0, 0};
    auto* bytes = reinterpret_cast<unsigned char*>(immediates);
    compiler.AddPendingCallLink(callee.function, {caller.EntryAddress(), bytes, bytes + 8});

    // If the site were kept, compiling the callee later would write into code that is gone.
    compiler.ReleaseJITFunction(caller.Entry());
    caller.Entry() = nullptr;
    EXPECT_TRUE(compiler.pendingCallLinks.empty());
    EXPECT_TRUE(compiler.pendingLinksByCaller.empty());
    ASSERT_EQ(callee.Compile(compiler), 0);
    EXPECT_EQ(immediates[0], 0u);
    EXPECT_EQ(immediates[1], 0u);
}

TEST_F(CompilerTest, ExitsAreCountedUnderTheTestFlag)
{
    asCJITCompiler counting(asCJITCompiler::kNoSuspendCode | asCJITCompiler::kCountExits);
    HandFunction function(raw.engine, Small());
    ASSERT_EQ(function.Compile(counting), 0);
    // The count is static and not tied to one compiler, so it starts from zero here.
    asCJITCompiler::ResetExitsToVm();
    NativeFrame frame;
    frame.Run(function);
    frame.Run(function);
    EXPECT_EQ(asCJITCompiler::ExitsToVm(), 2u);
    EXPECT_EQ(frame.Var(1), 5);
    // The code belongs to counting, which unmaps its own pages at its end.
    function.Entry() = nullptr;
}

TEST_F(CompilerTest, ThreadsCompileRunAndReleaseThroughOneCompiler)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                // Each value is used once: thread 2 in round 7 stores 2007, so running another
                // thread's code shows up as a wrong result.
                HandFunction function(raw.engine, Small(t * 1000 + i));
                if (function.Compile(compiler) != 0) {
                    ++wrong;
                    continue;
                }
                NativeFrame frame;
                frame.Run(function);
                if (frame.Var(1) != t * 1000 + i)
                    ++wrong;
                compiler.ReleaseJITFunction(function.Entry());
                function.Entry() = nullptr;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(compiler.pages.entryPages.empty());
}

class FailingCompilerTest : public CompilerTest
{
protected:
    FailingCompilerTest() : CompilerTest(asCJITCompiler::kNoSuspendCode | asCJITCompiler::kFailForTest) {}
};

TEST_F(FailingCompilerTest, AFailedCompilationLeavesNothingBehind)
{
    ByteCode code;
    // The JitEntries are at words 0 and 6: the first takes 3 words, the store 2 and STR 1.
    code.JitEntry().WD(asBC_SetV4, 1, 5).W(asBC_STR, 0).JitEntry().WD(asBC_SetV4, 2, 6);
    HandFunction function(raw.engine, code);
    HandFunction other(raw.engine, Small());
    EXPECT_EQ(function.Compile(compiler), -1); // maps the page that the next attempt uses
    ExecutablePage* page = compiler.pages.currentPage;
    ASSERT_NE(page, nullptr);
    // Where the next attempt will place its code, so records can be filed under that entry
    // beforehand.
    unsigned char* entry = page->base + page->used;

    // A site waiting for this function, and one of its own (as a direct call
    // it compiled would leave).
    uint64_t immediates[4] = {0, 0, 0, 0};
    auto* bytes = reinterpret_cast<unsigned char*>(immediates);
    compiler.AddPendingCallLink(function.function, {page->base + 100000, bytes, bytes + 8});
    compiler.AddPendingCallLink(other.function, {entry, bytes + 16, bytes + 24});
    compiler.AddDirectCallee(entry, page->base + 200000);
    raw.messages.clear();

    EXPECT_EQ(function.Compile(compiler), -1);
    EXPECT_EQ(function.Entry(), nullptr);
    // Zero in a JitEntry tells the VM to go on interpreting; an address left here would lead it
    // into abandoned code.
    EXPECT_EQ(PointerArgument(function.At(0)), 0u);
    EXPECT_EQ(PointerArgument(function.At(6)), 0u);
    EXPECT_TRUE(compiler.pendingCallLinks.empty());
    EXPECT_TRUE(compiler.pendingLinksByCaller.empty());
    EXPECT_TRUE(compiler.directCallees.empty());
    EXPECT_TRUE(compiler.directCallers.empty());
    EXPECT_TRUE(compiler.pages.entryPages.empty());
    EXPECT_TRUE(compiler.entryBlocks.empty());
    EXPECT_EQ(compiler.pages.currentPage, page);
    EXPECT_EQ(page->references, 1u);
    // The waiting site is dropped without being written.
    EXPECT_EQ(immediates[0], 0u);
    ASSERT_EQ(raw.messages.size(), 1u);
    EXPECT_EQ(raw.messages[0], "JIT compiler: 'void hand()' stays interpreted: Forced failure.");
}

TEST(CompilerLifetimeTest, TheDestructorReleasesThePagesItStillHolds)
{
    // Declared first, so the engine ends after the compiler, the reverse of the fixture's order.
    RawEngine raw;
    const unsigned char* base = nullptr;
    {
        asCJITCompiler compiler(asCJITCompiler::kNoSuspendCode);
        HandFunction function(raw.engine, Small());
        ASSERT_EQ(function.Compile(compiler), 0);
        base = compiler.pages.currentPage->base;
        function.Entry() = nullptr; // never released: the compiler goes first
    }
    EXPECT_FALSE(IsMappedAt(base));
}

TEST(CompilerInEngineTest, AFailedCompilationLeavesTheEngineBuildingAndRunningScripts)
{
    using Orrin::AngelScriptEngine::CASEngine;
    InstallJITCompiler(asCJITCompiler::kFailForTest);
    // Outside the block, as it is read after the engine is gone.
    Orrin::AngelScriptEngine::Testing::CLinesLog log;
    {
        CASEngine engine;
        ASSERT_TRUE(engine.CreateEngine(&log, true, true));
        ASSERT_TRUE(engine.AddScriptSection("test", "int g = 1; void f() { g = g * 10 + 2; }", &log, 0));
        ASSERT_TRUE(engine.BuildModule(&log));
        EXPECT_TRUE(engine.ExecuteScript("f(); f();", &log));
        int g = 0;
        EXPECT_TRUE(engine.EvaluateScript("return g;", &g, AngelScript::asTYPEID_INT32, &log));
        // g goes from 1 to 12 and then to 122.
        EXPECT_EQ(g, 122);
    }
    // Puts the default flags back, so the forced failure does not reach later tests.
    InstallJITCompiler();
    EXPECT_NE(log.Find(Orrin::Core::IMessageLog::kWarning,
                       "Warning: JIT compiler: 'void f()' stays interpreted: Forced failure. in test(1:"),
              nullptr);
}

} // namespace
} // namespace jit::test

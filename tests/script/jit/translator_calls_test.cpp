// Suspension points: without the compiler's no-suspend flag, a SUSPEND costs
// a load, a test and a branch while the context asks for nothing; with it, no
// code at all.
#include "script/jit/translator.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

// Compiles the function and decodes from the native address in its JitEntry argument up to the end
// of what the current page holds. The byte code must therefore start with a JitEntry, and the
// function must be the last one compiled.
std::string CompiledAfterEntry(asCJITCompiler& compiler, HandFunction& function, Disassembler& disassembler)
{
    EXPECT_EQ(function.Compile(compiler), 0);
    const auto* from = reinterpret_cast<const unsigned char*>(PointerArgument(function.At(0)));
    const assembler::ExecutablePage* page = compiler.pages.currentPage;
    return disassembler.Render(from, static_cast<size_t>(page->base + page->used - from),
                               reinterpret_cast<uintptr_t>(from));
}

TEST(SuspendTest, AClearProcessSuspendFlagCostsACompareAndABranch)
{
    // No flags, so a SUSPEND gets its check.
    asCJITCompiler compiler{0};
    RawEngine raw;
    Disassembler disassembler;
    ByteCode code;
    code.JitEntry().Op(asBC_SUSPEND).D(asBC_PshC4, 7);
    HandFunction function(raw.engine, code);
    const std::string text = CompiledAfterEntry(compiler, function, disassembler);
    // Found at offset 0, so the check is the first code after the entry.
    EXPECT_EQ(text.find("cmp m8[rbp,*0,48], #0; je #"), 0u) << text;

    NativeFrame frame;
    // A zero flag takes the je past the suspension code, and the push after it still runs: 4 bytes
    // holding 7.
    frame.registers.doProcessSuspend = false;
    frame.Run(function);
    EXPECT_EQ(frame.Pushed(), 4);
    EXPECT_EQ(frame.StackWord(0), 7u);
}

TEST(SuspendTest, WithoutSuspensionASuspendWritesNothing)
{
    asCJITCompiler compiler{asCJITCompiler::kNoSuspendCode};
    RawEngine raw;
    Disassembler disassembler;
    ByteCode code;
    code.JitEntry().Op(asBC_SUSPEND).D(asBC_PshC4, 7);
    HandFunction function(raw.engine, code);
    // The push comes first in the text, so the SUSPEND before it added nothing.
    EXPECT_EQ(CompiledAfterEntry(compiler, function, disassembler).find("sub r13, #4; mov m32[r13,*0,0], #7"), 0u);
}

} // namespace
} // namespace jit::test

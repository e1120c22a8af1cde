// Arithmetic, bit operations and conversions: compiled byte code run on a VM
// frame against what the VM computes, the cases the code leaves to the VM,
// and the run-time routines it calls.
#include <xmmintrin.h>

#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "script/jit/arithmetic_routines.h"
#include "script/jit/translator.h"
#include "tests/script/jit/jit_compiler_test_support.h"

namespace jit::test {
namespace {

// Compiles short hand-written byte code sequences, runs them on a VM frame and compares variables
// and the stopping point with expected values. Run reports how far the native code got, which
// tells a finished sequence from an instruction handed back to the VM. Decoded gives the machine
// code as text, for tests that check how instructions are combined. Floating-point values travel
// as raw bits through the two Bits overloads, so signed zeros, NaN payloads and the last bit of
// rounding all count.
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

uint64_t Bits(double value)
{
    return std::bit_cast<uint64_t>(value);
}

// The compiler, engine and disassembler are shared by the sequences within one test, while the
// frames are made by the tests, so variables set for one case do not leak into the next.
class ArithmeticTest : public ::testing::Test
{
protected:
    // Compiles `code` (a JitEntry first), runs it on `frame` and returns the
    // word where the VM would continue: the end of the byte code when the
    // code ran through, else the instruction handed to the VM.
    size_t Run(const ByteCode& code, NativeFrame& frame)
    {
        HandFunction function(raw.engine, code);
        EXPECT_EQ(function.Compile(compiler), 0);
        frame.Run(function);
        // The difference of two word pointers counts 32-bit words, not bytes or instructions. A
        // JitEntry fills words 0 to 2, so a result of 3 means that the instruction right after it
        // was left to the VM.
        return static_cast<size_t>(frame.registers.programPointer - function.At(0));
    }

    // The code of the instructions after the JitEntry, decoded, up to the
    // exit at the end.
    std::string Decoded(HandFunction& function)
    {
        EXPECT_EQ(function.Compile(compiler), 0);
        // Compiling writes the native entry address into the JitEntry's argument, so this is read
        // only after Compile. The text runs from there to the end of the used part of the page,
        // which requires the function to be the last one compiled.
        const auto* from = reinterpret_cast<const unsigned char*>(PointerArgument(function.At(0)));
        const assembler::ExecutablePage* page = compiler.pages.currentPage;
        const std::string text = disassembler.Render(from, static_cast<size_t>(page->base + page->used - from),
                                                     reinterpret_cast<uintptr_t>(from));
        // The exit at the end loads the address of the byte code's end into r10; cutting there
        // keeps the expected texts free of it.
        return text.substr(0, text.find("; movabs r10, " + Text(function.End())));
    }

    asCJITCompiler compiler{asCJITCompiler::kNoSuspendCode};
    RawEngine raw;
    Disassembler disassembler;
};

TEST_F(ArithmeticTest, IntegerDivisionsTruncateAndRemaindersTakeTheDividendsSign)
{
    // Values are held as int64_t and cut to 32 bits when `wide` is false. For the unsigned 64-bit
    // cases -1 stands for 18446744073709551615, whose half is INT64_MAX and whose last decimal
    // digit is 5. In the signed cases quotient and remainder fit together: -3 * 2 + -1 = -7.
    const struct
    {
        asEBCInstr op;
        int64_t a, b, expected;
        bool wide;
    } cases[] = {
        {asBC_DIVi, -7, 2, -3, false},
        {asBC_MODi, -7, 2, -1, false},
        {asBC_DIVi, 7, -2, -3, false},
        {asBC_MODi, 7, -2, 1, false},
        {asBC_DIVi, INT32_MIN, 1, INT32_MIN, false},
        {asBC_MODi, INT32_MIN, -2, 0, false},
        {asBC_DIVu, 4294967295, 2, 2147483647, false},
        {asBC_MODu, 4294967295, 2, 1, false},
        {asBC_DIVi64, -7, 2, -3, true},
        {asBC_MODi64, -7, 2, -1, true},
        {asBC_DIVi64, INT64_MIN, 2, INT64_MIN / 2, true},
        {asBC_DIVu64, -1, 2, INT64_MAX, true},
        {asBC_MODu64, -1, 10, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(asBCInfo[c.op].name + std::string(" ") + std::to_string(c.a) + ", " + std::to_string(c.b));
        ByteCode code;
        // The result goes to variable 2 and the operands come from 4 and 6. A 64-bit variable
        // fills two words, its own number and the one below, so the even numbers keep wide values
        // apart.
        code.JitEntry().WWW(c.op, 2, 4, 6);
        NativeFrame frame;
        if (c.wide) {
            frame.SetVar64(4, static_cast<uint64_t>(c.a));
            frame.SetVar64(6, static_cast<uint64_t>(c.b));
        } else {
            frame.SetVar(4, static_cast<int32_t>(c.a));
            frame.SetVar(6, static_cast<int32_t>(c.b));
        }
        EXPECT_EQ(Run(code, frame), code.Position());
        if (c.wide)
            EXPECT_EQ(static_cast<int64_t>(frame.Var64(2)), c.expected);
        else
            EXPECT_EQ(frame.Var(2), static_cast<int32_t>(c.expected));
    }
}

TEST_F(ArithmeticTest, ZeroDivisorsAndTheMinimumOverMinusOneAreLeftToTheVm)
{
    const double negativeZero = -0.0;
    // The processor's integer division traps on a zero divisor and on the minimum divided by -1,
    // whose quotient does not fit, so native code has to test for both beforehand. A
    // floating-point -0.0 counts as zero although its sign bit is set; a test for all-zero bits
    // would miss it.
    const struct
    {
        asEBCInstr op;
        uint64_t a, b;
        int width;
    } cases[] = {
        {asBC_DIVi, 7, 0, 32},
        {asBC_MODi, 7, 0, 32},
        {asBC_DIVu, 7, 0, 32},
        {asBC_MODu, 7, 0, 32},
        {asBC_DIVi64, 7, 0, 64},
        {asBC_MODi64, 7, 0, 64},
        {asBC_DIVu64, 7, 0, 64},
        {asBC_MODu64, 7, 0, 64},
        {asBC_DIVi, 0x80000000, 0xFFFFFFFF, 32},
        {asBC_MODi, 0x80000000, 0xFFFFFFFF, 32},
        {asBC_DIVi64, uint64_t{1} << 63, ~uint64_t{0}, 64},
        {asBC_MODi64, uint64_t{1} << 63, ~uint64_t{0}, 64},
        {asBC_DIVf, Bits(1.5f), 0, 32},
        {asBC_DIVf, Bits(1.5f), Bits(-0.0f), 32},
        {asBC_MODf, Bits(1.5f), Bits(-0.0f), 32},
        {asBC_DIVd, Bits(1.5), Bits(negativeZero), 64},
        {asBC_MODd, Bits(1.5), 0, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(asBCInfo[c.op].name + std::string(" of ") + std::to_string(c.a) + " by " + std::to_string(c.b));
        ByteCode code;
        code.JitEntry().WWW(c.op, 2, 4, 6);
        NativeFrame frame;
        // A known pattern in the destination shows whether the native code wrote anything before
        // it gave up.
        frame.SetVar64(2, 0x1111111111111111);
        if (c.width == 64) {
            frame.SetVar64(4, c.a);
            frame.SetVar64(6, c.b);
        } else {
            frame.SetVar(4, static_cast<int32_t>(c.a));
            frame.SetVar(6, static_cast<int32_t>(c.b));
        }
        EXPECT_EQ(Run(code, frame), 3u) << "the VM continues at the division";
        EXPECT_EQ(frame.Var64(2), 0x1111111111111111u);
        // The VM executes the instruction from the start, so it must find the stack pointer where
        // it was.
        EXPECT_EQ(frame.registers.stackPointer, frame.stackStart);
    }
}

TEST_F(ArithmeticTest, PowersStoreOnlyWithoutOverflow)
{
    // Operands and results are raw bits, read according to the instruction. The cases sit close to
    // the limits: 2 to the 63rd overflows int64 but fits uint64, and 3 to the 41st, about 3.6e19,
    // exceeds the uint64 maximum of about 1.8e19. Zero to the power of zero is also treated as
    // overflow.
    const struct
    {
        asEBCInstr op;
        uint64_t base, exponent, expected;
        bool overflow;
    } cases[] = {
        {asBC_POWi, static_cast<uint32_t>(-3), 3, static_cast<uint32_t>(-27), false},
        {asBC_POWi, 10, 10, 0, true},
        {asBC_POWi, 0, 0, 0, true},
        {asBC_POWu, 2, 31, 0x80000000, false},
        {asBC_POWu, 2, 32, 0, true},
        {asBC_POWf, Bits(2.0f), Bits(10.0f), Bits(1024.0f), false},
        {asBC_POWf, Bits(10.0f), Bits(40.0f), 0, true},
        {asBC_POWd, Bits(2.0), Bits(0.5), Bits(std::sqrt(2.0)), false},
        {asBC_POWd, Bits(10.0), Bits(400.0), 0, true},
        {asBC_POWdi, Bits(1.5), 3, Bits(3.375), false},
        {asBC_POWdi, Bits(10.0), 400, 0, true},
        {asBC_POWi64, static_cast<uint64_t>(-2), 61, static_cast<uint64_t>(-(int64_t{1} << 61)), false},
        {asBC_POWi64, 2, 63, 0, true},
        {asBC_POWu64, 2, 63, uint64_t{1} << 63, false},
        {asBC_POWu64, 3, 41, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(asBCInfo[c.op].name + std::string(" ") + std::to_string(c.base) + " " + std::to_string(c.exponent));
        const bool wideBase = c.op == asBC_POWd || c.op == asBC_POWdi || c.op == asBC_POWi64 || c.op == asBC_POWu64;
        // POWdi is the mixed one: a double base and result, but an int exponent that fills a
        // single word.
        const bool wideExponent = wideBase && c.op != asBC_POWdi;
        const bool wideResult = wideBase;
        ByteCode code;
        code.JitEntry().WWW(c.op, 2, 4, 6);
        NativeFrame frame;
        frame.SetVar64(2, 0x2222222222222222);
        if (wideBase)
            frame.SetVar64(4, c.base);
        else
            frame.SetVar(4, static_cast<int32_t>(c.base));
        if (wideExponent)
            frame.SetVar64(6, c.exponent);
        else
            frame.SetVar(6, static_cast<int32_t>(c.exponent));
        const size_t stopped = Run(code, frame);
        // On overflow the instruction is left to the VM as a whole, so `expected` is unused in
        // those rows and the destination must keep its pattern.
        if (c.overflow) {
            EXPECT_EQ(stopped, 3u) << "the VM continues at the power";
            EXPECT_EQ(frame.Var64(2), 0x2222222222222222u) << "the destination is left alone";
        } else {
            EXPECT_EQ(stopped, code.Position());
            if (wideResult)
                EXPECT_EQ(frame.Var64(2), c.expected);
            else
                EXPECT_EQ(static_cast<uint32_t>(frame.Var(2)), static_cast<uint32_t>(c.expected));
        }
    }
}

TEST_F(ArithmeticTest, FloatingModuloAndTheRoutinesGiveTheVmsValues)
{
    ByteCode code;
    code.JitEntry().WWW(asBC_MODf, 1, 2, 3).WWW(asBC_MODd, 6, 8, 10);
    NativeFrame frame;
    frame.SetVar(2, static_cast<int32_t>(Bits(5.5f)));
    frame.SetVar(3, static_cast<int32_t>(Bits(2.0f)));
    frame.SetVar64(8, Bits(-7.25));
    frame.SetVar64(10, Bits(2.0));
    EXPECT_EQ(Run(code, frame), code.Position());
    // 5.5 - 2 * 2 = 1.5. The remainder takes the dividend's sign, so -7.25 gives -7.25 + 3 * 2 =
    // -1.25.
    EXPECT_EQ(static_cast<uint32_t>(frame.Var(1)), Bits(1.5f));
    EXPECT_EQ(frame.Var64(6), Bits(-1.25));

    const int64_t minusOne = -1, one = 1;
    // The same two bit patterns order differently by signedness: -1 is below 1 as int64, but as
    // uint64 it is the largest value there is.
    EXPECT_EQ(CompareInt64(&minusOne, &one), -1);
    EXPECT_EQ(CompareUInt64(reinterpret_cast<const uint64_t*>(&minusOne), reinterpret_cast<const uint64_t*>(&one)), 1);
    EXPECT_EQ(CompareInt64(&one, &one), 0);
    // Starts at a value that neither routine should produce, so a routine that stores nothing is
    // noticed.
    int64_t result = 5;
    const int64_t minimum = INT64_MIN;
    DivInt64(&minimum, &minusOne, &result);
    EXPECT_EQ(result, INT64_MIN) << "wraps rather than traps";
    ModInt64(&minimum, &minusOne, &result);
    EXPECT_EQ(result, 0);
}

TEST_F(ArithmeticTest, DoubleArithmeticRoundsOnceAsTheVmDoes)
{
    // The x87 at extended precision rounds about one product in several
    // thousand differently; scalar SSE must agree with C++ on every one.
    ByteCode code;
    // Sources lie in variables 20 to 25 and results in 2 to 12 with no overlap, so no instruction
    // reads a result of another and the same code can run again with new operands.
    code.JitEntry()
        .WWW(asBC_MULd, 2, 20, 22)
        .WWW(asBC_ADDd, 4, 20, 22)
        .WWW(asBC_SUBd, 6, 20, 22)
        .WWW(asBC_DIVd, 8, 20, 22)
        .WWW(asBC_MULf, 10, 24, 25)
        .WWW(asBC_ADDf, 11, 24, 25)
        .WWW(asBC_DIVf, 12, 24, 25);
    HandFunction function(raw.engine, code);
    ASSERT_EQ(function.Compile(compiler), 0);
    // A fixed seed gives the same operands on each run, so a difference can be reproduced.
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    // With exponents up to 40 either way, products and quotients stay between about 2 to the -81st
    // and 2 to the 82nd. That is well inside the range of float too, so the comparison is about
    // rounding and not about overflow or denormals.
    std::uniform_int_distribution<int> exponent(-40, 40);
    NativeFrame frame;
    int differences = 0;
    for (int i = 0; i < 20000; ++i) {
        // Volatile keeps the compiler from folding the C++ side, so the reference results are
        // computed at run time from values already rounded to their type.
        volatile double a = std::ldexp(mantissa(random), exponent(random));
        // Every third b is negative, which makes the additions cancel and the subtractions add.
        volatile double b = std::ldexp(mantissa(random), exponent(random)) * (i % 3 == 0 ? -1 : 1);
        volatile float f = static_cast<float>(a), g = static_cast<float>(b);
        frame.SetVar64(20, Bits(double{a}));
        frame.SetVar64(22, Bits(double{b}));
        frame.SetVar(24, static_cast<int32_t>(Bits(float{f})));
        frame.SetVar(25, static_cast<int32_t>(Bits(float{g})));
        frame.Run(function);
        // Mismatches are counted instead of expected one by one, so a broken instruction gives a
        // single failure and not thousands.
        differences += frame.Var64(2) != Bits(a * b);
        differences += frame.Var64(4) != Bits(a + b);
        differences += frame.Var64(6) != Bits(a - b);
        differences += frame.Var64(8) != Bits(a / b);
        differences += static_cast<uint32_t>(frame.Var(10)) != Bits(f * g);
        differences += static_cast<uint32_t>(frame.Var(11)) != Bits(f + g);
        differences += static_cast<uint32_t>(frame.Var(12)) != Bits(f / g);
    }
    EXPECT_EQ(differences, 0);
}

TEST_F(ArithmeticTest, FlushToZeroSetByTheHostAppliesToCompiledCodeToo)
{
    ByteCode code;
    code.JitEntry().WWW(asBC_MULd, 2, 4, 6).WWW(asBC_MULf, 8, 9, 10).WW(asBC_dTOf, 11, 4);
    HandFunction function(raw.engine, code);
    ASSERT_EQ(function.Compile(compiler), 0);
    const unsigned saved = _mm_getcsr();
    // Sets flush-to-zero in the SSE control register of this thread. Compiled code and the C++
    // reference below both run under it.
    _mm_setcsr(saved | _MM_FLUSH_ZERO_ON);
    // The product 1e-310 lies below the smallest normal double, about 2.2e-308, and 1e-40 below
    // the smallest normal float, about 1.2e-38. Without the flush both would be denormals and not
    // zero.
    volatile double tiny = 1e-300, small = 1e-10;
    volatile float tinyFloat = 1e-30f, smallFloat = 1e-10f;
    NativeFrame frame;
    frame.SetVar64(4, Bits(double{tiny}));
    frame.SetVar64(6, Bits(double{small}));
    frame.SetVar(9, static_cast<int32_t>(Bits(float{tinyFloat})));
    frame.SetVar(10, static_cast<int32_t>(Bits(float{smallFloat})));
    frame.Run(function);
    const double product = tiny * small;
    const float floatProduct = tinyFloat * smallFloat;
    const auto narrowed = static_cast<float>(tiny);
    // Restored before the checks, so that neither the test framework nor later tests run in the
    // changed mode. The reference values must therefore be computed above this line.
    _mm_setcsr(saved);
    EXPECT_EQ(frame.Var64(2), Bits(product));
    EXPECT_EQ(static_cast<uint32_t>(frame.Var(8)), Bits(floatProduct));
    EXPECT_EQ(static_cast<uint32_t>(frame.Var(11)), Bits(narrowed));
    EXPECT_EQ(product, 0.0) << "the host's mode did flush";
}

TEST_F(ArithmeticTest, IncrementsThroughTheValueRegister)
{
    ByteCode code;
    code.JitEntry().Op(asBC_INCd).Op(asBC_INCd).Op(asBC_DECd);
    double value = 0.1;
    NativeFrame frame;
    // These instructions take no variable: the value register holds the address of the number they
    // change, so the result lands in the local itself.
    frame.registers.valueRegister = reinterpret_cast<asQWORD>(&value);
    EXPECT_EQ(Run(code, frame), code.Position());
    // Assigning through a volatile after each step forces a rounding to double each time, as three
    // separate instructions do.
    volatile double expected = 0.1;
    expected = expected + 1.0;
    expected = expected + 1.0;
    expected = expected - 1.0;
    EXPECT_EQ(Bits(value), Bits(double{expected}));

    // Each increment at its own width, wrapping as the VM's does.
    auto runAt = [&](asEBCInstr op, void* address) {
        ByteCode one;
        one.JitEntry().Op(op);
        NativeFrame at;
        at.registers.valueRegister = reinterpret_cast<asQWORD>(address);
        EXPECT_EQ(Run(one, at), one.Position());
    };
    float f = -0.5f;
    runAt(asBC_INCf, &f);
    EXPECT_EQ(f, 0.5f);
    runAt(asBC_DECf, &f);
    EXPECT_EQ(f, -0.5f);
    // The second element guards the width: -128 - 1 wraps to 127, and a wider decrement would
    // borrow from or write into the neighbour, which must stay 1.
    int8_t b[2] = {-128, 1};
    runAt(asBC_DECi8, b);
    EXPECT_EQ(b[0], 127);
    EXPECT_EQ(b[1], 1);
    int16_t w[2] = {32767, 1};
    runAt(asBC_INCi16, w);
    EXPECT_EQ(w[0], -32768);
    EXPECT_EQ(w[1], 1);
    int32_t i = 5;
    runAt(asBC_INCi, &i);
    runAt(asBC_INCi, &i);
    runAt(asBC_DECi, &i);
    EXPECT_EQ(i, 6);
    // Going from -1 to 0 carries through all 64 bits; an increment of the low half alone would
    // leave the upper half set. The decrement checks the borrow the same way.
    int64_t q = -1;
    runAt(asBC_INCi64, &q);
    EXPECT_EQ(q, 0);
    runAt(asBC_DECi64, &q);
    EXPECT_EQ(q, -1);
}

TEST_F(ArithmeticTest, ConversionsGiveTheValuesOfTheirTypes)
{
    // An SSE conversion gives only the top bit set when the value does not fit, so 3e9 becomes
    // 0x80000000 through int, and 1e19 becomes 0x8000000000000000 through int64. -16777217 needs
    // 25 bits and rounds to the even -16777216 in a float. The narrow sources carry extra upper
    // bits: sbTOi must look only at the 0x80 of 0xABCD80 and give -128.
    const struct
    {
        asEBCInstr op;
        uint64_t source;
        uint64_t expected;
        bool inPlace;
    } cases[] = {
        // To uint and uint64 through int and int64, as the VM converts.
        {asBC_fTOu, Bits(3e9f), 0x80000000u, true},
        {asBC_fTOu, Bits(2e9f), 2000000000u, true},
        {asBC_fTOu, Bits(-5.75f), static_cast<uint32_t>(-5), true},
        {asBC_fTOi, Bits(-5.75f), static_cast<uint32_t>(-5), true},
        {asBC_iTOf, static_cast<uint32_t>(-16777217), Bits(-16777216.0f), true},
        {asBC_uTOf, 4294967295u, Bits(4294967296.0f), true},
        {asBC_dTOu, Bits(3e9), 0x80000000u, false},
        {asBC_dTOu, Bits(-1.5), 0xFFFFFFFFu, false},
        {asBC_dTOi, Bits(-2.5), static_cast<uint32_t>(-2), false},
        {asBC_uTOd, 0xFFFFFFFF, Bits(4294967295.0), false},
        {asBC_iTOd, 0xFFFFFFFF, Bits(-1.0), false},
        {asBC_fTOd, Bits(0.1f), Bits(static_cast<double>(0.1f)), false},
        {asBC_dTOf, Bits(0.1), Bits(0.1f), false},
        {asBC_fTOu64, Bits(1e19f), 0x8000000000000000u, false},
        {asBC_fTOu64, Bits(1e18f), static_cast<uint64_t>(1e18f), false},
        {asBC_dTOu64, Bits(1e19), 0x8000000000000000u, true},
        {asBC_dTOu64, Bits(-2.0), ~uint64_t{1}, true},
        {asBC_fTOi64, Bits(-3e12f), static_cast<uint64_t>(static_cast<int64_t>(-3e12f)), false},
        {asBC_dTOi64, Bits(-3e15), static_cast<uint64_t>(int64_t{-3000000000000000}), true},
        {asBC_i64TOi, 0x123456789ABCDEF0, 0x9ABCDEF0, false},
        {asBC_iTOi64, 0xFFFFFFFF, ~uint64_t{0}, false},
        {asBC_uTOi64, 0xFFFFFFFF, 0xFFFFFFFF, false},
        {asBC_i64TOf, static_cast<uint64_t>(-3), Bits(-3.0f), false},
        {asBC_u64TOf, ~uint64_t{0}, Bits(18446744073709551616.0f), false},
        {asBC_i64TOd, static_cast<uint64_t>(-3), Bits(-3.0), true},
        {asBC_u64TOd, ~uint64_t{0}, Bits(18446744073709551616.0), true},
        {asBC_sbTOi, 0xABCD80, static_cast<uint32_t>(-128), true},
        {asBC_swTOi, 0xAB8001, static_cast<uint32_t>(-32767), true},
        {asBC_ubTOi, 0xABCD80, 0x80, true},
        {asBC_uwTOi, 0xAB8001, 0x8001, true},
        {asBC_iTOb, 0xABCD80, 0x80, true},
        {asBC_iTOw, 0xAB8001, 0x8001, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(asBCInfo[c.op].name);
        const asEBCInstr op = c.op;
        // Tells which sources fill two words. It must agree with the table: a wide source set
        // through SetVar would leave half of the variable unset.
        const bool wideSource = op == asBC_dTOu || op == asBC_dTOi || op == asBC_dTOf || op == asBC_dTOu64 ||
                                op == asBC_dTOi64 || op == asBC_i64TOi || op == asBC_i64TOf || op == asBC_u64TOf ||
                                op == asBC_i64TOd || op == asBC_u64TOd;
        const bool wideResult = op == asBC_uTOd || op == asBC_iTOd || op == asBC_fTOd || op == asBC_fTOu64 ||
                                op == asBC_dTOu64 || op == asBC_fTOi64 || op == asBC_dTOi64 || op == asBC_iTOi64 ||
                                op == asBC_uTOi64 || op == asBC_i64TOd || op == asBC_u64TOd;
        ByteCode code;
        // In-place instructions have one operand and overwrite their source, variable 4; the
        // others read 4 and write 2.
        if (c.inPlace)
            code.JitEntry().W(op, 4);
        else
            code.JitEntry().WW(op, 2, 4);
        NativeFrame frame;
        // None of the expected values matches this pattern, so a conversion that leaves variable 2
        // unwritten fails.
        frame.SetVar64(2, 0x3333333333333333);
        if (wideSource)
            frame.SetVar64(4, c.source);
        else
            frame.SetVar(4, static_cast<int32_t>(c.source));
        EXPECT_EQ(Run(code, frame), code.Position());
        const int result = c.inPlace ? 4 : 2;
        if (wideResult)
            EXPECT_EQ(frame.Var64(result), c.expected);
        else
            EXPECT_EQ(static_cast<uint32_t>(frame.Var(result)), static_cast<uint32_t>(c.expected));
    }
}

TEST_F(ArithmeticTest, NegationFlipsOnlyTheSignBit)
{
    ByteCode code;
    // The variables are chosen so that their words do not overlap: the double in 4 also covers
    // word 3, and the 64-bit integer in 8 also covers word 7.
    code.JitEntry().W(asBC_NEGf, 1).W(asBC_NEGd, 4).W(asBC_NEGf, 5).W(asBC_NEGi, 6).W(asBC_NEGi64, 8);
    NativeFrame frame;
    frame.SetVar(1, static_cast<int32_t>(0x7F800001)); // a signalling NaN keeps its payload
    frame.SetVar64(4, Bits(0.0));
    frame.SetVar(5, static_cast<int32_t>(Bits(-2.5f)));
    frame.SetVar(6, INT32_MIN);
    frame.SetVar64(8, 5);
    EXPECT_EQ(Run(code, frame), code.Position());
    // Arithmetic on a signalling NaN would set its quiet bit and give 0xFFC00001, so this value
    // shows that only the sign was touched.
    EXPECT_EQ(static_cast<uint32_t>(frame.Var(1)), 0xFF800001u);
    // Subtracting from zero would give +0.0 here, and only a bit comparison sees the difference.
    EXPECT_EQ(frame.Var64(4), Bits(-0.0));
    EXPECT_EQ(static_cast<uint32_t>(frame.Var(5)), Bits(2.5f));
    // The minimum has no positive counterpart in 32 bits, so its negation wraps back to itself.
    EXPECT_EQ(frame.Var(6), INT32_MIN);
    EXPECT_EQ(static_cast<int64_t>(frame.Var64(8)), -5);
}

TEST_F(ArithmeticTest, ShiftsTakeTheirCountModuloTheWidth)
{
    ByteCode code;
    code.JitEntry()
        .WWW(asBC_BSLL, 1, 10, 11)
        .WWW(asBC_BSRA, 2, 12, 11)
        .WWW(asBC_BSRL, 3, 12, 11)
        .WWW(asBC_BSLL64, 6, 14, 15)
        .WWW(asBC_BSRA64, 8, 18, 15);
    NativeFrame frame;
    frame.SetVar(10, 3);
    // 33 modulo 32 is 1, and the 65 in variable 15 modulo 64 is also 1, so each shift moves by one
    // bit. The count is a single word even for the 64-bit shifts.
    frame.SetVar(11, 33);
    frame.SetVar(12, -64);
    frame.SetVar64(14, 3);
    frame.SetVar(15, 65);
    frame.SetVar64(18, static_cast<uint64_t>(-64));
    EXPECT_EQ(Run(code, frame), code.Position());
    EXPECT_EQ(frame.Var(1), 6);
    EXPECT_EQ(frame.Var(2), -32);
    // The same -64 shifted without its sign: 0xFFFFFFC0 becomes 0x7FFFFFE0, while the arithmetic
    // shift above gives -32.
    EXPECT_EQ(static_cast<uint32_t>(frame.Var(3)), 0xFFFFFFC0u >> 1);
    EXPECT_EQ(frame.Var64(6), 6u);
    EXPECT_EQ(static_cast<int64_t>(frame.Var64(8)), -32);
}

TEST_F(ArithmeticTest, FloatConstantsAreReadFromTheInstruction)
{
    ByteCode code;
    code.JitEntry().WWD(asBC_SUBIf, 1, 2, static_cast<int32_t>(Bits(0.25f)));
    HandFunction function(raw.engine, code);
    // Word 5 holds the constant: the JitEntry takes words 0 to 2 and the instruction's operands
    // words 3 and 4. The code refers to that address, so the byte code must stay in place for as
    // long as the compiled code is used. Variable n lies at -4 * n from r12.
    EXPECT_EQ(Decoded(function), "movss xmm0, m32[r12,*0,-8]; movabs r11, " + Text(function.At(5)) +
                                     "; subss xmm0, m32[r11,*0,0]; movss m32[r12,*0,-4], xmm0");
    // A new constant in the byte code is what the compiled code subtracts.
    *function.At(5) = Bits(2.0f);
    NativeFrame frame;
    frame.SetVar(2, static_cast<int32_t>(Bits(5.0f)));
    frame.Run(function);
    // 5.0 - 2.0 = 3.0; had 0.25 been copied at compile time, the result would be 4.75.
    EXPECT_EQ(static_cast<uint32_t>(frame.Var(1)), Bits(3.0f));
}

TEST_F(ArithmeticTest, BitOperationsReuseTheResultLeftInEax)
{
    ByteCode code;
    code.JitEntry().WWW(asBC_BAND, 1, 2, 3).WWW(asBC_BOR, 4, 1, 5).WWW(asBC_BXOR, 6, 2, 1);
    HandFunction function(raw.engine, code);
    // The second instruction starts with variable 1, which the first has just left in eax, so no
    // load precedes the `or`. The third starts with variable 2 while eax holds variable 4, so it
    // has to load; variable 1 is its second operand and comes from memory.
    EXPECT_EQ(Decoded(function), "mov eax, m32[r12,*0,-8]; and eax, m32[r12,*0,-12]; mov m32[r12,*0,-4], eax; "
                                 "or eax, m32[r12,*0,-20]; mov m32[r12,*0,-16], eax; "
                                 "mov eax, m32[r12,*0,-8]; xor eax, m32[r12,*0,-4]; mov m32[r12,*0,-24], eax");
    NativeFrame frame;
    frame.SetVar(2, 0xF0F0);
    frame.SetVar(3, 0xFF00);
    frame.SetVar(5, 0x000F);
    frame.Run(function);
    // 0xF0F0 & 0xFF00 = 0xF000, then | 0x000F = 0xF00F; the last one is 0xF0F0 ^ 0xF000 = 0x00F0.
    EXPECT_EQ(frame.Var(1), 0xF000);
    EXPECT_EQ(frame.Var(4), 0xF00F);
    EXPECT_EQ(frame.Var(6), 0x00F0);
}

TEST_F(ArithmeticTest, PatternsComputeWhatTheirInstructionsWould)
{
    // CpyVtoV4 1, 2; iTOf 1 -- CpyVtoV4 3, 4; fTOd 6, 3 -- SetV8 8, 0.5;
    // MULd 8, 10, 8; CpyVtoV8 12, 8 -- SetV8 14, 3; DIVd 14, 16, 14 (then a
    // SetV4, not a copy of 14).
    ByteCode code;
    // Each group stands where the compiler may merge neighbours into fewer machine instructions.
    // Whatever it merges, the variables must end up as if each instruction had run alone.
    code.JitEntry()
        .WW(asBC_CpyVtoV4, 1, 2)
        .W(asBC_iTOf, 1)
        .WW(asBC_CpyVtoV4, 3, 4)
        .WW(asBC_fTOd, 6, 3)
        .WQ(asBC_SetV8, 8, Bits(0.5))
        .WWW(asBC_MULd, 8, 10, 8)
        .WW(asBC_CpyVtoV8, 12, 8)
        .WQ(asBC_SetV8, 14, Bits(3.0))
        .WWW(asBC_DIVd, 14, 16, 14)
        .WD(asBC_SetV4, 17, 9);
    HandFunction function(raw.engine, code);
    const std::string text = Decoded(function);
    // The copy and the conversion become one: the integer is converted straight from variable 2
    // and only the float is written to 1. Position 0 means that no separate copy comes before it.
    EXPECT_EQ(text.find("cvtsi2ss xmm0, m32[r12,*0,-8]; movss m32[r12,*0,-4], xmm0; mov eax"), 0u) << text;
    // The product is taken from the instruction's constant and stored to 8
    // and 12 from its register (after the SetV4, which writes no double).
    const size_t product = text.find("mulsd xmm1, m64[r11,*0,0]");
    const size_t stores = text.find("movsd m64[r12,*0,-32], xmm1; movsd m64[r12,*0,-48], xmm1");
    EXPECT_NE(product, std::string::npos) << text;
    EXPECT_NE(stores, std::string::npos) << text;
    EXPECT_LT(product, stores) << text;
    NativeFrame frame;
    frame.SetVar(2, -7);
    frame.SetVar(4, static_cast<int32_t>(Bits(0.1f)));
    frame.SetVar64(10, Bits(5.0));
    frame.SetVar64(16, Bits(1.0));
    frame.Run(function);
    EXPECT_EQ(static_cast<uint32_t>(frame.Var(1)), Bits(-7.0f));
    // Variable 3 is only a stop on the way from 4 to 6, but later byte code could read it, so the
    // merged form must still store the copy.
    EXPECT_EQ(static_cast<uint32_t>(frame.Var(3)), Bits(0.1f));
    EXPECT_EQ(frame.Var64(6), Bits(static_cast<double>(0.1f)));
    // 5.0 * 0.5 = 2.5, both in 8, which held the constant before, and in its copy 12.
    EXPECT_EQ(frame.Var64(8), Bits(2.5));
    EXPECT_EQ(frame.Var64(12), Bits(2.5));
    // Volatile makes the division happen at run time. Variable 14 is divisor and destination at
    // once, so it ends as 1.0 / 3.0 and the 3.0 is gone.
    volatile double third = 1.0;
    EXPECT_EQ(frame.Var64(14), Bits(third / 3.0));
    EXPECT_EQ(frame.Var(17), 9);
}

} // namespace
} // namespace jit::test

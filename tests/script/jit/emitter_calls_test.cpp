/*
 * Generated call sequences are checked here in two ways: by comparing the emitted bytes, and by
 * running the code against functions whose weighted sums reveal a misplaced argument. A format
 * string names the kind of each operand, and register and memory operands are passed by pointer.
 * PrepareCall only places the arguments, while CallWithArgs also emits the call and the stack
 * release. Both depend on e.stackDepth, which decides the padding, so tests that compare padding
 * bytes set or assert it first.
 */
#include "script/jit/emitter.h"
#include <functional>

#include "tests/script/jit/jit_test_support.h"

namespace assembler::test {
namespace {

using CallTest = EmitterTest;

int WeightedInts(int a, int b, int c, int d, int e, int f, int g)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g;
}

double WeightedDoubles(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i;
}

// Each argument lands in its own decimal position, so the sum shows which one went astray; c adds
// its 1000 only if the pointer arrives intact.
double Mixed(int a, double b, const void* c, int d, float e, long f)
{
    return a * 1000000.0 + b * 10000.0 + (c == &Mixed ? 1000 : 0) + d * 100 + e * 10 + static_cast<double>(f);
}

double g_doubles[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
float g_float = 0.5f;

TEST_F(CallTest, ArgumentsAreLoadedLastFirstAndRefuseRegistersAlreadyWritten)
{
    e.stackDepth = 0;
    const auto* pointer = reinterpret_cast<const void*>(0x1122334455667788);
    Reg rsi = R(6);
    // The pointer is the second argument but is loaded first, into rsi. The first argument then
    // needs the old rsi, which is gone, so the call is refused after ten bytes have already been
    // emitted.
    EXPECT_EQ(Thrown([&] { e.PrepareCall("rp", &rsi, pointer); }), "Invalid out-of-order use of argument register.");
    EXPECT_EQ(Take(), "48 BE 88 77 66 55 44 33 22 11");

    // rdx is not overwritten by the pointer load, so the same format works and ends with a move
    // from rdx to rdi. The result 0 fits a call with no stack arguments.
    Reg rdx = R(2, 64);
    EXPECT_EQ(e.PrepareCall("rp", &rdx, pointer), 0);
    EXPECT_EQ(Take(), "48 BE 88 77 66 55 44 33 22 11 48 89 D7");

    Reg rdi = R(7);
    rsi = R(6);
    // Both values already sit in their argument registers, so no move is needed.
    e.PrepareCall("rr", &rdi, &rsi);
    EXPECT_EQ(Take(), "");
}

TEST_F(CallTest, SingleConstantCallIsAlignedAndCleanedUp)
{
    ASSERT_EQ(e.stackDepth, 8);
    unsigned char* start = e.writePosition;
    e.CallWithArgs(reinterpret_cast<const void*>(&WeightedInts), "c", 5);
    const std::string bytes = Take();
    // With a depth of 8 and no stack arguments, 8 bytes of padding bring the total to 16. Nine
    // bytes print as 26 characters: two digits each and a space between.
    EXPECT_EQ(bytes.substr(0, 26), "48 83 EC 08 BF 05 00 00 00");
    EXPECT_EQ(bytes.substr(bytes.size() - 11), "48 83 C4 08");
    // Subtracting the padding (4), the load of edi (5) and the release (4) leaves the call itself:
    // 5 bytes with a rel32, or 13 through r11 when the target is too far.
    const size_t callLength = static_cast<size_t>(e.writePosition - start) - 4 - 5 - 4;
    EXPECT_TRUE(callLength == 5 || callLength == 13) << bytes;
}

TEST_F(CallTest, SeventhIntegerIsPushedFirstAndTheCallRuns)
{
    unsigned char* entry = e.writePosition;
    e.CallWithArgs(reinterpret_cast<const void*>(&WeightedInts), "ccccccc", 1, 2, 3, 4, 5, 6, 7);
    e.Return();
    const std::string bytes = Take();
    // 8 bytes of stack argument bring the depth of 8 to 16: no padding.
    EXPECT_EQ(bytes.substr(0, 59), "6A 07 41 B9 06 00 00 00 41 B8 05 00 00 00 B9 04 00 00 00 BA");
    EXPECT_EQ(bytes.substr(bytes.size() - 14), "48 83 C4 08 C3");
    // 1 + 4 + 9 + 16 + 25 + 36 + 49 = 140.
    EXPECT_EQ(AsFunction<int (*)()>(entry)(), 140);

    // 80 + 8 is 88, so 8 bytes of padding are needed. They go in before the push, because the
    // callee expects its stack argument right above the return address; the release then takes
    // back 16. This copy is only inspected, not run.
    e.stackDepth = 80;
    e.CallWithArgs(reinterpret_cast<const void*>(&WeightedInts), "ccccccc", 1, 2, 3, 4, 5, 6, 7);
    const std::string padded = Take();
    EXPECT_EQ(padded.substr(0, 17), "48 83 EC 08 6A 07");
    EXPECT_EQ(padded.substr(padded.size() - 11), "48 83 C4 10");
}

TEST_F(CallTest, NinthDoubleGoesOnTheStack)
{
    unsigned char* entry = e.writePosition;
    MemRef values[9] = {
        MemRef::Absolute(e, 0), MemRef::Absolute(e, 0), MemRef::Absolute(e, 0),
        MemRef::Absolute(e, 0), MemRef::Absolute(e, 0), MemRef::Absolute(e, 0),
        MemRef::Absolute(e, 0), MemRef::Absolute(e, 0), MemRef::Absolute(e, 0),
    };
    for (int i = 0; i < 9; ++i)
        values[i] = MemRef::Absolute(e, reinterpret_cast<uintptr_t>(&g_doubles[i])).AsDouble();
    // Eight doubles fill xmm0 to xmm7 and the ninth is pushed. The sum of the squares from 1 to 9
    // is 285.
    e.CallWithArgs(reinterpret_cast<const void*>(&WeightedDoubles), "mmmmmmmmm", &values[0], &values[1], &values[2],
                   &values[3], &values[4], &values[5], &values[6], &values[7], &values[8]);
    e.Return();
    EXPECT_EQ(AsFunction<double (*)()>(entry)(), 285.0);
}

TEST_F(CallTest, ClassesCountSeparatelyInMixedCalls)
{
    // Taken before the SetImm calls, since the code that fills rax and r10 must run as part of the
    // function.
    unsigned char* entry = e.writePosition;
    Reg rax = R(0);
    rax.SetImm(3);
    Reg r10 = R(10, 64);
    r10.SetImm(7);
    MemRef b = MemRef::Absolute(e, reinterpret_cast<uintptr_t>(&g_doubles[1])).AsDouble();
    MemRef f = MemRef::Absolute(e, reinterpret_cast<uintptr_t>(&g_float)).AsFloat();
    // Integers and pointers use rdi, rsi, rdx and rcx in turn, while b and f take xmm0 and xmm1:
    // 3000000 + 20000 + 1000 + 400 + 5 + 7 = 3021412.
    e.CallWithArgs(reinterpret_cast<const void*>(&Mixed), "rmpcmr", &rax, &b, reinterpret_cast<const void*>(&Mixed), 4,
                   &f, &r10);
    e.Return();
    EXPECT_EQ(AsFunction<double (*)()>(entry)(), 3021412.0);
}

TEST_F(CallTest, UnusableOperandsAreRefused)
{
    Reg r15 = R(15);
    Reg rsp = R(4, 64);
    MemRef onStack = R(4).Deref().Plus(8);
    MemRef viaRdi = R(7).Deref().Plus(8);
    MemRef viaR15 = R(15).Deref();
    // The last case fails because a pushed constant must fit a signed byte: 128 does not, while
    // the -1 further down is encoded as 6A FF.
    const struct
    {
        std::function<void()> call;
        const char* thrown;
    } cases[] = {
        {[&] { e.PrepareCall("r", &r15); }, "Cannot use this register for cdecl call wrapper."},
        {[&] { e.PrepareCall("r", &rsp); }, "Cannot use this register for cdecl call wrapper."},
        {[&] { e.PrepareCall("m", &onStack); }, "Cannot use this register for cdecl call wrapper address."},
        {[&] { e.PrepareCall("m", &viaR15); }, "Cannot use this register for cdecl call wrapper address."},
        {[&] { e.PrepareCall("cm", 1, &viaRdi); }, "Cannot use this register for cdecl call wrapper address."},
        {[&] { e.PrepareCall("x"); }, "int 0"},
        {[&] { e.PrepareCall("ccccccc", 0, 0, 0, 0, 0, 0, 128); }, "Cannot push this constant for cdecl call wrapper."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Thrown(c.call), c.thrown);

    // One memory argument may use the register it is loaded into.
    Take();
    // With a depth of 0, the single pushed argument below needs 8 bytes of padding.
    e.stackDepth = 0;
    e.PrepareCall("m", &viaRdi);
    EXPECT_EQ(Take(), "8B 7F 08");
    e.PrepareCall("ccccccc", 0, 0, 0, 0, 0, 0, -1);
    EXPECT_EQ(Take().substr(0, 17), "48 83 EC 08 6A FF");
}

} // namespace
} // namespace assembler::test

/*
 * Basic emitter output is compared byte for byte: calls at the limits of their reach, stack
 * padding, push, pop and string forms, and the guard at the end of a page. Take returns the bytes
 * written since the previous check, so each expectation covers only the latest calls.
 */
#include "script/jit/emitter.h"

#include "tests/script/jit/jit_test_support.h"

namespace assembler::test {
namespace {

using EmitterCoreTest = EmitterTest;

TEST_F(EmitterCoreTest, CallUsesRel32UpToItsReachThenR11)
{
    // The call is 5 bytes long and its displacement counts from its end, so this is the last
    // address E8 can reach.
    unsigned char* farthest = e.writePosition + 5 + INT32_MAX;
    e.CallAddress(farthest);
    EXPECT_EQ(Take(), "E8 FF FF FF 7F");
    e.CallAddress(e.writePosition + 5 + INT32_MAX + 1);
    EXPECT_EQ(Take().substr(0, 5), "49 BB");
    // Widened before adding 1, since INT32_MAX + 1 would overflow an int. The write position is
    // set to mark so that the target is exactly one byte out of reach.
    const uintptr_t further = reinterpret_cast<uintptr_t>(mark) + 5 + uintptr_t{INT32_MAX} + 1;
    e.writePosition = mark;
    e.CallAddress(reinterpret_cast<void*>(further));
    EXPECT_EQ(Take(), "49 BB " + Hex(reinterpret_cast<const unsigned char*>(&further), 8) + " 49 FF D3");

    e.CallAddress(e.writePosition + 5 + INT32_MIN);
    EXPECT_EQ(Take(), "E8 00 00 00 80");
    // A target below 2^32 out of reach loads only 32 bits.
    e.CallAddress(reinterpret_cast<void*>(0x1000));
    EXPECT_EQ(Take(), "41 BB 00 10 00 00 49 FF D3");
}

TEST_F(EmitterCoreTest, StackAlignmentPadsToSixteenAndReleasesWithTheArguments)
{
    // Padding rounds depth + n up to a multiple of 16, and the release covers padding plus n: 80 +
    // 8 needs 8 more, so 16 are released.
    const struct
    {
        int depth;
        int n;
        const char* align;
        const char* release;
    } cases[] = {
        {8, 0, "48 83 EC 08", "48 83 C4 08"},
        {8, 8, "", "48 83 C4 08"},
        {80, 8, "48 83 EC 08", "48 83 C4 10"},
        {0, 0, "", ""},
    };
    for (const auto& c : cases) {
        e.stackDepth = c.depth;
        e.AlignStackFor(c.n);
        EXPECT_EQ(Take(), c.align);
        e.ReleaseStack(c.n);
        EXPECT_EQ(Take(), c.release);
    }
}

TEST_F(EmitterCoreTest, StackAndStringForms)
{
    e.Push(R(12));
    e.Pop(R(13));
    e.Push(R(3));
    // r12 and r13 need the 41 prefix, while rbx fits in a single byte.
    EXPECT_EQ(Take(), "41 54 41 5D 53");
    e.CallReg(R(0, 64));
    e.JumpReg(R(0, 64));
    EXPECT_EQ(Take(), "48 FF D0 48 FF E0");
    e.CopyString(1);
    e.CopyString(2);
    e.CopyString(4);
    e.CopyString(8);
    EXPECT_EQ(Take(), "A4 66 A5 A5 48 A5");
    EXPECT_EQ(Thrown([&] { e.CopyString(3); }), "Invalid string copy step size.");
    EXPECT_EQ(Thrown([&] { e.FpuCompare(8, false); }), "int 0");
    EXPECT_EQ(Take(), "");
}

TEST_F(EmitterCoreTest, NoByteIsWrittenPastThePageEnd)
{
    e.writePosition = page->base + page->size - 4;
    // Loading a 64-bit register takes more than the 4 bytes left. The position is set again
    // afterwards because the refused instruction may have moved it.
    EXPECT_EQ(Thrown([&] { R(0, 64).SetImm(1); }), "Page exceeded...");
    EXPECT_LE(e.writePosition, page->base + page->size);
    e.writePosition = page->base + page->size - 4;
    // Ending exactly at the page end is allowed.
    e.Dword(0xC3C3C3C3);
    EXPECT_EQ(e.writePosition, page->base + page->size);
}

} // namespace
} // namespace assembler::test

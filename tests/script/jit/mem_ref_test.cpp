/*
 * Checks how a memory operand is built from a register and which x86-64 bytes its stores and
 * copies produce. The tests shape an operand, emit through it and compare the hex text from
 * Take(), which holds only the bytes written since the previous Take(). Builders and some stores
 * change the operand in place, so later lines of a test depend on earlier ones.
 */
#include "script/jit/mem_ref.h"

#include "tests/script/jit/jit_test_support.h"

namespace assembler::test {
namespace {

using MemRefTest = EmitterTest;

TEST_F(MemRefTest, BuildersAdjustTheOperandAndReturnIt)
{
    MemRef m = R(13).Deref();
    EXPECT_EQ(m.Plus(8).displacement, 8);
    EXPECT_EQ(m.displacement, 8);
    EXPECT_EQ(m.Minus(12).displacement, -4);
    const MemRef indexed = m.Indexed(R(9).Scaled(4));
    EXPECT_EQ(indexed.index, 9);
    EXPECT_EQ(indexed.scale, 4);
    EXPECT_EQ(m.width, 32);
    const MemRef d = m.AsDouble();
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.floating, 1);
    EXPECT_EQ(m.floating, 0);
    const MemRef absolute = MemRef::Absolute(e, 0x1000);
    // Base 4 is the ModRM code that announces a SIB byte; an absolute address is encoded through
    // it without a real base register.
    EXPECT_EQ(absolute.base, 4);
    EXPECT_EQ(absolute.absolute, 0x1000u);
}

TEST_F(MemRefTest, StorePointerTakesTheShortestSafeForm)
{
    MemRef slot = R(5).Deref().Plus(8);
    slot.StorePointer(reinterpret_cast<void*>(0x7FFFFFFE));
    EXPECT_EQ(Take(), "48 C7 45 08 FE FF FF 7F");
    EXPECT_EQ(slot.width, 64);

    const auto* big = reinterpret_cast<void*>(0x123456789ABC);
    R(5).Deref().Plus(8).StorePointer(big);
    EXPECT_EQ(Take(), "49 BB BC 9A 78 56 34 12 00 00 4C 89 5D 08");
    MemRef::Absolute(e, 0x2000).StorePointer(big);
    EXPECT_EQ(Take(), "49 BB BC 9A 78 56 34 12 00 00 4C 89 1C 25 00 20 00 00");
    // r11 is busy with the address: two 32-bit halves.
    MemRef::Absolute(e, 0x100000000).StorePointer(big);
    EXPECT_EQ(Take(), "49 BB 00 00 00 00 01 00 00 00 41 C7 03 BC 9A 78 56 "
                      "49 BB 04 00 00 00 01 00 00 00 41 C7 03 34 12 00 00");
    // The base is r11 itself, so it cannot carry the value: the low half goes to displacement 16
    // and the high half, 0x1234, to 20.
    R(11).Deref().Plus(16).StorePointer(big);
    EXPECT_EQ(Take(), "41 C7 43 10 BC 9A 78 56 41 C7 43 14 34 12 00 00");
}

TEST_F(MemRefTest, StoresAndImmediatesByWidth)
{
    MemRef m = R(13).Deref();
    m.width = 8;
    m.StoreImm(0x1FF);
    EXPECT_EQ(Take(), "41 C6 45 00 FF");
    m.width = 16;
    m.StoreImm(-2);
    EXPECT_EQ(Take(), "66 41 C7 45 00 FE FF");
    m.width = 64;
    m.StoreImm(-2);
    EXPECT_EQ(Take(), "49 C7 45 00 FE FF FF FF");
    m.StoreReg(R(3));
    EXPECT_EQ(Take(), "49 89 5D 00");
    m.width = 8;
    m.StoreReg(R(3));
    EXPECT_EQ(Take(), "41 88 5D 00");
    m.width = 16;
    EXPECT_EQ(Thrown([&] { m.StoreReg(R(16)); }), "Unsupported bitmode for xmm register");
}

TEST_F(MemRefTest, CopyLoadsAtLeastThirtyTwoBitsAndStoresTheOperandWidth)
{
    MemRef to = R(13).Deref();
    MemRef from = R(12).Deref().Minus(4);
    to.width = from.width = 8;
    // An 8-bit copy still reads four bytes from the source (8B) and writes one (88), so all four
    // must be readable.
    to.CopyFrom(from, R(0));
    EXPECT_EQ(Take(), "41 8B 44 24 FC 41 88 45 00");
    to.width = from.width = 64;
    to.CopyFrom(from, R(0));
    EXPECT_EQ(Take(), "49 8B 44 24 FC 49 89 45 00");
    from.width = 32;
    EXPECT_EQ(Thrown([&] { to.CopyFrom(from, R(0)); }), "int 0");
    // Equal widths without a copy form emit nothing and raise nothing, unlike the differing widths
    // above.
    to.width = from.width = 24;
    to.CopyFrom(from, R(0));
    EXPECT_EQ(Take(), "");
}

TEST_F(MemRefTest, UnencodableIndexOrScaleRaisesBeforeWriting)
{
    // Index 12 is refused like 4: both have the low bits 100, which in a SIB byte without REX.X
    // mean no index.
    EXPECT_EQ(Thrown([&] { R(1).Load(R(5).Deref().Indexed(R(12).Scaled(1))); }), "int 0");
    EXPECT_EQ(Thrown([&] { R(1).Load(R(5).Deref().Indexed(R(4).Scaled(2))); }), "int 0");
    EXPECT_EQ(Thrown([&] { R(1).Load(R(5).Deref().Indexed(R(2).Scaled(3))); }), "int 0");
    EXPECT_EQ(Take(), "");
    MemRef m = R(5).Deref().Indexed(R(12).Scaled(1));
    m.regField = 1;
    EXPECT_EQ(Thrown([&] { e.EncodeOperand(m); }), "int 0");
}

} // namespace
} // namespace assembler::test

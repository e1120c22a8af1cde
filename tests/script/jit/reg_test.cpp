/*
 * Pins the exact bytes emitted for register arithmetic, loads, immediates, exchanges and moves,
 * and the errors raised for operands that have no encoding. A register is a number with an
 * optional width; when a load finds no width on the register, it takes the memory operand's. Loads
 * and pointer moves also write the resulting width back into the register object, so tests that
 * check it keep a named Reg instead of a temporary.
 */
#include "script/jit/reg.h"

#include <cstring>

#include "tests/script/jit/jit_test_support.h"

namespace assembler::test {
namespace {

using RegTest = EmitterTest;

TEST_F(RegTest, AddAndSubtractPickTheirFormByValueAndRegister)
{
    const struct
    {
        void (*emit)(Reg, int32_t);
        uint8_t number;
        int width;
        int32_t value;
        // An empty string means that no instruction is expected, as for adding 0. Small values
        // take the one-byte immediate (83), while 200 is above 127 and needs four bytes (C8 00 00
        // 00). Register 0 gets the short accumulator opcodes 05, 2D and 25 even for small values,
        // but the comparison keeps the general 81 form.
        const char* bytes;
    } cases[] = {
        {[](Reg r, int32_t v) { r.AddImm(v); }, 4, 64, 8, "48 83 C4 08"},
        {[](Reg r, int32_t v) { r.AddImm(v); }, 13, 64, 200, "49 81 C5 C8 00 00 00"},
        {[](Reg r, int32_t v) { r.AddImm(v); }, 13, 64, 0, ""},
        {[](Reg r, int32_t v) { r.AddImm(v); }, 1, 32, 127, "83 C1 7F"},
        // Negative values compare above 127 unsigned: the long form.
        {[](Reg r, int32_t v) { r.AddImm(v); }, 1, 32, -1, "81 C1 FF FF FF FF"},
        {[](Reg r, int32_t v) { r.AddImm(v); }, 0, 32, 1, "05 01 00 00 00"},
        {[](Reg r, int32_t v) { r.SubImm(v); }, 0, 32, 3, "2D 03 00 00 00"},
        {[](Reg r, int32_t v) { r.SubImm(v); }, 0, 64, 3, "48 2D 03 00 00 00"},
        {[](Reg r, int32_t v) { r.SubImm(v); }, 4, 64, 24, "48 83 EC 18"},
        {[](Reg r, int32_t v) { r.AndImm(v); }, 0, 64, 255, "48 25 FF 00 00 00"},
        {[](Reg r, int32_t v) { r.AndImm(v); }, 3, 8, 1, "80 E3 01"},
        {[](Reg r, int32_t v) { r.CompareImm(v); }, 0, 32, 6, "81 F8 06 00 00 00"},
        {[](Reg r, int32_t v) { r.CompareImm(v); }, 2, 32, 6, "81 FA 06 00 00 00"},
    };
    for (const auto& c : cases) {
        c.emit(R(c.number, c.width), c.value);
        EXPECT_EQ(Take(), c.bytes) << int(c.number) << " width " << c.width << " value " << c.value;
    }
}

TEST_F(RegTest, LoadEncodesEveryAddressingCase)
{
    // Bases 4 and 12 need a SIB byte (24), and bases 5 and 13 need a displacement even when it is
    // zero, because the plain encodings mean something else.
    R(1).Load(R(4).Deref().Plus(8));
    EXPECT_EQ(Take(), "8B 4C 24 08");
    R(1).Load(R(5).Deref());
    EXPECT_EQ(Take(), "8B 4D 00");
    R(1).Load(R(12).Deref());
    EXPECT_EQ(Take(), "41 8B 0C 24");
    R(1).Load(R(13).Deref().Minus(200));
    EXPECT_EQ(Take(), "41 8B 8D 38 FF FF FF");
    R(1).Load(MemRef::Absolute(e, 0x1000));
    EXPECT_EQ(Take(), "8B 0C 25 00 10 00 00");
    // A 32-bit displacement is sign-extended, so 0x80000000 would reach the wrong address; it is
    // loaded into r11 first.
    R(1).Load(MemRef::Absolute(e, 0x80000000));
    EXPECT_EQ(Take(), "49 BB 00 00 00 80 00 00 00 00 41 8B 0B");
    // Prefix 46 extends both the destination and the index; SIB byte D5 holds scale 8, index 2 (10
    // without its high bit) and base 5.
    R(9).Load(R(5).Deref().Indexed(R(10).Scaled(8)).Plus(16));
    EXPECT_EQ(Take(), "46 8B 4C D5 10");
}

TEST_F(RegTest, LoadWidthComesFromTheRegisterElseTheMemory)
{
    MemRef qword = R(5).Deref().Plus(24);
    qword.width = 64;
    Reg rbx = R(3);
    rbx.Load(qword);
    EXPECT_EQ(Take(), "48 8B 5D 18");
    EXPECT_EQ(rbx.width, 64); // the register now holds a 64-bit value

    MemRef byte = R(5).Deref().Plus(48);
    byte.width = 8;
    R(1).Load(byte);
    EXPECT_EQ(Take(), "8A 4D 30");
    R(1, 16).Load(R(5).Deref());
    EXPECT_EQ(Take(), "66 8B 4D 00");
}

TEST_F(RegTest, ByteImmediateOnRegisterFourIsAh)
{
    // Opcode B4 without a REX prefix names ah, not the low byte of rsp. Register 9 below needs the
    // prefix 41 and so gets its own low byte.
    R(4, 8).SetImm(0x12);
    EXPECT_EQ(Take(), "B4 12");
    R(9, 8).SetImm(0x12);
    EXPECT_EQ(Take(), "41 B1 12");
    R(2, 16).SetImm(0x1234);
    EXPECT_EQ(Take(), "66 BA 34 12");
    R(8, 32).SetImm(5);
    EXPECT_EQ(Take(), "41 B8 05 00 00 00");
    R(6, 64).SetImm(0x1122334455667788);
    EXPECT_EQ(Take(), "48 BE 88 77 66 55 44 33 22 11");
}

TEST_F(RegTest, PointersTakeTheShortestMove)
{
    Reg rdi = R(7);
    // Writing the 32-bit register clears the upper half, so five bytes are enough for null. The
    // non-null 0x1234 below takes the full ten-byte move although its value is small.
    rdi.SetPointer(nullptr);
    EXPECT_EQ(Take(), "BF 00 00 00 00");
    EXPECT_EQ(rdi.width, 32);
    Reg r10 = R(10);
    r10.SetPointer(reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(Take(), "49 BA 34 12 00 00 00 00 00 00");
    EXPECT_EQ(r10.width, 64);
}

TEST_F(RegTest, PatchableImmediateCanBeFilledLater)
{
    // Even a value of 0 must reserve all eight immediate bytes here, as the returned pointer
    // addresses them for the later write.
    unsigned char* immediate = R(0, 64).SetImmPatchable(0);
    const uint64_t value = 0x0102030405060708;
    std::memcpy(immediate, &value, 8);
    EXPECT_EQ(Take(), "48 B8 08 07 06 05 04 03 02 01");
}

TEST_F(RegTest, SignExtendingLoadPicksTheFormByRegisterThenMemoryWidth)
{
    MemRef dword = R(5).Deref();
    MemRef qword = dword;
    qword.width = 64;
    // The register width picks the opcode, 63 for 32 and 0F BE for 8, while the 48 prefix on the
    // qword case follows the memory width.
    R(2, 64).LoadSigned(dword);
    EXPECT_EQ(Take(), "8B 55 00");
    R(2, 32).LoadSigned(dword);
    EXPECT_EQ(Take(), "63 55 00");
    // The sign-extending index load: a 32-bit register over a qword operand.
    R(2, 32).LoadSigned(qword);
    EXPECT_EQ(Take(), "48 63 55 00");
    R(2, 8).LoadSigned(dword);
    EXPECT_EQ(Take(), "0F BE 55 00");
}

TEST_F(RegTest, ExchangeUsesTheAccumulatorForm)
{
    R(0, 64).ExchangeReg(R(9, 64));
    EXPECT_EQ(Take(), "49 91");
    // Either operand may be register 0: the one-byte opcode is 90 plus the other register's
    // number, here 93.
    R(3).ExchangeReg(R(0));
    EXPECT_EQ(Take(), "93");
    R(3).ExchangeReg(R(3));
    EXPECT_EQ(Take(), "");
    R(1).ExchangeReg(R(2));
    EXPECT_EQ(Take(), "87 CA");
}

TEST_F(RegTest, MisuseRaisesIntegerZeroOrText)
{
    const struct
    {
        // The cases are captureless lambdas stored as function pointers, so the register maker and
        // the emitter are passed in as arguments.
        void (*misuse)(Reg (*)(Emitter&, uint8_t, int), Emitter&);
        const char* thrown;
    } cases[] = {
        {[](auto R, Emitter& e) { R(e, 1, 0).MovFrom(R(e, 17, 0)); }, "int 0"},
        {[](auto R, Emitter& e) { R(e, 17, 0).MovFrom(R(e, 1, 0)); }, "int 0"},
        {[](auto R, Emitter& e) { R(e, 1, 0).XorReg(R(e, 17, 0)); }, "int 0"},
        {[](auto R, Emitter& e) { R(e, 1, 8).ZeroExtendByte(R(e, 2, 8)); }, "int 0"},
        {[](auto R, Emitter& e) { R(e, 1, 16).ZeroExtendByte(R(e, 2, 8)); }, "int 0"},
        {[](auto R, Emitter& e) { R(e, 1, 8).SetCondition(JumpType::Jump); }, "int 0"},
        {[](auto R, Emitter& e) { R(e, 0, 0).ShiftLeftByCl(R(e, 2, 0)); }, "Can only rotate by ECX"},
        {[](auto R, Emitter& e) { R(e, 0, 0).ShiftRightByCl(R(e, 0, 0)); }, "Can only rotate by ECX"},
        {[](auto R, Emitter& e) {
             MemRef word = R(e, 5, 0).Deref();
             word.width = 16;
             R(e, 16, 0).Load(word);
         },
         "Unsupported bitmode for xmm register"},
    };
    auto make = [](Emitter& emitter, uint8_t number, int width) { return Reg(emitter, number, width); };
    for (const auto& c : cases) {
        EXPECT_EQ(Thrown([&] { c.misuse(make, e); }), c.thrown);
        EXPECT_EQ(Take(), "") << "nothing is written before the error";
    }
}

TEST_F(RegTest, EqualRegistersMoveNothing)
{
    // Only the numbers are compared: moving the 32-bit view of register 3 to its 64-bit view emits
    // nothing, so it does not clear the upper half.
    R(3, 64).MovFrom(R(3, 32));
    EXPECT_EQ(Take(), "");
    R(7, 64).MovFrom(R(2, 64));
    EXPECT_EQ(Take(), "48 89 D7");
}

} // namespace
} // namespace assembler::test

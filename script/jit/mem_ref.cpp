/*
 * Turns memory operands into x86-64 instructions. The store and arithmetic methods choose prefix
 * and opcode by `width` and pass the operand to Emitter::OpMem, with any immediate emitted
 * straight after it. A nonzero `absolute` selects the absolute form; otherwise base, index and
 * displacement apply. Unsupported operands throw text or an int, which CompileFunction catches.
 */
#include "script/jit/mem_ref.h"

#include "script/jit/emitter.h"

namespace assembler {
namespace {

constexpr uint8_t R11 = 11;

} // namespace

MemRef::MemRef(Emitter& emitter, uint8_t base, int width) : emitter(&emitter), width(width), base(base)
{
}

MemRef MemRef::Absolute(Emitter& emitter, uint64_t address)
{
    MemRef memory(emitter, 4, emitter.defaultWidth);
    memory.absolute = address;
    return memory;
}

MemRef MemRef::Plus(int32_t n)
{
    // Changes this operand as well as returning it, unlike AsFloat and AsDouble, which leave it
    // alone.
    displacement += n;
    return *this;
}

MemRef MemRef::Minus(int32_t n)
{
    displacement -= n;
    return *this;
}

MemRef MemRef::Indexed(uint32_t pair)
{
    // Low byte register, next byte scale: 0x0803 gives index 3 and scale 8.
    index = static_cast<uint8_t>(pair & 0xFF);
    scale = static_cast<uint8_t>(pair >> 8);
    return *this;
}

MemRef MemRef::AsFloat() const
{
    MemRef copy = *this;
    copy.width = 32;
    copy.floating = 1;
    return copy;
}

MemRef MemRef::AsDouble() const
{
    MemRef copy = *this;
    copy.width = 64;
    copy.floating = 1;
    return copy;
}

void MemRef::StoreReg(Reg reg)
{
    Emitter& e = *emitter;
    const bool w = width == 64;
    if (reg.IsXmm()) {
        // The width alone chooses movsd or movss; `floating` plays no part here.
        if (width == 64)
            e.OpMem(0xF2, w, 0x0F, 0x11, *this, reg.number);
        else if (width == 32)
            e.OpMem(0xF3, w, 0x0F, 0x11, *this, reg.number);
        else
            throw "Unsupported bitmode for xmm register";
        return;
    }
    if (width == 8)
        e.OpMem(0, w, 0x88, -1, *this, reg.number);
    else if (width == 16)
        e.OpMem(0x66, w, 0x89, -1, *this, reg.number);
    else
        e.OpMem(0, w, 0x89, -1, *this, reg.number);
}

void MemRef::StoreImm(int32_t value)
{
    Emitter& e = *emitter;
    if (width == 8) {
        e.OpMem(0, false, 0xC6, -1, *this, 0);
        e.Byte(static_cast<uint8_t>(value));
    } else if (width == 16) {
        e.OpMem(0x66, false, 0xC7, -1, *this, 0);
        e.Word(static_cast<uint16_t>(value));
    } else {
        // At 64 bits the processor sign-extends the immediate.
        e.OpMem(0, width == 64, 0xC7, -1, *this, 0);
        e.Dword(static_cast<uint32_t>(value));
    }
}

void MemRef::StorePointer(const void* pointer)
{
    Emitter& e = *emitter;
    const uint64_t p = reinterpret_cast<uintptr_t>(pointer);
    width = 64;
    // The immediate is sign-extended from 32 bits, so a value with bit 31 set cannot use it.
    if (p <= 0x7FFFFFFE) {
        e.OpMem(0, true, 0xC7, -1, *this, 0);
        e.Dword(static_cast<uint32_t>(p));
        return;
    }
    const bool usesR11 = absolute == 0 && (base == R11 || (scale != 0 && index == R11));
    // Absolute addresses above 0x7FFFFFFF are themselves loaded into r11, so the value cannot
    // travel there.
    if (absolute <= 0x7FFFFFFF && !usesR11) {
        e.Byte(0x49);
        e.Byte(0xBB);
        e.Qword(p);
        e.OpMem(0, true, 0x89, -1, *this, R11);
        return;
    }
    // r11 is needed for the address itself: two 32-bit halves.
    MemRef half = *this;
    half.width = 32;
    e.OpMem(0, false, 0xC7, -1, half, 0);
    e.Dword(static_cast<uint32_t>(p));
    // The high half goes four bytes on: 0x1122334455667788 puts 0x55667788 first, then 0x11223344.
    if (half.absolute != 0)
        half.absolute += 4;
    else
        half.displacement += 4;
    e.OpMem(0, false, 0xC7, -1, half, 0);
    e.Dword(static_cast<uint32_t>(p >> 32));
}

void MemRef::CopyFrom(MemRef source, Reg temporary)
{
    if (width != source.width)
        throw 0;
    if (width != 8 && width != 16 && width != 32 && width != 64)
        return;
    // Narrow copies load 32 bits and store only the low part, so four source bytes must be
    // readable.
    source.width = width == 64 ? 64 : 32;
    temporary.Load(source);
    StoreReg(temporary);
}

void MemRef::Increment()
{
    Emitter& e = *emitter;
    // The last OpMem argument extends the opcode: FE and FF increment with 0 and decrement with 1.
    if (width == 8)
        e.OpMem(0, false, 0xFE, -1, *this, 0);
    else
        e.OpMem(width == 16 ? 0x66 : 0, width == 64, 0xFF, -1, *this, 0);
}

void MemRef::Decrement()
{
    Emitter& e = *emitter;
    if (width == 8)
        e.OpMem(0, false, 0xFE, -1, *this, 1);
    else
        e.OpMem(width == 16 ? 0x66 : 0, width == 64, 0xFF, -1, *this, 1);
}

void MemRef::Negate()
{
    Emitter& e = *emitter;
    // F6 and F7 are shared the same way: 3 negates, 2 inverts the bits.
    if (width == 8)
        e.OpMem(0, false, 0xF6, -1, *this, 3);
    else
        e.OpMem(width == 16 ? 0x66 : 0, width == 64, 0xF7, -1, *this, 3);
}

void MemRef::Not()
{
    Emitter& e = *emitter;
    if (width == 8)
        e.OpMem(0, false, 0xF6, -1, *this, 2);
    else
        e.OpMem(width == 16 ? 0x66 : 0, width == 64, 0xF7, -1, *this, 2);
}

void MemRef::AndImm(int32_t value)
{
    // Opcode 81 takes a 32-bit immediate, sign-extended at 64 bits: -8 clears the three low bits,
    // while 7 also clears the upper half.
    emitter->OpMem(0, width == 64, 0x81, -1, *this, 4);
    emitter->Dword(static_cast<uint32_t>(value));
}

void MemRef::XorImm(int32_t value)
{
    emitter->OpMem(0, width == 64, 0x81, -1, *this, 6);
    emitter->Dword(static_cast<uint32_t>(value));
}

} // namespace assembler

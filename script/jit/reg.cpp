/*
 * Turns operations on a register operand into x86-64 instruction bytes. Each method picks the
 * opcode, the size prefix and the 64-bit flag from the widths involved and hands them to the
 * emitter, which appends them at its write position; no register contents are tracked. An
 * immediate has to follow directly after the opcode bytes that take it, so nothing may be emitted
 * between the two calls. Rejected register classes and widths throw an int or a string, while
 * several integer forms write nothing for a width other than 8, 16, 32 or 64.
 */
#include "script/jit/reg.h"

#include "script/jit/emitter.h"

namespace assembler {

// Keeps the emitter's address without owning it, so the emitter must outlive the register. Neither
// the number nor the width is checked.
Reg::Reg(Emitter& emitter, uint8_t number, int width) : emitter(&emitter), number(number), width(width)
{
}

int Reg::Width() const
{
    // A width of 0 is resolved at the time of the call, so a later change of the emitter's default
    // changes the forms written.
    return width != 0 ? width : emitter->defaultWidth;
}

MemRef Reg::Deref() const
{
    return MemRef(*emitter, number, emitter->defaultWidth);
}

uint32_t Reg::Scaled(uint8_t scale) const
{
    // The number fills bits 0 to 7 and the scale bits 8 to 15: r14 with scale 4 gives 14 + 4 * 256
    // = 1038.
    return static_cast<uint32_t>(number) | static_cast<uint32_t>(scale) << 8;
}

void Reg::MovFrom(Reg source)
{
    // No form here moves between a general and an xmm register; such a value has to go through
    // memory.
    if (IsXmm() != source.IsXmm())
        throw 0;
    Emitter& e = *emitter;
    if (!IsXmm()) {
        if (number != source.number)
            e.OpRegReg(0, Width() == 64, 0x89, -1, source.number, number);
        return;
    }
    // The destination's width wins, then the source's, then the default: an unsized register
    // taking a 32-bit source gets movss. Other widths write nothing.
    const int w = width != 0 ? width : source.width != 0 ? source.width : e.defaultWidth;
    if (w == 64)
        e.OpRegReg(0xF2, true, 0x0F, 0x10, number, source.number);
    else if (w == 32)
        e.OpRegReg(0xF3, false, 0x0F, 0x10, number, source.number);
}

unsigned char* Reg::WriteImm(uint64_t value)
{
    Emitter& e = *emitter;
    // The opcode has room for three bits of the number; the fourth goes into REX. For r9 the low
    // part is 1, so the 32-bit form is REX.B, B9 and four bytes.
    const uint8_t low = number & 7;
    switch (Width()) {
    case 8:
        e.Rex(false, 0, 0, number);
        e.Byte(0xB0 + low);
        e.Byte(static_cast<uint8_t>(value));
        return e.Writable(e.writePosition - 1);
    case 16:
        // The size prefix comes before REX, because REX counts only directly in front of the
        // opcode.
        e.Byte(0x66);
        e.Rex(false, 0, 0, number);
        e.Byte(0xB8 + low);
        e.Word(static_cast<uint16_t>(value));
        return e.Writable(e.writePosition - 2);
    case 32:
        // A 32-bit write clears the upper half of the register, so this form also sets a 64-bit
        // value below 2^32.
        e.Rex(false, 0, 0, number);
        e.Byte(0xB8 + low);
        e.Dword(static_cast<uint32_t>(value));
        return e.Writable(e.writePosition - 4);
    case 64:
        e.Rex(true, 0, 0, number);
        e.Byte(0xB8 + low);
        e.Qword(value);
        return e.Writable(e.writePosition - 8);
    default:
        return nullptr;
    }
}

void Reg::SetImm(uint64_t value)
{
    WriteImm(value);
}

// The immediate's size follows from the width and not from the value, so a placeholder 0 at width
// 64 still takes eight bytes and leaves room for a full address.
unsigned char* Reg::SetImmPatchable(uint64_t value)
{
    return WriteImm(value);
}

void Reg::SetPointer(const void* pointer)
{
    // Null is written as a 32-bit zero, which clears the whole register in fewer bytes. The new
    // width stays on this object and governs its later forms.
    width = pointer == nullptr ? 32 : 64;
    WriteImm(reinterpret_cast<uintptr_t>(pointer));
}

void Reg::Load(MemRef memory)
{
    Emitter& e = *emitter;
    // The 64-bit flag comes from the memory operand, while the opcode below follows the register's
    // own width if it has one.
    const bool w = memory.width == 64;
    if (IsXmm()) {
        if (memory.width == 64)
            e.OpMem(0xF2, w, 0x0F, 0x10, memory, number);
        else if (memory.width == 32)
            e.OpMem(0xF3, w, 0x0F, 0x10, memory, number);
        else
            throw "Unsupported bitmode for xmm register";
    } else {
        const int size = width != 0 ? width : memory.width;
        if (size == 8)
            e.OpMem(0, w, 0x8A, -1, memory, number);
        else if (size == 16)
            e.OpMem(0x66, w, 0x8B, -1, memory, number);
        else
            e.OpMem(0, w, 0x8B, -1, memory, number);
    }
    // An unsized register takes over the size it was loaded with: after a 32-bit load under a
    // 64-bit default, later operations on this object are 32-bit.
    if (width == 0 && memory.width != e.defaultWidth)
        width = memory.width;
}

void Reg::LoadAddress(MemRef memory)
{
    // Only the address is computed and memory is not read, so the operand's own width is
    // irrelevant. The operand is a copy; the caller's keeps its width.
    memory.width = 64;
    emitter->OpMem(0, true, 0x8D, -1, memory, number);
}

void Reg::LoadSigned(MemRef memory)
{
    Emitter& e = *emitter;
    const bool w = memory.width == 64;
    // The register's width says how much is read, and a 64-bit memory operand asks for extension
    // to 64 bits: width 8 with such an operand gives REX.W 0F BE, one byte extended to eight.
    switch (width != 0 ? width : memory.width) {
    case 8: e.OpMem(0, w, 0x0F, 0xBE, memory, number); break;
    case 16: e.OpMem(0, w, 0x0F, 0xBF, memory, number); break;
    case 32: e.OpMem(0, w, 0x63, -1, memory, number); break;
    case 64: Load(memory); break;
    default: break;
    }
}

void Reg::ZeroExtendByte(Reg source)
{
    const int w = Width();
    if (w == 8 || w == 16)
        throw 0;
    // Either setting of the 64-bit flag gives the same result, since a 32-bit write clears the
    // upper half anyway.
    if (w == 32 || w == 64)
        emitter->OpRegReg(0, source.Width() == 64, 0x0F, 0xB6, number, source.number);
}

void Reg::ExchangeReg(Reg other)
{
    Emitter& e = *emitter;
    if (number == other.number)
        return;
    // Exchanges with rax have a short form without an operand byte: rax with r9 is REX and 0x91.
    // Equal numbers have returned already, as 0x90 for rax with itself would be a nop.
    if (number == 0) {
        e.Rex(other.Width() == 64, 0, 0, other.number);
        e.Byte(0x90 + (other.number & 7));
    } else if (other.number == 0) {
        e.Rex(Width() == 64, 0, 0, number);
        e.Byte(0x90 + (number & 7));
    } else {
        e.OpRegReg(0, other.Width() == 64, 0x87, -1, number, other.number);
    }
}

void Reg::ExchangeMem(MemRef memory)
{
    // An exchange with memory is atomic on x86 even without a lock prefix, which also makes it
    // slower than a plain load and store.
    Emitter& e = *emitter;
    const bool w = memory.width == 64;
    switch (width != 0 ? width : memory.width) {
    case 8: e.OpMem(0, w, 0x86, -1, memory, number); break;
    case 16: e.OpMem(0x66, w, 0x87, -1, memory, number); break;
    case 32:
    case 64: e.OpMem(0, w, 0x87, -1, memory, number); break;
    default: break;
    }
}

namespace {

// add and sub: the accumulator's own form, else a byte immediate up to 127
// (compared unsigned, so negative values take the long form).
void ImmArith(Reg& reg, int32_t value, unsigned extension, uint8_t accumulatorOpcode)
{
    // Nothing is written for 0, so the flags keep their earlier state; code that branches on the
    // result must not rely on this.
    if (value == 0)
        return;
    Emitter& e = *reg.emitter;
    const bool w = reg.Width() == 64;
    if (reg.number == 0) {
        e.Rex(w, 0, 0, 0);
        e.Byte(accumulatorOpcode);
        e.Dword(static_cast<uint32_t>(value));
    } else if (static_cast<uint32_t>(value) <= 127) {
        e.OpRegReg(0, w, 0x83, -1, extension, reg.number);
        e.Byte(static_cast<uint8_t>(value));
    } else {
        e.OpRegReg(0, w, 0x81, -1, extension, reg.number);
        e.Dword(static_cast<uint32_t>(value));
    }
}

} // namespace

void Reg::AddImm(int32_t value)
{
    ImmArith(*this, value, 0, 0x05);
}

void Reg::SubImm(int32_t value)
{
    // 5 selects sub in the shared opcodes 0x81 and 0x83, as 0 selects add; 0x2D is the matching
    // form for rax.
    ImmArith(*this, value, 5, 0x2D);
}

void Reg::AndImm(int32_t value)
{
    Emitter& e = *emitter;
    const int w = Width();
    switch (w) {
    case 8:
        e.OpRegReg(0, false, 0x80, -1, 4, number);
        e.Byte(static_cast<uint8_t>(value));
        break;
    case 16:
        e.OpRegReg(0x66, false, 0x81, -1, 4, number);
        e.Word(static_cast<uint16_t>(value));
        break;
    case 32:
    case 64:
        if (number == 0) {
            e.Rex(w == 64, 0, 0, 0);
            e.Byte(0x25);
        } else {
            e.OpRegReg(0, w == 64, 0x81, -1, 4, number);
        }
        // At width 64 the processor sign-extends these four bytes: -8 keeps all but the low three
        // bits, while a positive mask clears the upper half.
        e.Dword(static_cast<uint32_t>(value));
        break;
    default:
        break;
    }
}

void Reg::CompareImm(int32_t value)
{
    Emitter& e = *emitter;
    const int w = Width();
    switch (w) {
    case 8:
        e.OpRegReg(0, false, 0x80, -1, 7, number);
        e.Byte(static_cast<uint8_t>(value));
        break;
    case 16:
        e.OpRegReg(0x66, false, 0x81, -1, 7, number);
        e.Word(static_cast<uint16_t>(value));
        break;
    case 32:
    case 64:
        // Zero is compared like any other value, so the flags are set on every path here. At width
        // 64 the immediate is sign-extended, and -1 matches a register of all ones.
        e.OpRegReg(0, w == 64, 0x81, -1, 7, number);
        e.Dword(static_cast<uint32_t>(value));
        break;
    default:
        break;
    }
}

void Reg::AndReg(Reg source)
{
    Emitter& e = *emitter;
    const int w = Width();
    switch (w) {
    case 8: e.OpRegReg(0, false, 0x20, -1, source.number, number); break;
    case 16: e.OpRegReg(0x66, false, 0x21, -1, source.number, number); break;
    case 32:
    case 64: e.OpRegReg(0, w == 64, 0x21, -1, source.number, number); break;
    default: break;
    }
}

void Reg::XorReg(Reg source)
{
    if (IsXmm() || source.IsXmm())
        throw 0;
    emitter->OpRegReg(0, Width() == 64, 0x31, -1, source.number, number);
}

void Reg::TestReg(Reg source)
{
    if (IsXmm() || source.IsXmm())
        throw 0;
    const int w = Width();
    emitter->OpRegReg(w == 16 ? 0x66 : 0, w == 64, w == 8 ? 0x84 : 0x85, -1, source.number, number);
}

void Reg::MemForm(MemRef memory, uint8_t opcode)
{
    // Only the memory operand's width counts: eight bytes are read for 64, four otherwise.
    emitter->OpMem(0, memory.width == 64, opcode, -1, memory, number);
}

void Reg::ScalarForm(MemRef memory, uint8_t opcode)
{
    if (!IsXmm())
        throw 0;
    // The register's width takes precedence over the operand's. F2 selects the double form and F3
    // the single one, so opcode 0x58 at width 32 becomes F3 0F 58, addss.
    const int w = width != 0 ? width : memory.width;
    if (w != 32 && w != 64)
        throw "Unsupported bitmode for xmm register";
    emitter->OpMem(w == 64 ? 0xF2 : 0xF3, false, 0x0F, opcode, memory, number);
}

void Reg::AddMem(MemRef memory)
{
    if (IsXmm())
        ScalarForm(memory, 0x58);
    else
        MemForm(memory, 0x03);
}

void Reg::SubMem(MemRef memory)
{
    if (IsXmm())
        ScalarForm(memory, 0x5C);
    else
        MemForm(memory, 0x2B);
}

void Reg::DivMem(MemRef memory)
{
    // A general register is refused inside ScalarForm; integer division goes through
    // DivideUnsigned and DivideSigned.
    ScalarForm(memory, 0x5E);
}

void Reg::ConvertIntMem(MemRef memory)
{
    if (!IsXmm())
        throw 0;
    // The operand's width is the integer's size, so it cannot stand in for a missing precision;
    // the emitter's default does.
    const int w = width != 0 ? width : emitter->defaultWidth;
    if (w != 32 && w != 64)
        throw "Unsupported bitmode for xmm register";
    emitter->OpMem(w == 64 ? 0xF2 : 0xF3, memory.width == 64, 0x0F, 0x2A, memory, number);
}

void Reg::ConvertFloatingMem(MemRef memory)
{
    if (!IsXmm())
        throw 0;
    // The source has the other precision: a single into a double register.
    const int w = width != 0 ? width : 64;
    if (w != 32 && w != 64)
        throw "Unsupported bitmode for xmm register";
    // The prefix names the source's precision, the reverse of ScalarForm: F3 reads a single and
    // gives a double.
    emitter->OpMem(w == 64 ? 0xF3 : 0xF2, false, 0x0F, 0x5A, memory, number);
}
// These three have the integer form only and do not check the register class, so the register must
// be a general one.
void Reg::AndMem(MemRef memory) { MemForm(memory, 0x23); }
void Reg::OrMem(MemRef memory) { MemForm(memory, 0x0B); }
void Reg::XorMem(MemRef memory) { MemForm(memory, 0x33); }

void Reg::MulMem(MemRef memory)
{
    if (IsXmm()) {
        ScalarForm(memory, 0x59);
        return;
    }
    emitter->OpMem(0, memory.width == 64, 0x0F, 0xAF, memory, number);
}

void Reg::MulMemImm(MemRef memory, int32_t value)
{
    Emitter& e = *emitter;
    const bool w = memory.width == 64;
    // The short form sign-extends its byte: 127 and -128 fit, 128 needs the long immediate. The
    // product replaces the register, whose old value is not an input.
    const bool byte = value >= -128 && value <= 127;
    switch (e.defaultWidth) {
    case 16:
        e.OpMem(0x66, w, byte ? 0x6B : 0x69, -1, memory, number);
        if (byte)
            e.Byte(static_cast<uint8_t>(value));
        else
            e.Word(static_cast<uint16_t>(value));
        break;
    case 32:
    case 64:
        e.OpMem(0, w, byte ? 0x6B : 0x69, -1, memory, number);
        if (byte)
            e.Byte(static_cast<uint8_t>(value));
        else
            e.Dword(static_cast<uint32_t>(value));
        break;
    default:
        break;
    }
}

void Reg::CompareMem(MemRef memory)
{
    Emitter& e = *emitter;
    if (IsXmm()) {
        const int w = width != 0 ? width : memory.width;
        if (w != 32 && w != 64)
            throw "Unsupported bitmode for xmm register";
        // ucomis sets the flags as an unsigned comparison does, so above and below conditions
        // apply afterwards; a NaN sets the zero, parity and carry flags together.
        e.OpMem(w == 64 ? 0x66 : 0, false, 0x0F, 0x2E, memory, number);
        return;
    }
    const bool w = memory.width == 64;
    switch (width != 0 ? width : memory.width) {
    case 8: e.OpMem(0, w, 0x3A, -1, memory, number); break;
    case 16: e.OpMem(0x66, w, 0x3B, -1, memory, number); break;
    case 32:
    case 64: e.OpMem(0, w, 0x3B, -1, memory, number); break;
    default: break;
    }
}

void Reg::Negate()
{
    emitter->OpRegReg(0, Width() == 64, 0xF7, -1, 3, number);
}

void Reg::DivideUnsigned()
{
    // Divides rdx:rax by this register, leaving the quotient in rax and the remainder in rdx. The
    // caller clears rdx first; a zero divisor or a quotient too large raises a processor fault.
    emitter->OpRegReg(0, Width() == 64, 0xF7, -1, 6, number);
}

void Reg::DivideSigned()
{
    // As above, but rdx must hold the sign of rax. The smallest integer divided by -1 overflows
    // and faults too.
    emitter->OpRegReg(0, Width() == 64, 0xF7, -1, 7, number);
}

void Reg::Not()
{
    const int w = Width();
    // Unlike the other arithmetic forms, not leaves the flags untouched.
    emitter->OpRegReg(0, w == 64, w == 8 ? 0xF6 : 0xF7, -1, 2, number);
}

namespace {

void ShiftByCl(Reg& reg, Reg count, unsigned extension)
{
    if (count.number != 1)
        throw "Can only rotate by ECX";
    // The processor masks the count to five bits, or six at width 64: a 32-bit shift by 33 moves
    // by 1.
    reg.emitter->OpRegReg(0, reg.Width() == 64, 0xD3, -1, extension, reg.number);
}

} // namespace

void Reg::ShiftLeftByCl(Reg count) { ShiftByCl(*this, count, 4); }
void Reg::ShiftRightByCl(Reg count) { ShiftByCl(*this, count, 5); }
void Reg::ShiftRightArithByCl(Reg count) { ShiftByCl(*this, count, 7); }

void Reg::SetCondition(JumpType condition)
{
    const auto cc = static_cast<unsigned>(condition);
    if (cc > 15)
        throw 0;
    // Only the low byte is written, so the rest of the register is stale until ZeroExtendByte. The
    // condition's value is the processor's code: 4 gives 0F 94, sete.
    emitter->OpRegReg(0, Width() == 64, 0x0F, static_cast<int>(0x90 + cc), 0, number);
}

} // namespace assembler

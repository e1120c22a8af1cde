/*
 * Encodes x86-64 instructions byte by byte into executable pages. The public operations choose
 * opcodes and go through OpRegReg or OpMem, which put prefix, REX, opcode and operand bytes in the
 * order the processor demands; everything ends in Write, which checks the page's end and advances
 * writePosition. Positions are addresses in the executable view, while the bytes are stored
 * through the page's writable view. Stack alignment relies on stackDepth, which the methods here
 * read but do not change.
 */
#include "script/jit/emitter.h"

#include <algorithm>
#include <cstring>

#include "script/jit/executable_page.h"

namespace assembler {
namespace {

bool FitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// A 32-bit displacement is sign-extended, so a larger address cannot be expressed by one.
constexpr uint64_t MaxDisplacementAddress = 0x7FFFFFFF;

} // namespace

Emitter::Emitter(ExecutablePage* page, int width) : defaultWidth(width)
{
    EnterPage(page);
}

void Emitter::EnterPage(ExecutablePage* page)
{
    if (!page->IsMapped())
        throw "Could not map executable memory.";
    // Writing resumes after the bytes the page already counts as used.
    writePosition = codeStart = page->base + page->used;
    m_view = View{page->writeBase - page->base, page->base + page->size};
    // Earlier pages stay listed so that Writable can still reach code written before a page
    // change. No reference is taken here.
    if (std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end())
        m_pages.push_back(page);
}

void Emitter::Write(const void* bytes, size_t n)
{
    // Checked before copying, so a write that does not fit leaves the page and the position
    // unchanged.
    if (reinterpret_cast<uintptr_t>(writePosition) + n > reinterpret_cast<uintptr_t>(m_view.end))
        throw "Page exceeded...";
    std::memcpy(writePosition + m_view.delta, bytes, n);
    writePosition += n;
}

void Emitter::Byte(uint8_t value)
{
    Write(&value, 1);
}

void Emitter::Word(uint16_t value)
{
    Write(&value, 2);
}

void Emitter::Dword(uint32_t value)
{
    Write(&value, 4);
}

void Emitter::Qword(uint64_t value)
{
    Write(&value, 8);
}

unsigned char* Emitter::Writable(const void* address) const
{
    for (ExecutablePage* page : m_pages) {
        if (page->Contains(address))
            return page->Writable(address);
    }
    throw 0;
}

void Emitter::Rex(bool w, unsigned reg, unsigned index, unsigned base)
{
    // Only bit 3 of each number counts, so xmm numbers from 16 encode as if from 0. With w set,
    // reg 9 and base 3 this gives 0x4C. A bare 0x40 carries nothing and is left out.
    const uint8_t rex = 0x40 | (w ? 8 : 0) | ((reg >> 3) & 1) << 2 | ((index >> 3) & 1) << 1 | ((base >> 3) & 1);
    if (rex != 0x40)
        Byte(rex);
}

void Emitter::OpRegReg(uint8_t prefix, bool w, uint8_t opcode, int opcode2, unsigned regField, unsigned rm)
{
    // The legacy prefix has to come first, because REX only takes effect directly before the
    // opcode.
    if (prefix)
        Byte(prefix);
    Rex(w, regField, 0, rm);
    Byte(opcode);
    if (opcode2 >= 0)
        Byte(static_cast<uint8_t>(opcode2));
    Byte(static_cast<uint8_t>(0xC0 | (regField & 7) << 3 | (rm & 7)));
}

void Emitter::OpMem(uint8_t prefix, bool w, uint8_t opcode, int opcode2, MemRef memory, unsigned regField)
{
    const bool hasIndex = memory.absolute == 0 && memory.scale != 0;
    // An index with low bits 4 is refused, since rsp's encoding in that field means no index.
    if (hasIndex && ((memory.index & 7) == 4 || (memory.scale != 1 && memory.scale != 2 && memory.scale != 4 && memory.scale != 8)))
        throw 0; // checked before any byte of the instruction is written
    // An address beyond the displacement range is first loaded into r11, so such an operand
    // destroys what r11 held.
    const bool viaR11 = memory.absolute > MaxDisplacementAddress;
    if (viaR11) {
        Byte(0x49);
        Byte(0xBB);
        Qword(memory.absolute);
    }
    if (prefix)
        Byte(prefix);
    // The 4 for a low absolute address only keeps the REX base bit clear; 11 sets it for r11.
    const unsigned base = viaR11 ? 11 : memory.absolute ? 4 : memory.base;
    Rex(w, regField, hasIndex ? memory.index : 0, base);
    Byte(opcode);
    if (opcode2 >= 0)
        Byte(static_cast<uint8_t>(opcode2));
    memory.regField = static_cast<uint8_t>(regField);
    EncodeOperand(memory);
}

void Emitter::EncodeOperand(const MemRef& memory)
{
    const unsigned reg = (memory.regField & 7) << 3;
    if (memory.absolute != 0 && memory.absolute <= MaxDisplacementAddress) {
        // The longer form with a SIB byte is needed because in 64-bit mode the short one is
        // relative to rip.
        Byte(static_cast<uint8_t>(reg | 4));
        Byte(0x25);
        Dword(static_cast<uint32_t>(memory.absolute));
        return;
    }
    if (memory.absolute != 0) {
        Byte(static_cast<uint8_t>(reg | 3)); // [r11], REX.B set by the caller
        return;
    }

    uint8_t scaleBits = 0;
    if (memory.scale != 0) {
        switch (memory.scale) {
        case 1: scaleBits = 0; break;
        case 2: scaleBits = 1; break;
        case 4: scaleBits = 2; break;
        case 8: scaleBits = 3; break;
        default: throw 0;
        }
        if ((memory.index & 7) == 4)
            throw 0;
    }

    const unsigned base = memory.base & 7;
    const int32_t d = memory.displacement;
    unsigned mod;
    // Base bits 5 (rbp, r13) without a displacement would mean an address with no base, so [rbp]
    // is written with a zero byte. A displacement of 200 exceeds the signed byte and takes four.
    if (d == 0 && base != 5)
        mod = 0;
    else if (d >= -128 && d <= 127)
        mod = 1;
    else
        mod = 2;

    if (memory.scale != 0) {
        Byte(static_cast<uint8_t>(mod << 6 | reg | 4));
        Byte(static_cast<uint8_t>(scaleBits << 6 | (memory.index & 7) << 3 | base));
    } else {
        Byte(static_cast<uint8_t>(mod << 6 | reg | base));
        // Base bits 4 (rsp, r12) announce a SIB byte; 0x24 says no index and that same base.
        if (base == 4)
            Byte(0x24);
    }
    if (mod == 1)
        Byte(static_cast<uint8_t>(d));
    else if (mod == 2)
        Dword(static_cast<uint32_t>(d));
}

void Emitter::Push(Reg reg)
{
    if (reg.number >= 8)
        Byte(0x41);
    Byte(static_cast<uint8_t>(0x50 + (reg.number & 7)));
}

void Emitter::Pop(Reg reg)
{
    if (reg.number >= 8)
        Byte(0x41);
    Byte(static_cast<uint8_t>(0x58 + (reg.number & 7)));
}

void Emitter::Push(MemRef memory)
{
    // The last argument is not a register: 6 selects push within opcode 0xFF, as 2 selects call
    // and 4 jump below.
    OpMem(0, memory.width == 64, 0xFF, -1, memory, 6);
}

void Emitter::CallReg(Reg reg)
{
    OpRegReg(0, reg.Width() == 64, 0xFF, -1, 2, reg.number);
}

void Emitter::JumpReg(Reg reg)
{
    OpRegReg(0, reg.Width() == 64, 0xFF, -1, 4, reg.number);
}

void Emitter::CallAddress(const void* target)
{
    const uint64_t t = reinterpret_cast<uintptr_t>(target);
    const int64_t d = static_cast<int64_t>(t - reinterpret_cast<uintptr_t>(writePosition));
    // The processor counts from the end of the 5-byte call, hence the 5: a target 0x1000 past the
    // write position is encoded as 0xFFB.
    if (FitsInt32(d - 5)) {
        Byte(0xE8);
        Dword(static_cast<uint32_t>(d - 5));
        return;
    }
    // Too far for a relative call, so it goes through r11, which carries no argument. Loading the
    // low half clears the upper one, which saves four bytes for small addresses.
    if (t <= UINT32_MAX) {
        Byte(0x41);
        Byte(0xBB);
        Dword(static_cast<uint32_t>(t));
    } else {
        Byte(0x49);
        Byte(0xBB);
        Qword(t);
    }
    Byte(0x49);
    Byte(0xFF);
    Byte(0xD3);
}

void Emitter::Return()
{
    Byte(0xC3);
}

void Emitter::SetDirection(bool clear)
{
    Byte(clear ? 0xFC : 0xFD);
}

void Emitter::CopyString(int step)
{
    switch (step) {
    case 1: Byte(0xA4); break;
    case 2: Byte(0x66); Byte(0xA5); break;
    case 4: Byte(0xA5); break;
    case 8: Byte(0x48); Byte(0xA5); break;
    default: throw "Invalid string copy step size.";
    }
}

void Emitter::AlignStackFor(int n)
{
    // Only the padding is subtracted, before n bytes are pushed: with stackDepth 8 and n 16 the
    // sum is 24, so 8 more are needed to reach 32.
    const int p = (stackDepth + n) % 16;
    if (p != 0)
        Reg(*this, 4, 64).SubImm(16 - p);
}

void Emitter::ReleaseStack(int n)
{
    // Recomputes the same padding, so stackDepth must be what it was in AlignStackFor. In that
    // example 16 + 8 = 24 bytes are released.
    const int p = (stackDepth + n) % 16;
    const int k = n + (p != 0 ? 16 - p : 0);
    if (k != 0)
        Reg(*this, 4, 64).AddImm(k);
}

// x87 forms follow the general REX rule; the processor ignores REX.W here.
void Emitter::FpuMem(uint8_t opcode, unsigned extension, MemRef memory)
{
    OpMem(0, memory.width == 64, opcode, -1, memory, extension);
}

void Emitter::FpuInit()
{
    Byte(0xDB);
    Byte(0xE3);
}

void Emitter::FpuPop()
{
    // Stores the top of the x87 stack onto itself and pops, which discards it without touching
    // memory.
    Byte(0xDD);
    Byte(0xD8);
}

void Emitter::FpuNegate()
{
    Byte(0xD9);
    Byte(0xE0);
}

void Emitter::FpuLoadOne()
{
    Byte(0xD9);
    Byte(0xE8);
}

void Emitter::FpuLoadDouble(MemRef memory) { FpuMem(0xDD, 0, memory); }
void Emitter::FpuLoadFloat(MemRef memory) { FpuMem(0xD9, 0, memory); }
void Emitter::FpuLoadInt(MemRef memory) { FpuMem(0xDB, 0, memory); }
void Emitter::FpuAddDouble(MemRef memory) { FpuMem(0xDC, 0, memory); }
void Emitter::FpuMulDouble(MemRef memory) { FpuMem(0xDC, 1, memory); }
// Plain subtraction leaves top minus memory, the reverse form memory minus top; division below
// follows the same pattern.
void Emitter::FpuSubDouble(bool reverse, MemRef memory) { FpuMem(0xDC, reverse ? 5 : 4, memory); }
void Emitter::FpuDivDouble(bool reverse, MemRef memory) { FpuMem(0xDC, reverse ? 7 : 6, memory); }
void Emitter::FpuAddFloat(MemRef memory) { FpuMem(0xD8, 0, memory); }
void Emitter::FpuMulFloat(MemRef memory) { FpuMem(0xD8, 1, memory); }
void Emitter::FpuSubFloat(MemRef memory) { FpuMem(0xD8, 4, memory); }
void Emitter::FpuDivFloat(MemRef memory) { FpuMem(0xD8, 6, memory); }
void Emitter::FpuStoreDouble(bool pop, MemRef memory) { FpuMem(0xDD, pop ? 3 : 2, memory); }
void Emitter::FpuStoreFloat(bool pop, MemRef memory) { FpuMem(0xD9, pop ? 3 : 2, memory); }

void Emitter::FpuCompare(int i, bool pop)
{
    if (i < 0 || i > 7)
        throw 0;
    // Compares the top with register i and sets the processor flags directly; an unordered result
    // sets the parity flag.
    Byte(pop ? 0xDF : 0xDB);
    Byte(static_cast<uint8_t>(0xE8 + i));
}

} // namespace assembler

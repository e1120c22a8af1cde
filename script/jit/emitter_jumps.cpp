// Jumps, loops and the move to a new page.
#include <cstring>

#include "script/jit/emitter.h"
#include "script/jit/executable_page.h"

namespace assembler {
namespace {

bool FitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// Subtracts as unsigned integers and reads the result as signed, so the addresses may lie in
// different pages and a backward distance comes out negative.
int64_t Distance(const void* to, const void* from)
{
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from));
}

// The value indexes the opcode tables, so one out of range is refused before any byte is written.
unsigned TypeIndex(JumpType type)
{
    const auto t = static_cast<unsigned>(type);
    if (t >= JumpTypeCount)
        throw 0;
    return t;
}

constexpr unsigned JumpAlways = static_cast<unsigned>(JumpType::Jump);

} // namespace

// r11 := target; jmp r11. 13 bytes, 9 for a null target.
void Emitter::FarJump(const void* target)
{
    // Writing the 32-bit r11d clears the upper half of r11, so a null target needs only a 4-byte
    // immediate.
    if (target == nullptr) {
        Byte(0x41);
        Byte(0xBB);
        Dword(0);
    } else {
        Byte(0x49);
        Byte(0xBB);
        Qword(reinterpret_cast<uintptr_t>(target));
    }
    Byte(0x49);
    Byte(0xFF);
    Byte(0xE3);
}

// Picks the shortest form that reaches: a byte offset, a 32-bit offset, then an absolute jump
// through r11, which overwrites that register.
void Emitter::JumpTo(JumpType type, const void* target)
{
    const unsigned t = TypeIndex(type);
    const int64_t d = Distance(target, writePosition);
    // The distance is taken from the start of the jump, but the processor counts from its end, 2
    // bytes on: -126 is stored as -128 and 129 as 127.
    if (d >= -126 && d <= 129) {
        Byte(ShortJumpOpcodes[t]);
        Byte(static_cast<uint8_t>(d - 2));
        return;
    }
    // Backward, the offset must still fit after the instruction's own length
    // is taken off.
    const int length = t == JumpAlways ? 5 : 6;
    if (d <= 0x80000001 && FitsInt32(d - length)) {
        if (t != JumpAlways)
            Byte(0x0F);
        Byte(NearJumpOpcodes[t]);
        Dword(static_cast<uint32_t>(d - length));
        return;
    }
    // The far form carries no condition: the inverted condition skips it.
    if (t != JumpAlways) {
        // Flipping the lowest bit gives the opposite condition, which relies on JumpType keeping
        // opposite conditions in neighbouring even and odd positions. The skip must equal the
        // length of what FarJump writes, 9 or 13 bytes.
        Byte(ShortJumpOpcodes[t ^ 1]);
        Byte(target == nullptr ? 9 : 13);
    }
    FarJump(target);
}

unsigned char* Emitter::JumpShortForward(JumpType type)
{
    Byte(ShortJumpOpcodes[TypeIndex(type)]);
    unsigned char* slot = writePosition;
    Byte(0);
    return slot;
}

void Emitter::ResolveShort(unsigned char* slot)
{
    // The offset counts from the byte after the one-byte slot.
    const int64_t v = Distance(writePosition, slot + 1);
    if (v < -128 || v > 127)
        throw "Short jump too long.";
    *Writable(slot) = static_cast<uint8_t>(v);
}

unsigned char* Emitter::JumpLongForward(JumpType type)
{
    const unsigned t = TypeIndex(type);
    if (t != JumpAlways)
        Byte(0x0F);
    Byte(NearJumpOpcodes[t]);
    unsigned char* slot = writePosition;
    Dword(0);
    // Covers a 13-byte trampoline in case the jump is still open when the page is left.
    jumpReservation += 16;
    return slot;
}

void Emitter::ResolveLong(unsigned char* slot)
{
    const int64_t offset = Distance(writePosition, slot) - 4;
    const bool fits = FitsInt32(offset);
    // A slot outside the current page had its reservation turned into drift area by DriftToPage,
    // which reset the count, so only slots of this page give 16 bytes back.
    const bool inCurrentPage = slot >= codeStart && slot < writePosition;
    if (fits) {
        const auto value = static_cast<int32_t>(offset);
        std::memcpy(Writable(slot), &value, 4);
        if (inCurrentPage)
            jumpReservation -= 16; // its trampoline space is no longer owed
        return;
    }
    if (inCurrentPage)
        throw "Inside-page long jump too long. This should never ever happen, somebody screwed the pooch.";

    // Through a trampoline in the drift area of the page last left.
    const int64_t toTrampoline = Distance(driftPointer, slot) - 4;
    // driftPointer is null until the first DriftToPage.
    if (driftPointer == nullptr || !FitsInt32(toTrampoline))
        throw "Multi-page drifting! Can't recover from this.";
    constexpr int TrampolineLength = 13;
    if (reinterpret_cast<uintptr_t>(driftPointer) + TrampolineLength > reinterpret_cast<uintptr_t>(m_driftView.end))
        throw "Drift area exhausted.";
    // FarJump writes at the current position through the current view, so both are switched to the
    // drift area for the trampoline and restored afterwards. The open jump is then aimed at the
    // trampoline's start, measured before driftPointer moved on.
    unsigned char* target = writePosition;
    const View view = m_view;
    m_view = m_driftView;
    writePosition = driftPointer;
    FarJump(target);
    driftPointer = writePosition;
    writePosition = target;
    m_view = view;
    const auto value = static_cast<int32_t>(toTrampoline);
    std::memcpy(Writable(slot), &value, 4);
}

void Emitter::Loop(const void* target, JumpType type)
{
    // The x86 loop instructions have only a byte offset, so unlike JumpTo there is no longer form
    // to fall back on.
    const int64_t d = Distance(target, writePosition);
    if (d < -126 || d > 129)
        throw "Loop offset too far.";
    switch (type) {
    case JumpType::Zero: Byte(0xE1); break;
    case JumpType::NotZero: Byte(0xE0); break;
    case JumpType::Jump: Byte(0xE2); break;
    default: throw "Unsupported loop type.";
    }
    Byte(static_cast<uint8_t>(d - 2));
}

void Emitter::DriftToPage(ExecutablePage* oldPage, ExecutablePage* newPage)
{
    // Must come first: the drift area starts right behind this jump, so straight-line execution
    // never runs into the trampolines.
    JumpTo(JumpType::Jump, newPage->base + newPage->used);
    driftPointer = writePosition;
    if (reinterpret_cast<uintptr_t>(writePosition) + jumpReservation > reinterpret_cast<uintptr_t>(oldPage->base + oldPage->size))
        throw "Page exceeded...";
    // Sets aside 16 bytes for each long jump still open; with three open, 48 bytes are skipped,
    // and their end becomes the limit ResolveLong checks.
    writePosition += jumpReservation;
    m_driftView = View{oldPage->writeBase - oldPage->base, writePosition};

    const int64_t n = Distance(writePosition, oldPage->base);
    // The used count only grows here, and it includes the drift area so that code added to the
    // page later starts behind it.
    if (n > oldPage->used && n <= oldPage->size)
        oldPage->used = static_cast<uint32_t>(n);

    EnterPage(newPage);
    jumpReservation = 0;
}

} // namespace assembler

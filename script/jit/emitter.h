// Emitter: the JIT's x86-64 assembler. One per function being compiled; it
// writes machine code at its write position into executable pages and moves
// on to a new page when the translator asks (EnsureCodeSpace).
//
// Every address the emitter hands out or takes back (write position, code
// start, jump slots, jump and call targets) is one of the execute view, where
// the code runs; the bytes go to the page's write view. Operand misuse is
// thrown as the integer 0, other compile-time errors as a constant message
// text; both leave the compilation. A write that would pass the end of the
// page throws "Page exceeded...", a trampoline that would pass the end of the
// drift area "Drift area exhausted.", instead of writing there.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/jit/jump_type.h"
#include "script/jit/mem_ref.h"
#include "script/jit/reg.h"

namespace assembler {

class ExecutablePage;

class Emitter
{
public:
    // Starts at the page's first free byte (base + used), 8 bytes of stack
    // depth (the return address) and no jump reservation.
    Emitter(ExecutablePage* page, int width);
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Raw bytes at the write position.
    void Byte(uint8_t value);
    void Word(uint16_t value);
    void Dword(uint32_t value);
    void Qword(uint64_t value);
    // Where an execute-view address of one of this emitter's pages is written.
    unsigned char* Writable(const void* address) const;

    // Encoding blocks of Reg and MemRef. `prefix` is 0 or 66, F2, F3; the
    // opcode has one or two bytes (two when `opcode2` is not negative).
    void Rex(bool w, unsigned reg, unsigned index, unsigned base);
    void OpRegReg(uint8_t prefix, bool w, uint8_t opcode, int opcode2, unsigned regField, unsigned rm);
    void OpMem(uint8_t prefix, bool w, uint8_t opcode, int opcode2, MemRef memory, unsigned regField);
    // ModRM, SIB and displacement of an operand whose reg field is set.
    void EncodeOperand(const MemRef& memory);

    void Push(Reg reg);
    void Pop(Reg reg);
    void Push(MemRef memory);
    void CallReg(Reg reg);
    void JumpReg(Reg reg);
    // E8 rel32 when in reach, else through r11.
    void CallAddress(const void* target);
    void Return();
    void SetDirection(bool clear);
    void CopyString(int step);
    // Pads the stack so that n bytes of arguments pushed next leave it 16-byte
    // aligned; ReleaseStack removes the arguments and that padding.
    void AlignStackFor(int n);
    void ReleaseStack(int n);

    void FpuInit();
    void FpuPop();
    void FpuNegate();
    void FpuLoadOne();
    void FpuLoadDouble(MemRef memory);
    void FpuLoadFloat(MemRef memory);
    void FpuLoadInt(MemRef memory);
    void FpuAddDouble(MemRef memory);
    void FpuMulDouble(MemRef memory);
    void FpuSubDouble(bool reverse, MemRef memory);
    void FpuDivDouble(bool reverse, MemRef memory);
    void FpuAddFloat(MemRef memory);
    void FpuMulFloat(MemRef memory);
    void FpuSubFloat(MemRef memory);
    void FpuDivFloat(MemRef memory);
    void FpuStoreDouble(bool pop, MemRef memory);
    void FpuStoreFloat(bool pop, MemRef memory);
    void FpuCompare(int i, bool pop);

    // Jumps. A slot is the execute-view address of an open jump's offset.
    void JumpTo(JumpType type, const void* target);
    unsigned char* JumpShortForward(JumpType type);
    void ResolveShort(unsigned char* slot);
    unsigned char* JumpLongForward(JumpType type);
    void ResolveLong(unsigned char* slot);
    void Loop(const void* target, JumpType type);
    // Ends the current page with a jump to the new one and a drift area for
    // the long jumps still open, and continues in the new page.
    void DriftToPage(ExecutablePage* oldPage, ExecutablePage* newPage);

    // Native calls: one format letter per argument, 'c' (int), 'p' (pointer),
    // 'r' (Reg*) or 'm' (MemRef*), System V order. PrepareCall returns the
    // bytes of stack arguments it pushed, for ReleaseStack after the call.
    int PrepareCallArgs(const char* format, va_list args);
    int PrepareCall(const char* format, ...);
    void CallWithArgList(const void* function, const char* format, va_list args);
    void CallWithArgs(const void* function, const char* format, ...);

    unsigned char* writePosition;
    unsigned char* codeStart;
    int defaultWidth;
    // Bytes below the caller's 16-byte aligned stack pointer, modulo 16.
    int stackDepth = 8;
    // Bytes owed at the page's end for open long jumps' trampolines.
    int jumpReservation = 0;
    // Next free byte of the drift area of the page last left.
    unsigned char* driftPointer = nullptr;

private:
    struct View
    {
        ptrdiff_t delta;    // write view - execute view
        unsigned char* end; // no byte is written from here on
    };

    void Write(const void* bytes, size_t n);
    void EnterPage(ExecutablePage* page);
    void FarJump(const void* target);
    void FpuMem(uint8_t opcode, unsigned extension, MemRef memory);

    View m_view;
    View m_driftView{0, nullptr};
    std::vector<ExecutablePage*> m_pages;
};

} // namespace assembler

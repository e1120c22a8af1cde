// Reg: a register operand of the JIT's assembler, passed by value. Numbers 0
// to 15 are rax..r15, 16 to 31 xmm0..xmm15. The width (8, 16, 32, 64; for
// xmm 32 single, 64 double) selects the form; 0 means the emitter's default
// width. r11 belongs to the assembler, which loads far addresses into it
// without asking. At width 8, numbers 4 to 7 are AH, CH, DH and BH (the
// assembler never writes a bare REX byte), so byte operations stay on 0 to 3.
#pragma once

#include <cstdint>

#include "script/jit/jump_type.h"
#include "script/jit/mem_ref.h"

namespace assembler {

class Emitter;

struct Reg
{
    Reg(Emitter& emitter, uint8_t number, int width = 0);

    // The width that governs this register's forms.
    int Width() const;
    bool IsXmm() const { return number >= 16; }

    // [reg] at the emitter's default width.
    MemRef Deref() const;
    // An index pair for MemRef::Indexed.
    uint32_t Scaled(uint8_t scale) const;

    void MovFrom(Reg source);
    void SetImm(uint64_t value);
    // The same bytes as SetImm; returns where the immediate is written (in the
    // page's write view), for the caller to store the real value later. Null
    // when the width has no form.
    unsigned char* SetImmPatchable(uint64_t value);
    void SetPointer(const void* pointer);
    void Load(MemRef memory);
    void LoadAddress(MemRef memory);
    void LoadSigned(MemRef memory);
    void ZeroExtendByte(Reg source);
    void ExchangeReg(Reg other);
    void ExchangeMem(MemRef memory);

    void AddImm(int32_t value);
    void SubImm(int32_t value);
    void AndImm(int32_t value);
    void CompareImm(int32_t value);
    void AndReg(Reg source);
    void XorReg(Reg source);
    void TestReg(Reg source);
    void AddMem(MemRef memory);
    void SubMem(MemRef memory);
    void AndMem(MemRef memory);
    void OrMem(MemRef memory);
    void XorMem(MemRef memory);
    void MulMem(MemRef memory);
    void MulMemImm(MemRef memory, int32_t value);
    void CompareMem(MemRef memory);
    // An xmm register takes the scalar forms of add, sub, mul and cmp above
    // (addss/addsd, subss/subsd, mulss/mulsd, ucomiss/ucomisd: single at
    // width 32, double at 64) and these, which have no integer form here:
    // divss/divsd; cvtsi2ss/cvtsi2sd from a dword or qword integer; cvtss2sd
    // into a double register, cvtsd2ss into a single one.
    void DivMem(MemRef memory);
    void ConvertIntMem(MemRef memory);
    void ConvertFloatingMem(MemRef memory);
    void Negate();
    void DivideUnsigned();
    void DivideSigned();
    void Not();
    void ShiftLeftByCl(Reg count);
    void ShiftRightByCl(Reg count);
    void ShiftRightArithByCl(Reg count);
    void SetCondition(JumpType condition);

    Emitter* emitter;
    uint8_t number;
    int width;

private:
    unsigned char* WriteImm(uint64_t value);
    void MemForm(MemRef memory, uint8_t opcode);
    void ScalarForm(MemRef memory, uint8_t opcode);
};

} // namespace assembler

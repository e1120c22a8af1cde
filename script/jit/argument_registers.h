// The System V AMD64 argument and result registers, as the call code asks for
// them: integers in rdi, rsi, rdx, rcx, r8, r9, floating values in xmm0 to
// xmm7, results in rax and xmm0. Each comes at the emitter's default width.
#pragma once

#include "script/jit/reg.h"

namespace assembler {

constexpr int IntArgRegCount = 6;
constexpr int FloatArgRegCount = 8;
constexpr int PointerSize = 8;

Reg IntArgReg(Emitter& emitter, int i);
Reg FloatArgReg(Emitter& emitter, int i);
// IntArgReg(i) while i names a register, else `other`.
Reg IntArgRegOr(Emitter& emitter, int i, Reg other);
Reg IntReturnReg(Emitter& emitter);
Reg FloatReturnReg(Emitter& emitter);

constexpr bool IsIntArgInReg(int i)
{
    return i < IntArgRegCount;
}

constexpr bool IsFloatArgInReg(int i)
{
    return i < FloatArgRegCount;
}

} // namespace assembler

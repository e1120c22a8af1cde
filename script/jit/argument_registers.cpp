/*
 * Turns an argument's position into the register that carries it, by table for integers and by a
 * fixed offset for floating values, and throws on a position without a register.
 */
#include "script/jit/argument_registers.h"

namespace assembler {
namespace {

// Indexed by position, holding hardware numbers: position 0 gives 7, which is rdi.
constexpr uint8_t IntArgNumbers[IntArgRegCount] = {7, 6, 2, 1, 8, 9};
// Numbers from 16 up stand for xmm registers, so floating argument 2 becomes 18.
constexpr uint8_t FirstXmm = 16;

} // namespace

Reg IntArgReg(Emitter& emitter, int i)
{
    if (i < 0 || i >= IntArgRegCount)
        throw "Integer64 argument index out of bounds";
    return Reg(emitter, IntArgNumbers[i]);
}

Reg FloatArgReg(Emitter& emitter, int i)
{
    if (i < 0 || i >= FloatArgRegCount)
        throw "Float64 argument index out of bounds";
    return Reg(emitter, static_cast<uint8_t>(FirstXmm + i));
}

Reg IntArgRegOr(Emitter& emitter, int i, Reg other)
{
    return IsIntArgInReg(i) ? IntArgReg(emitter, i) : other;
}

Reg IntReturnReg(Emitter& emitter)
{
    return Reg(emitter, 0);
}

Reg FloatReturnReg(Emitter& emitter)
{
    return Reg(emitter, FirstXmm);
}

} // namespace assembler

// Reading AngelScript byte code: an instruction is one or more 32-bit words;
// the opcode is byte 0, 16-bit arguments are at bytes 2, 4 and 6, a 32-bit
// argument at byte 4 (or 8 after two 16-bit ones, or 12 after a pointer), a
// pointer or 64-bit argument at byte 4. Pointer and 64-bit arguments are only
// 4-byte aligned, so they are copied rather than dereferenced.
#pragma once

#include <angelscript.h>

#include <cstdint>
#include <cstring>

namespace jit {

inline AngelScript::asBYTE Opcode(const AngelScript::asDWORD* instruction)
{
    return *reinterpret_cast<const AngelScript::asBYTE*>(instruction);
}

// Length in 32-bit words, from the engine's instruction table.
inline AngelScript::asUINT InstructionLength(AngelScript::asBYTE opcode)
{
    return static_cast<AngelScript::asUINT>(AngelScript::asBCTypeSize[AngelScript::asBCInfo[opcode].type]);
}

// The signed 16-bit argument i (0 to 2).
inline int16_t ShortArgument(const AngelScript::asDWORD* instruction, int i)
{
    return reinterpret_cast<const int16_t*>(instruction)[1 + i];
}

// The 32-bit argument at byte 4 * (1 + `word`).
inline int32_t IntArgument(const AngelScript::asDWORD* instruction, int word = 0)
{
    return static_cast<int32_t>(instruction[1 + word]);
}

inline uint64_t QwordArgument(const AngelScript::asDWORD* instruction)
{
    uint64_t value;
    std::memcpy(&value, instruction + 1, sizeof value);
    return value;
}

inline AngelScript::asPWORD PointerArgument(const AngelScript::asDWORD* instruction)
{
    AngelScript::asPWORD value;
    std::memcpy(&value, instruction + 1, sizeof value);
    return value;
}

inline void SetPointerArgument(AngelScript::asDWORD* instruction, AngelScript::asPWORD value)
{
    std::memcpy(instruction + 1, &value, sizeof value);
}

// The target of a jump instruction (two words long, offset in words).
inline const AngelScript::asDWORD* JumpTarget(const AngelScript::asDWORD* jump)
{
    return jump + 2 + IntArgument(jump);
}

// A jump on the VM's last compare result: JZ, JNZ, JS, JNS, JP or JNP.
inline bool IsCompareJump(AngelScript::asBYTE opcode)
{
    return opcode >= AngelScript::asBC_JZ && opcode <= AngelScript::asBC_JNP;
}

inline bool IsJump(AngelScript::asBYTE opcode)
{
    return (opcode >= AngelScript::asBC_JMP && opcode <= AngelScript::asBC_JNP) || opcode == AngelScript::asBC_JLowZ ||
           opcode == AngelScript::asBC_JLowNZ;
}

// How many of the instruction's 16-bit arguments name variables, by its
// argument layout (they come first).
inline int VariableArgumentCount(AngelScript::asBYTE opcode)
{
    using namespace AngelScript;
    switch (asBCInfo[opcode].type) {
    case asBCTYPE_wW_rW_rW_ARG:
        return 3;
    case asBCTYPE_wW_rW_ARG:
    case asBCTYPE_wW_rW_DW_ARG:
    case asBCTYPE_rW_rW_ARG:
        return 2;
    case asBCTYPE_wW_ARG:
    case asBCTYPE_rW_DW_ARG:
    case asBCTYPE_wW_QW_ARG:
    case asBCTYPE_rW_ARG:
    case asBCTYPE_wW_DW_ARG:
    case asBCTYPE_wW_W_ARG:
    case asBCTYPE_rW_QW_ARG:
    case asBCTYPE_rW_W_DW_ARG:
    case asBCTYPE_rW_DW_DW_ARG:
        return 1;
    default:
        return 0;
    }
}

} // namespace jit

// JumpType: the condition of a jump. Values 0 to 15 are the x86 condition
// codes in encoding order, so a type is also the condition that
// Reg::SetCondition takes; 16 jumps always.
#pragma once

#include <cstdint>

namespace assembler {

enum class JumpType : uint8_t
{
    Overflow = 0,
    NotOverflow = 1,
    Below = 2,
    NotBelow = 3,
    Zero = 4,
    NotZero = 5,
    NotAbove = 6,
    Above = 7,
    Sign = 8,
    NotSign = 9,
    Parity = 10,
    NotParity = 11,
    Less = 12,
    GreaterOrEqual = 13,
    LessOrEqual = 14,
    Greater = 15,
    Jump = 16,
};

constexpr int JumpTypeCount = 17;

// Opcode of the short (rel8) form by type.
inline constexpr uint8_t ShortJumpOpcodes[JumpTypeCount] = {
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77,
    0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0xEB,
};

// Opcode of the near (rel32) form by type: the byte after 0F for the
// conditions, E9 alone for the unconditional jump.
inline constexpr uint8_t NearJumpOpcodes[JumpTypeCount] = {
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0xE9,
};

} // namespace assembler

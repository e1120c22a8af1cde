// MemRef: a memory operand of the JIT's assembler, passed by value. Either an
// absolute address, or base + index * scale + displacement. Built with
// Reg::Deref or MemRef::Absolute and adjusted with Plus, Minus, Indexed,
// AsFloat and AsDouble, each of which returns the adjusted copy.
#pragma once

#include <cstdint>

namespace assembler {

class Emitter;
struct Reg;

struct MemRef
{
    MemRef(Emitter& emitter, uint8_t base, int width);

    // The operand at `address`. Addresses above 0x7FFFFFFF are reached through
    // r11, which the instruction loads first.
    static MemRef Absolute(Emitter& emitter, uint64_t address);

    MemRef Plus(int32_t n);
    MemRef Minus(int32_t n);
    // `pair` as made by Reg::Scaled: register number, then scale.
    MemRef Indexed(uint32_t pair);
    MemRef AsFloat() const;
    MemRef AsDouble() const;

    void StoreReg(Reg reg);           // memory := reg
    void StoreImm(int32_t value);
    // A 64-bit store of any pointer: an immediate when it fits, else through
    // r11, else (r11 holding the address) as two 32-bit halves.
    void StorePointer(const void* pointer);
    void CopyFrom(MemRef source, Reg temporary);
    void Increment();
    void Decrement();
    void Negate();
    void Not();
    void AndImm(int32_t value);
    void XorImm(int32_t value);

    Emitter* emitter;
    uint64_t absolute = 0;
    int32_t displacement = 0;
    int width;
    uint8_t base;
    uint8_t index = 0;
    uint8_t regField = 0;
    uint8_t scale = 0;
    uint8_t floating = 0;
};

} // namespace assembler

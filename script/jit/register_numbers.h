// x86-64 register numbers as the emitter takes them; 16 and up are xmm
// registers.
#pragma once

#include <cstdint>

namespace jit::regs {

constexpr uint8_t Rax = 0, Rcx = 1, Rdx = 2, Rbx = 3, Rsp = 4, Rbp = 5, Rsi = 6, Rdi = 7;
constexpr uint8_t R8 = 8, R9 = 9, R10 = 10, R11 = 11, R12 = 12, R13 = 13, R14 = 14, R15 = 15;
constexpr uint8_t Xmm0 = 16, Xmm1 = 17;

} // namespace jit::regs

// Run-time routines that generated code calls for the arithmetic it does not
// expand inline: powers with overflow detection, floating-point modulo,
// 64-bit signed division and modulo, 64-bit comparisons. Plain System V
// functions; operands come by address because the code has them in its frame.
//
// The power routines write the overflow byte always and the result only
// without overflow, so that the VM, given the instruction on overflow, finds
// the destination as it was and raises its own exception.
#pragma once

#include <cstdint>

namespace jit {

void PowFloatChecked(const float* base, const float* exponent, bool* overflow, float* result);
void PowDoubleChecked(const double* base, const double* exponent, bool* overflow, double* result);
void PowDoubleIntChecked(const double* base, int32_t exponent, bool* overflow, double* result);
void PowInt64Checked(const int64_t* base, const int64_t* exponent, bool* overflow, int64_t* result);
void PowUInt64Checked(const uint64_t* base, const uint64_t* exponent, bool* overflow, uint64_t* result);

float ModFloat(const float* a, const float* b);
double ModDouble(const double* a, const double* b);

// Truncating division and the remainder with the dividend's sign. The code
// leaves a zero divisor and the minimum divided by -1 to the VM; the routines
// still give a defined answer there (nothing written; the wrapped quotient
// and 0) rather than fault.
void DivInt64(const int64_t* a, const int64_t* b, int64_t* result);
void ModInt64(const int64_t* a, const int64_t* b, int64_t* result);

// -1, 0 or 1 as a is less than, equal to or greater than b.
int CompareInt64(const int64_t* a, const int64_t* b);
int CompareUInt64(const uint64_t* a, const uint64_t* b);

} // namespace jit

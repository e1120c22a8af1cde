/*
 * Computes through pointers what generated code hands over, and keeps each result defined where
 * plain C++ or the processor would fault. The powers compute into a local first and touch the
 * destination only once overflow is ruled out; the integer routines sort out the divisors 0 and -1
 * before they divide.
 */
#include "script/jit/arithmetic_routines.h"

#include <angelscript.h>

#include <as_context.h>

#include <cmath>
#include <limits>

namespace jit {
namespace {

template <typename T>
void StoreUnlessInfinite(T r, bool* overflow, T* result)
{
    // The VM's test: an overflowing power is +infinity.
    *overflow = r >= std::numeric_limits<T>::infinity();
    // NaN fails the comparison above, so it is stored as an ordinary result.
    if (!*overflow)
        *result = r;
}

} // namespace

void PowFloatChecked(const float* base, const float* exponent, bool* overflow, float* result)
{
    StoreUnlessInfinite(powf(*base, *exponent), overflow, result);
}

void PowDoubleChecked(const double* base, const double* exponent, bool* overflow, double* result)
{
    StoreUnlessInfinite(pow(*base, *exponent), overflow, result);
}

void PowDoubleIntChecked(const double* base, int32_t exponent, bool* overflow, double* result)
{
    // Every int32 is exact as a double, so widening the exponent loses nothing.
    StoreUnlessInfinite(pow(*base, static_cast<double>(exponent)), overflow, result);
}

void PowInt64Checked(const int64_t* base, const int64_t* exponent, bool* overflow, int64_t* result)
{
    bool isOverflow = false;
    const int64_t r = AngelScript::as_powi64(*base, *exponent, isOverflow);
    *overflow = isOverflow;
    if (!isOverflow)
        *result = r;
}

void PowUInt64Checked(const uint64_t* base, const uint64_t* exponent, bool* overflow, uint64_t* result)
{
    bool isOverflow = false;
    const uint64_t r = AngelScript::as_powu64(*base, *exponent, isOverflow);
    *overflow = isOverflow;
    if (!isOverflow)
        *result = r;
}

float ModFloat(const float* a, const float* b)
{
    return fmodf(*a, *b);
}

double ModDouble(const double* a, const double* b)
{
    return fmod(*a, *b);
}

void DivInt64(const int64_t* a, const int64_t* b, int64_t* result)
{
    if (*b == 0)
        return;
    // The minimum divided by -1 overflows and traps in the processor. Negating as unsigned wraps
    // instead: 7 gives -7, and the minimum gives itself.
    if (*b == -1)
        *result = static_cast<int64_t>(0 - static_cast<uint64_t>(*a));
    else
        *result = *a / *b;
}

void ModInt64(const int64_t* a, const int64_t* b, int64_t* result)
{
    // Any remainder by -1 is 0; answering without dividing avoids the same trap.
    if (*b == 0)
        return;
    *result = *b == -1 ? 0 : *a % *b;
}

int CompareInt64(const int64_t* a, const int64_t* b)
{
    return *a == *b ? 0 : *a < *b ? -1 : 1;
}

int CompareUInt64(const uint64_t* a, const uint64_t* b)
{
    return *a == *b ? 0 : *a < *b ? -1 : 1;
}

} // namespace jit

/*
 * Converts one number per call between untyped memory slots. Each routine loads a typed copy,
 * converts it in registers and stores the result, so source and destination may overlap. The
 * template type of the load and the type of the stored value set how many bytes are read and
 * written, which makes the casts part of the contract.
 */
#include "script/jit/conversion_routines.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace jit {
namespace {

template <typename T>
T Read(const void* source)
{
    // Copying bytes asks for no alignment and breaks no aliasing rule, whatever type the slot held
    // before.
    T value;
    std::memcpy(&value, source, sizeof value);
    return value;
}

template <typename T>
void Write(void* destination, T value)
{
    // Writes exactly sizeof(T) bytes; a 4-byte result leaves the rest of an 8-byte slot as it was.
    std::memcpy(destination, &value, sizeof value);
}

// The processor's truncating conversions (cvttss2si, cvttsd2si): defined for
// every input, unlike a C++ cast of an out-of-range value.
int32_t TruncateToInt32(float value)
{
    return _mm_cvtt_ss2si(_mm_set_ss(value));
}

int32_t TruncateToInt32(double value)
{
    return _mm_cvttsd_si32(_mm_set_sd(value));
}

int64_t TruncateToInt64(float value)
{
    return _mm_cvttss_si64(_mm_set_ss(value));
}

int64_t TruncateToInt64(double value)
{
    return _mm_cvttsd_si64(_mm_set_sd(value));
}

} // namespace

void ConvertFloatToInt(const void* source, void* destination)
{
    Write(destination, TruncateToInt32(Read<float>(source)));
}

void ConvertUIntToFloat(const void* source, void* destination)
{
    Write(destination, static_cast<float>(static_cast<int64_t>(Read<uint32_t>(source))));
}

void ConvertFloatToUInt(const void* source, void* destination)
{
    // The step through int32 shapes the result: -1.5 truncates to -1 and is stored as 4294967295,
    // while 3e9 is out of range and is stored as 2147483648.
    Write(destination, static_cast<uint32_t>(TruncateToInt32(Read<float>(source))));
}

void ConvertDoubleToInt(const void* source, void* destination)
{
    Write(destination, TruncateToInt32(Read<double>(source)));
}

void ConvertDoubleToUInt(const void* source, void* destination)
{
    Write(destination, static_cast<uint32_t>(TruncateToInt32(Read<double>(source))));
}

void ConvertUIntToDouble(const void* source, void* destination)
{
    Write(destination, static_cast<double>(Read<uint32_t>(source)));
}

void ConvertInt64ToInt(const void* source, void* destination)
{
    Write(destination, static_cast<uint32_t>(Read<uint64_t>(source)));
}

void ConvertUIntToInt64(const void* source, void* destination)
{
    // Reads 4 bytes but writes 8, so a conversion in place needs a destination with room for 8.
    Write(destination, static_cast<uint64_t>(Read<uint32_t>(source)));
}

void ConvertIntToInt64(const void* source, void* destination)
{
    Write(destination, static_cast<int64_t>(Read<int32_t>(source)));
}

void ConvertFloatToInt64(const void* source, void* destination)
{
    Write(destination, TruncateToInt64(Read<float>(source)));
}

void ConvertDoubleToInt64(const void* source, void* destination)
{
    Write(destination, TruncateToInt64(Read<double>(source)));
}

void ConvertFloatToUInt64(const void* source, void* destination)
{
    Write(destination, static_cast<uint64_t>(TruncateToInt64(Read<float>(source))));
}

void ConvertDoubleToUInt64(const void* source, void* destination)
{
    Write(destination, static_cast<uint64_t>(TruncateToInt64(Read<double>(source))));
}

void ConvertInt64ToFloat(const void* source, void* destination)
{
    Write(destination, static_cast<float>(Read<int64_t>(source)));
}

void ConvertUInt64ToFloat(const void* source, void* destination)
{
    const uint64_t value = Read<uint64_t>(source);
    // Below 2^63 the value is the same number as int64, and the signed conversion rounds it
    // correctly.
    if (value >> 63 == 0) {
        Write(destination, static_cast<float>(static_cast<int64_t>(value)));
        return;
    }
    // Halved with the lowest bit kept, so the rounding of the signed
    // conversion still sees whether anything was cut off.
    const auto half = static_cast<int64_t>(value >> 1 | (value & 1));
    // Take 2^63 + 2^39 + 1, just above the midpoint of two floats. Halved with the bit kept it
    // rounds up to 2^62 + 2^39, and doubling, which is exact, gives 2^63 + 2^40. Without the bit
    // it would be a tie and round down to 2^63.
    Write(destination, static_cast<float>(half) * 2.0f);
}

void ConvertInt64ToDouble(const void* source, void* destination)
{
    Write(destination, static_cast<double>(Read<int64_t>(source)));
}

void ConvertUInt64ToDouble(const void* source, void* destination)
{
    Write(destination, static_cast<double>(Read<uint64_t>(source)));
}

} // namespace jit

// Numeric conversions that generated code calls for the conversion byte
// codes without a direct x87 or integer form. Each reads the value at
// `source` and writes the result at `destination` (the same address for a
// conversion in place; the whole source is read before anything is written).
// Conversions to integers truncate toward zero; values out of range give what
// the processor's truncating conversion gives (the "integer indefinite"
// 0x80...0 for NaN and overflow), never undefined behaviour. To uint and
// uint64 they go through int and int64, as the VM's conversions do: from
// 2^31 (2^63) on, a value gives 2^31 (2^63), not itself.
#pragma once

namespace jit {

void ConvertFloatToInt(const void* source, void* destination);     // float -> int32
void ConvertUIntToFloat(const void* source, void* destination);    // uint32 -> float, through int64
void ConvertFloatToUInt(const void* source, void* destination);    // float -> int32 -> uint32
void ConvertDoubleToInt(const void* source, void* destination);    // double -> int32
void ConvertDoubleToUInt(const void* source, void* destination);   // double -> int32 -> uint32
void ConvertUIntToDouble(const void* source, void* destination);   // uint32 -> double
void ConvertInt64ToInt(const void* source, void* destination);     // low 32 bits
void ConvertUIntToInt64(const void* source, void* destination);    // zero extension
void ConvertIntToInt64(const void* source, void* destination);     // sign extension
void ConvertFloatToInt64(const void* source, void* destination);   // float -> int64
void ConvertDoubleToInt64(const void* source, void* destination);  // double -> int64
void ConvertFloatToUInt64(const void* source, void* destination);  // float -> int64 -> uint64
void ConvertDoubleToUInt64(const void* source, void* destination); // double -> int64 -> uint64
void ConvertInt64ToFloat(const void* source, void* destination);   // int64 -> float
void ConvertUInt64ToFloat(const void* source, void* destination);  // uint64 -> float
void ConvertInt64ToDouble(const void* source, void* destination);  // int64 -> double
void ConvertUInt64ToDouble(const void* source, void* destination); // uint64 -> double

} // namespace jit

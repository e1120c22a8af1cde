// Hexadecimal text of a byte block (upper-case digits, high nibble first).
#pragma once

#include <cstdint>

namespace Orrin::Core {

// Writes 2 digits per byte into `destination` (which must hold 2 * count
// characters) and returns the number written; no terminator is written.
uint64_t HexEncodeInto(char* destination, const void* bytes, uint64_t count);

} // namespace Orrin::Core

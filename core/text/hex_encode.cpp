/*
 * Splits each byte into two table lookups, byte i landing at 2i and 2i + 1: 0x3A gives "3", then
 * "A".
 */
#include "core/text/hex_encode.h"

namespace Orrin::Core {

uint64_t HexEncodeInto(char* destination, const void* bytes, uint64_t count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto* in = static_cast<const unsigned char*>(bytes);
    for (uint64_t i = 0; i < count; ++i)
    {
        destination[2 * i] = kDigits[in[i] >> 4];
        destination[2 * i + 1] = kDigits[in[i] & 0x0F];
    }
    return 2 * count;
}

} // namespace Orrin::Core

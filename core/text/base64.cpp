/*
 * Converts bytes to base64 text and back. One encoder serves two alphabets: the standard one with
 * '=' padding, and one that ends in '.' and '_' and has no visible padding. The decoder's table is
 * built from the standard alphabet, so it reads back what Base64EncodeURL writes. Encoders and the
 * allocating decoders return new[] arrays that the caller must release with delete[].
 */
#include "core/text/base64.h"

#include <array>
#include <cstring>

namespace Orrin::Core {

namespace {

constexpr char kStandardAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
// Entry 64 is the padding: NUL, so the text simply ends where padding would begin.
constexpr char kNameAlphabet[65] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
    'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f',
    'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v',
    'w', 'x', 'y', 'z', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '_', '\0'};

// Serves both directions: the index of the padding entry in either alphabet, and the decoder's
// value for '='.
constexpr unsigned char kPad = 64;
constexpr unsigned char kInvalid = 255;

// Decoder values of all 256 bytes, so any byte of the text, signed or not, is a
// valid index once taken as unsigned.
constexpr std::array<unsigned char, 256> MakeDecodeTable()
{
    std::array<unsigned char, 256> table{};
    for (auto& value : table)
        value = kInvalid;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kStandardAlphabet[i])] = static_cast<unsigned char>(i);
    table[static_cast<unsigned char>('=')] = kPad;
    return table;
}

constexpr std::array<unsigned char, 256> kDecodeTable = MakeDecodeTable();

inline unsigned char Value(char c)
{
    return kDecodeTable[static_cast<unsigned char>(c)];
}

char* Encode(const void* bytes, uint64_t count, const char* alphabet)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    // Rounded up to whole groups: 1 byte gives 4 characters, 4 bytes give 8, and 0 bytes give an
    // empty string.
    const uint64_t length = (count + 2) / 3 * 4;
    char* out = new char[length + 1];
    out[length] = '\0';
    char* p = out;
    for (uint64_t i = 0; i < count; i += 3)
    {
        const uint64_t left = count - i;
        const unsigned b0 = in[i];
        // Missing bytes count as zero. The single byte 'M' (77) gives indices 19 and 16 and then
        // two paddings: "TQ==", or just "TQ" with the other alphabet.
        const unsigned b1 = left > 1 ? in[i + 1] : 0;
        const unsigned b2 = left > 2 ? in[i + 2] : 0;
        *p++ = alphabet[b0 >> 2];
        *p++ = alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        *p++ = alphabet[left > 1 ? ((b1 & 0x0F) << 2) | (b2 >> 6) : kPad];
        *p++ = alphabet[left > 2 ? (b2 & 0x3F) : kPad];
    }
    return out;
}

// Bytes produced by one group of four characters.
inline size_t GroupSize(const char* group)
{
    // "TQ==" holds 1 byte, "TWE=" 2 and "TWFu" 3. These cases must match the writes in
    // Base64DecodeInto, because Base64Decode allocates exactly this many bytes.
    const bool thirdPad = group[2] == '=';
    const bool fourthPad = group[3] == '=';
    if (thirdPad && fourthPad)
        return 1;
    if (fourthPad)
        return 2;
    return 3;
}

} // namespace

char* Base64EncodeURL(const void* bytes, uint64_t count)
{
    return Encode(bytes, count, kStandardAlphabet);
}

char* Base64Encode(const void* bytes, uint64_t count)
{
    return Encode(bytes, count, kNameAlphabet);
}

size_t Base64DecodedSize(const char* text, size_t length)
{
    if (!text || length == 0 || length % 4 != 0)
        return 0;
    size_t size = 0;
    for (size_t i = 0; i < length; i += 4)
        size += GroupSize(text + i);
    return size;
}

size_t Base64DecodeInto(unsigned char* buffer, const char* text)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    if (length == 0 || length % 4 != 0)
        return 0;
    // The buffer must have room for Base64DecodedSize bytes; nothing here checks it.
    unsigned char* out = buffer;
    for (size_t i = 0; i < length; i += 4)
    {
        const unsigned a = Value(text[i]);
        const unsigned b = Value(text[i + 1]);
        const unsigned c = Value(text[i + 2]);
        const unsigned d = Value(text[i + 3]);
        *out++ = static_cast<unsigned char>((a << 2) | ((b >> 4) & 3));
        // The cast keeps the low 8 bits. In "TWE=" the values 22 and 4 give 352 | 1 = 353, stored
        // as 97, which is 'a'.
        if (!(c == kPad && d == kPad))
            *out++ = static_cast<unsigned char>((b << 4) | ((c >> 2) & 15));
        if (d != kPad)
            *out++ = static_cast<unsigned char>((c << 6) | (d & 63));
    }
    return static_cast<size_t>(out - buffer);
}

unsigned char* Base64Decode(const char* text, size_t& size)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    // Null text or a bad length returns null and leaves size unchanged. Empty text passes and
    // yields a non-null array of 0 bytes, which still has to be released.
    if (length % 4 != 0)
        return nullptr;
    const size_t decoded = Base64DecodedSize(text, length);
    auto* buffer = new unsigned char[decoded];
    size = Base64DecodeInto(buffer, text);
    return buffer;
}

unsigned char* Base64DecodeIntSize(const char* text, int& size)
{
    size_t decoded = 0;
    unsigned char* buffer = Base64Decode(text, decoded);
    // Sets the size on failure too, so here a null result comes with 0.
    size = buffer ? static_cast<int>(decoded) : 0;
    return buffer;
}

} // namespace Orrin::Core

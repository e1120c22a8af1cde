// Base64 text codecs for binary values stored in text documents.
//
// Two alphabets are in use. The standard one ("+", "/", "=" padding) carries
// binary values in XML and INI data objects and in script dictionaries. The name
// alphabet ("." and "_", no padding) gives texts that are valid XML element names,
// so serializers can use an encoded text as the name of a nested object.
//
// Every returned buffer is allocated with new[]; the caller frees it with delete[].
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orrin::Core {

// Standard padded Base64 (RFC 4648 section 4): 4 characters per group of up to
// 3 bytes, "=" padding; an empty block gives an empty text.
char* Base64EncodeURL(const void* bytes, uint64_t count);

// Base64 over the name alphabet ("A"-"Z", "a"-"z", "0"-"9", ".", "_") without
// padding: a final single byte gives 2 characters, a final pair 3.
char* Base64Encode(const void* bytes, uint64_t count);

// Number of bytes a standard Base64 text of `length` characters decodes to;
// 0 for a null text or a length that is 0 or not a multiple of 4. Every group
// with padding counts, not only the last.
size_t Base64DecodedSize(const char* text, size_t length);

// Decodes the whole NUL-terminated text into `buffer`, which must hold
// Base64DecodedSize bytes; returns the number written. 0 and nothing written for
// a null or empty text or a length that is not a multiple of 4.
size_t Base64DecodeInto(unsigned char* buffer, const char* text);

// Decodes into a new buffer and sets `size`. A null text or a length that is not
// a multiple of 4 gives null and leaves `size` unchanged; an empty text gives an
// empty buffer and size 0. Characters outside the alphabet are not rejected: they
// decode as the value 255.
unsigned char* Base64Decode(const char* text, size_t& size);

// As Base64Decode with a 32-bit size, set to 0 when the result is null.
unsigned char* Base64DecodeIntSize(const char* text, int& size);

} // namespace Orrin::Core

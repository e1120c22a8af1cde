// 64-bit FNV-1a, the hash of every name-keyed table in the system, and the
// hasher and equality pair that such tables hand to Boost.Unordered:
//
//   boost::unordered_map<const char*, T, CFnv1aNameHash, CNameEqual>
//
// Keys are NUL-terminated names compared by content (strcmp), never by address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Orrin::Core {

inline constexpr std::uint64_t kFnv1a64OffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnv1a64Prime = 0x00000100000001b3ull;

// Hash of `length` bytes; the bytes may contain NULs.
constexpr std::uint64_t Fnv1a64(const char* bytes, std::size_t length)
{
    std::uint64_t hash = kFnv1a64OffsetBasis;
    for (std::size_t i = 0; i < length; ++i)
    {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= kFnv1a64Prime;
    }
    return hash;
}

// Hash of the bytes before the terminating NUL; null hashes like "".
constexpr std::uint64_t Fnv1a64(const char* name)
{
    std::uint64_t hash = kFnv1a64OffsetBasis;
    if (name)
    {
        for (; *name; ++name)
        {
            hash ^= static_cast<unsigned char>(*name);
            hash *= kFnv1a64Prime;
        }
    }
    return hash;
}

struct CFnv1aNameHash
{
    static_assert(std::numeric_limits<std::size_t>::digits == 64, "the name hash is 64 bits wide");

    std::size_t operator()(const char* name) const { return static_cast<std::size_t>(Fnv1a64(name)); }
};

// Null equals only null, so a table never hands null to strcmp.
struct CNameEqual
{
    bool operator()(const char* a, const char* b) const
    {
        if (!a || !b)
            return a == b;
        return std::strcmp(a, b) == 0;
    }
};

} // namespace Orrin::Core

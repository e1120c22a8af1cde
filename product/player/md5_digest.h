// MD5 message digests (RFC 1321), as the package key needs them: of byte
// blocks fed piece by piece and of whole files. The digest is OpenSSL's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orrin::Core {
class CCharString;
} // namespace Orrin::Core

// The library's digest context (EVP_MD_CTX).
struct evp_md_ctx_st;

namespace PluginsFilters {

inline constexpr int kMD5DigestSize = 16;

class CMD5Digest
{
public:
    CMD5Digest();
    ~CMD5Digest();
    CMD5Digest(const CMD5Digest&) = delete;
    CMD5Digest& operator=(const CMD5Digest&) = delete;

    void Update(const void* data, size_t size);
    // The digest of everything fed since construction; the object is spent.
    // False when the library failed (the digest is then all zero).
    bool Final(uint8_t digest[kMD5DigestSize]);

private:
    ::evp_md_ctx_st* m_context;
    bool m_ok;
};

// The most a digested file may hold: the default script and the plug-in
// binary stay far below it.
inline constexpr int64_t kMaxDigestedFileSize = int64_t(1) << 30;

// The digest of a whole file, read in blocks of 1024 bytes; false when the
// file cannot be opened or read, is not a regular file or is larger than
// kMaxDigestedFileSize, with the reason in `failure` when given.
bool DigestFile(const char* path, uint8_t digest[kMD5DigestSize], Orrin::Core::CCharString* failure = nullptr);

} // namespace PluginsFilters

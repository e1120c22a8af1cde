// MD5 message digests (RFC 1321), as the package key needs them: of byte
// blocks fed piece by piece and of whole files. The digest is OpenSSL's.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The digest of a whole file, read in blocks of 1024 bytes; false when the
// file cannot be opened or read.
bool DigestFile(const char* path, uint8_t digest[kMD5DigestSize]);

} // namespace PluginsFilters

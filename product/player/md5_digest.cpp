/*
 * Feeds data to OpenSSL's MD5 and carries one success flag from construction to Final, so a caller
 * need check only the last result. DigestFile runs a file through this block by block, which keeps
 * memory use constant.
 */
#include "product/player/md5_digest.h"

#include <openssl/evp.h>

#include <cstring>

#include "product/player/package_file.h"

namespace PluginsFilters {

CMD5Digest::CMD5Digest() : m_context(EVP_MD_CTX_new()), m_ok(false)
{
    m_ok = m_context && EVP_DigestInit_ex(m_context, EVP_md5(), nullptr) == 1;
}

CMD5Digest::~CMD5Digest()
{
    EVP_MD_CTX_free(m_context);
}

void CMD5Digest::Update(const void* data, size_t size)
{
    if (m_ok && size > 0)
        m_ok = EVP_DigestUpdate(m_context, data, size) == 1;
}

bool CMD5Digest::Final(uint8_t digest[kMD5DigestSize])
{
    unsigned int length = 0;
    if (m_ok)
        m_ok = EVP_DigestFinal_ex(m_context, digest, &length) == 1 && length == kMD5DigestSize;
    if (!m_ok)
        std::memset(digest, 0, kMD5DigestSize);
    const bool ok = m_ok;
    // With the flag cleared, a second Final returns false and zeroes its output instead of
    // touching the finished context.
    m_ok = false;
    return ok;
}

bool DigestFile(const char* path, uint8_t digest[kMD5DigestSize], Orrin::Core::CCharString* failure)
{
    CPackageFile file;
    if (!file.Open(path, kMaxDigestedFileSize, failure))
        return false;
    CMD5Digest md5;
    unsigned char buffer[1024];
    int64_t read = 0;
    while ((read = file.Read(buffer, sizeof(buffer), failure)) > 0)
        md5.Update(buffer, static_cast<size_t>(read));
    // A failed read ends the loop with -1, so only 0, the end of the file, counts as success.
    return md5.Final(digest) && read == 0;
}

} // namespace PluginsFilters

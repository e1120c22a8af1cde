#include "product/player/deciphered_file.h"

#include <openssl/crypto.h>

#include <climits>

#include "product/player/package_cipher.h"
#include "product/player/package_file.h"

namespace PluginsFilters {

CSecretBuffer::CSecretBuffer(size_t size) : m_bytes(new uint8_t[size]), m_size(size) {}

CSecretBuffer::~CSecretBuffer()
{
    OPENSSL_cleanse(m_bytes.get(), m_size);
}

bool CDecipheredFile::Read(const char* path, const char* keyText)
{
    m_plain.reset();
    m_length = 0;
    m_failure.Clear();

    // The bound also keeps the cipher's int counts and the plaintext's extra
    // byte in range.
    static_assert(kMaxDecipheredFileSize < INT32_MAX);
    CPackageFile file;
    if (!file.Open(path, kMaxDecipheredFileSize, &m_failure))
        return false;
    const int64_t size = file.GetSize();
    if (size <= 0)
        return false;
    CSecretBuffer enciphered(static_cast<size_t>(size));
    size_t read = 0;
    while (read < static_cast<size_t>(size))
    {
        const int64_t count = file.Read(enciphered.Get() + read, static_cast<size_t>(size) - read, &m_failure);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        read += static_cast<size_t>(count);
    }
    if (read == 0)
        return false;

    CipherState state;
    if (InitCipher(&state, kCipherModeCBC, nullptr) != kCipherSuccess)
        return false;
    // A key text that does not begin with 32 hexadecimal digits gives no key
    // at all, never a key of whatever the record held before.
    CipherKey key;
    if (MakeCipherKey(&key, kCipherDecrypt, 128, keyText) != kCipherSuccess)
    {
        OPENSSL_cleanse(&key, sizeof key);
        return false;
    }

    auto plain = std::make_unique<CSecretBuffer>(read + 1);
    const int length = DecryptPadded(&state, &key, enciphered.Get(), static_cast<int32_t>(read), plain->Get());
    OPENSSL_cleanse(&key, sizeof key);
    if (length < 1)
        return false;
    plain->Get()[length] = 0;
    m_plain = std::move(plain);
    m_length = length;
    return true;
}

const char* CDecipheredFile::GetText() const
{
    return m_plain ? reinterpret_cast<const char*>(m_plain->Get()) : "";
}

} // namespace PluginsFilters

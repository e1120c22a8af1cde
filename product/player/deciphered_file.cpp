#include "product/player/deciphered_file.h"

#include <openssl/crypto.h>

#include <climits>
#include <cstdio>

#include "product/player/package_cipher.h"

namespace PluginsFilters {

namespace {

struct CFileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;

} // namespace

CSecretBuffer::CSecretBuffer(size_t size) : m_bytes(new uint8_t[size]), m_size(size) {}

CSecretBuffer::~CSecretBuffer()
{
    OPENSSL_cleanse(m_bytes.get(), m_size);
}

bool CDecipheredFile::Read(const char* path, const char* keyText)
{
    m_plain.reset();
    m_length = 0;

    const CFile file(path ? std::fopen(path, "rb") : nullptr);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    // The cipher counts in int, and the plaintext needs one byte more.
    if (size <= 0 || size >= INT32_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    CSecretBuffer enciphered(static_cast<size_t>(size));
    const size_t read = std::fread(enciphered.Get(), 1, static_cast<size_t>(size), file.get());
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

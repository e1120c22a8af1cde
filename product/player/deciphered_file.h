// A file enciphered with the package cipher (AES-128 in CBC mode, zero
// vector, PKCS#7 padding), read and deciphered into memory. The project file
// of a package and enciphered script sources are read this way. Key texts and
// plaintexts live in secret buffers, cleared on every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/text/char_string.h"

namespace PluginsFilters {

// The most an enciphered file may hold; project documents and script
// sources are far smaller, and the file is held twice while deciphered.
inline constexpr int64_t kMaxDecipheredFileSize = int64_t(64) << 20;

class CSecretBuffer
{
public:
    explicit CSecretBuffer(size_t size);
    ~CSecretBuffer();
    CSecretBuffer(const CSecretBuffer&) = delete;
    CSecretBuffer& operator=(const CSecretBuffer&) = delete;

    uint8_t* Get() { return m_bytes.get(); }
    const uint8_t* Get() const { return m_bytes.get(); }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_size;
};

class CDecipheredFile
{
public:
    CDecipheredFile() = default;
    CDecipheredFile(const CDecipheredFile&) = delete;
    CDecipheredFile& operator=(const CDecipheredFile&) = delete;

    // Deciphers the file with the 128-bit key given by the first 32
    // hexadecimal digits of `keyText`. False for a missing, empty or
    // unreadable file, one that is not a regular file or holds more than
    // kMaxDecipheredFileSize bytes, a key text that gives no key, or a result
    // of no bytes; the text is then empty.
    bool Read(const char* path, const char* keyText);
    // Why the last Read could not read the file ('cannot read "<path>":
    // <reason>'); "" when it could, whatever its content gave.
    const char* GetFailure() const { return m_failure.GetString(); }

    // The plaintext, cut at its length; "" before a successful Read.
    const char* GetText() const;
    int GetLength() const { return m_length; }

private:
    std::unique_ptr<CSecretBuffer> m_plain;
    int m_length = 0;
    Orrin::Core::CCharString m_failure;
};

} // namespace PluginsFilters

/*
 * Turns hexadecimal text into key and state records, and runs padded AES over OpenSSL's EVP calls.
 * The set-up functions check and fill the records; each transformation then checks the key's
 * direction and the mode, builds a fresh context from the records and drops it at the end. The
 * records are not changed by a transformation, so each call starts again from the same vector.
 * Full blocks pass straight to the output, while the block with the padding goes through a local
 * buffer.
 */
#include "product/player/package_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

namespace PluginsFilters {

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `count` bytes from 2 * count hexadecimal digits; false at the first other
// character (a terminator included).
bool ParseHex(const char* text, uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const int high = HexDigitValue(text[2 * i]);
        // The second digit is not looked at when the first is bad, so a text that ends early is
        // not read past its terminator.
        const int low = high < 0 ? -1 : HexDigitValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        // For example, "4B" gives 4 * 16 + 11 = 75.
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

bool CanTransform(const CipherKey& key, uint8_t direction)
{
    // A non-zero round count marks a finished key: MakeCipherKey clears it first and sets it last.
    return key.rounds != 0 && key.direction == direction;
}

const EVP_CIPHER* CipherFor(const CipherKey& key, uint8_t mode)
{
    const bool ecb = mode == kCipherModeECB;
    switch (key.keyLength)
    {
    case 128: return ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    case 192: return ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
    case 256: return ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
    default: return nullptr;
    }
}

struct CContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CContext = std::unique_ptr<EVP_CIPHER_CTX, CContextDeleter>;

// A context for whole blocks: the padding rules are applied here, not by the
// library, so the bytes written are exactly the ones asked for.
CContext MakeContext(const CipherState& state, const CipherKey& key, bool encrypt)
{
    const EVP_CIPHER* cipher = CipherFor(key, state.mode);
    CContext context(EVP_CIPHER_CTX_new());
    if (!cipher || !context ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, key.keyBytes,
                          state.mode == kCipherModeCBC ? state.vector : nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        return nullptr;
    return context;
}

// `size` is a multiple of the block size.
bool RunBlocks(EVP_CIPHER_CTX* context, const uint8_t* input, int size, uint8_t* output)
{
    // The body is empty when the data fits in a single block; that counts as success without a
    // library call.
    if (size == 0)
        return true;
    int written = 0;
    return EVP_CipherUpdate(context, output, &written, input, size) == 1 && written == size;
}

bool TransformsInMode(uint8_t mode)
{
    return mode == kCipherModeECB || mode == kCipherModeCBC;
}

} // namespace

int InitCipher(CipherState* state, uint8_t mode, const char* vector)
{
    if (!state)
        return kCipherBadState;
    if (mode < kCipherModeECB || mode > kCipherModeCFB1)
        return kCipherBadMode;
    // Parsed into a local buffer first, so a bad digit leaves the caller's state as it was.
    uint8_t bytes[kCipherBlockSize] = {};
    if (vector && !ParseHex(vector, bytes, kCipherBlockSize))
        return kCipherBadVector;
    state->mode = mode;
    std::memcpy(state->vector, bytes, sizeof(bytes));
    return kCipherSuccess;
}

int MakeCipherKey(CipherKey* key, uint8_t direction, int32_t keyLength, const char* keyText)
{
    if (!key)
        return kCipherBadKeyInstance;
    // Whatever fails below, the record must not transform with an old key.
    key->rounds = 0;
    if (direction > kCipherDecrypt)
        return kCipherBadKeyDirection;
    if ((keyLength != 128 && keyLength != 192 && keyLength != 256) || !keyText)
        return kCipherBadKeyMaterial;

    // A digit holds four bits: a 128-bit key takes 32 digits and gives 16 bytes.
    const int digits = keyLength / 4;
    // The zero fill ends the copied text at any key length, 64 digits included, as the array has
    // one character more. A key text that is too short leaves zeros among the digits, which
    // ParseHex refuses.
    std::memset(key->keyText, 0, sizeof(key->keyText));
    std::strncpy(key->keyText, keyText, digits);
    if (!ParseHex(key->keyText, key->keyBytes, digits / 2))
    {
        OPENSSL_cleanse(key->keyBytes, sizeof(key->keyBytes));
        return kCipherBadKeyMaterial;
    }
    key->direction = direction;
    key->keyLength = keyLength;
    // The AES round count: 10, 12 or 14 for 128, 192 or 256 bits.
    key->rounds = keyLength / 32 + 6;
    return kCipherSuccess;
}

int DecryptPadded(const CipherState* state, const CipherKey* key, const uint8_t* input, int32_t size,
                  uint8_t* output)
{
    if (!state || !key || !CanTransform(*key, kCipherDecrypt))
        return kCipherBadState;
    if (!input || size <= 0)
        return 0;
    if (size % kCipherBlockSize != 0)
        return kCipherBadData;
    if (!TransformsInMode(state->mode))
        return kCipherBadState;

    const CContext context = MakeContext(*state, *key, false);
    if (!context)
        return kCipherBadState;
    // The last block is deciphered apart, so that its padding never reaches the output. Both calls
    // share one context, which carries the CBC chaining from the body into the last block. The
    // body is written before the padding is checked, so after kCipherBadData the output may hold
    // partial data and must not be used.
    const int body = size - kCipherBlockSize;
    uint8_t last[kCipherBlockSize];
    if (!RunBlocks(context.get(), input, body, output) ||
        !RunBlocks(context.get(), input + body, kCipherBlockSize, last))
        return kCipherBadData;

    // PKCS#7: the last block ends in p bytes of value p, p from 1 to 16.
    const int padding = last[kCipherBlockSize - 1];
    bool valid = padding >= 1 && padding <= kCipherBlockSize;
    // With size 32 and a last byte of 5, bytes 11 to 15 must all be 5; then 11 bytes are copied
    // and the result is 27.
    for (int i = kCipherBlockSize - padding; valid && i < kCipherBlockSize; ++i)
        valid = last[i] == padding;
    if (valid)
        std::memcpy(output + body, last, kCipherBlockSize - padding);
    OPENSSL_cleanse(last, sizeof(last));
    return valid ? size - padding : kCipherBadData;
}

int EncryptPadded(const CipherState* state, const CipherKey* key, const uint8_t* input, int32_t size,
                  uint8_t* output)
{
    if (!state || !key || !CanTransform(*key, kCipherEncrypt))
        return kCipherBadState;
    // The upper bound keeps the padded length within int32_t. The 0 returned here cannot be
    // mistaken for success, which yields at least one block of 16 bytes.
    if (size < 0 || (!input && size > 0) || size > INT32_MAX - kCipherBlockSize)
        return 0;
    if (!TransformsInMode(state->mode))
        return kCipherBadState;

    const CContext context = MakeContext(*state, *key, true);
    if (!context)
        return kCipherBadState;
    // For 20 bytes the body is 16 and the padding 12, 32 bytes in all. For 16 bytes the padding is
    // a full block of 16, again 32 in all, so there is always padding for DecryptPadded to find.
    const int body = size - size % kCipherBlockSize;
    const int padding = kCipherBlockSize - size % kCipherBlockSize;
    uint8_t last[kCipherBlockSize];
    // Skipped when nothing is left over, which also covers a null input of size 0.
    if (size > body)
        std::memcpy(last, input + body, size - body);
    std::memset(last + (size - body), padding, padding);
    const bool done = RunBlocks(context.get(), input, body, output) &&
                      RunBlocks(context.get(), last, kCipherBlockSize, output + body);
    OPENSSL_cleanse(last, sizeof(last));
    return done ? body + kCipherBlockSize : kCipherBadState;
}

} // namespace PluginsFilters

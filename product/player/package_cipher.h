// The block cipher of packages: AES in CBC mode with PKCS#7 padding, keys
// given as hexadecimal text. "plugin.dat" and ".czz" script sources are
// enciphered with it; the format depends on these exact rules, so they are
// not to be changed. The cipher itself is OpenSSL's.
//
// Use: InitCipher, then MakeCipherKey, then DecryptPadded (the packer uses
// EncryptPadded with a key made for encryption). Results are codes: 1 for a
// successful set-up, a byte count for a transformation, negative values for
// the failures below.
#pragma once

#include <cstdint>

namespace PluginsFilters {

enum ECipherResult : int
{
    kCipherSuccess = 1,
    kCipherBadKeyDirection = -1,   // MakeCipherKey: direction above 1
    kCipherBadKeyMaterial = -2,    // MakeCipherKey: key length not 128/192/256, or a bad key digit
    kCipherBadKeyInstance = -3,    // MakeCipherKey: no key record
    kCipherBadMode = -4,           // InitCipher: mode outside 1 to 3
    kCipherBadState = -5,          // no records, a key for the other direction or unusable, mode 3
    kCipherBadVector = -7,         // InitCipher: a bad vector digit
    kCipherBadData = -8,           // a size not a multiple of 16, or bad padding
};

enum ECipherDirection : uint8_t
{
    kCipherEncrypt = 0,
    kCipherDecrypt = 1,
};

enum ECipherMode : uint8_t
{
    kCipherModeECB = 1,
    kCipherModeCBC = 2,
    kCipherModeCFB1 = 3, // accepted by InitCipher, never transforms
};

inline constexpr int kCipherBlockSize = 16;
inline constexpr int kCipherMaxKeyTextLength = 64;

// A key for one direction. It keeps the key bytes (the cipher library
// expands them per call) in place of expanded round keys.
struct CipherKey
{
    uint8_t direction;
    int32_t keyLength; // in bits
    char keyText[kCipherMaxKeyTextLength + 1];
    int32_t rounds;    // 0 until a key was made: such a record never transforms
    uint8_t keyBytes[kCipherMaxKeyTextLength / 2];
};

struct CipherState
{
    uint8_t mode;
    uint8_t vector[kCipherBlockSize];
};

// A null vector text means 16 zero bytes; otherwise its first 32 characters
// must be hexadecimal digits.
int InitCipher(CipherState* state, uint8_t mode, const char* vector);
// Takes the first keyLength / 4 characters of `keyText` as the key's
// digits (either case). A failed call leaves the record unusable.
int MakeCipherKey(CipherKey* key, uint8_t direction, int32_t keyLength, const char* keyText);
// Deciphers `size` bytes into `output` (room for `size` bytes) and answers
// the plaintext's length; the padding bytes are not written. 0 for no data.
int DecryptPadded(const CipherState* state, const CipherKey* key, const uint8_t* input, int32_t size,
                  uint8_t* output);
// Enciphers `size` bytes (0 included) with padding into `output`, which needs
// room for size + 16 bytes; answers the enciphered length.
int EncryptPadded(const CipherState* state, const CipherKey* key, const uint8_t* input, int32_t size,
                  uint8_t* output);

} // namespace PluginsFilters

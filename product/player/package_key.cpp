/*
 * Joins two file digests and two constants into one key text of fixed length. Both digests are
 * taken before the first character is written, so a failure cannot leave a half-built key.
 */
#include "product/player/package_key.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "core/text/hex_encode.h"
#include "product/player/md5_digest.h"

namespace PluginsFilters {

namespace {

constexpr uint8_t kFirstConstant[kMD5DigestSize] = {0x6B, 0x56, 0x58, 0x2D, 0x50, 0x4B, 0x47, 0x31,
                                                    0xA7, 0x3E, 0x19, 0xC4, 0x52, 0x08, 0xDB, 0x6F};
constexpr uint8_t kSecondConstant[kMD5DigestSize] = {0x0F, 0xE2, 0x94, 0x3B, 0x7D, 0x61, 0xC8, 0x15,
                                                     0x2A, 0xB9, 0x46, 0xF0, 0x83, 0x5C, 0xDE, 0x17};

} // namespace

bool BuildPackageKey(const char* scriptPath, const char* modulePath, char key[kPackageKeyLength],
                     Orrin::Core::CCharString* failure)
{
    uint8_t script[kMD5DigestSize];
    if (!DigestFile(scriptPath, script, failure))
        return false;
    uint8_t module[kMD5DigestSize];
    // The caller's failure text is not passed on here: an unreadable module is no error, and the
    // call still succeeds.
    if (!modulePath || !DigestFile(modulePath, module))
        std::copy(script, script + kMD5DigestSize, module);

    // Each 16-byte part becomes 32 digits, so the groups start at 0, 32, 64 and 96.
    constexpr int group = 2 * kMD5DigestSize;
    Orrin::Core::HexEncodeInto(key, script, kMD5DigestSize);
    Orrin::Core::HexEncodeInto(key + group, kFirstConstant, kMD5DigestSize);
    Orrin::Core::HexEncodeInto(key + 2 * group, module, kMD5DigestSize);
    Orrin::Core::HexEncodeInto(key + 3 * group, kSecondConstant, kMD5DigestSize);
    // The digests are the key in binary form, so they are wiped from the stack.
    OPENSSL_cleanse(script, sizeof(script));
    OPENSSL_cleanse(module, sizeof(module));
    return true;
}

} // namespace PluginsFilters

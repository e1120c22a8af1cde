// The package key: the key text that "plugin.dat" is enciphered with. 128
// upper-case hexadecimal digits in four groups of 32: the MD5 digest of the
// default script file, a constant, the digest of the module file that holds
// the project (the first digest again when that file cannot be read), and a
// second constant. With 128-bit keys only the first group reaches the
// cipher, so the package is bound to its default script. The key is built
// for each read and never stored.
#pragma once

#include "core/text/char_string.h"
#include "product/player/kvx_player_project.h"

namespace PluginsFilters {

inline constexpr int kPackageKeyLength = kCipherKeyTextLength;

// Fills `key` (128 characters, no terminator); false, leaving it untouched,
// when the script file cannot be read, with the reason in `failure` when
// given. `modulePath` may be null.
bool BuildPackageKey(const char* scriptPath, const char* modulePath, char key[kPackageKeyLength],
                     Orrin::Core::CCharString* failure = nullptr);

} // namespace PluginsFilters

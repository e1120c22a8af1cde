// Writes what the player reads: enciphered files with the package cipher and
// whole packages (default script, skins, "plugin.dat") for a module file. The
// packer program and the tests use it; the player itself never writes.
#pragma once

#include <cstddef>

#include "core/files/message_log.h"
#include "product/player/kvx_player_project.h"

namespace PluginsFilters {

// Enciphers `size` bytes with the key text (its first 32 hexadecimal digits)
// as the reader expects it: AES-128, CBC, zero vector, PKCS#7.
bool EncipherToFile(const void* data, size_t size, const char* keyText, const char* path);
// The same for a whole file: how ".czz" script sources are made.
bool EncipherFile(const char* sourcePath, const char* keyText, const char* destinationPath);

// The project document enciphered with the package key of the script and
// module files, so that ReadProtectedProjectFile reads it back beside them.
bool WriteProtectedProjectFile(const CKvxPlayerProject& project, const char* projectPath, const char* scriptPath,
                               const char* modulePath);

// Lays out the package of the module file `modulePath` in its data folder:
// the script as the default script ("default.bin" for a ".bin" file, a
// ".czz" file as it is, source as "default.cxx", or enciphered with the
// project's key text as "default.czz" when `encipherScript` is set; other
// default scripts are removed so the reader finds this one), a copy of
// `skinsFolder` (may be null, which keeps the skins packed before) in place
// of "Skins", and "plugin.dat". The new package is built beside the old one
// and takes its place only once it reads back: a failure leaves the bundle
// as it was. Failures are logged as errors when `log` is given.
bool WritePlayerPackage(const CKvxPlayerProject& project, const char* modulePath, const char* scriptPath,
                        const char* skinsFolder, bool encipherScript, Orrin::Core::IMessageLog* log);

} // namespace PluginsFilters

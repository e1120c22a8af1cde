// The package a player plug-in carries in its module data folder (the
// binary's name without extension followed by " data", in the bundle's
// "Resources" for a binary in "Contents/MacOS", else beside the binary):
//
//   <data folder>/Resources/dsp-scripts/default.cxx|default.czz|default.bin
//   <data folder>/Resources/plugin.dat      the enciphered project
//   <data folder>/Skins/default.xml         the default skin, optional
//
// "plugin.dat" is the project document enciphered with the package key, so
// it reads only beside the default script it was packed with. Without a
// folder argument the functions use the data folder of the package module:
// the module that holds this code, the plug-in binary, unless the player's
// start-up was pointed at another module file.
#pragma once

#include "core/text/char_string.h"
#include "product/player/kvx_player_project.h"

namespace PluginsFilters {

// The module file whose data folder the functions without a folder argument
// use; null or empty for the module that holds this code. Set before any
// player exists (the player's start-up does); read without a lock after.
void SetPackageModulePath(const char* modulePath);
// That module file; empty for the module that holds this code.
const char* GetPackageModulePath();

Orrin::Core::CCharString GetPackageScriptsFolder();
Orrin::Core::CCharString GetPackageScriptsFolder(const char* dataFolder);
// The first of "default.cxx" and "default.czz" in the scripts folder that
// exists, else "default.bin" whether it exists or not.
Orrin::Core::CCharString GetDefaultScriptPath();
Orrin::Core::CCharString GetDefaultScriptPath(const char* dataFolder);
Orrin::Core::CCharString GetDefaultScriptFileName();
Orrin::Core::CCharString GetDefaultScriptFileName(const char* dataFolder);
// "plugin.dat" beside the scripts folder.
Orrin::Core::CCharString GetProjectFilePath(const char* dataFolder);
bool HasDefaultSkin();
bool HasDefaultSkin(const char* dataFolder);

// Deciphers the project file with the package key of the default script and
// the module file and reads it into `project`. False for a missing, empty or
// undecipherable file, a document that does not parse, or a project that
// does not load; the project may then hold part of what was read. When a
// file could not be read at all, `failure` (when given) names it and the
// reason; otherwise it is left as it is.
bool ReadProtectedProjectFile(CKvxPlayerProject& project, const char* projectPath, const char* scriptPath,
                              const char* modulePath, Orrin::Core::CCharString* failure = nullptr);

// A pack builds the new package in a folder named from this prefix beside
// the data folder and swaps it in; where the file system cannot exchange two
// names, the old package steps aside under the staging name and "~" first.
// A running pack holds a lock (flock) on each of these folders.
constexpr const char* kPackStagingPrefix = ".kvx~";
// Opens and locks the folder `path`, waiting for a pack that holds it when
// `wait`; -1 when it is held, gone or no folder.
int LockPackFolder(const char* path, bool wait);
// Where a pack was stopped after the old package stepped aside and before the
// new one took its place, puts the old package back; true when it did.
bool RestoreSteppedAsidePackage(const char* dataFolder);

// Reads the package from the package module's data folder; the key digests
// the module file that holds `project` (for the global project, the plug-in
// binary; for a copy on the heap, the host's executable).
bool LoadPlayerPackage(CKvxPlayerProject& project, Orrin::Core::CCharString* failure = nullptr);
// The same for the package of the module file `modulePath`.
bool LoadPlayerPackage(CKvxPlayerProject& project, const char* modulePath,
                       Orrin::Core::CCharString* failure = nullptr);

} // namespace PluginsFilters

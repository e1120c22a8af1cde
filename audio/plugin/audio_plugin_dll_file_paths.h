// The data paths of a plug-in binary, computed once at construction from the
// module file, the package's names and the user's folders (see
// IAudioPluginDataPath for the list):
//   D, the data folder: ".../X.component/Contents/Resources/X data" for a
//      module ".../X.component/Contents/MacOS/X", else "X data" beside it;
//   M, the manufacturer folder: the package's manufacturer, "Quenlo Audio"
//      without one;
//   P, the preferences folder: the user's Preferences, M, the module name;
//   U, the user data folder: the user's Documents, M, the package name (the
//      module name without one), the component name when there is one.
// P, U and U's "Presets" and "Skins" are created on the way; nothing in D is
// created or tested. Without a user Library or Documents folder, P or U and
// the paths inside them stay empty, so nothing is written to a relative
// place. A package name that is empty, "." or "..", or holds "/" or "\" is
// not used as a folder name: it counts as absent.
#pragma once

#include "audio/plugin/audio_plugin_data_path.h"
#include "datamodel/values/package_info.h"

namespace Orrin::Audio::Plugin {

// `name` when it is fit to be one folder name below the user's folders; null
// when it is null, empty, "." or "..", or holds "/" or "\" (such a name would
// lead elsewhere), so that the caller's default applies.
const char* GetPackageFolderName(const char* name);

class CAudioPluginDllFilePaths : public CAudioPluginFilePathsBase
{
public:
    static constexpr const char* kDefaultManufacturer = "Quenlo Audio";

    // The module is the binary the framework's code is linked into. The
    // package info may be null.
    explicit CAudioPluginDllFilePaths(const IPackageInfo* packageInfo);
    // The same for a given module file.
    CAudioPluginDllFilePaths(const IPackageInfo* packageInfo, const char* modulePath);

private:
    void Compute(const IPackageInfo* packageInfo, const char* modulePath);
};

} // namespace Orrin::Audio::Plugin

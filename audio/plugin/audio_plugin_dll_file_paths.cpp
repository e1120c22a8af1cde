/*
 * Works out where a plug-in binary finds its bundled files and where it keeps the user's, and
 * joins the package's names into one identifier. Both constructors end in Compute, which fills the
 * inherited path members in stages: data folder, preferences, then documents. The module name and
 * the checked manufacturer are settled first because both user stages need them, and some paths
 * extend members set just before, so the order of the stages matters.
 */
#include "audio/plugin/audio_plugin_dll_file_paths.h"

#include <cstring>
#include <memory>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/system/folder_paths.h"
#include "core/system/module_info.h"
#include "core/system/standard_folders.h"
#include "core/text/string_functions.h"

namespace Orrin::Audio::Plugin {

namespace {

using CText = std::unique_ptr<char[]>;

// A null `folder` puts the file directly in `base`, as for the manual.
System::CFilePath FilePath(const char* base, const char* folder, const char* file)
{
    System::CFilePath path(base);
    if (folder)
        path.AppendComponent(folder);
    path.AppendComponent(file);
    return path;
}

System::CFilePath Folder(const char* base, const char* folder)
{
    System::CFilePath path(base);
    if (folder)
        path.AppendComponent(folder);
    // Folder paths end in a separator, file paths do not.
    path.Normalize();
    path.EnsureTrailingSeparator();
    return path;
}

System::CFilePath CreatedFolder(const char* base, const char* folder)
{
    System::CFilePath path = Folder(base, folder);
    System::CreateDirectoryRecursive(path);
    return path;
}

} // namespace

const char* GetPackageFolderName(const char* name)
{
    if (Core::IsEmptyString(name) || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
        std::strpbrk(name, "/\\"))
        return nullptr;
    return name;
}

CAudioPluginDllFilePaths::CAudioPluginDllFilePaths(const IPackageInfo* packageInfo)
{
    // The path is read from this local object, which lives until Compute has finished with it.
    System::CModuleInfo module;
    Compute(packageInfo, module.GetPath());
}

CAudioPluginDllFilePaths::CAudioPluginDllFilePaths(const IPackageInfo* packageInfo, const char* modulePath)
{
    Compute(packageInfo, modulePath);
}

void CAudioPluginDllFilePaths::Compute(const IPackageInfo* packageInfo, const char* modulePath)
{
    // `text` is reused as the out-pointer of several calls, so each result goes to an owner before
    // the next call overwrites it.
    char* text = nullptr;
    System::MakeModuleDataPath(modulePath, text);
    m_dataFolder.Adopt(text);
    System::MakeModuleName(modulePath, text);
    CText moduleName(text);

    // A manufacturer such as "A/B" fails the check and the default takes its place, so this
    // pointer is never null below.
    const char* manufacturer = packageInfo ? GetPackageFolderName(packageInfo->GetManufacturer()) : nullptr;
    if (!manufacturer)
        manufacturer = kDefaultManufacturer;
    const char* packageName = packageInfo ? GetPackageFolderName(packageInfo->GetName()) : nullptr;
    const char* componentName = packageInfo ? GetPackageFolderName(packageInfo->GetComponentName()) : nullptr;

    m_modelFile = FilePath(m_dataFolder, "Model", "model.model");
    m_sharedModelFile = FilePath(m_dataFolder, "Model", "shared.model");
    m_globalModelFile = FilePath(m_dataFolder, "Model", "global.model");
    m_manualFile = FilePath(m_dataFolder, nullptr, "manual.pdf");
    m_aboutFile = FilePath(m_dataFolder, "About", "about.xml");
    m_factoryPresetsFolder = Folder(m_dataFolder, "Presets");
    m_factorySkinsFolder = Folder(m_dataFolder, "Skins");
    m_legalFolder = Folder(m_dataFolder, "Legal");
    // Extends the skins folder, which must be set by now.
    m_defaultSkinFile = FilePath(m_factorySkinsFolder, nullptr, "default.xml");

    char* preferencesBase = nullptr;
    System::GetUserPreferencesDirectory(&preferencesBase);
    CText preferencesBaseHolder(preferencesBase);
    if (!Core::IsEmptyString(preferencesBase))
    {
        System::BuildUserPath(preferencesBase, manufacturer, moduleName.get(), text, true);
        CText preferences(text);
        m_preferencesFile = FilePath(preferences.get(), nullptr, "global.pref");
        m_preferencesFolder = Folder(preferences.get(), nullptr);
    }

    char* documentsBase = nullptr;
    System::GetUserDocumentsDirectory(&documentsBase);
    CText documentsBaseHolder(documentsBase);
    if (!Core::IsEmptyString(documentsBase))
    {
        System::BuildUserPath(documentsBase, manufacturer, packageName ? packageName : moduleName.get(), text,
                              true);
        CText documents(text);
        // Without a component name the package folder itself becomes the user data folder. Skins
        // and presets are built on this member, so it comes first.
        m_userDataFolder = CreatedFolder(documents.get(), componentName);
        m_userSkinsFolder = CreatedFolder(m_userDataFolder, "Skins");
        m_userPresetsFolder = CreatedFolder(m_userDataFolder, "Presets");
    }

    // Maker "M", package "P" and component "C" give "M_P_C"; without package info the default
    // manufacturer is followed by "__". The last two names are taken as given, since the
    // folder-name check applies to paths.
    m_identifier.Set(manufacturer);
    m_identifier.Append("_");
    m_identifier.Append(packageInfo ? packageInfo->GetName() : "");
    m_identifier.Append("_");
    m_identifier.Append(packageInfo ? packageInfo->GetComponentName() : "");
}

} // namespace Orrin::Audio::Plugin

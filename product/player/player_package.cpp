#include "product/player/player_package.h"

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/serialization/xml_data_object.h"
#include "core/system/folder_paths.h"
#include "core/system/module_info.h"
#include "product/player/deciphered_file.h"
#include "product/player/package_key.h"

namespace PluginsFilters {

namespace {

using Orrin::Core::CCharString;
using Orrin::System::CFilePath;

// Function-local: the player's static initialiser sets it, and may run
// before this file's own namespace-scope objects are built.
CCharString& PackageModulePath()
{
    static CCharString path;
    return path;
}

CCharString DataFolderOf(const char* modulePath)
{
    char* folder = nullptr;
    Orrin::System::MakeModuleDataPath(modulePath, folder);
    CCharString path;
    path.Adopt(folder);
    return path;
}

CCharString OwnDataFolder()
{
    if (!PackageModulePath().IsEmpty())
        return DataFolderOf(PackageModulePath().GetString());
    char* folder = nullptr;
    Orrin::System::GetModuleDataPath(folder);
    CCharString path;
    path.Adopt(folder);
    return path;
}

} // namespace

void SetPackageModulePath(const char* modulePath)
{
    PackageModulePath().Set(modulePath ? modulePath : "");
}

CCharString GetPackageScriptsFolder()
{
    return GetPackageScriptsFolder(OwnDataFolder());
}

CCharString GetPackageScriptsFolder(const char* dataFolder)
{
    CFilePath path(dataFolder);
    path.AppendComponent("Resources");
    path.AppendComponent("dsp-scripts");
    return path;
}

CCharString GetDefaultScriptFileName()
{
    return GetDefaultScriptFileName(OwnDataFolder());
}

CCharString GetDefaultScriptFileName(const char* dataFolder)
{
    const CCharString folder = GetPackageScriptsFolder(dataFolder);
    for (const char* name : {"default.cxx", "default.czz"})
    {
        CFilePath path(folder);
        path.AppendComponent(name);
        if (Orrin::System::FileExists(path))
            return name;
    }
    return "default.bin";
}

CCharString GetDefaultScriptPath()
{
    return GetDefaultScriptPath(OwnDataFolder());
}

CCharString GetDefaultScriptPath(const char* dataFolder)
{
    CFilePath path(GetPackageScriptsFolder(dataFolder));
    path.AppendComponent(GetDefaultScriptFileName(dataFolder));
    return path;
}

CCharString GetProjectFilePath(const char* dataFolder)
{
    CFilePath path(GetPackageScriptsFolder(dataFolder));
    path.GoToParent();
    path.AppendComponent("plugin.dat");
    return path;
}

bool HasDefaultSkin()
{
    return HasDefaultSkin(OwnDataFolder());
}

bool HasDefaultSkin(const char* dataFolder)
{
    CFilePath path(dataFolder);
    path.AppendComponent("Skins");
    path.Normalize();
    path.EnsureTrailingSeparator();
    path.Append("default.xml");
    return Orrin::System::FileExists(path);
}

bool ReadProtectedProjectFile(CKvxPlayerProject& project, const char* projectPath, const char* scriptPath,
                              const char* modulePath, CCharString* failure)
{
    CSecretBuffer key(kPackageKeyLength);
    if (!BuildPackageKey(scriptPath, modulePath, reinterpret_cast<char*>(key.Get()), failure))
        return false;

    CDecipheredFile plain;
    if (!plain.Read(projectPath, reinterpret_cast<const char*>(key.Get())))
    {
        if (failure && *plain.GetFailure())
            failure->Set(plain.GetFailure());
        return false;
    }

    Orrin::Serialization::CXmlDataObject document("Root", Orrin::Serialization::CXmlDataObject::kAttributes);
    if (!document.LoadFromString(plain.GetText()))
        return false;
    return project.DeSerialize(document);
}

bool LoadPlayerPackage(CKvxPlayerProject& project, CCharString* failure)
{
    const CCharString dataFolder = OwnDataFolder();
    const Orrin::System::CModuleInfo module(&project);
    return ReadProtectedProjectFile(project, GetProjectFilePath(dataFolder), GetDefaultScriptPath(dataFolder),
                                    module.GetPath(), failure);
}

bool LoadPlayerPackage(CKvxPlayerProject& project, const char* modulePath, CCharString* failure)
{
    const CCharString dataFolder = DataFolderOf(modulePath);
    return ReadProtectedProjectFile(project, GetProjectFilePath(dataFolder), GetDefaultScriptPath(dataFolder),
                                    modulePath, failure);
}

} // namespace PluginsFilters

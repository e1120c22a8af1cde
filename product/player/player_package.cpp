/*
 * Finds the files of a player's package on disk and reads its enciphered project. Paths are built
 * from a data folder, which belongs to the module path kept here or, while that is empty, to the
 * module that holds this code. Loading first puts back a package that a stopped pack left aside,
 * then picks the default script, builds the key from script and module file, deciphers the project
 * and parses it into the caller's object. The stored module path is shared state, so it has to be
 * set before the functions without a folder argument are called.
 */
#include "product/player/player_package.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/serialization/xml_data_object.h"
#include "core/system/folder_paths.h"
#include "core/system/module_info.h"
#include "core/text/string_functions.h"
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
    // Starts as null so that Adopt gets a defined pointer even when the call sets none.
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

int LockPackFolder(const char* path, bool wait)
{
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_CLOEXEC keeps the
    // descriptor, and the lock with it, out of programs this process starts.
    const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    // "held" describes the folder that was opened, "named" whatever the path leads to now. Inode
    // numbers are unique only within one file system, so the device is compared as well.
    struct stat held{};
    struct stat named{};
    // Locked, and still the folder of that name: a clean-up may have removed
    // it while this waited.
    if (::flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0 || ::fstat(descriptor, &held) != 0 ||
        held.st_nlink == 0 || ::lstat(path, &named) != 0 || named.st_ino != held.st_ino ||
        named.st_dev != held.st_dev)
    {
        ::close(descriptor);
        return -1;
    }
    // The caller owns the descriptor; closing it releases the lock.
    return descriptor;
}

bool RestoreSteppedAsidePackage(const char* dataFolder)
{
    struct stat status{};
    // Only ENOENT shows that the data folder is gone. Any other lstat error, such as a denied
    // search permission, proves nothing, so the function leaves the disk alone.
    if (Orrin::Core::IsEmptyString(dataFolder) || ::lstat(dataFolder, &status) == 0 || errno != ENOENT)
        return false;
    CFilePath parent(dataFolder);
    parent.GoToParent();
    DIR* folder = ::opendir(parent.GetString());
    if (!folder)
        return false;
    bool restored = false;
    while (const dirent* entry = ::readdir(folder))
    {
        // The prefix is tested first, so a name that reaches the last-character test is not empty
        // and the index is in range. For example, ".kvx~ab~" is an old package and goes on, while
        // ".kvx~ab" is a new one still being built and is skipped.
        const size_t length = std::strlen(entry->d_name);
        if (std::strncmp(entry->d_name, kPackStagingPrefix, std::strlen(kPackStagingPrefix)) != 0 ||
            entry->d_name[length - 1] != '~')
            continue;
        const std::string aside = std::string(parent.GetString()) + "/" + entry->d_name;
        // A pack that is running holds the folder it stepped aside.
        const int lock = LockPackFolder(aside.c_str(), false);
        if (lock < 0)
            continue;
        // Renamed while the lock is held. If another process has put a filled folder back under
        // that name since the check above, rename fails instead of replacing it, and the search
        // goes on.
        restored = ::rename(aside.c_str(), dataFolder) == 0;
        ::close(lock);
        if (restored)
            break;
    }
    ::closedir(folder);
    return restored;
}

void SetPackageModulePath(const char* modulePath)
{
    PackageModulePath().Set(modulePath ? modulePath : "");
}

const char* GetPackageModulePath()
{
    // Points into the static string, so it should not be kept across a later SetPackageModulePath.
    return PackageModulePath().GetString();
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
    // Not probed, so callers get a name in every case and a missing script shows only when the
    // file is opened.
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
    // Turns "<data folder>/Resources/dsp-scripts" into "<data folder>/Resources".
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
    // Append adds plain text, unlike AppendComponent; without the separator the result would end
    // in "Skinsdefault.xml".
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
        // BuildPackageKey writes to the caller's string itself, but the reader keeps its own text,
        // which has to be copied before "plain" is destroyed.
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
    // Must come before the paths are built: GetDefaultScriptPath looks at the disk, and with the
    // folder still aside it would settle for "default.bin" even if the package holds
    // "default.cxx". The result is ignored because having nothing to restore is the usual case.
    RestoreSteppedAsidePackage(dataFolder);
    const Orrin::System::CModuleInfo module(&project);
    return ReadProtectedProjectFile(project, GetProjectFilePath(dataFolder), GetDefaultScriptPath(dataFolder),
                                    module.GetPath(), failure);
}

bool LoadPlayerPackage(CKvxPlayerProject& project, const char* modulePath, CCharString* failure)
{
    // Folder and key both follow the argument here; the path stored by SetPackageModulePath plays
    // no part.
    const CCharString dataFolder = DataFolderOf(modulePath);
    RestoreSteppedAsidePackage(dataFolder);
    return ReadProtectedProjectFile(project, GetProjectFilePath(dataFolder), GetDefaultScriptPath(dataFolder),
                                    modulePath, failure);
}

} // namespace PluginsFilters

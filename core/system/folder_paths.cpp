#include "core/system/folder_paths.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/system/module_info.h"
#include "core/system/standard_folders.h"
#include "core/text/string_functions.h"

namespace Orrin::System {

namespace {

using CText = std::unique_ptr<char[]>;

// The name of the folder that ends at `end` (exclusive) in `path`, compared
// with `name`; `start` receives where that folder's name begins.
bool FolderNameIs(const char* path, int end, const char* name, int& start)
{
    start = end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    const size_t length = std::strlen(name);
    return static_cast<size_t>(end - start) == length && std::strncmp(path + start, name, length) == 0;
}

void GetModuleName(char*& out)
{
    CModuleInfo module;
    MakeModuleName(module.GetPath(), out);
}

} // namespace

void MakeModuleName(const char* modulePath, char*& out)
{
    char* name = CFilePath(modulePath).GetFileNameWithoutExtension();
    out = name ? name : Core::DuplicateString("");
}

std::string MakeAbsoluteModulePath(const char* modulePath)
{
    const std::string path = modulePath ? modulePath : "";
    if (path.empty())
        return path;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ResolvePath(".") + "/" + path;
    const std::string folder = ResolvePath(slash == 0 ? "/" : path.substr(0, slash));
    return (folder == "/" ? "" : folder) + path.substr(slash);
}

void MakeModuleDataPath(const char* modulePath, char*& out)
{
    // The bundle is found from the text: "./X" or "MacOS/X" named from
    // inside it must read as the bundle's module.
    const std::string absolute = MakeAbsoluteModulePath(modulePath);
    const char* path = absolute.c_str();
    char* name = nullptr;
    MakeModuleName(path, name);
    CText nameHolder(name);

    // The folder holding the file: everything before its last "/".
    const int fileSlash = Core::ReverseFindCharInString(path, '/');
    CFilePath base;
    int macOSStart = 0;
    int contentsStart = 0;
    if (fileSlash > 0 && FolderNameIs(path, fileSlash, "MacOS", macOSStart) && macOSStart > 0 &&
        FolderNameIs(path, macOSStart - 1, "Contents", contentsStart))
    {
        CFilePath contents;
        contents.AppendChars(path, macOSStart - 1);
        contents.AppendComponent("Resources");
        base = contents;
    }
    else if (fileSlash >= 0)
    {
        // A module at the root keeps "/" as its folder.
        base.AppendChars(path, fileSlash > 0 ? fileSlash : 1);
    }

    CFilePath folderName(name);
    folderName.Append(" data");
    base.AppendComponent(folderName);
    out = base.Duplicate();
}

void GetModuleDataPath(char*& out)
{
    CModuleInfo module;
    MakeModuleDataPath(module.GetPath(), out);
}

void BuildUserPath(const char* base, const char* subFolder, const char* name, char*& out, bool create)
{
    CFilePath path(base);
    // Never create relative folders: see the header.
    const bool make = create && !path.IsEmpty();
    // The base is a standard folder of the user's; where it is missing its
    // parents may be missing too.
    if (make)
        CreateDirectoryRecursive(path);
    if (!Core::IsEmptyString(subFolder))
    {
        path.AppendComponent(subFolder);
        if (make)
            CreateDirectory(path);
    }
    path.AppendComponent(name ? name : "");
    if (make)
        CreateDirectory(path);
    out = path.Duplicate();
}

void GetUserPreferencesPath(const char* subFolder, char*& out, bool create)
{
    char* base = nullptr;
    GetUserPreferencesDirectory(&base);
    CText baseHolder(base);
    char* name = nullptr;
    GetModuleName(name);
    CText nameHolder(name);
    BuildUserPath(base, subFolder, name, out, create);
}

void GetUserDocumentsPath(const char* subFolder, const char* name, char*& out, bool create)
{
    char* base = nullptr;
    GetUserDocumentsDirectory(&base);
    CText baseHolder(base);
    BuildUserPath(base, subFolder, name, out, create);
}

void GetUserDocumentsModulePath(const char* subFolder, char*& out, bool create)
{
    char* name = nullptr;
    GetModuleName(name);
    CText nameHolder(name);
    GetUserDocumentsPath(subFolder, name, out, create);
}

} // namespace Orrin::System

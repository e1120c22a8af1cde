#include "product/player/package_writer.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/files/replacing_file.h"
#include "core/serialization/xml_data_object.h"
#include "core/system/folder_paths.h"
#include "core/text/string_functions.h"
#include "product/player/package_cipher.h"
#include "product/player/package_key.h"
#include "product/player/player_package.h"

namespace PluginsFilters {

namespace {

using Orrin::Core::CCharString;
using Orrin::System::CFilePath;

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool Fail(Orrin::Core::IMessageLog* log, const std::string& text)
{
    if (log)
        log->LogMessage(Orrin::Core::IMessageLog::kError, text.c_str(), 0);
    return false;
}

bool EndsWith(const char* text, const char* end)
{
    const size_t length = std::strlen(text);
    const size_t endLength = std::strlen(end);
    return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

// A new folder under a short name in `parent`, removed with what it holds
// unless it was swapped in.
class CStagingFolder
{
public:
    explicit CStagingFolder(const char* parent)
    {
        std::string pattern = std::string(parent) + "/.kvx~XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    CStagingFolder(const CStagingFolder&) = delete;
    CStagingFolder& operator=(const CStagingFolder&) = delete;
    ~CStagingFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }

    bool IsValid() const { return !m_path.empty(); }
    const char* Path() const { return m_path.c_str(); }

    // Puts the folder in the place of `target` in one step; what was there
    // goes with this object.
    bool SwapWith(const char* target, bool targetExists)
    {
        if (!targetExists)
        {
            if (std::rename(m_path.c_str(), target) != 0)
                return false;
            m_path.clear();
            return true;
        }
        if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, target, RENAME_EXCHANGE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the exchange: the old folder steps aside
        // first, and comes back if the new one cannot take its place.
        const std::string aside = m_path + "~";
        if (std::rename(target, aside.c_str()) != 0)
            return false;
        if (std::rename(m_path.c_str(), target) != 0)
        {
            std::rename(aside.c_str(), target);
            return false;
        }
        m_path = aside;
        return true;
    }

private:
    std::string m_path;
};

bool RemoveIfPresent(const CFilePath& path, Orrin::Core::IMessageLog* log)
{
    std::error_code error;
    std::filesystem::remove_all(path.GetString(), error);
    return !error || Fail(log, std::string("Cannot remove \"") + path.GetString() + "\".");
}

// The package's files in `dataFolder`, over whatever it held.
bool WritePackageContents(const CKvxPlayerProject& project, const char* dataFolder, const char* modulePath,
                          const char* scriptPath, const char* skinsFolder, bool encipherScript,
                          Orrin::Core::IMessageLog* log)
{
    const CCharString scriptsFolder = GetPackageScriptsFolder(dataFolder);
    if (!Orrin::System::CreateDirectoryRecursive(scriptsFolder))
        return Fail(log, std::string("Cannot create the folder \"") + scriptsFolder.GetString() + "\".");

    const char* defaultName = EndsWith(scriptPath, ".bin")   ? "default.bin"
                              : EndsWith(scriptPath, ".czz") ? "default.czz"
                              : encipherScript               ? "default.czz"
                                                             : "default.cxx";
    for (const char* name : {"default.cxx", "default.czz", "default.bin"})
    {
        CFilePath path(scriptsFolder);
        path.AppendComponent(name);
        if (!RemoveIfPresent(path, log))
            return false;
    }

    CFilePath defaultScript(scriptsFolder);
    defaultScript.AppendComponent(defaultName);
    const bool encipher = encipherScript && !EndsWith(scriptPath, ".bin") && !EndsWith(scriptPath, ".czz");
    if (encipher)
    {
        char keyText[kCipherKeyTextLength + 1] = {};
        std::memcpy(keyText, project.config.cipherKey, kCipherKeyTextLength);
        if (!EncipherFile(scriptPath, keyText, defaultScript))
            return Fail(log, "Cannot encipher the script: the project's \"cypherKey128\" must begin with 32 "
                             "hexadecimal digits.");
    }
    else if (!Orrin::System::CopyFile(scriptPath, defaultScript))
    {
        return Fail(log, std::string("Cannot write \"") + defaultScript.GetString() + "\".");
    }

    if (!Orrin::Core::IsEmptyString(skinsFolder))
    {
        // Replaced, not merged: a file removed from the skin leaves the package too.
        CFilePath skins(dataFolder);
        skins.AppendComponent("Skins");
        if (!RemoveIfPresent(skins, log))
            return false;
        if (!Orrin::System::CopyDirectory(skinsFolder, skins))
            return Fail(log, std::string("Cannot copy the skins folder \"") + skinsFolder + "\".");
    }

    const CCharString projectFile = GetProjectFilePath(dataFolder);
    if (!WriteProtectedProjectFile(project, projectFile, defaultScript, modulePath))
        return Fail(log, std::string("Cannot write \"") + projectFile.GetString() +
                             "\": the project does not write whole (is its category known?).");

    CKvxPlayerProject check;
    if (!ReadProtectedProjectFile(check, projectFile, GetDefaultScriptPath(dataFolder), modulePath))
        return Fail(log, "The package does not read back: the project lacks a value the player requires.");
    return true;
}

} // namespace

bool EncipherToFile(const void* data, size_t size, const char* keyText, const char* path)
{
    if (size > static_cast<size_t>(INT32_MAX - kCipherBlockSize) || (!data && size > 0))
        return false;
    CipherState state;
    CipherKey key;
    if (InitCipher(&state, kCipherModeCBC, nullptr) != kCipherSuccess ||
        MakeCipherKey(&key, kCipherEncrypt, 128, keyText) != kCipherSuccess)
        return false;
    std::vector<uint8_t> enciphered(size + kCipherBlockSize);
    const int length =
        EncryptPadded(&state, &key, static_cast<const uint8_t*>(data), static_cast<int32_t>(size), enciphered.data());
    if (length <= 0)
        return false;
    Orrin::System::CReplacingFile file(path);
    if (!file.GetFile())
        return false;
    const bool written = std::fwrite(enciphered.data(), 1, length, file.GetFile()) == static_cast<size_t>(length);
    return written && file.Commit();
}

bool EncipherFile(const char* sourcePath, const char* keyText, const char* destinationPath)
{
    std::vector<uint8_t> bytes;
    return ReadWholeFile(sourcePath, bytes) && EncipherToFile(bytes.data(), bytes.size(), keyText, destinationPath);
}

bool WriteProtectedProjectFile(const CKvxPlayerProject& project, const char* projectPath, const char* scriptPath,
                               const char* modulePath)
{
    char key[kPackageKeyLength + 1] = {};
    if (!BuildPackageKey(scriptPath, modulePath, key))
        return false;
    Orrin::Serialization::CXmlDataObject document("Root", Orrin::Serialization::CXmlDataObject::kAttributes);
    char* text = nullptr;
    if (!project.Serialize(document) || !document.SaveToString(text))
        return false;
    const std::unique_ptr<char[]> holder(text);
    return EncipherToFile(text, std::strlen(text), key, projectPath);
}

bool WritePlayerPackage(const CKvxPlayerProject& project, const char* modulePath, const char* scriptPath,
                        const char* skinsFolder, bool encipherScript, Orrin::Core::IMessageLog* log)
{
    if (Orrin::Core::IsEmptyString(modulePath) || Orrin::Core::IsEmptyString(scriptPath))
        return Fail(log, "A package needs a module file and a script.");
    if (!Orrin::System::FileExists(modulePath) || Orrin::System::IsDirectory(modulePath))
        return Fail(log, std::string("No module file \"") + modulePath + "\".");
    if (!Orrin::System::FileExists(scriptPath) || Orrin::System::IsDirectory(scriptPath))
        return Fail(log, std::string("No script file \"") + scriptPath + "\".");
    if (!Orrin::Core::IsEmptyString(skinsFolder) && !Orrin::System::IsDirectory(skinsFolder))
        return Fail(log, std::string("No skins folder \"") + skinsFolder + "\".");

    char* text = nullptr;
    Orrin::System::MakeModuleDataPath(modulePath, text);
    CCharString dataFolder;
    dataFolder.Adopt(text);
    // The new package is laid out whole beside the old one and swapped in
    // only once it reads back: a failed pack leaves the bundle as it was.
    CFilePath parent(dataFolder);
    parent.GoToParent();
    if (!Orrin::System::CreateDirectoryRecursive(parent))
        return Fail(log, std::string("Cannot create the folder \"") + parent.GetString() + "\".");
    CStagingFolder staging(parent);
    if (!staging.IsValid())
        return Fail(log, std::string("Cannot create a folder in \"") + parent.GetString() + "\".");
    struct stat old{};
    const bool existed = ::stat(dataFolder, &old) == 0 && S_ISDIR(old.st_mode);
    if (existed && (!Orrin::System::CopyDirectory(dataFolder, staging.Path()) ||
                    ::chmod(staging.Path(), old.st_mode & 07777) != 0))
        return Fail(log, std::string("Cannot copy the package \"") + dataFolder.GetString() + "\".");
    if (!WritePackageContents(project, staging.Path(), modulePath, scriptPath, skinsFolder, encipherScript, log))
        return false;
    if (!staging.SwapWith(dataFolder, existed))
        return Fail(log, std::string("Cannot replace the package \"") + dataFolder.GetString() + "\".");
    return true;
}

} // namespace PluginsFilters

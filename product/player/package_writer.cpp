#include "product/player/package_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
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
    std::FILE* file = path ? std::fopen(path, "wb") : nullptr;
    if (!file)
        return false;
    const bool written = std::fwrite(enciphered.data(), 1, length, file) == static_cast<size_t>(length);
    return std::fclose(file) == 0 && written;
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
    if (!Orrin::System::FileExists(scriptPath) || Orrin::System::IsDirectory(scriptPath))
        return Fail(log, std::string("No script file \"") + scriptPath + "\".");

    char* text = nullptr;
    Orrin::System::MakeModuleDataPath(modulePath, text);
    CCharString dataFolder;
    dataFolder.Adopt(text);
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
        if (std::strcmp(name, defaultName) != 0 && Orrin::System::FileExists(path) &&
            !Orrin::System::DeleteFile(path))
            return Fail(log, std::string("Cannot remove \"") + path.GetString() + "\".");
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
        CFilePath skins(dataFolder);
        skins.AppendComponent("Skins");
        if (!Orrin::System::CopyDirectory(skinsFolder, skins))
            return Fail(log, std::string("Cannot copy the skins folder \"") + skinsFolder + "\".");
    }

    const CCharString projectFile = GetProjectFilePath(dataFolder);
    if (!WriteProtectedProjectFile(project, projectFile, defaultScript, modulePath))
        return Fail(log, std::string("Cannot write \"") + projectFile.GetString() +
                             "\": the project does not write whole (is its category known?).");

    CKvxPlayerProject check;
    if (!LoadPlayerPackage(check, modulePath))
        return Fail(log, "The package does not read back: the project lacks a value the player requires.");
    return true;
}

} // namespace PluginsFilters

#include "product/player/player_package.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/serialization/xml_data_object.h"
#include "core/system/folder_paths.h"
#include "core/system/module_info.h"
#include "product/player/package_cipher.h"
#include "product/player/package_key.h"

namespace PluginsFilters {

namespace {

using Orrin::Core::CCharString;
using Orrin::System::CFilePath;

CCharString OwnDataFolder()
{
    char* folder = nullptr;
    Orrin::System::GetModuleDataPath(folder);
    CCharString path;
    path.Adopt(folder);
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

// A buffer cleared on every way out, for the key text and the plaintext.
class CSecretBuffer
{
public:
    explicit CSecretBuffer(size_t size) : m_bytes(new uint8_t[size]), m_size(size) {}
    ~CSecretBuffer() { OPENSSL_cleanse(m_bytes.get(), m_size); }
    CSecretBuffer(const CSecretBuffer&) = delete;
    CSecretBuffer& operator=(const CSecretBuffer&) = delete;

    uint8_t* Get() { return m_bytes.get(); }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_size;
};

struct CFileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;

} // namespace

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
                              const char* modulePath)
{
    CSecretBuffer key(kPackageKeyLength);
    if (!BuildPackageKey(scriptPath, modulePath, reinterpret_cast<char*>(key.Get())))
        return false;

    const CFile file(projectPath ? std::fopen(projectPath, "rb") : nullptr);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    // The cipher counts in int, and the plaintext needs one byte more.
    if (size <= 0 || size >= INT32_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    CSecretBuffer enciphered(size);
    const size_t read = std::fread(enciphered.Get(), 1, size, file.get());
    if (read == 0)
        return false;

    CipherState state;
    if (InitCipher(&state, kCipherModeCBC, nullptr) != kCipherSuccess)
        return false;
    // A key text that does not begin with 32 hexadecimal digits gives no key
    // at all, never a key of whatever the record held before.
    CipherKey cipherKey;
    if (MakeCipherKey(&cipherKey, kCipherDecrypt, 128, reinterpret_cast<const char*>(key.Get())) != kCipherSuccess)
        return false;

    CSecretBuffer plain(read + 1);
    const int length =
        DecryptPadded(&state, &cipherKey, enciphered.Get(), static_cast<int32_t>(read), plain.Get());
    if (length < 1)
        return false;
    plain.Get()[length] = 0;

    Orrin::Serialization::CXmlDataObject document("Root", Orrin::Serialization::CXmlDataObject::kAttributes);
    if (!document.LoadFromString(reinterpret_cast<const char*>(plain.Get())))
        return false;
    return project.DeSerialize(document);
}

bool LoadPlayerPackage(CKvxPlayerProject& project)
{
    const CCharString dataFolder = OwnDataFolder();
    const Orrin::System::CModuleInfo module(&project);
    return ReadProtectedProjectFile(project, GetProjectFilePath(dataFolder), GetDefaultScriptPath(dataFolder),
                                    module.GetPath());
}

bool LoadPlayerPackage(CKvxPlayerProject& project, const char* modulePath)
{
    const CCharString dataFolder = DataFolderOf(modulePath);
    return ReadProtectedProjectFile(project, GetProjectFilePath(dataFolder), GetDefaultScriptPath(dataFolder),
                                    modulePath);
}

} // namespace PluginsFilters

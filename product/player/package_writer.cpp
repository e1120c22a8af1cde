#include "product/player/package_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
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

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The stop a catcher took, for the pack that runs to see; 0 while none.
std::atomic<int> g_stopCaught{0};
// The process whose packs the catcher serves: a child forked without exec
// inherits the catcher but runs no pack, and takes a stop as it would have.
std::atomic<pid_t> g_catchingProcess{0};

extern "C" void CatchStop(int signal)
{
    if (::getpid() != g_catchingProcess.load())
    {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_stopCaught.store(signal);
}

// While any pack runs, a stop the program leaves to its default action (the
// end of the process) is caught instead, whichever thread it reaches: the
// packing thread alone can hold it back, and another thread taking it would
// end the process with the staging folder in place. Once the last pack is
// done the program's own action comes back and a stop caught is raised again.
class CStopCatcher
{
public:
    CStopCatcher()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (s_packs++ > 0)
            return;
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
        {
            struct sigaction current{};
            s_caught[i] = ::sigaction(kStopSignals[i], nullptr, &current) == 0 &&
                          !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
            if (!s_caught[i])
                continue;
            g_catchingProcess.store(::getpid());
            struct sigaction catcher{};
            catcher.sa_handler = CatchStop;
            catcher.sa_flags = SA_RESTART;
            ::sigemptyset(&catcher.sa_mask);
            s_caught[i] = ::sigaction(kStopSignals[i], &catcher, nullptr) == 0;
        }
    }
    ~CStopCatcher()
    {
        int stop = 0;
        {
            const std::lock_guard<std::mutex> lock(s_mutex);
            if (--s_packs > 0)
                return;
            struct sigaction previous{};
            previous.sa_handler = SIG_DFL;
            ::sigemptyset(&previous.sa_mask);
            // An action the program set while the pack ran is its own, and stays.
            struct sigaction current{};
            for (size_t i = 0; i < std::size(kStopSignals); ++i)
                if (s_caught[i] && ::sigaction(kStopSignals[i], nullptr, &current) == 0 &&
                    !(current.sa_flags & SA_SIGINFO) && current.sa_handler == CatchStop)
                    ::sigaction(kStopSignals[i], &previous, nullptr);
            stop = g_stopCaught.exchange(0);
        }
        if (stop != 0)
            ::kill(::getpid(), stop);
    }
    CStopCatcher(const CStopCatcher&) = delete;
    CStopCatcher& operator=(const CStopCatcher&) = delete;

private:
    static std::mutex s_mutex;
    static int s_packs;
    static bool s_caught[std::size(kStopSignals)];
};

std::mutex CStopCatcher::s_mutex;
int CStopCatcher::s_packs = 0;
bool CStopCatcher::s_caught[std::size(kStopSignals)] = {};

// Holds back the signals that ask a program to stop (SIGTERM, SIGINT, SIGHUP)
// in the packing thread while it lives, and catches them in the others, so a
// stopped pack still removes its staging folder: the pack gives up at its
// next step and the signal takes effect once the folder is gone.
class CStopsHeldBack
{
public:
    CStopsHeldBack()
    {
        ::sigemptyset(&m_stops);
        for (const int stop : kStopSignals)
            ::sigaddset(&m_stops, stop);
        m_held = ::pthread_sigmask(SIG_BLOCK, &m_stops, &m_previous) == 0;
    }
    ~CStopsHeldBack()
    {
        if (m_held)
            ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    CStopsHeldBack(const CStopsHeldBack&) = delete;
    CStopsHeldBack& operator=(const CStopsHeldBack&) = delete;

    // Whether a stop arrived that the caller had not held back itself.
    bool StopAsked() const
    {
        if (g_stopCaught.load() != 0)
            return true;
        sigset_t pending;
        if (!m_held || ::sigpending(&pending) != 0)
            return false;
        for (const int stop : kStopSignals)
            if (::sigismember(&pending, stop) == 1 && ::sigismember(&m_previous, stop) != 1)
                return true;
        return false;
    }

private:
    // Made first, so that it raises a stop it caught only once the thread
    // lets it through.
    CStopCatcher m_catcher;
    sigset_t m_stops;
    sigset_t m_previous;
    bool m_held = false;
};

// A new folder under a short name in `parent`, locked while this pack runs
// and removed with what it holds unless it was swapped in.
class CStagingFolder
{
public:
    explicit CStagingFolder(const char* parent)
    {
        // Another pack's clean-up may take the folder before it is locked:
        // then a new one.
        for (int attempt = 0; attempt < 8 && m_lock < 0; ++attempt)
        {
            std::string pattern = std::string(parent) + "/" + kPackStagingPrefix + "XXXXXX";
            if (!::mkdtemp(pattern.data()))
                return;
            m_lock = LockPackFolder(pattern.c_str(), true);
            if (m_lock >= 0)
                m_path = pattern;
        }
    }
    CStagingFolder(const CStagingFolder&) = delete;
    CStagingFolder& operator=(const CStagingFolder&) = delete;
    ~CStagingFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
        for (const int lock : {m_lock, m_asideLock})
            if (lock >= 0)
                ::close(lock);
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
        // first, held so that no load or other pack takes it for one a
        // stopped pack left, and comes back if the new one cannot take its
        // place. A pack stopped in between is mended by the next pack or load.
        m_asideLock = LockPackFolder(target, true);
        if (m_asideLock < 0)
            return false;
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
    int m_lock = -1;
    int m_asideLock = -1;
};

// Puts back a package a stopped pack left stepped aside, then removes the
// staging folders of packs that no longer run (a running pack holds its own).
void ClearStoppedPacks(const char* dataFolder, const char* parent)
{
    RestoreSteppedAsidePackage(dataFolder);
    struct stat status{};
    const bool packageThere = ::lstat(dataFolder, &status) == 0;
    DIR* folder = ::opendir(parent);
    if (!folder)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(folder))
    {
        const size_t length = std::strlen(entry->d_name);
        if (std::strncmp(entry->d_name, kPackStagingPrefix, std::strlen(kPackStagingPrefix)) != 0)
            continue;
        // Never the only copy of a package that could not be put back.
        if (!packageThere && entry->d_name[length - 1] == '~')
            continue;
        stale.push_back(std::string(parent) + "/" + entry->d_name);
    }
    ::closedir(folder);
    for (const std::string& path : stale)
    {
        const int lock = LockPackFolder(path.c_str(), false);
        if (lock < 0)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        ::close(lock);
    }
}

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
    // Made before the staging folder, so it lets a stop through only once
    // that folder is gone.
    const CStopsHeldBack stops;
    const char* const stopped = "The pack was stopped; the package is as it was.";
    ClearStoppedPacks(dataFolder, parent);
    CStagingFolder staging(parent);
    if (!staging.IsValid())
        return Fail(log, std::string("Cannot create a folder in \"") + parent.GetString() + "\".");
    struct stat old{};
    const bool existed = ::stat(dataFolder, &old) == 0 && S_ISDIR(old.st_mode);
    if (stops.StopAsked())
        return Fail(log, stopped);
    if (existed && (!Orrin::System::CopyDirectory(dataFolder, staging.Path()) ||
                    ::chmod(staging.Path(), old.st_mode & 07777) != 0))
        return Fail(log, std::string("Cannot copy the package \"") + dataFolder.GetString() + "\".");
    if (stops.StopAsked())
        return Fail(log, stopped);
    if (!WritePackageContents(project, staging.Path(), modulePath, scriptPath, skinsFolder, encipherScript, log))
        return false;
    if (stops.StopAsked())
        return Fail(log, stopped);
    if (!staging.SwapWith(dataFolder, existed))
        return Fail(log, std::string("Cannot replace the package \"") + dataFolder.GetString() + "\".");
    return true;
}

} // namespace PluginsFilters

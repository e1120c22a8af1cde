/*
 * Exercises the packing and loading of a player package in temporary bundles, from the path and
 * key helpers up to packers that are killed or stopped halfway. Most tests build a bundle that
 * packs itself on construction, then change its script, project file or skins and check whether
 * the next load or pack accepts the result. The project is enciphered with a key derived from the
 * default script, so order matters: a script has to be in place before the project is enciphered.
 * The crash tests define their own renameat2 and rename, steered by shared flags that a forked
 * packer sets in its own copy of the process.
 */
#include "product/player/player_package.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/file_functions.h"
#include "core/files/mem_message_log.h"
#include "core/system/folder_paths.h"
#include "product/player/md5_digest.h"
#include "product/player/package_cipher.h"
#include "product/player/package_key.h"
#include "product/player/package_writer.h"
#include "tests/core/in_lanes.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/product/player/unreadable_file.h"

// A file system without the exchange of two names when a test asks, and a
// kill right where a re-pack swaps the new package in: once the two folders
// are exchanged, or once the old one stepped aside; or a stop asked (SIGTERM)
// once they are exchanged.
namespace {
// These three flags are set in forked children, after the fork. The parent's copies stay false, so
// the packs it runs itself to examine a bundle use the real exchange and are not interrupted.
bool g_noExchange = false;
bool g_killAtSwap = false;
bool g_stopAtSwap = false;
} // namespace

// This definition takes the place of the C library's for calls linked to the name in this program,
// so the package writer needs no test hook. It has to go through the raw system call, since
// calling renameat2 by name would recurse into itself.
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    // EINVAL is what Linux reports when a file system does not support a rename flag, so the
    // caller sees the same failure as on such a file system. Calls without the exchange flag still
    // go through.
    if (g_noExchange && (flags & RENAME_EXCHANGE) != 0)
    {
        errno = EINVAL;
        return -1;
    }
    const int result = static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
    // The signal is raised after the system call has succeeded, so it lands when both names are
    // already exchanged but the caller has not yet seen the result. A failed exchange raises
    // nothing. With both flags set the kill wins.
    if ((g_killAtSwap || g_stopAtSwap) && result == 0 && (flags & RENAME_EXCHANGE) != 0)
        ::raise(g_killAtSwap ? SIGKILL : SIGTERM);
    return result;
}

// With flags 0, renameat2 acts as a plain rename, and AT_FDCWD resolves relative paths against the
// working directory as rename does. The stop flag is not looked at here, so a stop at the swap can
// come from the exchange alone.
extern "C" int rename(const char* from, const char* to)
{
    const int result = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
    const size_t length = std::strlen(to);
    // A target name ending in '~' marks the step that moves the old package out of the way. Other
    // renames pass without a kill. The length check keeps the index from wrapping around on an
    // empty name.
    if (g_killAtSwap && result == 0 && length > 0 && to[length - 1] == '~')
        ::raise(SIGKILL);
    return result;
}

namespace PluginsFilters {
namespace {

using Orrin::Testing::CScopedTempDirectory;

// MakeModuleDataPath hands back an array that the caller must release with delete[], so the text
// is copied into a string before the array goes.
std::string DataFolder(const std::string& modulePath)
{
    char* folder = nullptr;
    Orrin::System::MakeModuleDataPath(modulePath.c_str(), folder);
    const std::string path = folder;
    delete[] folder;
    return path;
}

std::string FileMD5(const std::string& path)
{
    uint8_t digest[kMD5DigestSize];
    EXPECT_TRUE(DigestFile(path.c_str(), digest));
    // An MD5 digest has 16 bytes, so 32 digits and a terminator make 33. Each snprintf writes two
    // digits and a terminator that the next round overwrites: a byte 0x0A at i = 1 puts "0A" at
    // offsets 2 and 3. The digits are upper case because the package key is compared with this
    // text directly.
    char text[33] = {};
    for (int i = 0; i < kMD5DigestSize; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", digest[i]);
    return text;
}

// The names and the identifier are what the load tests expect to read back. The 32 hex digits of
// the cipher key are copied without a terminator. They matter when a pack enciphers the script,
// and the test that deciphers it repeats the same digits.
CKvxPlayerProject NamedProject()
{
    CKvxPlayerProject project;
    project.metadata.packageInfo.SetName("Package");
    project.metadata.productInfo.SetName("Product");
    project.metadata.identification.identifier = 0x54657374; // "Test"
    std::memcpy(project.config.cipherKey, "00112233445566778899AABBCCDDEEFF", 32);
    return project;
}

// A plug-in bundle with a module file and a packed package.
struct CPackedBundle
{
    CScopedTempDirectory folder;
    std::string module;
    std::string data;
    std::string scripts;

    // Lays out a bundle and packs it at once, so a test starts from a package that is known to
    // have been written without a single log message. The checks are EXPECT rather than ASSERT
    // because ASSERT returns from the function, which a constructor does not allow.
    explicit CPackedBundle(bool encipherScript = false)
    {
        folder.MakeDirectory("X.component/Contents/MacOS");
        module = folder.WriteFile("X.component/Contents/MacOS/X", "module binary");
        const std::string script = folder.WriteFile("source.cxx", "void processBlock(BlockData& data) {}\n");
        data = DataFolder(module);
        scripts = data + "/Resources/dsp-scripts";
        Orrin::CoreUtilities::CMemMessageLog log;
        EXPECT_TRUE(WritePlayerPackage(NamedProject(), module.c_str(), script.c_str(), nullptr, encipherScript, &log));
        EXPECT_EQ(log.GetCount(), 0u);
    }

    bool Load(CKvxPlayerProject& project) const { return LoadPlayerPackage(project, module.c_str()); }
    bool Load() const
    {
        CKvxPlayerProject project;
        return Load(project);
    }
    // Writes "plugin.dat" with the given plaintext, enciphered with the package key.
    void WriteProjectPlaintext(const std::string& text) const
    {
        // BuildPackageKey fills kPackageKeyLength characters, and the extra zeroed one keeps the
        // text terminated. The key is built from the script now in the bundle, so a later load
        // that fails does so because of the plaintext and not because of a wrong key.
        char key[kPackageKeyLength + 1] = {};
        ASSERT_TRUE(BuildPackageKey(GetDefaultScriptPath(data.c_str()), module.c_str(), key));
        ASSERT_TRUE(EncipherToFile(text.data(), text.size(), key, GetProjectFilePath(data.c_str())));
    }
};

TEST(PlayerPackage, PathsFollowTheModuleFile)
{
    // In a bundle, the data folder moves from "MacOS" to the neighbouring "Resources" folder;
    // beside a plain shared object it stays in the same folder. In both cases the name is the
    // module's without its extension plus " data", so "X.so" gives "X data".
    const struct
    {
        const char* module;
        const char* dataFolder;
    } cases[] = {
        {"/p/X.component/Contents/MacOS/X", "/p/X.component/Contents/Resources/X data"},
        {"/p/dir/X.so", "/p/dir/X data"},
    };
    for (const auto& entry : cases)
    {
        const std::string data = DataFolder(entry.module);
        EXPECT_EQ(data, entry.dataFolder);
        EXPECT_STREQ(GetPackageScriptsFolder(data.c_str()), (data + "/Resources/dsp-scripts").c_str());
        EXPECT_STREQ(GetProjectFilePath(data.c_str()), (data + "/Resources/plugin.dat").c_str())
            << "beside the scripts folder, not inside it";
        EXPECT_STREQ(GetDefaultScriptPath(data.c_str()), (data + "/Resources/dsp-scripts/default.bin").c_str())
            << "the native module's name when no script exists";
    }
}

TEST(PlayerPackage, TheDefaultScriptIsTheFirstThatExists)
{
    CScopedTempDirectory folder;
    const std::string data = folder.Path();
    folder.MakeDirectory("Resources/dsp-scripts");
    EXPECT_STREQ(GetDefaultScriptFileName(data.c_str()), "default.bin");
    // The files are added from the weakest to the strongest candidate, so each new one has to win
    // over what is already there. Adding "default.cxx" first would hide whether "default.czz" is
    // ever chosen.
    folder.WriteFile("Resources/dsp-scripts/default.czz", "z");
    EXPECT_STREQ(GetDefaultScriptFileName(data.c_str()), "default.czz");
    folder.WriteFile("Resources/dsp-scripts/default.cxx", "x");
    EXPECT_STREQ(GetDefaultScriptFileName(data.c_str()), "default.cxx");
    EXPECT_STREQ(GetDefaultScriptPath(data.c_str()), (data + "/Resources/dsp-scripts/default.cxx").c_str());

    EXPECT_FALSE(HasDefaultSkin(data.c_str()));
    folder.MakeDirectory("Skins");
    folder.WriteFile("Skins/default.xml", "<skin/>");
    EXPECT_TRUE(HasDefaultSkin(data.c_str()));
    // A data folder given with a trailing slash has to work as well as one without.
    EXPECT_TRUE(HasDefaultSkin((data + "/").c_str()));
}

TEST(PlayerPackage, TheKeyIsFourGroupsOfDigestsAndConstants)
{
    CScopedTempDirectory folder;
    const std::string script = folder.WriteFile("default.cxx", "script text");
    const std::string module = folder.WriteFile("module", "module text");

    // The buffer has no room for a terminator, so the text is taken with an explicit length. The
    // script's digest stands at offsets 0 to 31 and the module's at 64 to 95. The groups from 32
    // and from 96 must differ from one another and stay the same when the module is missing.
    char key[kPackageKeyLength];
    ASSERT_TRUE(BuildPackageKey(script.c_str(), module.c_str(), key));
    const std::string text(key, kPackageKeyLength);
    for (char c : text)
        ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c)))
            << text;
    EXPECT_EQ(text.substr(0, 32), FileMD5(script));
    EXPECT_EQ(text.substr(64, 32), FileMD5(module));
    EXPECT_NE(text.substr(32, 32), text.substr(96, 32));

    // Without a readable module file the first digest stands in for it.
    for (const char* missing : {static_cast<const char*>(nullptr), "/no/such/module"})
    {
        char other[kPackageKeyLength];
        ASSERT_TRUE(BuildPackageKey(script.c_str(), missing, other));
        const std::string otherText(other, kPackageKeyLength);
        EXPECT_EQ(otherText.substr(64, 32), FileMD5(script));
        EXPECT_EQ(otherText.substr(0, 64), text.substr(0, 64));
        EXPECT_EQ(otherText.substr(96), text.substr(96));
    }

    // Without the script there is no key, and the buffer is left alone.
    char untouched[kPackageKeyLength];
    // '#' is not a hex digit, so even a single character written by the failing call would show up
    // in the comparison.
    std::memset(untouched, '#', sizeof(untouched));
    EXPECT_FALSE(BuildPackageKey((folder.Path() + "/missing").c_str(), module.c_str(), untouched));
    EXPECT_EQ(std::string(untouched, kPackageKeyLength), std::string(kPackageKeyLength, '#'));
}

TEST(PlayerPackage, APackedBundleLoadsItsProject)
{
    const CPackedBundle bundle;
    EXPECT_TRUE(Orrin::System::FileExists((bundle.data + "/Resources/plugin.dat").c_str()));
    EXPECT_TRUE(Orrin::System::FileExists((bundle.scripts + "/default.cxx").c_str()));
    // The load fills a project that starts out empty, so the names and the identifier can only
    // have come from the deciphered file.
    CKvxPlayerProject project;
    ASSERT_TRUE(bundle.Load(project));
    EXPECT_STREQ(project.metadata.packageInfo.GetName(), "Package");
    EXPECT_STREQ(project.metadata.productInfo.GetName(), "Product");
    EXPECT_EQ(project.metadata.identification.identifier, 0x54657374u);

    // The module file keys only the unused half: without it the package still loads.
    Orrin::System::DeleteFile(bundle.module.c_str());
    EXPECT_TRUE(bundle.Load());
}

TEST(PlayerPackage, TheProjectIsBoundToItsDefaultScript)
{
    {
        const CPackedBundle bundle;
        std::string script = CScopedTempDirectory::ReadFile(bundle.scripts + "/default.cxx");
        // The byte at index 3 is the 'd' of "void"; flipping its lowest bit turns 0x64 into 0x65,
        // an 'e'. The length stays the same, so the load can tell the difference only through the
        // digest that keys the project.
        script[3] ^= 1;
        bundle.folder.WriteFile("X.component/Contents/Resources/X data/Resources/dsp-scripts/default.cxx", script);
        EXPECT_FALSE(bundle.Load()) << "one byte changed";
    }
    {
        // "default.cxx" comes before "default.czz": its digest keys the project.
        const CPackedBundle bundle;
        bundle.folder.WriteFile("X.component/Contents/Resources/X data/Resources/dsp-scripts/default.czz", "other");
        EXPECT_TRUE(bundle.Load());
        Orrin::System::DeleteFile((bundle.scripts + "/default.cxx").c_str());
        EXPECT_FALSE(bundle.Load()) << "keyed by default.czz now";
        Orrin::System::DeleteFile((bundle.scripts + "/default.czz").c_str());
        EXPECT_FALSE(bundle.Load()) << "no script at all: no key";
    }
}

TEST(PlayerPackage, DamagedProjectFilesFail)
{
    const CPackedBundle bundle;
    const std::string projectFile = bundle.data + "/Resources/plugin.dat";
    const std::string packed = CScopedTempDirectory::ReadFile(projectFile);
    // Overwrites the project file in the same bundle and loads again. The script is untouched, so
    // the key stays right and the content alone decides the result.
    auto loadWith = [&](const std::string& content) {
        bundle.folder.WriteFile("X.component/Contents/Resources/X data/Resources/plugin.dat", content);
        return bundle.Load();
    };
    EXPECT_FALSE(loadWith("")) << "empty";
    EXPECT_FALSE(loadWith(packed.substr(0, packed.size() - 1))) << "not a multiple of 16";
    // What remains is still a multiple of 16 bytes, so a check of the length alone would let it
    // through. The refusal has to come from what the last block deciphers to.
    EXPECT_FALSE(loadWith(packed.substr(0, packed.size() - 16))) << "the padding block cut off";
    // Writing the original bytes back makes the load work again, which shows that the refusals
    // above came from the damage and not from rewriting the file.
    EXPECT_TRUE(loadWith(packed));

    // From here on the files are correctly enciphered and padded, so the failures come from the
    // plaintext. Padding is added even to an empty text, which gives one full block of 16 bytes.
    bundle.WriteProjectPlaintext("");
    EXPECT_EQ(CScopedTempDirectory::ReadFile(projectFile).size(), 16u);
    EXPECT_FALSE(bundle.Load()) << "only padding deciphers to nothing";
    bundle.WriteProjectPlaintext("not a document");
    EXPECT_FALSE(bundle.Load());
    bundle.WriteProjectPlaintext("<Root><package manufacturer=\"\" name=\"\" component_name=\"\"/></Root>");
    EXPECT_FALSE(bundle.Load()) << "an incomplete project";

    Orrin::System::DeleteFile(projectFile.c_str());
    EXPECT_FALSE(bundle.Load());
}

// A load that fails because a file cannot be read says which file and why;
// one that read its files and found them bad leaves the reason empty.
TEST(PlayerPackage, AFileThatCannotBeReadIsNamedWithTheReason)
{
    // Each row spoils one file and gives the reason the load must report. Opening a FIFO for
    // reading normally waits for a writer and /dev/zero never ends, so a load that simply read
    // them would hang instead of failing. The last row leaves both files readable and breaks only
    // the match between script and project, hence the null reason.
    const struct
    {
        const char* what;
        const char* file; // below the data folder's "Resources"
        std::function<void(const std::string& path)> spoil;
        const char* reason; // null: no file failed to read
    } cases[] = {
        {"plugin.dat is a FIFO", "plugin.dat",
         [](const std::string& path) {
             // The packed file has to go first, because mkfifo fails when the name already exists.
             std::remove(path.c_str());
             ::mkfifo(path.c_str(), 0600);
         },
         "not a regular file"},
        {"plugin.dat links to /dev/zero", "plugin.dat",
         [](const std::string& path) {
             std::remove(path.c_str());
             ::symlink("/dev/zero", path.c_str());
         },
         "not a regular file"},
        {"plugin.dat is missing", "plugin.dat", [](const std::string& path) { std::remove(path.c_str()); },
         "No such file or directory"},
        {"the script is a FIFO", "dsp-scripts/default.cxx",
         [](const std::string& path) {
             std::remove(path.c_str());
             ::mkfifo(path.c_str(), 0600);
         },
         "not a regular file"},
        {"the script changed after packing", "dsp-scripts/default.cxx",
         [](const std::string& path) { std::ofstream(path, std::ios::app) << "// changed\n"; }, nullptr},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // Every row gets a fresh bundle, since spoiling a file cannot be undone.
        const CPackedBundle bundle;
        const std::string path = bundle.data + "/Resources/" + entry.file;
        entry.spoil(path);
        CKvxPlayerProject project;
        Orrin::Core::CCharString failure;
        EXPECT_FALSE(LoadPlayerPackage(project, bundle.module.c_str(), &failure));
        EXPECT_STREQ(failure.GetString(),
                     entry.reason ? ("cannot read \"" + path + "\": " + entry.reason).c_str() : "");
    }

    // A script the user may not read.
    const CPackedBundle bundle;
    CKvxPlayerProject project;
    Orrin::Core::CCharString failure;
    {
        const Testing::CScopedUnreadableFile unreadable(bundle.folder.Path(),
                                                        "X.component/Contents/Resources/X data/Resources/"
                                                        "dsp-scripts/default.cxx");
        EXPECT_FALSE(LoadPlayerPackage(project, bundle.module.c_str(), &failure));
    }
    EXPECT_STREQ(failure.GetString(),
                 ("cannot read \"" + bundle.scripts + "/default.cxx\": Permission denied").c_str());
}

TEST(PlayerPackage, OwnModuleHasNoPackage)
{
    // The test program's data folder holds no package.
    CKvxPlayerProject project;
    EXPECT_FALSE(LoadPlayerPackage(project));
    EXPECT_FALSE(HasDefaultSkin());
    EXPECT_STREQ(GetDefaultScriptFileName(), "default.bin");
}

TEST(PackageWriter, EnciphersTheScriptWithTheProjectKeyText)
{
    // The project is keyed by the digest of the default script as it lies in the package. When the
    // script is enciphered that is "default.czz", so the load below succeeds without any
    // "default.cxx".
    const CPackedBundle bundle(true);
    EXPECT_FALSE(Orrin::System::FileExists((bundle.scripts + "/default.cxx").c_str()));
    const std::string enciphered = CScopedTempDirectory::ReadFile(bundle.scripts + "/default.czz");
    ASSERT_EQ(enciphered.size() % 16, 0u);
    EXPECT_TRUE(bundle.Load());

    CipherState state;
    CipherKey key;
    ASSERT_EQ(InitCipher(&state, kCipherModeCBC, nullptr), kCipherSuccess);
    // The key text is 32 hex digits of 4 bits each, which makes the 128-bit key. The script has 38
    // characters, so padding brings the enciphered file to 48 bytes, and the deciphered length
    // must drop back to 38 for the comparison to hold.
    ASSERT_EQ(MakeCipherKey(&key, kCipherDecrypt, 128, "00112233445566778899AABBCCDDEEFF"), kCipherSuccess);
    std::string plain(enciphered.size() + 1, 0);
    const int length = DecryptPadded(&state, &key, reinterpret_cast<const uint8_t*>(enciphered.data()),
                                     static_cast<int32_t>(enciphered.size()), reinterpret_cast<uint8_t*>(plain.data()));
    ASSERT_GT(length, 0);
    EXPECT_EQ(plain.substr(0, length), "void processBlock(BlockData& data) {}\n");

    // Packing source again removes the enciphered default, which would lose to it anyway.
    const std::string script = bundle.folder.WriteFile("again.cxx", "// again\n");
    ASSERT_TRUE(WritePlayerPackage(NamedProject(), bundle.module.c_str(), script.c_str(), nullptr, false, nullptr));
    EXPECT_FALSE(Orrin::System::FileExists((bundle.scripts + "/default.czz").c_str()));
    EXPECT_TRUE(bundle.Load());
}

TEST(PackageWriter, RefusesWhatThePlayerCouldNotRead)
{
    CScopedTempDirectory folder;
    const std::string module = folder.WriteFile("X.so", "module");
    const std::string script = folder.WriteFile("s.cxx", "script");
    Orrin::CoreUtilities::CMemMessageLog log;

    // A default project carries no cipher key text. That matters only when the script is to be
    // enciphered: the last pack of this test uses a default project too and succeeds.
    CKvxPlayerProject noKey;
    EXPECT_FALSE(WritePlayerPackage(noKey, module.c_str(), script.c_str(), nullptr, true, &log))
        << "a script cannot be enciphered without a key text";
    CKvxPlayerProject badKind;
    badKind.metadata.productInfo.SetKind(15);
    EXPECT_FALSE(WritePlayerPackage(badKind, module.c_str(), script.c_str(), nullptr, false, &log));
    EXPECT_FALSE(WritePlayerPackage(badKind, module.c_str(), (folder.Path() + "/none.cxx").c_str(), nullptr, false,
                                    &log));
    // The log is shared by the three refused packs, so a total of three means one error for each.
    // The third pack has two faults, a bad kind and a missing script, and still adds just one.
    EXPECT_EQ(log.GetCountOfType(Orrin::Core::IMessageLog::kError), 3u);

    // Skins are copied as the default skin folder.
    folder.MakeDirectory("skins");
    folder.WriteFile("skins/default.xml", "<skin/>");
    ASSERT_TRUE(WritePlayerPackage(CKvxPlayerProject(), module.c_str(), script.c_str(),
                                   (folder.Path() + "/skins").c_str(), false, &log));
    EXPECT_TRUE(HasDefaultSkin(DataFolder(module).c_str()));
}

#ifdef ORRIN_KVX_PACKER
// A real shared object of the system, linked into the folder as a module.
std::string LinkModule(const CScopedTempDirectory& folder, const std::string& relative)
{
    // dladdr names the shared object that holds fopen, so the link leads to a real library on
    // whatever system runs the test. A text file would not do as a module, because the packer
    // refuses it.
    Dl_info library{};
    EXPECT_NE(::dladdr(reinterpret_cast<void*>(&std::fopen), &library), 0);
    const std::string module = folder / relative;
    EXPECT_EQ(::symlink(library.dli_fname, module.c_str()), 0);
    return module;
}

int Pack(const std::string& arguments)
{
    // The command goes through the shell, which is why callers put their paths in single quotes.
    // The result is the packer's exit code, or -1 when the shell did not exit normally, so a crash
    // is not mistaken for a refusal with code 1.
    const int status = std::system((std::string(ORRIN_KVX_PACKER) + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every file under `folder` with its content, in order.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    std::error_code error;
    // Keys are relative to the folder and begin with a slash, as in "/Resources/plugin.dat". Links
    // are tested first because is_regular_file follows them and would read the whole library
    // behind a module link. With the error code a missing folder gives an empty map instead of an
    // exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        contents[entry.path().string().substr(folder.size())] =
            entry.is_symlink()        ? "(link)"
            : entry.is_regular_file() ? CScopedTempDirectory::ReadFile(entry.path().string())
                                      : "(folder)";
    return contents;
}

TEST(PackageWriter, ThePackerProgramPacksAProjectDocument)
{
    CScopedTempDirectory folder;
    const std::string module = LinkModule(folder, "X.so");
    const std::string script = folder.WriteFile("s.cxx", "script");
    const std::string projectFile = folder.WriteFile(
        "project.xml",
        "<Root default_output_data_rate=\"25\">"
        "<package manufacturer=\"M\" name=\"P\" component_name=\"C\"/>"
        "<plugin name=\"N\" short_name=\"\" manufacturer=\"M\" version=\"1\" copyright=\"\" description=\"\""
        " category=\"Generator\"/>"
        "<identifiers identifier=\"Abcd\" guid=\"000102030405060708090A0B0C0D0E0F\" manufacturer_appleID=\"Mmmm\""
        " manufacturer_avidID=\"Mmmm\" manufacturer_reverse_id=\"com.m\"/></Root>");
    const std::string command = std::string(ORRIN_KVX_PACKER) + " --module '" + module + "' --script '" + script +
                                "' --project '" + projectFile + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    CKvxPlayerProject project;
    ASSERT_TRUE(LoadPlayerPackage(project, module.c_str()));
    EXPECT_EQ(project.metadata.productInfo.GetKind(), Orrin::Audio::DSP::kGeneratorCategory);
    EXPECT_EQ(project.config.defaultOutputDataRate, 25.0);
}

// A path that names no plug-in module packs nothing.
TEST(PackageWriter, ThePackerRefusesAModuleThatIsNotThere)
{
    CScopedTempDirectory folder;
    const std::string script = folder.WriteFile("s.cxx", "script");
    folder.MakeDirectory("Text.component/Contents/MacOS");
    folder.WriteFile("Text.component/Contents/MacOS/Text", "not a module");
    folder.MakeDirectory("Folder.component/Contents/MacOS/Folder");
    // The snapshot covers the whole temporary folder, so even an empty "Resources" folder created
    // before the module was checked would make the comparison fail.
    const auto before = Contents(folder.Path());
    for (const char* module : {"Nope.component/Contents/MacOS/Nope", "Text.component/Contents/MacOS/Text",
                               "Folder.component/Contents/MacOS/Folder", "s.cxx"})
    {
        SCOPED_TRACE(module);
        EXPECT_EQ(Pack("--module '" + (folder / module) + "' --script '" + script + "'"), 1);
        EXPECT_EQ(Contents(folder.Path()), before);
    }
}

// A re-pack that fails leaves the package as it was, to the byte; one that
// succeeds replaces the skins rather than merging them.
TEST(PackageWriter, AFailedRepackLeavesThePackageAsItWas)
{
    CScopedTempDirectory folder;
    folder.MakeDirectory("X.component/Contents/MacOS");
    const std::string module = LinkModule(folder, "X.component/Contents/MacOS/X");
    const std::string script = folder.WriteFile("first.cxx", "void processBlock(BlockData& data) {}\n");
    const std::string changed = folder.WriteFile("second.cxx", "// changed\nvoid processBlock(BlockData& data) {}\n");
    const std::string skins = folder.MakeDirectory("skins");
    folder.WriteFile("skins/default.xml", "<SKIN/>");
    folder.WriteFile("skins/old.png", "old picture");
    const std::string data = DataFolder(module);
    const std::string common = "--module '" + module + "' --script '";
    ASSERT_EQ(Pack(common + script + "' --skins '" + skins + "'"), 0);
    const auto packed = Contents(data);
    ASSERT_EQ(packed.count("/Skins/old.png"), 1u);

    // The first pack fails on a skins folder that does not exist, the second because no project
    // document supplies a key text for the script. Both name the changed script, so anything
    // written into the package before the failure would show in its contents.
    for (const std::string& arguments : {common + changed + "' --skins '" + folder / "missing" + "'",
                                         common + changed + "' --encipher-script"})
    {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(Pack(arguments), 1);
        EXPECT_EQ(Contents(data), packed);
        // Contents, MacOS, the module, Resources and the data folder.
        EXPECT_EQ(Contents(folder / "X.component").size(), packed.size() + 5) << "nothing left beside the package";
        CKvxPlayerProject project;
        EXPECT_TRUE(LoadPlayerPackage(project, module.c_str()));
    }

    // The picture is removed from the source skins but is still in the package. It disappears from
    // there only if the re-pack replaces the skins folder as a whole.
    ASSERT_EQ(::unlink((skins + "/old.png").c_str()), 0);
    ASSERT_EQ(Pack(common + changed + "' --skins '" + skins + "'"), 0);
    const auto repacked = Contents(data);
    EXPECT_EQ(repacked.count("/Skins/old.png"), 0u);
    EXPECT_EQ(repacked.at("/Resources/dsp-scripts/default.cxx"), CScopedTempDirectory::ReadFile(changed));

    // A first pack that fails leaves no package at all.
    folder.MakeDirectory("Y.component/Contents/MacOS");
    const std::string other = LinkModule(folder, "Y.component/Contents/MacOS/Y");
    // The "Resources" folder made on the way may stay, as the expected contents show, but neither
    // a data folder nor a staging folder may remain in it.
    EXPECT_EQ(Pack("--module '" + other + "' --script '" + script + "' --encipher-script"), 1);
    EXPECT_EQ(Contents(folder / "Y.component"),
              (std::map<std::string, std::string>{{"/Contents", "(folder)"},
                                                  {"/Contents/MacOS", "(folder)"},
                                                  {"/Contents/MacOS/Y", "(link)"},
                                                  {"/Contents/Resources", "(folder)"}}));
}

// Asked for help, the packer says what each option does, one line each, and
// succeeds.
TEST(PackageWriter, ThePackerProgramDescribesEveryOptionOnHelp)
{
    std::FILE* pipe = ::popen((std::string(ORRIN_KVX_PACKER) + " --help 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string usage;
    char buffer[512];
    for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        usage.append(buffer, read);
    EXPECT_EQ(::pclose(pipe), 0);
    // The pattern wants two spaces at the start of a line, the option, at least two more spaces
    // and a lower-case letter. An option that is listed without a description therefore fails.
    for (const char* option : {"--module FILE", "--script FILE", "--project FILE", "--skins FOLDER",
                               "--encipher-script", "--help"})
        EXPECT_TRUE(std::regex_search(usage, std::regex("(^|\n)  " + std::string(option) + "  +[a-z]")))
            << option << " in:\n" << usage;
}
#endif

// The staging folders and stepped-aside packages beside the data folder.
std::vector<std::string> StagingFolders(const std::string& data)
{
    // Looks in the folder that holds the data folder for names that begin with ".kvx~". The data
    // path must have no trailing slash, because parent_path would then give the data folder
    // itself.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(data).parent_path()))
        if (entry.path().filename().string().rfind(".kvx~", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// A re-pack killed at any moment, with and without the exchange of two names:
// at random, and right at the swap, 500 times a row, in lanes of their own
// bundle. Each kill stops a packer that packs over and over. After each kill the next load or pack finds the package whole, old
// or new, with the user's presets in it; a pack leaves no staging folder of an
// earlier one.
TEST(PackageWriter, ARepackKilledAtAnyMomentLeavesTheOldOrTheNewPackage)
{
    // Lane n takes the kills n, n + 8, n + 16 and so on, so none is done twice. Of the 500, lanes
    // 0 to 3 take 63 each and lanes 4 to 7 take 62 each: 252 + 248 = 500.
    constexpr int kKills = 500;
    constexpr int kLanes = 8;
    const Orrin::Testing::CScopedTempInMemory inMemory;
    for (const bool exchange : {true, false})
        for (const bool atTheSwap : {false, true})
        {
            SCOPED_TRACE(std::string(exchange ? "exchanged" : "stepped aside") +
                         (atTheSwap ? ", killed at the swap" : ", killed at random"));
            const auto [whole, leftBehind] = Orrin::Testing::InLanes(kLanes, [&](int lane) {
                CPackedBundle bundle;
                const std::string first = CScopedTempDirectory::ReadFile(bundle.scripts + "/default.cxx");
                const std::string second = bundle.folder.WriteFile("second.cxx", "// second\n" + first);
                const std::string firstPath = bundle.folder.WriteFile("first.cxx", first);
                const std::string secondText = CScopedTempDirectory::ReadFile(second);
                std::filesystem::create_directories(bundle.data + "/Presets");
                const std::string preset = bundle.data + "/Presets/mine.preset";
                std::ofstream(preset, std::ios::binary) << "<preset>mine</preset>";
                // The seed is fixed per lane, so the lanes draw different delays while a lane
                // repeats its own sequence in the next run.
                std::mt19937 random(152 + lane);
                int wholeKills = 0;
                int leftBehindPacks = 0;
                for (int kill = lane; kill < kKills; kill += kLanes)
                {
                    // The child writes one byte just before its first pack, and the parent waits
                    // for it, so the random delay counts from the start of packing. The parent
                    // closes its own write end first; otherwise a child that died early would
                    // leave the read waiting forever instead of ending it.
                    int ready[2];
                    if (::pipe(ready) != 0)
                        break;
                    const pid_t packer = ::fork();
                    if (packer == 0)
                    {
                        ::close(ready[0]);
                        g_noExchange = !exchange;
                        g_killAtSwap = atTheSwap;
                        (void)!::write(ready[1], "r", 1);
                        // The child never leaves this loop, so it cannot run on into the checks
                        // meant for the parent. Alternating the two scripts makes each swap
                        // replace one text with the other.
                        for (int i = 0;; ++i)
                            WritePlayerPackage(NamedProject(), bundle.module.c_str(),
                                               (i % 2 == 0 ? second : firstPath).c_str(), nullptr, false, nullptr);
                    }
                    ::close(ready[1]);
                    // This is the failed fork. Leaving the loop early makes the count of whole
                    // packages fall short of 500, so the test fails rather than passing on fewer
                    // kills.
                    if (packer <= 0)
                    {
                        ::close(ready[0]);
                        break;
                    }
                    char byte = 0;
                    const bool running = ::read(ready[0], &byte, 1) == 1;
                    ::close(ready[0]);
                    // For a kill at the swap the parent sends nothing: the child kills itself
                    // inside the replaced rename functions, and the parent only waits for it.
                    if (!atTheSwap && running)
                    {
                        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
                        ::kill(packer, SIGKILL);
                    }
                    int status = 0;
                    if (::waitpid(packer, &status, 0) != packer)
                        break;
                    // Every other kill is found by a load, the rest by a pack.
                    const bool packNext = kill % 2 == 1;
                    const bool found = packNext ? WritePlayerPackage(NamedProject(), bundle.module.c_str(),
                                                                     firstPath.c_str(), nullptr, false, nullptr)
                                                : bundle.Load();
                    // The script is read after the load or pack, not before. A packer killed after
                    // the old package stepped aside may leave nothing under the package's own name
                    // until then.
                    const std::string script = CScopedTempDirectory::ReadFile(bundle.scripts + "/default.cxx");
                    // The load succeeds only when script and project belong together, so a mix of
                    // old and new files is not counted. The script must be one of the two known
                    // texts in full, and the user's preset must have survived the swap.
                    wholeKills += found && bundle.Load() && (script == first || script == secondText) &&
                                          CScopedTempDirectory::ReadFile(preset) == "<preset>mine</preset>"
                                      ? 1
                                      : 0;
                    if (packNext)
                        leftBehindPacks += StagingFolders(bundle.data).empty() ? 0 : 1;
                }
                // The lane's last pack leaves nothing of any earlier one.
                if (!WritePlayerPackage(NamedProject(), bundle.module.c_str(), firstPath.c_str(), nullptr, false,
                                        nullptr) ||
                    !StagingFolders(bundle.data).empty())
                    ++leftBehindPacks;
                return std::make_pair(wholeKills, leftBehindPacks);
            });
            EXPECT_EQ(whole, kKills) << "kills after which the package was whole";
            EXPECT_EQ(leftBehind, 0) << "packs that left a staging folder of an earlier one";
        }
}

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer's runtime stands between the signals of a threaded
// process and of a child forked from one, which then may not end by a stop
// as the system ends them; the other builds check those.
constexpr bool kForkedChildrenChecked = false;
#else
constexpr bool kForkedChildrenChecked = true;
#endif

// A pack stopped with SIGTERM, at random and right at the swap, removes its
// own staging folder before it ends: nothing is left for a later pack to
// clear, and the package is whole. So it does when the packing process runs
// another thread, which the stop may reach instead of the packing one.
TEST(PackageWriter, APackStoppedBySigtermRemovesItsOwnStagingFolder)
{
    constexpr int kStops = 40;
    const Orrin::Testing::CScopedTempInMemory inMemory;
    std::mt19937 random(152);
    struct SRow
    {
        const char* name;
        bool atTheSwap;
        bool anotherThread;
    };
    const SRow rows[] = {
        {"stopped at random", false, false},
        {"stopped at the swap", true, false},
        {"stopped at random, another thread running", false, true},
    };
    for (const SRow& row : rows)
    {
        // The thread sanitizer's runtime stands between a threaded process
        // and its signals: there a stop may never reach the pack.
        if (row.anotherThread && !kForkedChildrenChecked)
            continue;
        SCOPED_TRACE(row.name);
        const bool atTheSwap = row.atTheSwap;
        CPackedBundle bundle;
        const std::string first = CScopedTempDirectory::ReadFile(bundle.scripts + "/default.cxx");
        const std::string second = bundle.folder.WriteFile("second.cxx", "// second\n" + first);
        const std::string secondText = CScopedTempDirectory::ReadFile(second);
        // All three counters have to come out exactly: every packer ended by the signal, none left
        // a staging folder, and every package was whole.
        int stopped = 0;
        int leftBehind = 0;
        int whole = 0;
        for (int stop = 0; stop < kStops; ++stop)
        {
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t packer = ::fork();
            if (packer == 0)
            {
                ::close(ready[0]);
                g_stopAtSwap = atTheSwap;
                // The extra thread does nothing but wait. A signal sent to a process may be
                // delivered to any thread that does not block it, so the stop can arrive in this
                // one while the main thread is in the middle of a pack.
                if (row.anotherThread)
                    std::thread([] {
                        for (;;)
                            ::pause();
                    }).detach();
                (void)!::write(ready[1], "r", 1);
                for (;;)
                    WritePlayerPackage(NamedProject(), bundle.module.c_str(), second.c_str(), nullptr, false, nullptr);
            }
            ::close(ready[1]);
            ASSERT_GT(packer, 0);
            char byte = 0;
            const bool running = ::read(ready[0], &byte, 1) == 1;
            ::close(ready[0]);
            if (!atTheSwap && running)
            {
                ::usleep(std::uniform_int_distribution<useconds_t>(0, 80000)(random));
                ::kill(packer, SIGTERM);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(packer, &status, 0), packer);
            // The packer has to end by SIGTERM itself. One that cleaned up and then exited with a
            // code would not count, since its parent could no longer see that it was stopped.
            stopped += WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? 1 : 0;
            // The folders are counted before anything else touches the bundle, so no later load or
            // pack can have cleared what the stopped packer left.
            leftBehind += StagingFolders(bundle.data).empty() ? 0 : 1;
            const std::string script = CScopedTempDirectory::ReadFile(bundle.scripts + "/default.cxx");
            whole += bundle.Load() && (script == first || script == secondText) ? 1 : 0;
        }
        EXPECT_EQ(stopped, kStops) << "packers that ended by the stop";
        EXPECT_EQ(leftBehind, 0) << "stopped packs that left a staging folder";
        EXPECT_EQ(whole, kStops);
    }
}

// What a pack does with the stops while it runs stays its own: an action the
// program sets meanwhile is kept once the pack is done, and a child the
// program forks without exec ends by a stop as it would have.
TEST(PackageWriter, APackLeavesTheProgramsOwnStopsAndItsForkedChildrenAsTheyWere)
{
    const Orrin::Testing::CScopedTempInMemory inMemory;
    CPackedBundle bundle;
    // The source is the script inside the package, so every pack reads its input from the package
    // that it is about to replace.
    const std::string script = bundle.scripts + "/default.cxx";
    constexpr int kChildren = 20;
    // The scenario runs in a process of its own, because it starts a thread and changes signal
    // actions that would otherwise stay with the test program. It reports through its exit code: 1
    // for a child that outlived its stop, 2 for a lost action, 3 for both.
    const pid_t program = ::fork();
    if (program == 0)
    {
        std::atomic<bool> packing{true};
        std::thread packer([&] {
            while (packing.load())
                WritePlayerPackage(NamedProject(), bundle.module.c_str(), script.c_str(), nullptr, false, nullptr);
        });
        int code = 0;
        // Children forked while packs run, each stopped at once.
        for (int i = 0; i < kChildren; ++i)
        {
            ::usleep(20000);
            // A forked child has only the thread that called fork, so no packing thread exists in
            // it to finish a pack or put signal handling back. Whatever the running pack had set
            // up is inherited, and the stop still has to end the child.
            const pid_t child = ::fork();
            if (child == 0)
            {
                for (;;)
                    ::pause();
            }
            ::usleep(5000);
            ::kill(child, SIGTERM);
            int status = 0;
            pid_t ended = 0;
            // Polls up to 200 times with 10 ms between, about two seconds in all. A child that is
            // still alive then is killed, so a failure is reported in the exit code instead of
            // hanging the test.
            for (int wait = 0; wait < 200 && ended == 0; ++wait, ::usleep(10000))
                ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0)
            {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
            }
            if (kForkedChildrenChecked && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
                code |= 1;
        }
        // An action set while a pack runs.
        struct sigaction own{};
        // The handler does nothing; it is there for its address, which is compared with the action
        // found after the last pack.
        own.sa_handler = [](int) {};
        ::sigemptyset(&own.sa_mask);
        ::sigaction(SIGINT, &own, nullptr);
        // The order matters: the action is set while the packing loop still runs, then the loop is
        // told to end, and the join waits until the last pack has undone its own signal handling.
        // Reading the action any earlier could miss a pack that puts the old one back.
        packing = false;
        packer.join();
        struct sigaction after{};
        ::sigaction(SIGINT, nullptr, &after);
        if (after.sa_handler != own.sa_handler)
            code |= 2;
        ::_exit(code);
    }
    ASSERT_GT(program, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    // The exit code means something only if the process exited by itself, so this is checked
    // before the two bits are read.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "a forked child outlived its stop";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the program's own action was undone when the pack ended";
}

} // namespace
} // namespace PluginsFilters

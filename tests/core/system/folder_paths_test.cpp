/*
 * Checks the functions that turn a module's file name or the user's home into data folders, and
 * the class that finds a module's file from an address. The path functions hand out their text
 * through a pointer that the caller must delete[], so the tests run them through Take and compare
 * plain strings. Tests that touch the disk work below a temporary folder, and those that depend on
 * HOME set it through a scoped variable. The test of relative names also moves the process's
 * current folder and goes back once its cases are done.
 */
#include "core/system/folder_paths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/files/file_functions.h"
#include "core/system/module_info.h"
#include "core/system/standard_folders.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"

namespace Orrin::System {
namespace {

using Testing::CScopedEnvironmentVariable;
using Testing::CScopedTempDirectory;

// Runs a function that hands out a new[] text and returns it as a string
// ("<null>" for none).
template <typename F>
std::string Take(F function)
{
    // Starts as null, so that a function which hands out nothing is told apart from one that hands
    // out an empty text.
    char* text = nullptr;
    function(text);
    // Owns the array from here on; the returned string is built from it before the holder deletes
    // it.
    std::unique_ptr<char[]> holder(text);
    return text ? text : "<null>";
}

TEST(FolderPathsTest, ModuleDataPathFollowsTheBundleLayoutOnlyForContentsMacOS)
{
    struct Case
    {
        const char* module;
        const char* data;
    };
    // Both folder names must match in their exact case: only Contents/MacOS leads to
    // Contents/Resources. Elsewhere the data folder lies beside the module and the extension is
    // dropped, so /opt/plugins/X.so gives /opt/plugins/X data.
    const Case cases[] = {
        {"/Library/X.component/Contents/MacOS/X", "/Library/X.component/Contents/Resources/X data"},
        {"/opt/plugins/X.so", "/opt/plugins/X data"},
        {"/opt/contents/MacOS/X", "/opt/contents/MacOS/X data"},
        {"/opt/Contents/macos/X", "/opt/Contents/macos/X data"},
        {"/opt/MacOS/X", "/opt/MacOS/X data"},
        {"/X", "/X data"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take([&](char*& out) { MakeModuleDataPath(c.module, out); }), c.data) << c.module;
}

// However a host names the module from the folder it runs in, the package
// is the bundle's: the path is made absolute and its folders' links resolved.
TEST(FolderPathsTest, ModuleDataPathIsTheBundlesFromAnyRelativeOrLinkedName)
{
    CScopedTempDirectory temp;
    ASSERT_TRUE(temp.IsValid());
    // Only the bundle's folders are made, not the file X itself, so the result must not depend on
    // the module file being there.
    temp.MakeDirectory("X.component/Contents/MacOS");
    temp.MakeDirectory("elsewhere");
    // The temporary folder may itself be reached through a link, so its resolved path is the base
    // of the expected text.
    const std::string root = ResolvePath(temp.Path());
    // A name that goes through Link gives the expected path only when the link is resolved to the
    // real bundle.
    ASSERT_EQ(::symlink((root + "/X.component").c_str(), (root + "/elsewhere/Link").c_str()), 0);
    const std::string data = root + "/X.component/Contents/Resources/X data";
    const struct
    {
        const char* folder; // the current folder, below the temporary one
        const char* module;
    } cases[] = {
        {"X.component/Contents/MacOS", "X"},
        {"X.component/Contents/MacOS", "./X"},
        {"X.component/Contents", "MacOS/X"},
        {"X.component/Contents/MacOS", "../MacOS/X"},
        {"X.component", "Contents/MacOS/X"},
        {"elsewhere", "Link/Contents/MacOS/X"},
        {"elsewhere", "../X.component/Contents/./MacOS/X"},
    };
    // The current folder belongs to the whole process, so it is kept here and set again after the
    // loop.
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    for (const auto& c : cases)
    {
        // Joined to the absolute root, so a case does not depend on the folder the case before it
        // went to.
        ASSERT_EQ(::chdir((root + "/" + c.folder).c_str()), 0) << c.folder;
        EXPECT_EQ(Take([&](char*& out) { MakeModuleDataPath(c.module, out); }), data)
            << c.module << " from " << c.folder;
    }
    ASSERT_EQ(::chdir(previous), 0);
    // A module outside a bundle keeps its folder beside it.
    EXPECT_EQ(Take([&](char*& out) { MakeModuleDataPath((root + "/elsewhere/X.so").c_str(), out); }),
              root + "/elsewhere/X data");
}

TEST(FolderPathsTest, BuildUserPathSkipsAnEmptySubFolderAndCreatesOnlyWhenAsked)
{
    CScopedTempDirectory temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string base = temp.Path();

    // An empty and a null sub-folder both drop out of the path, giving base/N and not base//N.
    EXPECT_EQ(Take([&](char*& out) { BuildUserPath(base.c_str(), "", "N", out, false); }), base + "/N");
    EXPECT_EQ(Take([&](char*& out) { BuildUserPath(base.c_str(), nullptr, "N", out, false); }), base + "/N");
    EXPECT_FALSE(FileExists((base + "/N").c_str()));

    // Neither M nor N exists yet, so creating has to make both levels.
    EXPECT_EQ(Take([&](char*& out) { BuildUserPath(base.c_str(), "M", "N", out, true); }), base + "/M/N");
    EXPECT_TRUE(IsDirectory((base + "/M/N").c_str()));

    // No base: a relative path, and nothing made in the current directory.
    EXPECT_EQ(Take([&](char*& out) { BuildUserPath(nullptr, "orrin-no-such-folder", "N", out, true); }),
              "orrin-no-such-folder/N");
    EXPECT_FALSE(FileExists("orrin-no-such-folder"));
}

TEST(FolderPathsTest, UserFoldersComeFromHomeAndAreMissingWithoutIt)
{
    CScopedTempDirectory home;
    ASSERT_TRUE(home.IsValid());
    // The functions that end in the module's own folder take no module name, so the expected one
    // is worked out from the running module.
    char* module = nullptr;
    MakeModuleName(CModuleInfo().GetPath(), module);
    const std::string name = module;
    delete[] module;
    {
        CScopedEnvironmentVariable variable("HOME", home.Path().c_str());
        EXPECT_EQ(Take([](char*& out) { GetUserDocumentsDirectory(&out); }), home.Path() + "/Documents");
        EXPECT_EQ(Take([](char*& out) { GetUserLibraryDirectory(&out); }), home.Path() + "/Library");
        EXPECT_EQ(Take([](char*& out) { GetUserPreferencesDirectory(&out); }),
                  home.Path() + "/Library/Preferences");

        // With creation asked for, the whole chain below home must exist afterwards, down to the
        // module's own folder.
        EXPECT_EQ(Take([](char*& out) { GetUserPreferencesPath("M", out, true); }),
                  home.Path() + "/Library/Preferences/M/" + name);
        EXPECT_TRUE(IsDirectory((home.Path() + "/Library/Preferences/M/" + name).c_str()));
        EXPECT_EQ(Take([](char*& out) { GetUserDocumentsPath("M", "P", out, false); }),
                  home.Path() + "/Documents/M/P");
        // Asking for the folder and building a path below it without the create flag have left the
        // disk alone.
        EXPECT_FALSE(FileExists((home.Path() + "/Documents").c_str()));
        EXPECT_EQ(Take([](char*& out) { GetUserDocumentsModulePath(nullptr, out, false); }),
                  home.Path() + "/Documents/" + name);
    }
    // A null and an empty value of HOME must give the same answers: the folder functions hand out
    // nothing, and the path function falls back to the relative M/P.
    for (const char* value : {static_cast<const char*>(nullptr), ""})
    {
        CScopedEnvironmentVariable variable("HOME", value);
        EXPECT_EQ(Take([](char*& out) { GetUserDocumentsDirectory(&out); }), "<null>");
        EXPECT_EQ(Take([](char*& out) { GetUserPreferencesDirectory(&out); }), "<null>");
        EXPECT_EQ(Take([](char*& out) { GetUserDocumentsPath("M", "P", out, true); }), "M/P");
    }
}

TEST(FolderPathsTest, TheThreeProgramFilesFoldersAreTheOneApplicationsFolderWhateverHomeSays)
{
    for (const char* home : {"/home/someone", static_cast<const char*>(nullptr)})
    {
        CScopedEnvironmentVariable variable("HOME", home);
        EXPECT_EQ(Take([](char*& out) { GetProgramFilesDirectory(&out); }), "/opt");
        EXPECT_EQ(Take([](char*& out) { GetProgramFilesX86Directory(&out); }), "/opt");
        EXPECT_EQ(Take([](char*& out) { GetProgramFilesX64Directory(&out); }), "/opt");
    }
}

TEST(ModuleInfoTest, NamesTheFileOfTheModuleHoldingAnAddress)
{
    // readlink writes no terminating zero, so the array starts zeroed and one byte is held back
    // for the end of the text.
    char executable[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);

    // Made without an address it names the test's executable and has a base address, unlike an
    // object after InitForExecutable below.
    CModuleInfo own;
    EXPECT_STREQ(own.GetPath(), executable);
    EXPECT_NE(own.GetBaseAddress(), nullptr);

    // A function of the C math library lies in that library's file.
    const void* function = reinterpret_cast<const void*>(static_cast<double (*)(double)>(&std::cos));
    Dl_info info{};
    // Asking dladdr directly gives the expected path and base, so the test needs no library path
    // of its own.
    ASSERT_NE(::dladdr(function, &info), 0);
    CModuleInfo library(function);
    EXPECT_STREQ(library.GetPath(), info.dli_fname);
    EXPECT_EQ(library.GetBaseAddress(), info.dli_fbase);
    EXPECT_NE(std::string(library.GetPath()), executable);

    // An address on the stack lies in no module: the path falls back to the executable's and the
    // base is the address itself, not null.
    int onTheStack = 0;
    CModuleInfo nowhere(&onTheStack);
    EXPECT_STREQ(nowhere.GetPath(), executable);
    EXPECT_EQ(nowhere.GetBaseAddress(), &onTheStack);

    // The file name is what follows the last "/" of the path.
    EXPECT_STREQ(own.GetFileName(), std::strrchr(executable, '/') + 1);
    EXPECT_STREQ(library.GetFileName(), std::strrchr(info.dli_fname, '/') + 1);

    // Re-describing an object drops what it described before.
    library.InitForExecutable();
    EXPECT_STREQ(library.GetPath(), executable);
    EXPECT_EQ(library.GetBaseAddress(), nullptr);
    // The base was null just before, so the value checked next can only come from this new lookup.
    library.InitFromAddress(function);
    EXPECT_EQ(library.GetBaseAddress(), info.dli_fbase);
}

} // namespace
} // namespace Orrin::System

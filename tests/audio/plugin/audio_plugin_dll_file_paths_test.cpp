/*
 * Checks the paths a plug-in derives from three inputs: the path of its module, the names of its
 * package and the HOME variable. Data paths follow the module, while preferences and user folders
 * lie below HOME and depend on the package names, with fallbacks where names are absent or unfit.
 * The last test covers the configuration object that exists once per process and therefore runs in
 * a child process.
 */
#include "audio/plugin/audio_plugin_dll_file_paths.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "audio/plugin/audio_plugin_config.h"
#include "core/files/file_functions.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CScopedEnvironmentVariable;
using Testing::CScopedTempDirectory;

// Points HOME at a temporary folder, so that the folders made by the paths object land there and
// not in the real home. The order of the members matters: variable reads home.Path() when it is
// built, and it is destroyed before the folder is.
class AudioPluginDllFilePathsTest : public ::testing::Test
{
protected:
    CScopedTempDirectory home;
    CScopedEnvironmentVariable variable{"HOME", home.Path().c_str()};
};

TEST_F(AudioPluginDllFilePathsTest, BundleModuleGivesAllSixteenPaths)
{
    const CPackageInfo package("Maker", "Pack", "Comp");
    // A module in Contents/MacOS finds its data in the neighbouring Contents/Resources, in a
    // folder named after the module file.
    const CAudioPluginDllFilePaths paths(&package, "/Lib/X.component/Contents/MacOS/X");
    const std::string d = "/Lib/X.component/Contents/Resources/X data";
    const std::string h = home.Path();
    // The second half is a std::string, so the comparison below is made on the text and not on the
    // addresses of two character arrays.
    const std::pair<const char*, std::string> expected[] = {
        {paths.GetModelFilePath(), d + "/Model/model.model"},
        {paths.GetSharedModelFilePath(), d + "/Model/shared.model"},
        {paths.GetGlobalModelFilePath(), d + "/Model/global.model"},
        {paths.GetManualFilePath(), d + "/manual.pdf"},
        {paths.GetAboutFilePath(), d + "/About/about.xml"},
        {paths.GetDefaultSkinFilePath(), d + "/Skins/default.xml"},
        {paths.GetDataFolder(), d},
        {paths.GetFactoryPresetsFolder(), d + "/Presets/"},
        {paths.GetFactorySkinsFolder(), d + "/Skins/"},
        {paths.GetLegalFolder(), d + "/Legal/"},
        {paths.GetPreferencesFilePath(), h + "/Library/Preferences/Maker/X/global.pref"},
        {paths.GetPreferencesFolder(), h + "/Library/Preferences/Maker/X/"},
        {paths.GetUserDataFolder(), h + "/Documents/Maker/Pack/Comp/"},
        {paths.GetUserPresetsFolder(), h + "/Documents/Maker/Pack/Comp/Presets/"},
        {paths.GetUserSkinsFolder(), h + "/Documents/Maker/Pack/Comp/Skins/"},
        {paths.GetIdentifier(), "Maker_Pack_Comp"},
    };
    for (const auto& [actual, path] : expected)
        EXPECT_EQ(actual, path);
    // Building the paths object is enough to create these folders. The check after the loop shows
    // that nothing is created on the module's side.
    for (const char* folder : {paths.GetPreferencesFolder(), paths.GetUserPresetsFolder(), paths.GetUserSkinsFolder()})
        EXPECT_TRUE(System::IsDirectory(folder)) << folder;
    EXPECT_FALSE(System::FileExists("/Lib/X.component"));
}

TEST_F(AudioPluginDllFilePathsTest, WithoutUsablePackageNamesTheFallbacksApply)
{
    const std::string h = home.Path();
    // Outside a bundle the data folder lies next to the module, with the extension dropped.
    // Without a package, the module name X takes the place of the package name in the user folder
    // and the component level is left out. The identifier has no such substitute: its empty parts
    // leave just their underscores.
    const CAudioPluginDllFilePaths none(nullptr, "/opt/X.so");
    EXPECT_STREQ(none.GetDataFolder(), "/opt/X data");
    EXPECT_EQ(none.GetPreferencesFolder(), h + "/Library/Preferences/Quenlo Audio/X/");
    EXPECT_EQ(none.GetUserDataFolder(), h + "/Documents/Quenlo Audio/X/");
    EXPECT_STREQ(none.GetIdentifier(), "Quenlo Audio__");

    // Names that would leave the user's folders, or name none, count as absent.
    const CPackageInfo unfit("..", "a/b", ".");
    const CAudioPluginDllFilePaths escaped(&unfit, "/opt/X.so");
    EXPECT_EQ(escaped.GetUserDataFolder(), h + "/Documents/Quenlo Audio/X/");
    EXPECT_EQ(escaped.GetPreferencesFolder(), h + "/Library/Preferences/Quenlo Audio/X/");
    // A backslash makes a name unfit just as a slash does. Each name is judged by itself, so the
    // usable component C is kept below the two fallbacks.
    const CPackageInfo backslash("M\\..", "", "C");
    const CAudioPluginDllFilePaths other(&backslash, "/opt/X.so");
    EXPECT_EQ(other.GetUserDataFolder(), h + "/Documents/Quenlo Audio/X/C/");
}

TEST(AudioPluginDllFilePathsNoHomeTest, WithoutUserFoldersNothingIsPlacedRelatively)
{
    // Takes HOME out of the environment, which is why this test doesn't use the fixture. The user
    // paths must then be empty strings, since a path without its home part would be relative to
    // the current folder.
    CScopedEnvironmentVariable variable("HOME", nullptr);
    const CPackageInfo package("Maker", "Pack", "Comp");
    const CAudioPluginDllFilePaths paths(&package, "/opt/X.so");
    for (const char* path : {paths.GetPreferencesFilePath(), paths.GetPreferencesFolder(), paths.GetUserDataFolder(),
                             paths.GetUserPresetsFolder(), paths.GetUserSkinsFolder()})
        EXPECT_STREQ(path, "");
    EXPECT_STREQ(paths.GetDataFolder(), "/opt/X data");
    EXPECT_STREQ(paths.GetIdentifier(), "Maker_Pack_Comp");
}

using CConfig = TAudioPluginConfig<CAudioPluginDllFilePaths>;
using CInfos = CoreUtilities::TDynamicCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo,
                                                 Containers::IConstVector<DataModel::Objects::IConstParamInfo>>;

// Runs in the child process: the process's only configuration.
bool FirstInstanceWinsAndInitRunsOnce(const char* home)
{
    ::setenv("HOME", home, 1);
    // Two different packages make it visible which call has created the instance. The second
    // GetInstance must return the same object and leave the identifier made from the first
    // package.
    const CPackageInfo first("First", "One", "A");
    const CPackageInfo second("Second", "Two", "B");
    CConfig& config = CConfig::GetInstance(&first);
    if (&CConfig::GetInstance(&second) != &config ||
        std::strcmp(config.GetDataPath().GetIdentifier(), "First_One_A") != 0)
        return false;

    // Two inputs here and four in the next call: if the second Init took effect, the reset below
    // would reach all four items.
    config.Init(CInfos(2), CInfos(0));
    config.Init(CInfos(4), CInfos(0));
    CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting> list(4);
    // 99 marks an item as untouched, as the default channels lie between 0 and 16. After the
    // reset, item 1 must have channel 0 and item 2 must still have 99.
    for (int i = 0; i < 4; ++i)
        list.GetItem(i).SetChannel(99);
    config.GetDefaultSettings().ResetInputCCSettings(list);
    return list.GetItem(1).GetChannel() == 0 && list.GetItem(2).GetChannel() == 99;
}

// The configuration lives once per process: checked in a child process.
TEST(AudioPluginConfigDeathTest, TheFirstGetInstanceWinsAndInitRunsOnce)
{
    CScopedTempDirectory home;
    // The exit code is the only result that comes back from the child, so true becomes 0 and false
    // becomes 1. The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(std::exit(FirstInstanceWinsAndInitRunsOnce(home.Path().c_str()) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Orrin::Audio::Plugin

/*
 * Checks how a plug-in's default settings are built from its parameter lists, changed through
 * setters, and written to and read from an XML preferences file. The fixture gives each test its
 * own temporary folder and a paths object that points into it, and the tests compare the settings
 * with literal values or with the text on disk. In these tests SetParameterInfos comes before the
 * CC lists are read, saved or loaded, because it fixes how many settings there are and what their
 * defaults are.
 */
#include "audio/plugin/audio_plugin_default_settings.h"

#include <dirent.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/scoped_temp_directory.h"
#include "tests/datamodel/objects/capture_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;
using Testing::CEventLog;
using Testing::CScopedTempDirectory;

using CInfos = CoreUtilities::TDynamicCollection<CParamInfo, IConstParamInfo, Containers::IConstVector<IConstParamInfo>>;
using CSettings = CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>;

// Fills in just the three paths these tests need. An empty preferencesFile is a valid argument and
// stands for settings that have nowhere to be stored, as the round-trip test uses it.
class CTestPaths : public CAudioPluginFilePathsBase
{
public:
    CTestPaths(const std::string& dataFolder, const std::string& preferencesFile)
    {
        m_dataFolder.Set(dataFolder.c_str());
        m_defaultSkinFile.Set((dataFolder + "/Skins/default.xml").c_str());
        m_preferencesFile.Set(preferencesFile.c_str());
    }
};

// Parameters p0, p1, ... ranging from -i to 10 + i.
CInfos Infos(int count)
{
    // The collection gets its full size first and its items are then replaced in place. Each
    // parameter has a range of its own, so that a setting can be traced to its parameter: item 3
    // runs from -3 to 13.
    CInfos infos(count);
    for (int i = 0; i < count; ++i)
        infos.GetVector()[i] = CParamInfo(DataModel::Objects::kParamTypeContinuous, "p", nullptr, nullptr, nullptr,
                                          -i, 10.0 + i, 0.0);
    return infos;
}

class AudioPluginDefaultSettingsTest : public ::testing::Test
{
protected:
    // The folders in this path don't exist at first. A test that saves without calling
    // WritePreferences therefore also relies on Save to make them.
    std::string PreferencesFile() const { return temp.Path() + "/Prefs/Maker/X/global.pref"; }
    std::string DataFolder() const { return temp.Path() + "/X data"; }

    // Replaces the file on each call, so a loop over cases can reuse the same path. It has to run
    // before Load, and body supplies everything after the XML declaration.
    void WritePreferences(const std::string& body)
    {
        temp.MakeDirectory("Prefs/Maker/X");
        temp.WriteFile("Prefs/Maker/X/global.pref", "<?xml version=\"1.0\"?>\n" + body);
    }

    // Must stay above paths: members are initialized in the order of declaration, and the
    // initializer of paths calls DataFolder() and PreferencesFile(), which both read temp.
    CScopedTempDirectory temp;
    CTestPaths paths{DataFolder(), PreferencesFile()};
};

TEST_F(AudioPluginDefaultSettingsTest, DefaultCCSettingsRunThroughChannelsFromTheSizeOfTheList)
{
    struct Case
    {
        int inputs;
        int index;
        int channel;
        int number;
    };
    // Up to 127 inputs sit on channel 0 with the index as number. From 128 inputs on they start at
    // channel 1 with 128 numbers per channel, so item 128 of 129 is channel 2, number 0. Item 2047
    // is 15 * 128 + 127, which gives channel 16, number 127, and item 2048 wraps round to channel
    // 1.
    const Case cases[] = {{127, 0, 0, 0}, {127, 126, 0, 126}, {128, 0, 1, 0},    {128, 127, 1, 127},
                          {129, 128, 2, 0}, {2100, 2048, 1, 0}, {2100, 2047, 16, 127}};
    for (const Case& c : cases)
    {
        CAudioPluginDefaultSettings settings(&paths);
        const CInfos inputs = Infos(c.inputs);
        settings.SetParameterInfos(inputs, Infos(0));
        CSettings list(c.inputs);
        settings.GetInputCCSettings(list);
        const IMIDICCSetting& setting = list.GetItem(c.index);
        EXPECT_EQ(setting.GetChannel(), c.channel) << c.inputs << " inputs, item " << c.index;
        EXPECT_EQ(setting.GetNumber(), c.number) << c.inputs << " inputs, item " << c.index;
        EXPECT_TRUE(setting.IsAutomationEnabled());
        EXPECT_FALSE(setting.IsMidiEnabled());
        // The limits come from the parameter's own range, so item 126 must give -126 and 136.
        EXPECT_EQ(setting.GetMin(), -c.index);
        EXPECT_EQ(setting.GetMax(), 10.0 + c.index);
    }

    CAudioPluginDefaultSettings settings(&paths);
    // Both lists are temporaries that are gone after this statement, so the settings have to take
    // what they need during the call. Outputs count from channel 1, number 1, which makes the
    // first channel one short: item 126 has number 127 and item 127 is already channel 2, number
    // 0.
    settings.SetParameterInfos(Infos(0), Infos(129));
    CSettings outputs(129);
    settings.GetOutputCCSettings(outputs);
    EXPECT_EQ(outputs.GetItem(0).GetChannel(), 1);
    EXPECT_EQ(outputs.GetItem(0).GetNumber(), 1);
    EXPECT_EQ(outputs.GetItem(126).GetNumber(), 127);
    EXPECT_EQ(outputs.GetItem(127).GetChannel(), 2);
    EXPECT_EQ(outputs.GetItem(127).GetNumber(), 0);
    EXPECT_FALSE(outputs.GetItem(5).IsAutomationEnabled());
}

TEST_F(AudioPluginDefaultSettingsTest, SavesGlobalSettingsInOrderWithTheSkinRelativeAndNoTemporaryFileLeft)
{
    CAudioPluginDefaultSettings settings(&paths);
    settings.SetParameterInfos(Infos(2), Infos(1));
    // Lies inside the data folder, so the file must hold just the part after it, Skins/dark.xml.
    settings.SetSkinFile((DataFolder() + "/Skins/dark.xml").c_str());
    settings.SetProgramChangeChannel(3);
    ASSERT_TRUE(settings.Save());
    ASSERT_TRUE(settings.Save()) << "a second save replaces the file";

    const std::string xml = CScopedTempDirectory::ReadFile(PreferencesFile());
    // The search for each key starts at the beginning of the text, so a key must not match
    // anything earlier. The last one can't hit the first input item, because that has channel 0.
    const char* keys[] = {"<GlobalSettings",
                          "version=\"4\"",
                          "skinFile=\"Skins/dark.xml\"",
                          "outputRefreshRate=\"50\"",
                          "programChangeChannel=\"3\"",
                          "midiOutForInputParamsEnabled=\"0\"",
                          "<inputCCSettings itemCount=\"2\"",
                          "<item0 channel=\"0\"",
                          "<item1",
                          "<outputCCSettings itemCount=\"1\"",
                          "<item0 channel=\"1\" version=\"3\" number=\"1\""};
    // Holds the position of the key before, which turns the order of the array into the required
    // order in the file.
    size_t previous = 0;
    for (const char* key : keys)
    {
        const size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << key << " in " << xml;
        EXPECT_GE(at, previous) << key << " out of order in " << xml;
        previous = at;
    }

    // Lists what the two saves left in the folder. Names that start with a dot are skipped, which
    // takes out the entries for the folder itself and its parent.
    std::vector<std::string> names;
    DIR* folder = ::opendir((temp.Path() + "/Prefs/Maker/X").c_str());
    ASSERT_NE(folder, nullptr);
    while (dirent* entry = ::readdir(folder))
    {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    EXPECT_EQ(names, std::vector<std::string>{"global.pref"});
}

TEST_F(AudioPluginDefaultSettingsTest, LoadsEachStoredVersionAndKeepsOneSettingPerParameter)
{
    struct Case
    {
        const char* name;
        std::string body;
        bool result;
        double rate;
        int channel;
        bool midiOut;
    };
    // The input list claims five items but contains only item0, and the output list is empty. With
    // three inputs and one output, the load finds one stored setting and must leave the others at
    // their defaults.
    const std::string lists =
        "<inputCCSettings itemCount=\"5\"><item0 channel=\"9\" number=\"42\" midiEnabled=\"1\" version=\"3\" "
        "automationEnabled=\"1\" curve=\"Exp\" min=\"1\" max=\"2\" type=\"CC\"/></inputCCSettings>"
        "<outputCCSettings itemCount=\"0\"/>";
    // Each version reads more of the same attributes. Version 2 ignores the stored rate of 20 and
    // falls back to 33, version 3 takes the rate but not the channel, and version 4 takes both.
    // The last case has a different root element, so the name of the root must not matter.
    const Case cases[] = {
        {"version 2: default rate, channel -1",
         "<GlobalSettings version=\"2\" skinFile=\"Skins/dark.xml\" outputRefreshRate=\"20\" "
         "programChangeChannel=\"5\" midiOutForInputParamsEnabled=\"1\">" + lists + "</GlobalSettings>",
         false, 33.0, -1, true},
        {"version 3: rate read, channel -1",
         "<GlobalSettings version=\"3\" skinFile=\"Skins/dark.xml\" outputRefreshRate=\"20\" "
         "programChangeChannel=\"5\">" + lists + "</GlobalSettings>",
         false, 20.0, -1, false},
        {"version 4: everything read",
         "<Other version=\"4\" skinFile=\"Skins/dark.xml\" outputRefreshRate=\"20\" programChangeChannel=\"5\" "
         "midiOutForInputParamsEnabled=\"1\">" + lists + "</Other>",
         false, 20.0, 5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WritePreferences(c.body);
        CAudioPluginDefaultSettings settings(&paths);
        // 33 differs from the stored 20, and the 7 set next differs from both -1 and 5, so the
        // checks below show which values Load has written.
        settings.SetDefaultOutputRefreshRate(33.0);
        settings.SetProgramChangeChannel(7);
        // Watching starts after the setters, so the log covers Load alone. It must stay empty
        // although Load changes the values.
        CEventLog log;
        log.Watch(settings.GetOutputRefreshRateChangedEventProvider(), "rate");
        log.Watch(settings.GetMIDIOutForInputParamsChangedEventProvider(), "midiOut");
        const CInfos inputs = Infos(3);
        settings.SetParameterInfos(inputs, Infos(1));
        // Item 1 of the two lists is missing: the result fails, the rest stays.
        EXPECT_EQ(settings.Load(), c.result);
        EXPECT_EQ(settings.GetOutputRefreshRate(), c.rate);
        EXPECT_EQ(settings.GetProgramChangeChannel(), c.channel);
        EXPECT_EQ(settings.IsMIDIOutForInputParamsEnabled(), c.midiOut);
        EXPECT_EQ(log.Take(), "");

        // GetSkinFile hands out an array through the pointer, and the caller has to release it
        // with delete[].
        char* skin = nullptr;
        settings.GetSkinFile(skin);
        EXPECT_EQ(std::string(skin), DataFolder() + "/Skins/dark.xml");
        delete[] skin;

        // Larger than the three stored inputs on purpose: item 3 has no parameter behind it and
        // must keep the value it was made with.
        CSettings in(5);
        settings.GetInputCCSettings(in);
        EXPECT_EQ(in.GetItem(0).GetChannel(), 9);
        EXPECT_EQ(in.GetItem(0).GetNumber(), 42);
        EXPECT_EQ(in.GetItem(1).GetNumber(), 1) << "left at its default";
        EXPECT_EQ(in.GetItem(3).GetNumber(), 0) << "no fourth parameter, nothing read into it";
        CSettings out(1);
        settings.GetOutputCCSettings(out);
        EXPECT_EQ(out.GetItem(0).GetChannel(), 1);
    }
}

TEST_F(AudioPluginDefaultSettingsTest, RoundTripsThroughItsFileAndWithoutAPathDoesNothing)
{
    {
        // Lives in a block of its own, so that nothing but the file carries the values over to the
        // second object.
        CAudioPluginDefaultSettings settings(&paths);
        settings.SetParameterInfos(Infos(2), Infos(2));
        CSettings in(2);
        in.GetItem(1).SetChannel(12);
        in.GetItem(1).SetNumber(99);
        in.GetItem(1).SetMidiEnabled(true);
        in.GetItem(1).SetCurve(2);
        settings.SetInputCCSettings(in);
        settings.SetOutputRefreshRate(25.0);
        settings.SetMIDIOutForInputParamsEnabled(true);
        // Outside the data folder, so it has to come back as the same absolute path.
        settings.SetSkinFile("/elsewhere/skin.xml");
        ASSERT_TRUE(settings.Save());
    }
    CAudioPluginDefaultSettings settings(&paths);
    settings.SetParameterInfos(Infos(2), Infos(2));
    // Succeeds here because the saved lists have an item for every parameter, unlike the
    // hand-written lists of the test before.
    EXPECT_TRUE(settings.Load());
    CSettings in(2);
    settings.GetInputCCSettings(in);
    EXPECT_EQ(in.GetItem(1).GetChannel(), 12);
    EXPECT_EQ(in.GetItem(1).GetNumber(), 99);
    EXPECT_TRUE(in.GetItem(1).IsMidiEnabled());
    EXPECT_EQ(in.GetItem(1).GetCurve(), 2);
    EXPECT_EQ(settings.GetOutputRefreshRate(), 25.0);
    EXPECT_TRUE(settings.IsMIDIOutForInputParamsEnabled());
    char* skin = nullptr;
    settings.GetSkinFile(skin);
    EXPECT_STREQ(skin, "/elsewhere/skin.xml");
    delete[] skin;

    // With an empty preferences path both Load and Save report failure, and the failed Load must
    // leave the rate of 10 as it was.
    CTestPaths nowhere(DataFolder(), "");
    CAudioPluginDefaultSettings unsaved(&nowhere);
    unsaved.SetOutputRefreshRate(10.0);
    EXPECT_FALSE(unsaved.Load());
    EXPECT_FALSE(unsaved.Save());
    EXPECT_EQ(unsaved.GetOutputRefreshRate(), 10.0);
}

TEST_F(AudioPluginDefaultSettingsTest, SettersNotifyOnlyRealChangesAndCCListsAfterCopying)
{
    CAudioPluginDefaultSettings settings(&paths);
    settings.SetParameterInfos(Infos(1), Infos(1));
    CEventLog log;
    log.Watch(settings.GetOutputRefreshRateChangedEventProvider(), "rate");
    log.Watch(settings.GetMIDIOutForInputParamsChangedEventProvider(), "midiOut");
    log.Watch(settings.GetInputCCSettingsChangedEventProvider(), "inputs");
    log.Watch(settings.GetOutputCCSettingsChangedEventProvider(), "outputs");
    // 50 is the rate the object starts with, so this is no change. NaN needs a check of its own,
    // since it compares unequal to everything and would otherwise pass as a new value.
    settings.SetOutputRefreshRate(50.0);
    settings.SetOutputRefreshRate(std::nan(""));
    settings.SetMIDIOutForInputParamsEnabled(false);
    settings.SetProgramChangeChannel(4);
    settings.SetSkinFile("x");
    EXPECT_EQ(log.Take(), "");
    settings.SetOutputRefreshRate(30.0);
    settings.SetMIDIOutForInputParamsEnabled(true);
    // A list made by the caller replaces the stored output settings, and the last check reads the
    // 77 back through a second list.
    CSettings list(1);
    list.GetItem(0).SetNumber(77);
    settings.SetOutputCCSettings(list);
    EXPECT_EQ(log.Take(), "rate midiOut outputs");
    CSettings out(1);
    settings.GetOutputCCSettings(out);
    EXPECT_EQ(out.GetItem(0).GetNumber(), 77);
}

TEST_F(AudioPluginDefaultSettingsTest, AStoredSkinFileIsJoinedToTheDataFolderAndNormalized)
{
    // Each .. takes away one folder of the joined path, also beyond the data folder. With a
    // temporary folder /t/u, the third case starts as /t/u/X data/Skins/../../../x.xml and ends as
    // /t/x.xml. An absolute path is not joined but is still normalized.
    const struct
    {
        const char* stored;
        std::string skin;
    } cases[] = {
        {"Skins/../Skins/./dark.xml", DataFolder() + "/Skins/dark.xml"},
        {"../Other/skin.xml", temp.Path() + "/Other/skin.xml"},
        {"Skins/../../../x.xml", temp.Path().substr(0, temp.Path().rfind('/')) + "/x.xml"},
        {"/abs/./skins/s.xml", "/abs/skins/s.xml"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        WritePreferences(std::string("<GlobalSettings version=\"4\" skinFile=\"") + c.stored + "\"/>");
        CAudioPluginDefaultSettings settings(&paths);
        settings.SetParameterInfos(Infos(0), Infos(0));
        // The result is not checked, because these bodies contain no CC lists and only the skin
        // matters.
        settings.Load();
        char* skin = nullptr;
        settings.GetSkinFile(skin);
        // A std::string can't be built from a null pointer, so a missing skin becomes an empty
        // text and shows up as a plain mismatch.
        EXPECT_EQ(std::string(skin ? skin : ""), c.skin);
        delete[] skin;
    }
}

} // namespace
} // namespace Orrin::Audio::Plugin

/*
 * Exercises preset scanning, selection, loading and saving on real files in a temporary directory.
 * The fixture points the settings at a factory and a user folder; files written before Make are
 * found by its first scan, later ones only by a rescan. Presets share one index across both lists,
 * factory ones first, and each folder that holds presets forms a bank. Small GUI classes stand at
 * the end of the load and save path, one to record the context of each state it reads and one to
 * make the saved file large.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/custom_plugin_gui.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/core/files/killed_save.h"
#include "tests/core/scoped_file_size_limit.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/datamodel/objects/capture_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CInputHostParams;
using Testing::COutputHostParams;

// A GUI that notes the context of every state it reads.
class CContextRecordingGUI : public ICustomPluginGUI
{
public:
    // Keeps only a reference, so the vector has to outlive the GUI. The tests declare it before
    // the internals.
    explicit CContextRecordingGUI(std::vector<std::string>& contexts) : m_contexts(contexts) {}
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        // Both the context and its entry may be null. Either case is recorded as an empty string,
        // so each read leaves exactly one entry.
        const char* context = stream.GetContext() ? stream.GetContext()->GetValue("ApplicativeContext") : nullptr;
        m_contexts.push_back(context ? context : "");
        return true;
    }
    void Connect(const IPluginGUIConnections*) override {}
    void BeginStateLoading() override {}
    void EndStateLoading() override {}

private:
    std::vector<std::string>& m_contexts;
};

// A GUI whose state is larger than a page.
class CBulkyGUI : public ICustomPluginGUI
{
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        // 3 * 4096 = 12288 characters, well over the 4096 byte limit under which the test tries to
        // save.
        return stream.WriteString("bulk", std::string(3 * 4096, 'b').c_str());
    }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
    void Connect(const IPluginGUIConnections*) override {}
    void BeginStateLoading() override {}
    void EndStateLoading() override {}
};

class AudioPluginPresetsTest : public Testing::CInternalsTest
{
protected:
    // The folders have to be in the settings before Make, because the internals scan them while
    // they are built.
    void SetUp() override
    {
        factory = temp.MakeDirectory("factory");
        user = temp.MakeDirectory("user");
        settings.GetPaths().SetPresetFolders(factory.c_str(), user.c_str());
    }

    // The path is relative to the temporary directory and so starts with "factory/" or "user/". A
    // bare root element is enough for a preset that is only listed or selected.
    void Preset(const std::string& relative) { temp.WriteFile(relative, "<Preset/>"); }

    // Factory A, B; user C loose, D and E in X.
    std::unique_ptr<CAudioPluginInternalsBase> MakeStandard()
    {
        // Scanning gives A 0, B 1, D 2, E 3 and C 4. The tests below rely on these indices and on
        // the banks 0 (A, B), 1 (D, E) and 2 (C).
        Preset("factory/A.preset");
        Preset("factory/B.preset");
        Preset("user/C.preset");
        temp.MakeDirectory("user/X");
        Preset("user/X/D.preset");
        Preset("user/X/E.preset");
        return Make();
    }

    // Joins both lists in the order of the shared index, so a name's position in the result is its
    // preset index.
    static std::vector<std::string> Names(CAudioPluginInternalsBase& internals)
    {
        std::vector<std::string> names;
        for (int i = 0; i < internals.GetFactoryPresets().GetCount(); ++i)
            names.emplace_back(internals.GetFactoryPresets().GetItem(i).GetName());
        for (int i = 0; i < internals.GetUserPresets().GetCount(); ++i)
            names.emplace_back(internals.GetUserPresets().GetItem(i).GetName());
        return names;
    }

    // The name comes as a new array that the caller frees. It must not be null, so this is for use
    // once a preset is current.
    static std::string Current(CAudioPluginInternalsBase& internals)
    {
        std::unique_ptr<char[]> name(internals.GetCurrentPresetName());
        return name.get();
    }

    Orrin::Testing::CScopedTempDirectory temp;
    std::string factory;
    std::string user;
};

TEST_F(AudioPluginPresetsTest, FactoryPresetsComeFirstThenSubFoldersBeforeLooseFilesEachFolderABank)
{
    auto internals = MakeStandard();
    EXPECT_EQ(Names(*internals), (std::vector<std::string>{"A", "B", "D", "E", "C"}));
    // The loose user files form a bank of their own, 2, after the subfolder's bank 1. Indices
    // outside the list, -1 and 5, have no bank.
    for (auto [index, bank] : std::vector<std::pair<int, int>>{{-1, -1}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, -1}})
        EXPECT_EQ(internals->GetPresetBank(index), bank) << index;
    const auto& top = internals->GetUserPresetsFolder();
    ASSERT_EQ(top.GetSubFolders().GetCount(), 1);
    EXPECT_STREQ(top.GetSubFolders().GetItem(0).GetName(), "X");
    EXPECT_EQ(top.GetSubFolders().GetItem(0).GetItems().GetCount(), 2);
    EXPECT_EQ(top.GetItems().GetCount(), 1);
    // Folder items hold positions in the user list, not shared indices: C comes after D and E, so
    // it is 2 here and 4 in the whole list.
    EXPECT_EQ(top.GetItems().GetItem(0), 2);
}

TEST_F(AudioPluginPresetsTest, NamesSortByTheirStemAndOnlyTheExactExtensionCounts)
{
    Preset("user/Bass 2.preset");
    Preset("user/Bass.preset");
    Preset("user/Pad.PRESET");
    Preset("user/Notes.txt");
    auto internals = Make();
    // Sorting whole file names would put "Bass 2.preset" first, since a space comes before a dot.
    // By stem, "Bass" comes before "Bass 2". The upper-case extension does not count as a preset.
    EXPECT_EQ(Names(*internals), (std::vector<std::string>{"Bass", "Bass 2"}));
}

TEST_F(AudioPluginPresetsTest, AFolderLinkedBackUpIsScannedOnce)
{
    temp.MakeDirectory("user/X");
    Preset("user/X/D.preset");
    // The link leads from user/X back to user. Followed blindly, it would bring the scan to D
    // again and again.
    ASSERT_EQ(::symlink(user.c_str(), (user + "/X/loop").c_str()), 0);
    auto internals = Make();
    EXPECT_EQ(Names(*internals), (std::vector<std::string>{"D"}));
}

TEST_F(AudioPluginPresetsTest, ProgramChangesSelectWithinTheirBankAndRescanTheUserFolder)
{
    auto internals = MakeStandard();
    // Bank 0 holds two presets, so program 2 is just past its end. The next two calls try a bank
    // below and a bank above the valid range of 0 to 2.
    EXPECT_FALSE(internals->SelectPresetByProgramChange(0, 2, 0));
    EXPECT_FALSE(internals->SelectPresetByProgramChange(-1, 0, 0));
    EXPECT_FALSE(internals->SelectPresetByProgramChange(3, 0, 0));
    // A refused selection leaves the state as it was: still no current preset.
    EXPECT_EQ(internals->GetCurrentPresetIndex(), -1);

    Preset("user/F.preset");
    EXPECT_TRUE(internals->SelectPresetByProgramChange(1, 0, 0));
    // The fourth user preset, F, was written after the first scan, so the selection itself must
    // have scanned the folder again.
    EXPECT_EQ(internals->GetUserPresets().GetCount(), 4);
    // Program 0 of bank 1 is D. F is a loose file and sorts behind the subfolder, so D keeps index
    // 2.
    EXPECT_EQ(internals->GetCurrentPresetIndex(), 2);
    EXPECT_EQ(Current(*internals), "D");
    // The selection also updates the bank in the MIDI requests, which applies to a program change
    // that comes without a bank select.
    EXPECT_EQ(internals->GetMIDIRequests().currentBank.load(), 1);
    EXPECT_TRUE(internals->SelectPresetByProgramChange(0, 1, 0));
    EXPECT_EQ(Current(*internals), "B");
}

TEST_F(AudioPluginPresetsTest, StepsWrapTheWholeListOrTheBankAndBankStepsGoToTheFirstPreset)
{
    auto internals = MakeStandard();
    struct SCase
    {
        bool cycle;
        int from;
        int step;
        bool bank;
        // Index in the whole list of five, also when the step stays within a bank.
        int expected;
    };
    // With cycle off a step wraps around the whole list: 4 + 1 gives 0, and a step back from -1
    // gives 4. With cycle on it wraps within the bank: from 3 it returns to 2, and from 4, alone
    // in its bank, it stays. A bank step goes to the first preset of the target bank: 3 leads to
    // 4, 4 wraps to 0, and 0 back leads to 4.
    for (const SCase& c : {SCase{false, 4, 1, false, 0}, SCase{false, 0, -1, false, 4}, SCase{false, -1, -1, false, 4},
                           SCase{false, 1, 1, false, 2}, SCase{true, 3, 1, false, 2}, SCase{true, 2, -1, false, 3},
                           SCase{true, 1, 1, false, 0}, SCase{true, 4, 1, false, 4}, SCase{false, 0, 1, true, 2},
                           SCase{false, 3, 1, true, 4}, SCase{false, 4, 1, true, 0}, SCase{false, 0, -1, true, 4}})
    {
        internals->GetCycleNextPrevPresetInBank().SetValue(c.cycle);
        if (c.bank)
            internals->StepPresetBank(c.from, c.step);
        else
            internals->StepPreset(c.from, c.step);
        EXPECT_EQ(internals->GetCurrentPresetIndex(), c.expected)
            << c.cycle << " " << c.from << " " << c.step << " " << c.bank;
    }
    // The last case's setting must not carry over: the calls below expect wrapping around the
    // whole list.
    internals->GetCycleNextPrevPresetInBank().SetValue(false);
    internals->SelectPreset(4);
    internals->NextPreset();
    EXPECT_EQ(internals->GetCurrentPresetIndex(), 0);
    internals->PreviousPreset();
    EXPECT_EQ(internals->GetCurrentPresetIndex(), 4);
    EXPECT_EQ(Current(*internals), "C");
}

TEST_F(AudioPluginPresetsTest, WithoutPresetsNextPresetOnlyMakesIndexZeroCurrent)
{
    std::vector<std::string> contexts;
    auto internals = Make(Testing::SFilterShape(), CAudioPluginOptions(), "AU", new CContextRecordingGUI(contexts));
    internals->NextPreset();
    // The index moves to 0 although the list is empty, so a current index does not prove that a
    // preset exists.
    EXPECT_EQ(internals->GetCurrentPresetIndex(), 0);
    // No state was read, so nothing was loaded along with the change of index.
    EXPECT_TRUE(contexts.empty());
}

TEST_F(AudioPluginPresetsTest, ASavedDefaultPresetIsWhatInitLoadsWithTheInitContext)
{
    std::vector<std::string> contexts;
    auto internals = Make(Testing::SFilterShape(), CAudioPluginOptions(), "AU", new CContextRecordingGUI(contexts));
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    // Parameters have to be connected for their values to be saved with the preset and set again
    // by Init.
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    EXPECT_EQ(internals->GetDefaultPreset(), nullptr);
    inputs.At(1).SetValue(6.0);
    ASSERT_TRUE(internals->SaveDefaultPreset());
    ASSERT_NE(internals->GetDefaultPreset(), nullptr);
    EXPECT_STREQ(internals->GetDefaultPreset()->GetName(), "Default");

    // Moves the value away from the saved 6 so that the load by Init can be seen.
    inputs.At(1).SetValue(2.0);
    EXPECT_TRUE(internals->Init());
    EXPECT_DOUBLE_EQ(inputs.At(1).GetValue(), 6.0);
    // Exactly one state was read, and its context tells the GUI that it comes from Init and not
    // from a choice of preset.
    EXPECT_EQ(contexts, (std::vector<std::string>{"Init"}));
    EXPECT_EQ(internals->GetCurrentPresetIndex(), 0);

    // Gone again, Init resets every input instead.
    internals->DeleteDefaultPreset();
    EXPECT_EQ(internals->GetDefaultPreset(), nullptr);
    EXPECT_TRUE(internals->Init());
    // Neither the 6 from the deleted preset nor the earlier 2 remains; 1 is the parameter's
    // default.
    EXPECT_DOUBLE_EQ(inputs.At(1).GetValue(), 1.0);
}

TEST_F(AudioPluginPresetsTest, AMissingOrUnreadablePresetFileChangesNothing)
{
    auto internals = MakeStandard();
    // Makes B current first, so that a failed load has an index and a name it could wrongly
    // change.
    internals->SelectPreset(1);
    temp.WriteFile("user/Broken.preset", "not xml <");
    EXPECT_FALSE(internals->LoadPresetFile((user + "/Broken.preset").c_str(), nullptr));
    EXPECT_FALSE(internals->LoadPresetFile((user + "/Missing.preset").c_str(), nullptr));
    EXPECT_EQ(internals->GetCurrentPresetIndex(), 1);
    EXPECT_EQ(Current(*internals), "B");
}

TEST_F(AudioPluginPresetsTest, SubfolderDetectionTurnsOnOnlyForALastDefaultUnderFactory)
{
    struct SCase
    {
        std::vector<std::string> files;
        int mode;
    };
    // The last preset of the scan decides. In the third case Zz comes after "Factory Presets", so
    // the last Default lies in the wrong folder and the mode stays 0.
    const std::vector<SCase> cases = {
        {{"Factory Presets/Default.preset"}, 1},
        {{"Other/Default.preset"}, 0},
        {{"Factory Presets/Default.preset", "Zz/Default.preset"}, 0},
        {{"A.preset"}, 0},
    };
    for (const SCase& c : cases)
    {
        // Each case gets its own factory folder, so files of earlier cases cannot become the last
        // preset of a later one.
        Orrin::Testing::CScopedTempDirectory folders;
        const std::string factoryFolder = folders.MakeDirectory("factory");
        for (const std::string& file : c.files)
        {
            // A file without a slash lies directly in the factory folder and needs no subfolder
            // made for it.
            const size_t slash = file.find('/');
            if (slash != std::string::npos)
                folders.MakeDirectory("factory/" + file.substr(0, slash));
            folders.WriteFile("factory/" + file, "<Preset/>");
        }
        settings.GetPaths().SetPresetFolders(factoryFolder.c_str(), user.c_str());
        auto internals = Make();
        EXPECT_EQ(internals->GetOptions().factoryPresetsSubfolderMode, c.mode) << c.files.front();
        // The detected mode has to reach the options in the GUI record as well, not just those of
        // the internals.
        EXPECT_EQ(internals->GetGUIConnections().options.factoryPresetsSubfolderMode, c.mode);
    }
}

TEST_F(AudioPluginPresetsTest, AFailedSaveReportsFalseYetTakesTheNameAndPathAndRescans)
{
    auto internals = MakeStandard();
    Orrin::Testing::CEventLog log;
    log.Watch(internals->GetPresetChangedEvent(), "changed");
    // Appears only when the user folder is scanned again.
    Preset("user/Late.preset");
    // The folder "Missing" is never created, so the file cannot be written there.
    const std::string unwritable = user + "/Missing/Lead.preset";
    EXPECT_FALSE(internals->SavePresetFile(unwritable.c_str(), nullptr));
    EXPECT_FALSE(std::ifstream(unwritable).good());
    // The name is the stem of the path and is taken over even though the save failed.
    EXPECT_EQ(Current(*internals), "Lead");
    std::unique_ptr<char[]> path(internals->GetCurrentPresetPath());
    EXPECT_EQ(std::string(path.get()), unwritable);
    // The file is not in the scanned list, so there is no index to go with the name.
    EXPECT_EQ(internals->GetCurrentPresetIndex(), -1);
    // The three standard user presets and Late, which shows that the failed save still scanned
    // again.
    EXPECT_EQ(internals->GetUserPresets().GetCount(), 4);
    EXPECT_NE(log.Take().find("changed"), std::string::npos);

    // A state that cannot be written saves nothing either.
    const std::string writable = user + "/Kept.preset";
    // After Shutdown the state can no longer be written, so this save fails although its folder
    // exists.
    internals->Shutdown();
    EXPECT_FALSE(internals->SavePresetFile(writable.c_str(), nullptr));
    EXPECT_FALSE(std::ifstream(writable).good());
    EXPECT_EQ(Current(*internals), "Kept");
}

// A rescan removes what killed saves left in the user's folders once it is a
// minute old, and lists none of it.
TEST_F(AudioPluginPresetsTest, TemporariesOfKilledSavesAreNeverListedAndStaleOnesGo)
{
    auto internals = MakeStandard();
    const std::string stale = Orrin::Testing::LeaveKilledSave(user + "/X/D.preset");
    // The second argument of 0 leaves a file that has only just been written, too young to be
    // removed.
    const std::string fresh = Orrin::Testing::LeaveKilledSave(user + "/C.preset", 0);
    // An empty path does not exist either, so without these checks the test for the removed file
    // could pass with nothing removed.
    ASSERT_FALSE(stale.empty());
    ASSERT_FALSE(fresh.empty());
    internals->RefreshPresets();
    EXPECT_EQ(Names(*internals), (std::vector<std::string>{"A", "B", "D", "E", "C"}));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(fresh));
}

// A save that the disk or a quota cuts short leaves the preset it was saving
// over byte for byte.
TEST_F(AudioPluginPresetsTest, ASaveCutShortByAFileSizeLimitKeepsTheOldPreset)
{
    // The GUI's state is part of the preset file, so this GUI alone takes the file past the limit.
    auto internals = Make(Testing::SFilterShape(), CAudioPluginOptions(), "AU", new CBulkyGUI);
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    const std::string old = "<Preset name=\"kept\" a=\"1\"/>";
    const std::string path = temp.WriteFile("user/Kept.preset", old);
    {
        // The limit applies only in this block. The reads and the second save below must run
        // without it.
        const Orrin::Testing::CScopedFileSizeLimit limit(4096);
        // If the limit did not take hold, the save would succeed and the test would prove nothing
        // about a short write.
        ASSERT_TRUE(limit.IsActive());
        EXPECT_FALSE(internals->SavePresetFile(path.c_str(), nullptr));
    }
    EXPECT_EQ(Orrin::Testing::CScopedTempDirectory::ReadFile(path), old);
    // The interrupted save must not leave anything behind that is listed as a preset.
    EXPECT_EQ(Names(*internals), (std::vector<std::string>{"Kept"}));
    // The same save succeeds once the limit is gone, so the limit was what made the first one
    // fail.
    EXPECT_TRUE(internals->SavePresetFile(path.c_str(), nullptr));
    EXPECT_GT(Orrin::Testing::CScopedTempDirectory::ReadFile(path).size(), 3u * 4096);
}

} // namespace
} // namespace Orrin::Audio::Plugin

// Plug-in folders, the short form of saved plug-in paths, the relocation
// cache and the search for a plug-in whose file moved, against copies of the
// test bundles in temporary folders.
#include "hosting/plugin_folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosting/vst/vst_plugin_relocation.h"
#include "hosting/vst3/vst3_plugin_relocation.h"
#include "tests/hosting/plugin_files_test_support.h"

namespace {

using namespace Orrin::Audio::PluginHost;
using Orrin::Core::CCharString;
using Orrin::DataModel::Objects::CStringList;
using PluginFilesTesting::CTempFolder;
namespace VST = Orrin::Audio::VSTHost;
namespace VST3 = Orrin::Audio::VST3Host;

// Four characters packed with the first in the highest byte, the form in which a VST 2 unique ID
// is written.
constexpr int32_t kGainID = ('G' << 24) | ('a' << 16) | ('i' << 8) | 'n';

// Turns the list into standard strings so that whole lists can be compared, order included, and
// printed on failure.
std::vector<std::string> ToVector(const CStringList& list)
{
    std::vector<std::string> items;
    for (const CCharString& item : list)
        items.emplace_back(item.GetString());
    return items;
}

TEST(PluginFolders, SystemFoldersAndExtensions)
{
    EXPECT_STREQ(GetAUPluginsFolder(), "/Library/Audio/Plug-ins/Components");
    EXPECT_STREQ(GetVSTPluginsFolder(), "/Library/Audio/Plug-ins/VST");
    EXPECT_STREQ(GetVSTPluginsExtension(), "vst");
    EXPECT_STREQ(GetVST3PluginsFolder(), "/Library/Audio/Plug-Ins/VST3");
    EXPECT_STREQ(GetVST3PluginsExtension(), "vst3");

    // The override is shared by the whole process. Passing null brings back the default, which
    // later tests rely on when they expect the system folder.
    SetVSTPluginsFolderForTesting("/tmp/x");
    EXPECT_STREQ(GetVSTPluginsFolder(), "/tmp/x");
    SetVSTPluginsFolderForTesting(nullptr);
    EXPECT_STREQ(GetVSTPluginsFolder(), "/Library/Audio/Plug-ins/VST");
}

TEST(PluginFolders, SavedPathIsRelativeToTheFirstFolderHoldingItWithoutExtension)
{
    const CStringList system{CCharString("/Library/Audio/Plug-ins/VST")};
    // The folders are nested, so "/A/B/Delay.vst" lies in both. The first in the list wins over
    // the closer one, giving "B/Delay" and not "Delay".
    const CStringList two{CCharString("/A"), CCharString("/A/B")};
    // The folder is matched without regard to case and on whole names, so VSTX does not count as
    // being inside VST. A path outside the folders stays absolute. The extension is dropped, but
    // the dot in the folder "x.y" is not taken for one, and backslashes become slashes.
    const struct
    {
        const char* path;
        const CStringList* folders;
        const char* saved;
    } cases[] = {
        {"/Library/Audio/Plug-ins/VST/Sub/Delay.vst", &system, "Sub/Delay"},
        {"/library/audio/PLUG-INS/vst/Sub/Delay.vst", &system, "Sub/Delay"},
        {"/Users/x/Plug/Comp.vst", &system, "/Users/x/Plug/Comp"},
        {"/Users/x.y/Plug/Comp", &system, "/Users/x.y/Plug/Comp"},
        {"/A/B/Delay.vst", &two, "B/Delay"},
        {"C:\\Plug\\Comp.vst", &system, "C:/Plug/Comp"},
        {"/Library/Audio/Plug-ins/VSTX/Delay.vst", &system, "/Library/Audio/Plug-ins/VSTX/Delay"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(MakeSavedPluginPath(c.path, *c.folders), c.saved) << c.path;
}

TEST(PluginFolders, PreferenceTextGivesTheFolderList)
{
    EXPECT_EQ(ToVector(VST::MakeVSTFolderList(";/A;;")), std::vector<std::string>{"/A"});
    // Semicolons separate the folders. Empty pieces are dropped, a trailing slash is cut and
    // doubled slashes become one.
    EXPECT_EQ(ToVector(VST::MakeVSTFolderList("/A/;/B//C")), (std::vector<std::string>{"/A", "/B/C"}));
    EXPECT_EQ(ToVector(VST::MakeVSTFolderList("")), std::vector<std::string>{});
    // Null means that no preference is stored, and this gives the system folder.
    EXPECT_EQ(ToVector(VST::MakeVSTFolderList(nullptr)), std::vector<std::string>{"/Library/Audio/Plug-ins/VST"});
    EXPECT_EQ(ToVector(VST3::MakeVST3FolderList()), std::vector<std::string>{"/Library/Audio/Plug-Ins/VST3"});
}

TEST(PluginFolders, VSTSavedPathResolvesInTheFirstFolderThatHasTheFile)
{
    CTempFolder a, b;
    // An empty directory with the right name is enough, since resolving looks for existence and
    // loads nothing. The first folder lacks it, so the second one answers.
    std::filesystem::create_directories(b / "Sub/Delay.vst");
    const CStringList folders{CCharString(a.Path().c_str()), CCharString(b.Path().c_str())};
    EXPECT_EQ(std::string(VST::ResolveVSTPluginPath("Sub/Delay", folders)), b / "Sub/Delay.vst");
    // In no folder: stays relative.
    EXPECT_STREQ(VST::ResolveVSTPluginPath("Sub/Other", folders), "Sub/Other.vst");
    // An absolute path skips the folder list. It is tidied and given its extension even though no
    // such file was made.
    EXPECT_STREQ(VST::ResolveVSTPluginPath("/X/./Comp", folders), "/X/Comp.vst");
}

TEST(PluginFolders, VST3SavedPathGoesUnderTheVST3Folder)
{
    EXPECT_STREQ(VST3::ResolveVST3PluginPath("Sub/Kit"), "/Library/Audio/Plug-Ins/VST3/Sub/Kit.vst3");
    EXPECT_STREQ(VST3::ResolveVST3PluginPath("/Users/x/Kit"), "/Users/x/Kit.vst3");
    // The reverse of the first line: saving what "Sub/Kit" resolved to gives "Sub/Kit" again.
    EXPECT_STREQ(MakeSavedPluginPath("/Library/Audio/Plug-Ins/VST3/Sub/Kit.vst3", VST3::MakeVST3FolderList()),
                 "Sub/Kit");
}

TEST(PluginFolders, FileNameFilterMinimumAndExtension)
{
    // These values match half the length of the name without extension, rounded down, but not less
    // than 2: Comp 4 / 2 = 2, SuperReverb 11 / 2 = 5, A stays at 2, "Delay II" 8 / 2 = 4.
    const struct
    {
        const char* missing;
        int minimum;
    } minima[] = {{"/x/Comp.vst", 2}, {"/x/SuperReverb.vst", 5}, {"/x/A.vst", 2}, {"/x.d/Delay II.vst3", 4}};
    for (const auto& c : minima)
        EXPECT_EQ(CPluginFileNameFilter(c.missing).GetMinimumCommonPrefix(), c.minimum) << c.missing;

    const CPluginFileNameFilter comp("/old/Comp.vst");
    EXPECT_STREQ(comp.GetFileName(), "Comp.vst");
    EXPECT_STREQ(comp.GetExtension(), ".vst");
    // A candidate must share more than the minimum, not just reach it: against Comp with a minimum
    // of 2, Com shares 3 and passes while Co shares 2 and fails. The extension has to match
    // exactly, case included, so ".VST" and ".vst3" are both refused.
    const struct
    {
        const char* entry;
        bool accepted;
    } entries[] = {{"Comp 2.vst", true}, {"Com.vst", true},    {"Co.vst", false},   {"Comp 2.VST", false},
                   {"Comp 2.vst3", false}, {"Comp 2", false}, {"Xomp 2.vst", false}};
    for (const auto& c : entries)
        EXPECT_EQ(comp.Accepts("/new", c.entry), c.accepted) << c.entry;
}

TEST(RelocationCache, SixtyFiveKeysLeaveSixtyFourTheLeastRecentlyUsedGone)
{
    // With an elasticity of 0 the cache is cut back as soon as it exceeds its maximum of 64.
    CRelocationCache cache(kRelocationCacheSize, 0);
    for (int i = 0; i < 64; ++i)
        cache.Store(CCharString(std::to_string(i).c_str()), CCharString("v"));
    // Used again: no longer the least recently used.
    CCharString value;
    // The lookup counts as a use and moves "0" to the front, which leaves "1" as the oldest entry
    // and the one dropped when "64" is stored.
    EXPECT_TRUE(cache.Lookup(CCharString("0"), value));
    EXPECT_EQ(cache.Size(), 64u);
    cache.Store(CCharString("64"), CCharString("w"));
    EXPECT_EQ(cache.Size(), 64u);
    EXPECT_TRUE(cache.Contains(CCharString("0")));
    EXPECT_FALSE(cache.Contains(CCharString("1")));
    EXPECT_TRUE(cache.Lookup(CCharString("64"), value));
    EXPECT_STREQ(value, "w");
    EXPECT_FALSE(cache.Lookup(CCharString("1"), value));

    // A present key takes the new value without growing the cache.
    cache.Store(CCharString("2"), CCharString("again"));
    EXPECT_EQ(cache.Size(), 64u);
    EXPECT_TRUE(cache.Lookup(CCharString("2"), value));
    EXPECT_STREQ(value, "again");
    EXPECT_EQ(cache.Trim(), 0u);
}

TEST(RelocationCache, ElasticityAndUnboundedTrim)
{
    // Maximum 2 and elasticity 2: the third entry is tolerated, and the fourth brings the cache to
    // 2 + 2 and cuts it back to 2. Trimming thus happens in batches, not on each store.
    Orrin::CoreUtilities::TLRUCache<int, int> elastic(2, 2);
    for (int i = 0; i < 3; ++i)
        elastic.Store(i, i);
    EXPECT_EQ(elastic.Size(), 3u);
    elastic.Store(3, 3);
    // 4 = maximum + elasticity: back to the maximum.
    EXPECT_EQ(elastic.Size(), 2u);
    // A maximum of 0 means no limit, not an empty cache.
    Orrin::CoreUtilities::TLRUCache<int, int> unbounded(0, 0);
    for (int i = 0; i < 100; ++i)
        unbounded.Store(i, i);
    EXPECT_EQ(unbounded.Size(), 100u);
}

TEST(RelocationCache, KeysHashAsFoldedFnv1a)
{
    const CCharString key("/Library/Audio/Plug-ins/VST/Delay.vst");
    const uint64_t h = Orrin::Core::Fnv1a64(key.GetString());
    // The upper half of the 64-bit hash is folded into the lower, so its bits still count where
    // size_t is narrower.
    EXPECT_EQ(Orrin::CoreUtilities::CCharStringHash{}(key), static_cast<size_t>(h ^ (h >> 32)));
    EXPECT_EQ(Orrin::CoreUtilities::CCharStringHash{}(CCharString("")),
              static_cast<size_t>(Orrin::Core::kFnv1a64OffsetBasis ^ (Orrin::Core::kFnv1a64OffsetBasis >> 32)));
}

// Folders a and b are searched in that order; m_gone is not searched and supplies the paths of
// files that do not exist. The relocation cache is shared by the process, and fresh folder names
// for each test keep entries of one test from answering another.
class VSTRelocationTest : public ::testing::Test
{
protected:
    CStringList Folders() const { return CStringList{CCharString(m_a.Path().c_str()), CCharString(m_b.Path().c_str())}; }
    // Returns the new location, or the missing path unchanged when the search fails.
    std::string Find(const std::string& missing, int32_t id = kGainID)
    {
        return VST::FindMissingVSTPlugin(missing.c_str(), Folders(), id).GetString();
    }

    CTempFolder m_a, m_b, m_gone;
};

TEST_F(VSTRelocationTest, FoundByNameInASubfolderAndRemembered)
{
    // A Twin bundle under the wanted file name. The ID 12345 passed below does not belong to it,
    // so a match can come from the name alone.
    const std::string found = m_b.Copy("Twin.vst", "Old/Delay.vst");
    const std::string missing = m_gone / "Delay.vst";
    // By name: the ID is not asked.
    EXPECT_EQ(Find(missing, 12345), found);
    CCharString cached;
    EXPECT_TRUE(VST::GetVSTRelocationCache().Lookup(CCharString(missing.c_str()), cached));
    EXPECT_EQ(std::string(cached.GetString()), found);

    // Read again: the cache answers, so a bundle a new walk would meet
    // first is not taken.
    m_a.Copy("Twin.vst", "New/Delay.vst");
    EXPECT_EQ(Find(missing, 12345), found);

    // The cached bundle vanished: the search runs again and its result
    // replaces the entry.
    std::filesystem::remove_all(m_b / "Old");
    EXPECT_EQ(Find(missing, 12345), m_a / "New/Delay.vst");
    EXPECT_TRUE(VST::GetVSTRelocationCache().Lookup(CCharString(missing.c_str()), cached));
    EXPECT_EQ(std::string(cached.GetString()), m_a / "New/Delay.vst");
}

TEST_F(VSTRelocationTest, RenamedBundleFoundThroughItsUniqueID)
{
    // A decoy in the first folder: its name is close enough to be tried, but its unique ID is not
    // Gain's. The search has to go on into a subfolder of the second folder.
    m_a.Copy("Twin.vst", "Delay 2.vst");
    const std::string renamed = m_b.Copy("Gain.vst", "Sub/Delay II.vst");
    EXPECT_EQ(Find(m_gone / "Delay.vst"), renamed);
}

TEST_F(VSTRelocationTest, OnlyCandidatesSharingEnoughOfTheNameAreLoaded)
{
    // Co.vst holds the wanted plug-in but shares only 2 characters with
    // Comp.vst: were it loaded and asked, it would be taken.
    m_a.Copy("Gain.vst", "Co.vst");
    // This holds the wanted plug-in too, but the upper-case extension keeps it from being a
    // candidate.
    m_a.Copy("Gain.vst", "Comp 2.VST");
    const std::string missing = m_gone / "Comp.vst";
    EXPECT_EQ(Find(missing), missing);
    // A failed search is not remembered, so a bundle installed later can still be found. The last
    // check of this test depends on that: it asks for the same missing path with another ID.
    EXPECT_FALSE(VST::GetVSTRelocationCache().Contains(CCharString(missing.c_str())));

    // Comp 2.vst with another ID is loaded, asked and refused.
    m_b.Copy("Twin.vst", "Comp 2.vst");
    EXPECT_EQ(Find(missing), missing);
    const std::string twin = m_b / "Comp 2.vst";
    EXPECT_EQ(Find(missing, ('T' << 24) | ('w' << 16) | ('i' << 8) | 'n'), twin);
}

TEST_F(VSTRelocationTest, TwoBundlesOfTheSameNameTheFirstInListingOrderWins)
{
    m_a.Copy("Twin.vst", "One/Delay.vst");
    m_a.Copy("Twin.vst", "Two/Delay.vst");
    std::string first;
    // Listing order belongs to the file system and need not be alphabetical, so the expected
    // winner is read from the folder instead of being written down. Both copies match by name,
    // which leaves order as the deciding point.
    for (const auto& entry : std::filesystem::directory_iterator(m_a.Path()))
    {
        first = entry.path().string() + "/Delay.vst";
        break;
    }
    EXPECT_EQ(Find(m_gone / "Delay.vst"), first);
}

TEST(VST3Relocation, FoundThroughTheClassWhateverTheName)
{
    CTempFolder folder, gone;
    // Process-wide, so it is set back to null at the end of the test.
    SetVST3PluginsFolderForTesting(folder.Path().c_str());
    const std::string renamed = folder.Copy("Kit.vst3", "Vendor/Kit Two.vst3");
    folder.Copy("Kit.vst3", "Kit Three.vst3");
    OrrinVST3::TUID bytes;
    std::memset(bytes, 1, sizeof(bytes));
    const VST3::FUID kitClass(bytes);
    // Refilling the buffer with another byte gives an id different from the one the Kit copies are
    // found by.
    std::memset(bytes, 9, sizeof(bytes));
    const VST3::FUID otherClass(bytes);

    const std::string missing = gone / "Kit.vst3";
    // Kit Three.vst3 also holds the class; the walk meets the folder's
    // entries in listing order.
    const std::string result = VST3::FindMissingVST3Plugin(missing.c_str(), kitClass).GetString();
    EXPECT_TRUE(result == renamed || result == folder / "Kit Three.vst3") << result;
    // The right class is not enough on its own: "Other" shares no leading characters with the Kit
    // bundles, so they are not taken and the missing path comes back.
    EXPECT_EQ(std::string(VST3::FindMissingVST3Plugin((gone / "Other.vst3").c_str(), kitClass).GetString()),
              gone / "Other.vst3");
    EXPECT_EQ(std::string(VST3::FindMissingVST3Plugin((gone / "Kit Four.vst3").c_str(), otherClass).GetString()),
              gone / "Kit Four.vst3");
    // By name first.
    const std::string byName = folder.Copy("Kit.vst3", "Deep/Er/Kit Four.vst3");
    // The same call failed above. Now a bundle with exactly the missing name exists two folders
    // down and is taken, although the class asked for is still the other one: a match by name does
    // not check the class.
    EXPECT_EQ(std::string(VST3::FindMissingVST3Plugin((gone / "Kit Four.vst3").c_str(), otherClass).GetString()),
              byName);
    SetVST3PluginsFolderForTesting(nullptr);
}

} // namespace

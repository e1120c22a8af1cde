/*
 * Checks string lists used as lists of folders: splitting a text into normalised paths, picking an
 * item by index, and finding a path or file under one of the folders. The three find functions
 * share one contract: they return the index of the matching folder and rewrite the path passed in,
 * or return -1 and leave the path as it was. Two of the tests search a real temporary folder.
 */
#include "datamodel/objects/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/scoped_temp_directory.h"

using namespace Orrin::DataModel::Objects;
using Orrin::Core::CCharString;
using Orrin::System::CFilePath;
using Orrin::Testing::CScopedTempDirectory;

namespace {

// Copies into std::string so that the checks compare the text and not pointers.
std::vector<std::string> Items(const CStringList& list)
{
    std::vector<std::string> items;
    for (const CCharString& item : list)
        items.emplace_back(item.GetString());
    return items;
}

CStringList List(std::initializer_list<std::string> items)
{
    CStringList list;
    for (const std::string& item : items)
        list.emplace_back(item.c_str());
    return list;
}

} // namespace

TEST(StringListTest, AppendSplitStringNormalizesAndDropsEmptyPieces)
{
    CStringList list = List({"kept"});
    // Traced by piece: the empty one between "a" and "b" is dropped, "x/./y/../z/" becomes "x/z",
    // "." comes to nothing, the backslashes in "C:\dir\" turn into slashes and its last one goes.
    // Two spaces are not empty and stay. With "kept" in front, that makes six items.
    AppendSplitString(list, "a;;b;x/./y/../z/;.;C:\\dir\\;  ;", ';');
    EXPECT_EQ(Items(list), (std::vector<std::string>{"kept", "a", "b", "x/z", "C:/dir", "  "}));
    AppendSplitString(list, nullptr, ';');
    AppendSplitString(list, "", ';');
    EXPECT_EQ(list.size(), 6u);
}

TEST(StringListTest, ItemsFallBackToTheFirst)
{
    const CStringList list = List({"first", "second"});
    EXPECT_STREQ(GetStringListItem(list, 1), "second");
    // An index past the end or below zero gives the first item; only an empty list has nothing to
    // fall back to and gives null.
    EXPECT_STREQ(GetStringListItem(list, 5), "first");
    EXPECT_STREQ(GetStringListItem(list, -1), "first");
    EXPECT_EQ(GetStringListItem(CStringList(), 0), nullptr);
    EXPECT_TRUE(IsStringListEmpty(CStringList()));
    EXPECT_FALSE(IsStringListEmpty(list));
}

TEST(StringListTest, FindExistingPathInListPrefersAFolderAndChecksExistence)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    folder.MakeDirectory("one");
    folder.MakeDirectory("two");
    folder.MakeDirectory("three");
    folder.WriteFile("two/p.preset", "");
    folder.WriteFile("three/p.preset", "");
    const CStringList roots = List({folder / "one", folder / "two", folder / "three"});

    struct Case
    {
        const char* path;
        bool mustExist;
        int preferred;
        int index;
        // Owns its text, since most results are built from the temporary folder's path while the
        // test runs.
        std::string result;
    };
    // Folder "one" lacks the file. Preferring 0 therefore falls through to index 1 when the file
    // must exist, and a preferred index of 9 is out of range and acts like -1. Without the
    // existence check the preferred folder is taken at once and "./sub/../" is folded away. An
    // absolute path is never joined to a folder.
    const Case cases[] = {
        {"p.preset", true, -1, 1, folder / "two/p.preset"},
        {"p.preset", true, 2, 2, folder / "three/p.preset"},
        {"p.preset", true, 0, 1, folder / "two/p.preset"},
        {"p.preset", true, 9, 1, folder / "two/p.preset"},
        {"./sub/../p.preset", false, 0, 0, folder / "one/p.preset"},
        {"missing.preset", true, 1, -1, "missing.preset"},
        {"/abs/p.preset", false, 0, -1, "/abs/p.preset"},
    };
    for (const Case& c : cases)
    {
        CCharString path(c.path);
        EXPECT_EQ(FindExistingPathInList(roots, path, c.mustExist, c.preferred), c.index) << c.path;
        EXPECT_EQ(std::string(path.GetString()), c.result) << c.path;
    }
    // Even without the existence check, an empty list has no folder to give.
    CCharString path("p.preset");
    EXPECT_EQ(FindExistingPathInList(CStringList(), path, false, 0), -1);
}

TEST(StringListTest, FindStringInListMakesThePathRelativeToItsFolder)
{
    const CStringList roots = List({"/Factory/Presets", "/Users/Me/Presets"});
    struct Case
    {
        const char* path;
        int index;
        const char* result;
    };
    // Folders match regardless of letter case. They must also match whole path parts:
    // "/Factory/PresetsX" begins with the text "/Factory/Presets" but is another folder.
    const Case cases[] = {
        {"/users/me/presets/Bank/A.preset", 1, "Bank/A.preset"},
        {"/Factory/Presets/B.preset", 0, "B.preset"},
        {"/Factory/PresetsX/B.preset", -1, "/Factory/PresetsX/B.preset"},
        {"relative.preset", -1, "relative.preset"},
    };
    for (const Case& c : cases)
    {
        CCharString path(c.path);
        EXPECT_EQ(FindStringInList(roots, path), c.index) << c.path;
        EXPECT_STREQ(path.GetString(), c.result) << c.path;
    }
}

TEST(StringListTest, FindFileInListSearchesThePreferredFolderFirst)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    // The bundle sits one level down, so finding it takes a search into subfolders.
    folder.MakeDirectory("system/vendor");
    folder.MakeDirectory("user");
    folder.MakeBundle("system/vendor/Synth.vst3", "Synth", "");
    folder.MakeBundle("user/Synth.vst3", "Synth", "");
    const CStringList roots = List({folder / "system", folder / "user"});

    // The old folder exists in neither root; only the file name decides the match.
    CFilePath path("/old/location/Synth.vst3");
    EXPECT_EQ(FindFileInList(roots, path, -1, false), 0);
    EXPECT_STREQ(path.GetString(), (folder / "system/vendor/Synth.vst3").c_str());

    path = "Synth.vst3";
    // Both roots hold the bundle, so the preferred index alone turns the result from 0 to 1.
    EXPECT_EQ(FindFileInList(roots, path, 1, false), 1);
    EXPECT_STREQ(path.GetString(), (folder / "user/Synth.vst3").c_str());

    path = "Missing.vst3";
    EXPECT_EQ(FindFileInList(roots, path, 0, true), -1);
    EXPECT_STREQ(path.GetString(), "Missing.vst3");
    path = "";
    EXPECT_EQ(FindFileInList(roots, path, 0, true), -1);
}

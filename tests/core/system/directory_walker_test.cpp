/*
 * Walks real temporary folders with a plain and a sorted directory walker and compares the entries
 * they give. Both follow one protocol: First positions the walker, IsEnd is tested before each
 * GetValue or IsDirectory, and Next moves on. The plain walker gives the file system's own order,
 * so its results are sorted before a comparison or used as the reference for ties in the sorted
 * one.
 */
#include "core/system/directory_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/core/scoped_temp_directory.h"

using Orrin::System::CDirectoryWalker;
using Orrin::System::CSortedDirectoryWalker;
using Orrin::Testing::CScopedTempDirectory;

namespace {

// Works for both walker types, as they share method names but are used here without a common base.
// It begins with First, so a walker that has already been run can be passed again. IsEnd has to be
// checked before GetValue, which gives null at the end and must not reach the std::string
// constructor.
template <typename Walker>
std::vector<std::string> Names(Walker& walker)
{
    std::vector<std::string> names;
    for (walker.First(); !walker.IsEnd(); walker.Next())
        names.push_back(walker.GetValue());
    return names;
}

} // namespace

TEST(DirectoryWalkerTest, ListsEveryEntryWithItsDirectoryFlag)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    folder.WriteFile("file", "x");
    folder.MakeDirectory("sub");

    CDirectoryWalker walker(folder.Path().c_str());
    std::vector<std::string> directories;
    std::vector<std::string> names;
    for (walker.First(); !walker.IsEnd(); walker.Next())
    {
        names.push_back(walker.GetValue());
        if (walker.IsDirectory())
            directories.push_back(walker.GetValue());
    }
    // Directory order is unspecified, so both lists are sorted; the dot entries come first because
    // a dot compares below letters.
    std::sort(names.begin(), names.end());
    std::sort(directories.begin(), directories.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "file", "sub"}));
    EXPECT_EQ(directories, (std::vector<std::string>{".", "..", "sub"}));

    // First reads the directory again.
    walker.First();
    EXPECT_FALSE(walker.IsEnd());
    walker.SetEnd();
    EXPECT_TRUE(walker.IsEnd());
    EXPECT_EQ(walker.GetValue(), nullptr);
}

// Walkers hold a position inside their own stream or list: a copy would share
// or dangle it.
static_assert(!std::is_copy_constructible_v<CDirectoryWalker> && !std::is_copy_assignable_v<CDirectoryWalker>);
static_assert(!std::is_copy_constructible_v<CSortedDirectoryWalker> &&
              !std::is_copy_assignable_v<CSortedDirectoryWalker>);

TEST(DirectoryWalkerTest, MissingDirectoryIsAtItsEnd)
{
    // A missing folder is no error at construction: it simply behaves like an empty walk, without
    // even the dot entries.
    CDirectoryWalker walker("/nonexistent-folder-for-orrin");
    walker.First();
    EXPECT_TRUE(walker.IsEnd());
    EXPECT_EQ(walker.GetValue(), nullptr);
    EXPECT_FALSE(walker.IsDirectory());

    CSortedDirectoryWalker sorted("/nonexistent-folder-for-orrin", 0);
    sorted.First();
    EXPECT_TRUE(sorted.IsEnd());
    EXPECT_EQ(sorted.GetValue(), nullptr);
    EXPECT_FALSE(sorted.IsDirectory());
}

TEST(DirectoryWalkerTest, SortsByStemThenShorterStemFirst)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    for (const char* name : {"b.txt", "a.txt", "a.doc", "a", "ab.txt", "x.y", "x"})
        folder.WriteFile(name, "");
    folder.MakeDirectory("d");

    // a.txt and a.doc tie (same stem): they keep the file system's order.
    CDirectoryWalker raw(folder.Path().c_str());
    // The order of the two tied files differs between file systems, so it is taken from a plain
    // walk of the same folder. Nothing may be added to the folder between the two walks.
    std::vector<std::string> tied;
    for (const std::string& name : Names(raw))
        if (name == "a.txt" || name == "a.doc")
            tied.push_back(name);

    CSortedDirectoryWalker walker(folder.Path().c_str(), CSortedDirectoryWalker::kByNameWithoutExtension);
    // A name without extension goes ahead of dotted names with the same stem: a comes before both
    // tied files, and x before x.y. The longer stem ab follows all of the a names.
    const std::vector<std::string> expected = {".", "..", "a", tied[0], tied[1], "ab.txt", "b.txt", "d", "x", "x.y"};
    EXPECT_EQ(Names(walker), expected);

    // Full names leave no ties: a.doc precedes a.txt, and both precede ab.txt because a dot
    // compares below b.
    CSortedDirectoryWalker byName(folder.Path().c_str(), CSortedDirectoryWalker::kByName);
    EXPECT_EQ(Names(byName),
              (std::vector<std::string>{".", "..", "a", "a.doc", "a.txt", "ab.txt", "b.txt", "d", "x", "x.y"}));
    // Checks that the directory flag stays with its entry through sorting.
    for (byName.First(); !byName.IsEnd(); byName.Next())
        EXPECT_EQ(byName.IsDirectory(), std::string(byName.GetValue()) == "d" ||
                                            std::string(byName.GetValue()) == "." ||
                                            std::string(byName.GetValue()) == "..")
            << byName.GetValue();
}

/*
 * Runs CFilePath through tables of input and expected text: normalizing, stepping to the parent,
 * splitting into parts, editing, and converting between relative and absolute. The work is on text
 * alone, and no test creates a file. Several operations normalize as they go, so their results
 * have forward slashes and no doubled separators even when the input had them.
 */
#include "core/files/file_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Orrin::System::CFilePath;

namespace {

// Takes ownership of an array returned by one of the path getters and frees it with delete[]. A
// null result becomes "<null>", so a table can tell a missing name from an empty one.
std::string Take(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

struct PathCase
{
    const char* in;
    const char* out;
};

} // namespace

TEST(FilePathTest, NormalizeDropsDotsDoubledAndTrailingSeparators)
{
    // Each ".." removes the name before it, and one with no name left to remove stays, even at the
    // root: in "/x/../.." the first cancels x and the second remains, giving "/..". A lone "/"
    // becomes empty, while "/a/.." keeps its slash.
    const PathCase cases[] = {
        {"a/./b//c/../d", "a/b/d"},
        {"/x/../..", "/.."},
        {"../a", "../a"},
        {"../..", "../.."},
        {"a/../../b", "../b"},
        {".", ""},
        {"./", ""},
        {"C:\\dir\\file", "C:/dir/file"},
        {"\\\\server\\share\\", "/server/share"},
        {"a/", "a"},
        {"/", ""},
        {"a//b", "a/b"},
        {"/a/b/", "/a/b"},
        {"/a/..", "/"},
        {"x/./y/../z/", "x/z"},
        {"file.name.txt", "file.name.txt"},
        {"", ""},
    };
    for (const PathCase& c : cases)
    {
        CFilePath path(c.in);
        path.Normalize();
        EXPECT_STREQ(path.GetString(), c.out) << c.in;
    }
}

TEST(FilePathTest, GoToParent)
{
    // The path is normalized before its last name is dropped: "/a/b/../c" becomes "/a/c" and then
    // "/a". A single relative name, an empty path or a path ending in ".." gains a further ".."
    // instead.
    const PathCase cases[] = {
        {"/x", "/"},
        {"/x/y", "/x"},
        {"a/b", "a"},
        {"a/b/", "a"},
        {"a\\b\\c", "a/b"},
        {"/a/b/../c", "/a"},
        {"a", "a/.."},
        {"", ".."},
        {"..", "../.."},
        {"../..", "../../.."},
        {"a/./b//", "a"},
    };
    for (const PathCase& c : cases)
    {
        CFilePath path(c.in);
        path.GoToParent();
        EXPECT_STREQ(path.GetString(), c.out) << c.in;
    }
}

TEST(FilePathTest, NameDirectoryAndExtensionParts)
{
    struct Case
    {
        const char* path;
        const char* directory;
        const char* extension;
        const char* fileName;
        const char* stem;
        const char* withoutExtension;
    };
    // The extension runs from the last dot of the whole path, so "a.b/c" has the extension ".b/c"
    // and loses it to become "a". The stem looks at the file name only and stays "c". A trailing
    // separator is skipped when finding the name but counts for the directory: "a/b/" gives "b"
    // and "a/b/".
    const Case cases[] = {
        {"a/b/c.txt", "a/b/", ".txt", "c.txt", "c", "a/b/c"},
        {"a/b/", "a/b/", "", "b", "b", "a/b/"},
        {"a.b/c", "a.b/", ".b/c", "c", "c", "a"},
        {"x.tar.gz", "", ".gz", "x.tar.gz", "x.tar", "x.tar"},
        {"file", "", "", "file", "file", "file"},
        {"/", "/", "", "<null>", "<null>", "/"},
        {"", "", "", "<null>", "<null>", ""},
    };
    for (const Case& c : cases)
    {
        const CFilePath path(c.path);
        EXPECT_EQ(Take(path.GetDirectory()), c.directory) << c.path;
        EXPECT_EQ(Take(path.GetExtension()), c.extension) << c.path;
        EXPECT_EQ(Take(path.GetFileName()), c.fileName) << c.path;
        EXPECT_EQ(Take(path.GetFileNameWithoutExtension()), c.stem) << c.path;
        EXPECT_EQ(Take(path.RemoveExtension()), c.withoutExtension) << c.path;
    }
}

TEST(FilePathTest, EditingOperations)
{
    CFilePath path("dir/preset.xml");
    path.InsertBeforeExtension("_2");
    EXPECT_STREQ(path.GetString(), "dir/preset_2.xml");
    // Without a dot there is no place to insert, and the path stays unchanged.
    CFilePath noDot("dir/preset");
    noDot.InsertBeforeExtension("_2");
    EXPECT_STREQ(noDot.GetString(), "dir/preset");

    // A separator is added only between two parts that lack one. An empty path gets none, since
    // "/x" would be absolute.
    const PathCase appends[] = {{"", "x"}, {"a", "a/x"}, {"a/", "a/x"}, {"/", "/x"}};
    for (const PathCase& c : appends)
    {
        CFilePath joined(c.in);
        joined.AppendComponent("x");
        EXPECT_STREQ(joined.GetString(), c.out) << c.in;
    }

    // An empty path stays empty, because a separator would turn it into the root.
    CFilePath empty;
    empty.EnsureTrailingSeparator();
    EXPECT_STREQ(empty.GetString(), "");
    CFilePath folder("a");
    folder.EnsureTrailingSeparator();
    folder.EnsureTrailingSeparator();
    EXPECT_STREQ(folder.GetString(), "a/");

    EXPECT_TRUE(CFilePath("/a").IsAbsolute());
    EXPECT_FALSE(CFilePath("a/b").IsAbsolute());
    EXPECT_FALSE(CFilePath("").IsAbsolute());
}

TEST(FilePathTest, MakeRelativeIgnoresAsciiCaseOfTheBaseAndKeepsThePathsCase)
{
    struct Case
    {
        const char* path;
        const char* base;
        bool relative;
        const char* result;
    };
    // The base must end where a name ends: "/users/x/doc" is a prefix of
    // "/Users/X/Documents/a.txt" but stops inside a name, so the call answers false. A path equal
    // to its base and an empty base also answer false, and the path then keeps its text.
    const Case cases[] = {
        {"/Users/X/Doc/a.txt", "/users/x/doc", true, "a.txt"},
        {"/Users/X/Doc/Sub/A.txt", "/USERS/x/doc/", true, "Sub/A.txt"},
        {"C:\\Presets\\Bank\\p.preset", "c:/presets", true, "Bank/p.preset"},
        {"/Users/X/Documents/a.txt", "/users/x/doc", false, "/Users/X/Documents/a.txt"},
        {"/Users/X/Doc", "/users/x/doc", false, "/Users/X/Doc"},
        {"/a/b", "/", true, "a/b"},
        {"/a/b", "", false, "/a/b"},
        // Only ASCII letters fold: these UTF-8 bytes must match exactly.
        {"/\xc3\x89t\xc3\xa9/x", "/\xc3\xa9t\xc3\xa9", false, "/\xc3\x89t\xc3\xa9/x"},
    };
    for (const Case& c : cases)
    {
        CFilePath path(c.path);
        EXPECT_EQ(path.MakeRelative(c.base), c.relative) << c.path << " against " << c.base;
        EXPECT_STREQ(path.GetString(), c.result) << c.path;
    }
}

TEST(FilePathTest, MakeAbsolute)
{
    CFilePath relative("b/../c/");
    EXPECT_TRUE(relative.MakeAbsolute("/root/./x/"));
    EXPECT_STREQ(relative.GetString(), "/root/x/c");

    // The joined path is normalized as a whole: no ".." is left to climb out
    // of the base later.
    const struct
    {
        const char* path;
        const char* base;
        const char* result;
    } climbing[] = {
        {"../c", "/root/x", "/root/c"},
        {"../../../etc/passwd", "/home/u/Presets", "/etc/passwd"},
        {"a/../../b/./c", "/root/x/", "/root/b/c"},
        {"../x", "", "../x"},
    };
    // Normalizing does not confine the result to the base: three ".." cancel Presets, u and home,
    // which leaves "/etc/passwd". With an empty base the answer is still true although "../x"
    // stays relative.
    for (const auto& c : climbing)
    {
        CFilePath path(c.path);
        EXPECT_TRUE(path.MakeAbsolute(c.base)) << c.path;
        EXPECT_STREQ(path.GetString(), c.result) << c.path << " against " << c.base;
    }

    // False means that the path was already absolute and the base was not used. The path is
    // normalized all the same.
    CFilePath absolute("/abs//path/");
    EXPECT_FALSE(absolute.MakeAbsolute("/root"));
    EXPECT_STREQ(absolute.GetString(), "/abs/path");
}

/*
 * Runs the file and folder helpers against a real file system: every test builds its own temporary
 * tree, calls a helper and checks both the result and what is on disk afterwards. Symbolic links,
 * link cycles, a FIFO and a read-only folder are put in the way to pin down where copying and
 * searching must stop. IsValid is asserted before anything else, because all paths are built from
 * that folder. Searches return a path the caller has to free, and Found turns it into a string
 * that can be compared.
 */
#include "core/files/file_functions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "tests/core/scoped_temp_directory.h"

using namespace Orrin::System;
using Orrin::Testing::CScopedTempDirectory;

namespace {

// Folds the two outputs of FindFile into one string and takes over the path, which is freed with
// delete[]; call it once per result. A flag that disagrees with the pointer gives a marker text
// that names the mismatch. Callers store the flag in a statement of its own first: within a single
// call the order in which arguments are evaluated is unspecified, so found could be read before
// FindFile has set it.
std::string Found(bool ok, char* found)
{
    std::unique_ptr<char[]> owned(found);
    if (!ok)
        return owned ? "<false with path>" : "<not found>";
    return owned ? owned.get() : "<true without path>";
}

} // namespace

TEST(FileFunctionsTest, ExistenceDirectoryAndPackageTests)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string file = folder.WriteFile("f.txt", "x");
    // Has the extension of a package but is an ordinary folder, so a test of the name alone would
    // wrongly accept it below.
    const std::string plain = folder.MakeDirectory("plain.vst3");
    const std::string bundle = folder.MakeBundle("b.vst3", "b", "");

    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(FileExists((folder / "missing").c_str()));
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_TRUE(IsDirectory(plain.c_str()));
    EXPECT_FALSE(IsDirectory(file.c_str()));
    EXPECT_TRUE(IsPackage(bundle.c_str()));
    EXPECT_FALSE(IsPackage(plain.c_str()));
    EXPECT_FALSE(IsPackage(file.c_str()));
    EXPECT_FALSE(IsPackage((folder / "missing").c_str()));
    EXPECT_TRUE(DeleteFile(file.c_str()));
    // The file is already gone, and deleting something that does not exist counts as failure.
    EXPECT_FALSE(DeleteFile(file.c_str()));
}

TEST(FileFunctionsTest, CreatesDirectoriesRecursively)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    // None of the three levels exists yet, so the first call has to make a and a/b before c.
    const std::string deep = folder / "a/b/c";
    EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));
    EXPECT_TRUE(IsDirectory(deep.c_str()));
    // A folder that is already there counts as success, for the recursive and the plain variant
    // alike.
    EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));
    EXPECT_TRUE(CreateDirectory(deep.c_str()));

    // An existing file counts as existing; a path under a file cannot be made.
    const std::string file = folder.WriteFile("file", "");
    EXPECT_TRUE(CreateDirectoryRecursive(file.c_str()));
    EXPECT_FALSE(CreateDirectoryRecursive((file + "/sub").c_str()));
    for (const char* path : {"", "./", "../", "/"})
        EXPECT_EQ(CreateDirectoryRecursive(path), FileExists(path)) << path;
}

TEST(FileFunctionsTest, CopyFileCopiesBytesAndTruncates)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    // Zero bytes occur from the first position on, so a copy that treated the data as text would
    // stop early. As 7 is odd, the pattern runs through all 256 byte values before it repeats. The
    // size makes a copy in small blocks take several rounds.
    std::string content(200000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    const std::string source = folder.WriteFile("src.bin", content);
    // Longer than the source on purpose: without truncation the last 100000 'z' bytes would remain
    // after the copied content.
    const std::string destination = folder.WriteFile("dst.bin", std::string(300000, 'z'));
    EXPECT_TRUE(CopyFile(source.c_str(), destination.c_str()));
    EXPECT_EQ(CScopedTempDirectory::ReadFile(destination), content);

    const std::string empty = folder.WriteFile("empty", "");
    EXPECT_TRUE(CopyFile(empty.c_str(), (folder / "empty-copy").c_str()));
    // Existence is asserted on its own, so that an empty read cannot pass for a file that was
    // created.
    EXPECT_TRUE(FileExists((folder / "empty-copy").c_str()));
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "empty-copy"), "");

    EXPECT_FALSE(CopyFile((folder / "missing").c_str(), (folder / "out").c_str()));
    // Copying does not make the missing parent folder of the destination.
    EXPECT_FALSE(CopyFile(source.c_str(), (folder / "no-dir/out").c_str()));
}

TEST(FileFunctionsTest, CopyFileIntoExistingWritesOnlyIntoARegularFileItFindsThere)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string content(100000, 'm');
    const std::string source = folder.WriteFile("module.bin", content);

    // Twice as long as the source, so leftover bytes would show if the file were not cut to the
    // new length.
    const std::string existing = folder.WriteFile("existing", std::string(200000, 'z'));
    ::chmod(existing.c_str(), 0600);
    EXPECT_TRUE(CopyFileIntoExisting(source.c_str(), existing.c_str()));
    EXPECT_EQ(CScopedTempDirectory::ReadFile(existing), content);
    struct stat info {};
    ASSERT_EQ(::stat(existing.c_str(), &info), 0);
    // The file is filled in place, so the 0600 set before the copy has to survive it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Never created.
    EXPECT_FALSE(CopyFileIntoExisting(source.c_str(), (folder / "missing").c_str()));
    EXPECT_FALSE(FileExists((folder / "missing").c_str()));

    // A link put where the file was expected is not followed: neither its
    // target nor a file it names but that does not exist is written.
    const std::string target = folder.WriteFile("target", "theirs");
    ASSERT_EQ(::symlink(target.c_str(), (folder / "link").c_str()), 0);
    EXPECT_FALSE(CopyFileIntoExisting(source.c_str(), (folder / "link").c_str()));
    EXPECT_EQ(CScopedTempDirectory::ReadFile(target), "theirs");
    // Creating the file a dangling link names would be the usual effect of opening it with
    // O_CREAT, so the absence of the target is checked as well.
    ASSERT_EQ(::symlink((folder / "dangling").c_str(), (folder / "dangling-link").c_str()), 0);
    EXPECT_FALSE(CopyFileIntoExisting(source.c_str(), (folder / "dangling-link").c_str()));
    EXPECT_FALSE(FileExists((folder / "dangling").c_str()));

    // No folder, and no FIFO (opening one for writing would wait for a reader).
    EXPECT_FALSE(CopyFileIntoExisting(source.c_str(), folder.MakeDirectory("sub").c_str()));
    // A helper that blocked on the FIFO would make this test hang instead of fail.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(CopyFileIntoExisting(source.c_str(), (folder / "fifo").c_str()));

    // A missing source leaves the destination as it was.
    EXPECT_FALSE(CopyFileIntoExisting((folder / "no-source").c_str(), existing.c_str()));
    // Still the bytes of the first successful copy, which shows that a source that cannot be
    // opened is noticed before the destination is truncated.
    EXPECT_EQ(CScopedTempDirectory::ReadFile(existing), content);
}

TEST(FileFunctionsTest, CopyDirectoryCopiesTheTreeOnce)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    folder.MakeDirectory("src/sub/deeper");
    folder.WriteFile("src/top.txt", "top");
    folder.WriteFile("src/sub/deeper/leaf.txt", "leaf");
    folder.MakeDirectory("elsewhere");
    folder.WriteFile("elsewhere/linked.txt", "linked");
    // A linked folder is followed; a link back up the tree is not copied again.
    ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), (folder / "src/link").c_str()), 0);
    // Points from two levels down back to the root of the copy, so following it blindly would
    // never end.
    ASSERT_EQ(::symlink((folder / "src").c_str(), (folder / "src/sub/loop").c_str()), 0);

    // Skipping the loop link is not an error: the call still reports success.
    EXPECT_TRUE(CopyDirectory((folder / "src").c_str(), (folder / "dst").c_str()));
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "dst/top.txt"), "top");
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "dst/sub/deeper/leaf.txt"), "leaf");
    // Reached through dst/link, which stands for the content of a folder that lies outside src.
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "dst/link/linked.txt"), "linked");
    EXPECT_FALSE(FileExists((folder / "dst/sub/loop").c_str()));

    EXPECT_FALSE(CopyDirectory((folder / "missing").c_str(), (folder / "dst2").c_str()));
    // A source that exists but is a file is refused just like a missing one.
    EXPECT_FALSE(CopyDirectory((folder / "src/top.txt").c_str(), (folder / "dst3").c_str()));
}

// The copy of a package's tree keeps each folder's mode, a read-only one
// included, and what it holds.
TEST(FileFunctionsTest, CopyDirectoryKeepsTheModesOfTheFolders)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    folder.MakeDirectory("src/shared/presets");
    folder.MakeDirectory("src/group");
    // The files go in before the modes are set, because 0555 on presets takes away an ordinary
    // owner's right to add entries.
    folder.WriteFile("src/shared/presets/one.xml", "<p/>");
    folder.WriteFile("src/group/two.xml", "<p/>");
    // Paths are relative to src, and the empty name stands for src itself, so the root of the copy
    // is checked too.
    const std::pair<const char*, mode_t> modes[] = {
        {"shared", 0755}, {"shared/presets", 0555}, {"group", 0750}, {"", 0711}};
    for (const auto& [name, mode] : modes)
        ASSERT_EQ(::chmod((folder / ("src/" + std::string(name))).c_str(), mode), 0) << name;
    // The copy can give dst/shared/presets its 0555 only after one.xml is in it; with the mode set
    // first, an ordinary user could not create the file there.
    EXPECT_TRUE(CopyDirectory((folder / "src").c_str(), (folder / "dst").c_str()));
    for (const auto& [name, mode] : modes)
    {
        struct stat status{};
        ASSERT_EQ(::stat((folder / ("dst/" + std::string(name))).c_str(), &status), 0) << name;
        // The wider mask also covers the setuid, setgid and sticky bits. The match must be exact,
        // whereas a plain mkdir is trimmed by the umask: 0755 under a umask of 077 would give
        // 0700.
        EXPECT_EQ(status.st_mode & 07777, mode) << name;
    }
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "dst/shared/presets/one.xml"), "<p/>");
    for (const auto& [name, mode] : modes)
        ::chmod((folder / ("dst/" + std::string(name))).c_str(), 0755);
}

TEST(FileFunctionsTest, CopyDirectoryCopiesAFolderReachedTwiceThroughLinks)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    folder.MakeDirectory("src/a/inner");
    folder.MakeDirectory("src/x");
    folder.MakeDirectory("src/y");
    folder.WriteFile("src/a/inner/f", "f");
    // Makes one folder reachable under two names. Remembering every folder seen during the whole
    // copy would leave b empty, so only folders on the current path down may be skipped.
    ASSERT_EQ(::symlink((folder / "src/a").c_str(), (folder / "src/b").c_str()), 0);
    // Two folders linking to each other: each is copied once below the other,
    // and the link back to the folder being copied ends the descent.
    folder.WriteFile("src/x/x.txt", "x");
    folder.WriteFile("src/y/y.txt", "y");
    ASSERT_EQ(::symlink((folder / "src/y").c_str(), (folder / "src/x/toy").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "src/x").c_str(), (folder / "src/y/tox").c_str()), 0);

    EXPECT_TRUE(CopyDirectory((folder / "src").c_str(), (folder / "dst").c_str()));
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "dst/a/inner/f"), "f");
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "dst/b/inner/f"), "f");
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "dst/x/toy/y.txt"), "y");
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "dst/y/tox/x.txt"), "x");
    // Traced for x: the copy enters x, follows toy into y, and finds that tox leads to x, which is
    // still being copied, so no entry is made. The same holds for y the other way round.
    EXPECT_FALSE(FileExists((folder / "dst/x/toy/tox").c_str()));
    EXPECT_FALSE(FileExists((folder / "dst/y/tox/toy").c_str()));
}

TEST(FileFunctionsTest, CopyDirectoryRefusesADestinationInsideTheSource)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    folder.MakeDirectory("src/sub");
    folder.WriteFile("src/a.txt", "a");
    ASSERT_EQ(::symlink((folder / "src").c_str(), (folder / "alias").c_str()), 0);

    // The five spellings all end up in the source: a direct child, the source itself, a path that
    // leaves sub again through "..", one that enters by the alias link, and one whose parent does
    // not exist yet. Comparing the paths as plain text would miss the alias.
    for (const std::string& destination :
         {folder / "src/copy", folder / "src", folder / "src/sub/../copy2", folder / "alias/copy3",
          folder / "src/new/deeper"})
    {
        EXPECT_FALSE(CopyDirectory((folder / "src").c_str(), destination.c_str())) << destination;
    }
    EXPECT_FALSE(FileExists((folder / "src/copy").c_str()));
    // What was asked for as alias/copy3 would appear here, so this shows that the refusal came
    // before anything was created.
    EXPECT_FALSE(FileExists((folder / "src/copy3").c_str()));

    // A sibling whose name merely starts like the source is fine.
    EXPECT_TRUE(CopyDirectory((folder / "src").c_str(), (folder / "src2").c_str()));
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "src2/a.txt"), "a");
}

TEST(FileFunctionsTest, FindFileSearchesPackagesDepthFirst)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    folder.MakeDirectory("plugins/vendor/deep");
    folder.MakeBundle("plugins/vendor/deep/Synth.vst3", "Synth", "");
    folder.MakeBundle("plugins/Shell.vst3", "Shell", "");
    // Sits inside another package, so it can be found only by a search that enters packages.
    folder.MakeBundle("plugins/Shell.vst3/Contents/Inner.vst3", "Inner", "");
    folder.WriteFile("plugins/Plain.vst3", "a file, never a match");
    // A link back up must not make the search run for ever; a linked folder is searched.
    ASSERT_EQ(::symlink((folder / "plugins").c_str(), (folder / "plugins/vendor/up").c_str()), 0);
    folder.MakeDirectory("linked");
    folder.MakeBundle("linked/Linked.vst3", "Linked", "");
    ASSERT_EQ(::symlink((folder / "linked").c_str(), (folder / "plugins/more").c_str()), 0);

    const std::string root = folder / "plugins";
    char* found = nullptr;
    bool ok = FindFile(root.c_str(), "Synth.vst3", &found, false);
    EXPECT_EQ(Found(ok, found), root + "/vendor/deep/Synth.vst3");

    ok = FindFile(root.c_str(), "Linked.vst3", &found, false);
    // The path keeps the link's name, more, and is not resolved to the linked folder.
    EXPECT_EQ(Found(ok, found), root + "/more/Linked.vst3");

    char stale = 0;
    // Starts as a non-null pointer to a local variable. A failed search must reset it to null, or
    // a caller that frees the result would release memory that was never allocated.
    found = &stale;
    EXPECT_FALSE(FindFile(root.c_str(), "Plain.vst3", &found, true));
    EXPECT_EQ(found, nullptr);

    // Inside a package only when asked.
    ok = FindFile(root.c_str(), "Inner.vst3", &found, false);
    EXPECT_EQ(Found(ok, found), "<not found>");
    ok = FindFile(root.c_str(), "Inner.vst3", &found, true);
    EXPECT_EQ(Found(ok, found), root + "/Shell.vst3/Contents/Inner.vst3");

    // A name that matches nothing drives the search through the whole tree, the vendor/up link
    // included, so this call returns only if the cycle is broken.
    ok = FindFile(root.c_str(), "Missing.vst3", &found, true);
    EXPECT_EQ(Found(ok, found), "<not found>");
}

TEST(FileFunctionsTest, FindFileAsksTheCheckForEveryPackage)
{
    class CCheck : public IFindFileCheck
    {
    public:
        // Receives the containing folder and the package name separately, and its answer alone
        // decides the match. Both texts are copied into strings, so the test does not depend on
        // the pointers after the call.
        bool Check(const char* directory, const char* name) override
        {
            asked += std::string(name) + ";";
            lastDirectory = directory;
            return std::string(name) == wanted;
        }
        std::string wanted;
        std::string asked;
        std::string lastDirectory;
    };

    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    folder.MakeBundle("root/Only.vst3", "Only", "");
    // Must not be offered to the check: asked would then hold a second entry next to "Only.vst3;".
    folder.MakeDirectory("root/notapackage");

    CCheck check;
    check.wanted = "Only.vst3";
    char* found = nullptr;
    // The name is ignored when a check decides.
    const bool ok = FindFile((folder / "root").c_str(), "ignored", &found, false, &check);
    EXPECT_EQ(Found(ok, found), folder / "root/Only.vst3");
    EXPECT_EQ(check.asked, "Only.vst3;");
    EXPECT_EQ(check.lastDirectory, folder / "root");
}

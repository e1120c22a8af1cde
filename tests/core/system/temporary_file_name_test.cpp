/*
 * Points TMPDIR at a scratch folder and checks what CreateTemporaryFileName leaves there: the
 * shape of the path, the type, mode and size of the file, and the result when the folder does not
 * exist.
 */
#include "core/system/temporary_file_name.h"

#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"

namespace Orrin::System {
namespace {

using Testing::CScopedEnvironmentVariable;
using Testing::CScopedTempDirectory;

std::string Create(const char* prefix)
{
    char* path = nullptr;
    if (!CreateTemporaryFileName(prefix, &path))
        return "<false>";
    // The path comes back as an array the caller must free with delete[]; the returned string is
    // copied from it before holder releases it.
    std::unique_ptr<char[]> holder(path);
    return path;
}

TEST(TemporaryFileNameTest, CreatesAPrivateEmptyFileWithTheSixteenCharactersReplaced)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    // With and without the separator at the end of the folder.
    for (const std::string& tmp : {folder.Path(), folder.Path() + "/"})
    {
        CScopedEnvironmentVariable environment("TMPDIR", tmp.c_str());
        const std::string first = Create("Kvx");
        const std::string second = Create("Kvx");
        for (const std::string& path : {first, second})
        {
            // A slash at the end of TMPDIR must not add a second separator, so both forms give the
            // same length.
            ASSERT_EQ(path.size(), folder.Path().size() + 1 + 3 + 16) << path;
            EXPECT_EQ(path.substr(0, folder.Path().size() + 4), folder.Path() + "/Kvx") << path;
            const std::string replaced = path.substr(path.size() - 16);
            int xs = 0;
            for (const char c : replaced)
            {
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << path;
                // A replaced character may happen to be X again, so only sixteen of them count as
                // an untouched template.
                xs += c == 'X';
            }
            EXPECT_LT(xs, 16) << path;

            struct stat info {};
            ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_EQ(info.st_size, 0);
        }
        EXPECT_NE(first, second);
    }
}

TEST(TemporaryFileNameTest, FailsWithoutAFolderToCreateIn)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    CScopedEnvironmentVariable environment("TMPDIR", (folder / "missing").c_str());
    // Starting from a known non-null address shows that a failed call leaves the output alone; a
    // null start could not tell that from being cleared.
    char* path = reinterpret_cast<char*>(&folder);
    EXPECT_FALSE(CreateTemporaryFileName("Kvx", &path));
    EXPECT_EQ(path, reinterpret_cast<char*>(&folder));
}

} // namespace
} // namespace Orrin::System

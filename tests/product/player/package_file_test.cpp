/*
 * Holds the two readers of package files, the digest and the deciphering one, to the same rules
 * and the same failure text. A table of adapters gives both one signature, so each test can run
 * the same files through either. A failure text is expected when a file cannot be read, and an
 * empty one when it was read but its content is bad.
 */
#include "product/player/package_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "product/player/deciphered_file.h"
#include "product/player/md5_digest.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/product/player/unreadable_file.h"

namespace PluginsFilters {
namespace {

using Orrin::Core::CCharString;
using Orrin::Testing::CScopedTempDirectory;
using Testing::CScopedUnreadableFile;

constexpr const char* kKeyText = "00112233445566778899AABBCCDDEEFF";

// The two readers of package files, each with its bound.
struct SReader
{
    const char* name;
    // The largest size the reader accepts, in bytes; the tests derive both the oversized file and
    // the expected message from it.
    int64_t maxSize;
    std::function<bool(const std::string&, CCharString&)> read;
};

// Built at the first call and shared by the tests. The adapters hide one difference: DigestFile
// fills the failure it is given, while CDecipheredFile keeps its own.
const std::vector<SReader>& Readers()
{
    static const std::vector<SReader> readers = {
        {"DigestFile", kMaxDigestedFileSize,
         [](const std::string& path, CCharString& failure) {
             uint8_t digest[kMD5DigestSize];
             return DigestFile(path.c_str(), digest, &failure);
         }},
        {"CDecipheredFile", kMaxDecipheredFileSize,
         [](const std::string& path, CCharString& failure) {
             CDecipheredFile file;
             const bool read = file.Read(path.c_str(), kKeyText);
             // The reader ends with this function, so its reason has to be handed over before the
             // return. This happens after a success too.
             failure.Set(file.GetFailure());
             return read;
         }},
    };
    return readers;
}

// Both readers must word a refusal alike, with the full path in quotes, so one helper serves for
// the two.
std::string Expected(const std::string& path, const std::string& reason)
{
    return "cannot read \"" + path + "\": " + reason;
}

// What a downloaded package may hold in place of a file. Each is refused at
// once: before, a FIFO made the open wait for a writer and /dev/zero made the
// read go on for ever, and with them the load of the plug-in.
TEST(PackageFiles, OnlyRegularFilesOfBoundedSizeAreReadAndEveryRefusalSaysWhy)
{
    // Each entry puts something at the given path and names the reason expected for it. The link
    // to itself and the missing file are refused by the system when the path is resolved, so their
    // reasons are the system's own error texts.
    const struct
    {
        const char* what;
        std::function<bool(const std::string& path, int64_t maxSize)> make;
        const char* reason; // null: "larger than <bound> bytes"
    } cases[] = {
        {"a FIFO without a writer", [](const std::string& path, int64_t) { return ::mkfifo(path.c_str(), 0600) == 0; },
         "not a regular file"},
        {"a link to /dev/zero",
         [](const std::string& path, int64_t) { return ::symlink("/dev/zero", path.c_str()) == 0; },
         "not a regular file"},
        {"a folder", [](const std::string& path, int64_t) { return ::mkdir(path.c_str(), 0700) == 0; },
         "not a regular file"},
        {"a link to itself",
         [](const std::string& path, int64_t) { return ::symlink(path.c_str(), path.c_str()) == 0; },
         "Too many levels of symbolic links"},
        {"nothing", [](const std::string&, int64_t) { return true; }, "No such file or directory"},
        {"a sparse file one byte over the bound",
         [](const std::string& path, int64_t maxSize) {
             // Creates an empty file, which truncate then lengthens without writing data, so even
             // a large bound costs hardly any disk space. One byte over is the smallest size that
             // must be refused.
             std::ofstream{path};
             return ::truncate(path.c_str(), maxSize + 1) == 0;
         },
         nullptr},
    };
    for (const SReader& reader : Readers())
        for (const auto& entry : cases)
        {
            SCOPED_TRACE(std::string(reader.name) + " on " + entry.what);
            // Every case uses the same file name, so each needs a fresh folder: mkfifo, mkdir and
            // symlink fail if the name is taken.
            CScopedTempDirectory folder;
            const std::string path = folder / "file";
            ASSERT_TRUE(entry.make(path, reader.maxSize));
            CCharString failure;
            EXPECT_FALSE(reader.read(path, failure));
            const std::string reason =
                entry.reason ? entry.reason : "larger than " + std::to_string(reader.maxSize) + " bytes";
            EXPECT_STREQ(failure.GetString(), Expected(path, reason).c_str());
        }
}

TEST(PackageFiles, AFileTheUserMayNotReadIsReportedWithThePermission)
{
    for (const SReader& reader : Readers())
    {
        SCOPED_TRACE(reader.name);
        CScopedTempDirectory folder;
        folder.MakeDirectory("Resources");
        const std::string path = folder.WriteFile("Resources/plugin.dat", std::string(32, 'x'));
        CCharString failure;
        {
            // The read has to happen while this guard lives, hence the inner block. The failure
            // text is declared outside it so that it can be checked afterwards.
            const CScopedUnreadableFile unreadable(folder.Path(), "Resources/plugin.dat");
            EXPECT_FALSE(reader.read(path, failure));
        }
        EXPECT_STREQ(failure.GetString(), Expected(path, "Permission denied").c_str());
    }
}

TEST(PackageFiles, LinksToRegularFilesReadAndBadContentIsNoFailureToRead)
{
    CScopedTempDirectory folder;
    const std::string target = folder.WriteFile("target", std::string(3000, 'q'));
    const std::string link = folder / "link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    uint8_t direct[kMD5DigestSize];
    uint8_t linked[kMD5DigestSize];
    CCharString failure;
    ASSERT_TRUE(DigestFile(target.c_str(), direct, &failure));
    ASSERT_TRUE(DigestFile(link.c_str(), linked, &failure));
    // Building the strings from ranges compares every byte of the digests; a zero byte does not
    // end them early.
    EXPECT_EQ(std::string(direct, direct + kMD5DigestSize), std::string(linked, linked + kMD5DigestSize));
    // Both digests were given the same failure object, so this covers the direct read and the one
    // through the link.
    EXPECT_STREQ(failure.GetString(), "");

    // 3000 bytes are no whole number of cipher blocks: the file was read, its
    // content is what fails.
    CDecipheredFile file;
    // 3000 = 187 * 16 + 8, so the last block is incomplete. The false result with an empty failure
    // is how a caller tells bad content from a file that could not be read.
    EXPECT_FALSE(file.Read(link.c_str(), kKeyText));
    EXPECT_STREQ(file.GetFailure(), "");
}

} // namespace
} // namespace PluginsFilters

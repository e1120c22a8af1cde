/*
 * Checks the MD5 digest against published values, then uses the in-memory digest as the reference
 * for the one that reads a file. Digests are compared as lower-case hex text, so a failed check
 * prints readable digits instead of raw bytes.
 */
#include "product/player/md5_digest.h"

#include <cctype>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/text/hex_encode.h"
#include "tests/core/scoped_temp_directory.h"

namespace PluginsFilters {
namespace {

// Two digits per byte plus the terminator fill the buffer, and the zeroed array ends the text.
// Lowering the letters makes the comparison independent of the case the encoder writes.
std::string Hex(const uint8_t digest[kMD5DigestSize])
{
    char text[2 * kMD5DigestSize + 1] = {};
    Orrin::Core::HexEncodeInto(text, digest, kMD5DigestSize);
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(c));
    return lower;
}

// The test suite of RFC 1321.
const struct
{
    const char* message;
    const char* digest;
} kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5Digest, GivesTheDigestsOfTheStandardsSuite)
{
    for (const auto& entry : kSuite)
    {
        CMD5Digest md5;
        // Fed in two pieces: the digest does not depend on how data arrives.
        const size_t half = std::strlen(entry.message) / 2;
        // For "a" the half is 0, so this call gets no bytes and must change nothing. The
        // 80-character message goes in as 40 and 40, so the second call crosses the 64-byte block
        // of MD5.
        md5.Update(entry.message, half);
        md5.Update(entry.message + half, std::strlen(entry.message) - half);
        uint8_t digest[kMD5DigestSize];
        ASSERT_TRUE(md5.Final(digest));
        EXPECT_EQ(Hex(digest), entry.digest) << '"' << entry.message << '"';
    }
}

TEST(MD5Digest, DigestsWholeFilesAcrossReadBlocks)
{
    Orrin::Testing::CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    // 3000 bytes: two whole reads of 1024 and a short one.
    const std::string content(3000, 'q');
    const std::string path = folder.WriteFile("file", content);

    CMD5Digest md5;
    md5.Update(content.data(), content.size());
    uint8_t expected[kMD5DigestSize];
    ASSERT_TRUE(md5.Final(expected));
    uint8_t digest[kMD5DigestSize];
    ASSERT_TRUE(DigestFile(path.c_str(), digest));
    EXPECT_EQ(Hex(digest), Hex(expected));

    // A path that cannot be opened and a null path both answer false.
    EXPECT_FALSE(DigestFile((folder.Path() + "/missing").c_str(), digest));
    EXPECT_FALSE(DigestFile(nullptr, digest));
}

} // namespace
} // namespace PluginsFilters

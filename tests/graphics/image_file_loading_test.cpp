/*
 * Checks that LoadImageFile picks a reader by the file name's extension, and that the size read
 * from a JPEG header agrees with the decoded picture. Fixtures, some with altered bytes, are
 * written into temporary folders under chosen names. LoadWith runs one loader on such a path and
 * turns the bitmap context it returns into a plain Result for the tests to compare. The last tests
 * cover oversized files, missing files and empty paths.
 */
#include "graphics/image_file_loading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "graphics/core_graphics_utilities.h"
#include "graphics/svg_bitmap.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/graphics/image_test_support.h"

namespace Orrin::Graphics {
namespace {

using Testing::CopyFixture;

// transparent starts as true, so a false after a load shows that the loader wrote the flag. The
// other fields keep their defaults when the load fails.
struct Result
{
    bool loaded = false;
    bool transparent = true;
    Core::C2DSize size;
    uint32_t firstWord = 0;
};

Result LoadWith(CGContextRef (*loader)(const char*, bool*), const std::string& path)
{
    Result result;
    CGContextRef context = loader(path.c_str(), &result.transparent);
    if (!context)
        return result;
    result.loaded = true;
    result.size = GetNativeBitmapSize(context);
    result.firstWord = *static_cast<const uint32_t*>(GetNativeBitmapData(context));
    // The caller owns the context, and its pixels go with it, so the size and the first word are
    // copied out before the release.
    CGContextRelease(context);
    return result;
}

// A PNG whose only pixel is red at alpha 128 tells the readers apart: ours
// reports its transparency, the platform's reports every image opaque.
TEST(ImageFileLoadingTest, TheExtensionInAnyCaseChoosesTheReader)
{
    Orrin::Testing::CScopedTempDirectory directory;
    ASSERT_TRUE(directory.IsValid());
    // The same PNG bytes are stored under each name, so a different flag can come only from the
    // choice of reader. half.JPG still loads because the platform reader goes by content.
    const struct
    {
        const char* name;
        bool transparent;
    } cases[] = {
        {"half.png", true},
        {"half.PNG", true},
        {"half.JPG", false},
        {"half", false},
        {"half.tiff", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Result result =
            LoadWith(LoadImageFile, CopyFixture(directory, "graphics/images/rgba_half_red.png", c.name));
        ASSERT_TRUE(result.loaded);
        EXPECT_EQ(result.transparent, c.transparent);
        EXPECT_EQ(result.size, Core::C2DSize(1, 1));
        // Premultiplied: red 255 at alpha 128 is stored as 128, so alpha and red are both 0x80.
        // The word is the same even from the reader that reports the image opaque.
        EXPECT_EQ(result.firstWord, 0x80800000u);
    }

    // Rasterised at scale 1, as the SVG reader does.
    const std::string svg = Orrin::Testing::FixturePath("graphics/svg/covered.svg");
    CGContextRef expected = LoadSVGFileBitmap(svg.c_str(), nullptr, 1.0);
    ASSERT_NE(expected, nullptr);
    const Result vector = LoadWith(LoadImageFile, CopyFixture(directory, "graphics/svg/covered.svg", "a.SVG"));
    EXPECT_TRUE(vector.loaded);
    EXPECT_EQ(vector.size, GetNativeBitmapSize(expected));
    CGContextRelease(expected);
}

TEST(ImageFileLoadingTest, ThePlatformReaderReadsJpegAsOpaque)
{
    const Result result = LoadWith(LoadPlatformImageFile, Testing::ImageFixture("blue_4x3.jpg"));
    ASSERT_TRUE(result.loaded);
    EXPECT_FALSE(result.transparent);
    EXPECT_EQ(result.size, Core::C2DSize(4, 3));
    EXPECT_EQ(result.firstWord >> 24, 0xFFu);
    // Top-down like every bitmap context: rows stay top first in memory.
    EXPECT_NEAR(int((result.firstWord >> 16) & 0xFF), 0x33, 3);
    // JPEG is lossy, so a level may be off by up to 3. Blue sits in the low byte of the word.
    EXPECT_NEAR(int(result.firstWord & 0xFF), 0xCC, 3);
}

TEST(ImageFileLoadingTest, TheJpegSizeReadAheadIsTheSizeTheDecoderSees)
{
    // The fixture's markers after its APP0 segment, which ends at byte 20,
    // changed in ways the decoder reads past.
    const Orrin::Testing::CScopedTempDirectory folder;
    std::ifstream in(Testing::ImageFixture("blue_4x3.jpg"), std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The start marker and the APP0 marker take 4 bytes; the big-endian length that follows counts
    // itself, so 4 + 16 = 20. The uint8_t casts keep a signed char from spreading its sign into
    // the sum.
    const size_t afterApp0 = 4 + ((size_t(uint8_t(original[4])) << 8) | uint8_t(original[5]));
    const struct
    {
        const char* name;
        std::string inserted;
    } cases[] = {
        {"nothing", ""},
        {"a stray byte", std::string(1, '\0')},
        {"a restart marker", "\xFF\xD0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const bool large : {false, true})
        {
            std::string bytes = original;
            bytes.insert(afterApp0, c.inserted);
            if (large)
            {
                // The frame header's height and width.
                const size_t frame = bytes.find("\xFF\xC0", afterApp0);
                // Without this check npos + 5 would wrap to 4 and overwrite the APP0 length. Past
                // the marker come 2 bytes of length and 1 of precision, so the height starts at 5:
                // 0x0640 is 1600 and 0x9C40 is 40000.
                ASSERT_NE(frame, std::string::npos);
                bytes.replace(frame + 5, 4, std::string("\x06\x40\x9C\x40", 4));
            }
            const std::string path = folder / (std::string(large ? "large" : "small") + ".jpg");
            // The temporary stream closes at the end of this statement, so the file is complete
            // before it is read. Later cases overwrite the same two files.
            std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            size_t width = 0, height = 0;
            ASSERT_TRUE(ReadImageFileSize(path.c_str(), width, height));
            EXPECT_EQ(width, large ? 40000u : 4u);
            EXPECT_EQ(height, large ? 1600u : 3u);
            if (!large)
            {
                // Only the unpatched size is decoded; the large one exists in the header alone,
                // with pixel data for 4 × 3.
                const Result decoded = LoadWith(LoadPlatformImageFile, path);
                ASSERT_TRUE(decoded.loaded);
                EXPECT_EQ(decoded.size, Core::C2DSize(int(width), int(height)));
            }
        }
    }
}

// The platform's reader takes a file whole before it looks at it: a picture
// followed by gigabytes, or gigabytes of nothing, filled the memory twice.
TEST(ImageFileLoadingTest, AFileLargerThanThePlatformReaderTakesIsNotRead)
{
    Orrin::Testing::CScopedTempDirectory folder;
    std::ifstream fixture(Testing::ImageFixture("blue_4x3.jpg"), std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(jpeg.empty());
    // The first two rows sit on either side of the limit: exactly the limit loads, one byte more
    // does not.
    const struct
    {
        const char* name;
        bool picture;
        uint64_t size;
        bool loaded;
    } rows[] = {
        {"padded.jpg", true, kMaxPlatformImageFileBytes, true},
        {"padded_past.jpg", true, kMaxPlatformImageFileBytes + 1, false},
        {"padded_far.jpg", true, uint64_t{600} << 20, false},
        {"zeros.gif", false, uint64_t{600} << 20, false},
        {"zeros", false, uint64_t{600} << 20, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Sparse: the size costs the disk nothing.
        const std::string path = folder.WriteFile(row.name, row.picture ? jpeg : std::string());
        // Extends the file with zeros after the JPEG data, so the picture at its start stays
        // intact.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(row.size)), 0);
        const Result result = LoadWith(LoadImageFile, path);
        EXPECT_EQ(result.loaded, row.loaded);
        if (row.loaded)
            EXPECT_EQ(result.size, Core::C2DSize(4, 3));
    }
}

TEST(ImageFileLoadingTest, MissingOrUnreadableFilesGiveNull)
{
    for (const char* path : {"/nonexistent/a.png", "/nonexistent/a.jpg", "/nonexistent/a.svg", "/nonexistent/a"})
    {
        SCOPED_TRACE(path);
        bool transparent = true;
        EXPECT_EQ(LoadImageFile(path, &transparent), nullptr);
    }
    // Text that no reader takes.
    bool transparent = true;
    // Calls the platform reader directly, so the extension plays no part. A failed read must still
    // set the flag to false.
    EXPECT_EQ(LoadPlatformImageFile(Testing::ImageFixture("not_png.png").c_str(), &transparent), nullptr);
    EXPECT_FALSE(transparent);

    // An empty path is no request: the flag is left as it was.
    transparent = true;
    EXPECT_EQ(LoadImageFile("", &transparent), nullptr);
    EXPECT_EQ(LoadImageFile(nullptr, &transparent), nullptr);
    EXPECT_TRUE(transparent);
}

} // namespace
} // namespace Orrin::Graphics

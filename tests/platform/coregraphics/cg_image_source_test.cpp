/*
 * Writes image files into a temporary folder, loads them through an image source and checks the
 * decoded pixels, or that no image comes back. Load takes a path through URL, source and image to
 * a 32-bit context, whose words PixelAt then reads. PNG and JPEG files are made with cairo and
 * libjpeg, or put together byte by byte where a header has to promise something no encoder was
 * asked for. The cases cover detection by content, premultiplied alpha, JPEG tolerance and the
 * refusal of damaged or excessive input.
 */
#include "platform/coregraphics/cg_image_source.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <cairo.h>
// Uses FILE without declaring it.
#include <jpeglib.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "platform/coregraphics/cg_bitmap_context.h"
#include "tests/support/image_bombs.h"

namespace {

// Gives each test a new folder and deletes it with its contents afterwards, so fixed file names
// can't clash between tests.
class CGImageSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array.
        char pattern[] = "/tmp/cg_image_source_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Path(const char* name) const { return (m_folder / name).string(); }

    // Loads the way the graphics layer does: the first image, drawn into a
    // 32-bit context of its size. Null when no image comes.
    CGContextRef Load(const std::string& path, size_t index = 0)
    {
        CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string, kCFURLPOSIXPathStyle, false);
        CFRelease(string);
        CGImageSourceRef source = CGImageSourceCreateWithURL(url, nullptr);
        CFRelease(url);
        if (!source)
            return nullptr;
        CFMutableDictionaryRef options = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(options, kCGImageSourceShouldCache, kCFBooleanTrue);
        CFDictionarySetValue(options, kCGImageSourceShouldPreferRGB32, kCFBooleanTrue);
        CGImageRef image = CGImageSourceCreateImageAtIndex(source, index, options);
        CFRelease(options);
        // The image is drawn after its source and options are released, so it must not depend on
        // the caller keeping them.
        CFRelease(source);
        if (!image)
            return nullptr;
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        const size_t width = CGImageGetWidth(image), height = CGImageGetHeight(image);
        CGContextRef context = CGBitmapContextCreate(nullptr, width, height, 8, 4 * width, space, 8194);
        CGColorSpaceRelease(space);
        // The context isn't flipped, so the image is drawn upright and its first row becomes
        // memory row 0. The caller releases the context.
        CGContextDrawImage(context, CGRectMake(0, 0, width, height), image);
        CGImageRelease(image);
        return context;
    }

    std::filesystem::path m_folder;
};

// Steps by the width instead of the row length, which is right only for unpadded rows such as
// those Load asks for, 4 * width bytes.
uint32_t PixelAt(CGContextRef context, size_t x, size_t row)
{
    return static_cast<const uint32_t*>(CGBitmapContextGetData(context))[row * CGBitmapContextGetWidth(context) + x];
}

TEST_F(CGImageSourceTest, APNGLoadsWhateverItsNameAndKeepsItsRowsAndAlpha)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 3, 1);
    cairo_fill(cr);
    // PNG stores colour without alpha applied, while the context holds it premultiplied. Blue 255
    // at alpha 128 therefore has to load as 255 * 128 / 255 = 128, which makes the pixel
    // 0x80000080.
    cairo_set_source_rgba(cr, 0, 0, 1, 128.0 / 255);
    cairo_rectangle(cr, 0, 1, 3, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    // PNG data under a .jpg name: the format must be found from the content.
    ASSERT_EQ(cairo_surface_write_to_png(surface, Path("picture.jpg").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);

    CGContextRef context = Load(Path("picture.jpg"));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(CGBitmapContextGetWidth(context), 3u);
    EXPECT_EQ(CGBitmapContextGetHeight(context), 2u);
    EXPECT_EQ(PixelAt(context, 2, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(context, 0, 1), 0x80000080u);
    CGContextRelease(context);
    // The file holds a single image, so index 1 gives null.
    EXPECT_EQ(Load(Path("picture.jpg"), 1), nullptr);
}

void WriteJPEG(const std::string& path, int width, int height, const uint8_t rgb[3])
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler is set before the compressor is created, because creation already reports
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality follows,
    // since the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x)
        std::memcpy(&row[x * 3], rgb, 3);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The same row serves for
    // the whole picture.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out the last buffered data, so it must come before the file is closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

TEST_F(CGImageSourceTest, AJPEGLoadsOpaqueWithinATolerance)
{
    const uint8_t colour[3] = {200, 100, 50};
    WriteJPEG(Path("photo"), 16, 8, colour);
    CGContextRef context = Load(Path("photo"));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(CGBitmapContextGetWidth(context), 16u);
    EXPECT_EQ(CGBitmapContextGetHeight(context), 8u);
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 16; ++x)
        {
            const uint32_t pixel = PixelAt(context, x, y);
            EXPECT_EQ(pixel >> 24, 0xFFu);
            // JPEG is lossy even for one flat colour, so each channel may be off by 3. Alpha must
            // be exact, as the format has none and the result is opaque.
            EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), 200, 3);
            EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), 100, 3);
            EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 50, 3);
        }
    CGContextRelease(context);
}

TEST_F(CGImageSourceTest, AProgressiveJPEGThatRepeatsAScanThousandsOfTimesIsRefusedQuickly)
{
    const auto write = [this](const char* name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed to Load.
        std::ofstream(Path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    };
    // The library's own progression loads.
    CGContextRef plain = Load(write("plain.jpg", Orrin::Testing::RepeatedScanJpeg(64, 0)));
    ASSERT_NE(plain, nullptr);
    CGContextRelease(plain);
    const std::string scans = write("scans.jpg", Orrin::Testing::RepeatedScanJpeg(256, 4000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Load(scans), nullptr);
    // The file was written before the clock started, so the limit covers only the load. A steady
    // clock is unaffected by changes to the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// Appends the highest byte first, as PNG requires: 9000 is 0x2328 and becomes 00 00 23 28.
void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

TEST_F(CGImageSourceTest, OtherContentDamagedAndOversizedImagesGiveNothing)
{
    std::ofstream(Path("notes.png")) << "just some text\n";
    EXPECT_EQ(Load(Path("notes.png")), nullptr);
    EXPECT_EQ(Load(Path("missing.png")), nullptr);

    const uint8_t colour[3] = {1, 2, 3};
    WriteJPEG(Path("cut.jpg"), 16, 16, colour);
    // Forty bytes keep the JPEG signature but none of the pixel data, so the file is recognised
    // and then fails.
    std::filesystem::resize_file(Path("cut.jpg"), 40);
    EXPECT_EQ(Load(Path("cut.jpg")), nullptr);

    // A header promising 9000 × 9000 pixels is refused before any decoding.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length counts only the header's data: two four-byte sides and five single bytes make 13.
    Put32(png, 13);
    // Marks where the chunk type begins, since the checksum covers the type and data but not the
    // length before them.
    const size_t chunk = png.size();
    for (char c : std::string("IHDR"))
        png.push_back(static_cast<uint8_t>(c));
    Put32(png, 9000);
    Put32(png, 9000);
    for (uint8_t b : {8, 6, 0, 0, 0})
        png.push_back(b);
    // The checksum is correct, so the header can't be turned down as corrupt before its size is
    // looked at.
    Put32(png, static_cast<uint32_t>(crc32(0, png.data() + chunk, static_cast<uInt>(png.size() - chunk))));
    std::ofstream(Path("huge.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                            static_cast<std::streamsize>(png.size()));
    EXPECT_EQ(Load(Path("huge.png")), nullptr);
}

} // namespace

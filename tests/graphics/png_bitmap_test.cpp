#include "graphics/png_bitmap.h"

#include <gtest/gtest.h>


#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/core_graphics_utilities.h"
#include "platform/coregraphics/cg_bitmap_context.h"
#include "tests/support/image_bombs.h"
#include "tests/support/reference_image.h"

namespace Orrin::Graphics {
namespace {

std::string Fixture(const char* name)
{
    return Testing::FixturePath(std::string("graphics/images/") + name);
}

// The words of a loaded file, row by row; empty when nothing loaded.
struct Loaded
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> words;
    bool transparent = true;
    bool loaded = false;
};

Loaded Load(const char* name)
{
    Loaded result;
    CGContextRef context = LoadPngBitmap(Fixture(name).c_str(), &result.transparent);
    if (!context)
        return result;
    result.loaded = true;
    const Core::C2DSize size = GetNativeBitmapSize(context);
    result.width = size.width;
    result.height = size.height;
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), size_t(size.width) * 4);
    const auto* pixels = static_cast<const uint32_t*>(GetNativeBitmapData(context));
    result.words.assign(pixels, pixels + size_t(size.width) * size_t(size.height));
    CGContextRelease(context);
    return result;
}

TEST(PngBitmapTest, EveryColourTypeLoadsAsPremultipliedWords)
{
    const struct
    {
        const char* file;
        int width, height;
        bool transparent;
        std::vector<uint32_t> words;
    } cases[] = {
        // Red 255 at alpha 128 is stored as (255 × 128 + 127) / 255 = 128.
        {"rgba_half_red.png", 1, 1, true, {0x80800000}},
        {"rgb_opaque.png", 2, 1, false, {0xFFFF0000, 0xFF0000FF}},
        // Grey levels 0, 128, 255 with level 128 made transparent by tRNS.
        {"grey_trns.png", 3, 1, true, {0xFF000000, 0x00000000, 0xFFFFFFFF}},
        // 0x12FF, 0xAB00, 0x00FF keep their high bytes (not rounded to 0x13).
        {"rgb16.png", 1, 1, false, {0xFF12AB00}},
        // Two-bit indices into red, green, blue and white at alpha 64.
        {"palette2.png", 4, 2, true,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x40404040, 0x40404040, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        // Grey 200 opaque, grey 100 at alpha 51: (100 × 51 + 127) / 255 = 20.
        {"grey_alpha.png", 2, 1, true, {0xFFC8C8C8, 0x33141414}},
        // One-bit grey 1 0 1 0 0 1 0 1 1 expands to 0 and 255.
        {"grey1.png", 9, 1, false,
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
          0xFFFFFFFF}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const Loaded loaded = Load(c.file);
        ASSERT_TRUE(loaded.loaded);
        EXPECT_EQ(loaded.width, c.width);
        EXPECT_EQ(loaded.height, c.height);
        EXPECT_EQ(loaded.transparent, c.transparent);
        EXPECT_EQ(loaded.words, c.words);
    }
}

TEST(PngBitmapTest, AnInterlacedFileIsDeinterlaced)
{
    // Pixel (x, y) of the file is red 50x, green 50y, blue 7.
    const Loaded loaded = Load("interlaced.png");
    ASSERT_TRUE(loaded.loaded);
    ASSERT_EQ(loaded.width, 5);
    ASSERT_EQ(loaded.height, 5);
    EXPECT_FALSE(loaded.transparent);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(loaded.words[y * 5 + x], 0xFF000000u | uint32_t(50 * x) << 16 | uint32_t(50 * y) << 8 | 7u)
                << x << ", " << y;
}

TEST(PngBitmapTest, DamagedMissingOrOversizedFilesGiveNullAndNoTransparency)
{
    const char* files[] = {
        "truncated.png",    // cut in the middle of its image data
        "corrupt_data.png", // image data that does not inflate
        "not_png.png",      // text
        "huge_side.png",    // 100000 pixels wide
        "huge_area.png",    // 30000 × 30000: each side allowed, the area not
        "missing.png",
    };
    for (const char* file : files)
    {
        SCOPED_TRACE(file);
        bool transparent = true;
        EXPECT_EQ(LoadPngBitmap(Fixture(file).c_str(), &transparent), nullptr);
        EXPECT_FALSE(transparent);
    }
    bool transparent = true;
    EXPECT_EQ(LoadPngBitmap(nullptr, &transparent), nullptr);
    EXPECT_FALSE(transparent);
    // The flag is optional.
    CGContextRef context = LoadPngBitmap(Fixture("rgb_opaque.png").c_str(), nullptr);
    ASSERT_NE(context, nullptr);
    CGContextRelease(context);
}

TEST(PngBitmapTest, DataThatInflatesPastTheImageIsNotInflated)
{
    // 64 × 64 grey rows, then 512 MiB of zeros in the same stream: about
    // half a megabyte of file.
    constexpr uint32_t kSide = 64;
    const std::string file = Orrin::Testing::GreyPng(kSide, 512, true);
    const std::string path = ::testing::TempDir() + "trailing_data.png";
    std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));

    const auto start = std::chrono::steady_clock::now();
    CGContextRef context = LoadPngBitmap(path.c_str(), nullptr);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_NE(context, nullptr) << "the rows are all there";
    EXPECT_EQ(GetNativeBitmapSize(context), Core::C2DSize(kSide, kSide));
    EXPECT_EQ(static_cast<const uint32_t*>(GetNativeBitmapData(context))[0], 0xFF808080u);
    CGContextRelease(context);
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    std::remove(path.c_str());
}

} // namespace
} // namespace Orrin::Graphics

// Test support for the image tests: bitmaps made from and read back as
// 32-bit words 0xAARRGGBB (premultiplied), 8-bit bitmaps read as levels, and
// the image fixtures copied under other names.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "graphics/bitmap.h"
#include "graphics/dib_bitmap.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/support/reference_image.h"

namespace Orrin::Graphics::Testing {

// Rows of `width` words.
inline std::unique_ptr<CDIBBitmap> MakeBitmap(int width, const std::vector<uint32_t>& words)
{
    const int height = int(words.size()) / width;
    auto bitmap = std::make_unique<CDIBBitmap>(Core::C2DSize(width, height), 32);
    std::memcpy(bitmap->GetData(), words.data(), words.size() * 4);
    return bitmap;
}

inline std::unique_ptr<CDIBBitmap> MakeFilledBitmap(int width, int height, uint32_t word)
{
    return MakeBitmap(width, std::vector<uint32_t>(size_t(width) * size_t(height), word));
}

inline std::vector<uint32_t> WordsOf(const IBitmap& bitmap)
{
    const Core::C2DSize size = bitmap.GetSize();
    const auto* words = static_cast<const uint32_t*>(bitmap.GetConstData());
    if (!words || bitmap.GetBitsPerPixel() != 32)
        return {};
    return std::vector<uint32_t>(words, words + size_t(size.width) * size_t(size.height));
}

// The grey levels of an 8-bit bitmap, without the row padding.
inline std::vector<uint8_t> LevelsOf(const IBitmap& bitmap)
{
    const Core::C2DSize size = bitmap.GetSize();
    const auto* bytes = static_cast<const uint8_t*>(bitmap.GetConstData());
    if (!bytes || bitmap.GetBitsPerPixel() != 8)
        return {};
    const int stride = (size.width + 3) & ~3;
    std::vector<uint8_t> levels;
    for (int y = 0; y < size.height; ++y)
        levels.insert(levels.end(), bytes + y * stride, bytes + y * stride + size.width);
    return levels;
}

inline std::string ImageFixture(const std::string& name)
{
    return Orrin::Testing::FixturePath("graphics/images/" + name);
}

// Copies a fixture (relative to the fixture folder) into the directory.
inline std::string CopyFixture(const Orrin::Testing::CScopedTempDirectory& directory, const std::string& fixture,
                               const std::string& name)
{
    return directory.WriteFile(
        name, Orrin::Testing::CScopedTempDirectory::ReadFile(Orrin::Testing::FixturePath(fixture)));
}

} // namespace Orrin::Graphics::Testing

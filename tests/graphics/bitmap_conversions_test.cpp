/*
 * Tests the functions that derive one bitmap from another: scaling, masking by brightness,
 * extracting the alpha, painting into grey, and reading a single colour. Sources are built from
 * 0xAARRGGBB words, and results are read back as words or grey levels for exact comparison. The
 * Create functions hand a new bitmap to the caller, hence the unique_ptr around each result. One
 * test measures allocated bytes, to hold the alpha mask to its memory use.
 */
#include "graphics/bitmap_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/dib_bitmap.h"
#include "tests/graphics/image_test_support.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::Graphics {
namespace {

using Testing::LevelsOf;
using Testing::MakeBitmap;
using Testing::MakeFilledBitmap;
using Testing::WordsOf;

TEST(BitmapConversionsTest, ScaledSizesRoundHalfAwayFromZero)
{
    // The first argument is the width; nine words at width 3 make a 3 x 3 bitmap.
    const auto source = MakeBitmap(3, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000,
                                       0xFFFFFFFF, 0x80402010, 0x00000000});
    const std::unique_ptr<ISharedBitmap> half(CreateScaledBitmap(*source, 0.5));
    EXPECT_EQ(half->GetSize(), Core::C2DSize(2, 2)); // 1.5 becomes 2
    EXPECT_EQ(half->GetBitsPerPixel(), 32);

    const std::unique_ptr<ISharedBitmap> same(CreateScaledBitmap(*source, 1.0));
    EXPECT_EQ(WordsOf(*same), WordsOf(*source));

    const std::unique_ptr<ISharedBitmap> twice(CreateScaledBitmap(*source, 2.0));
    EXPECT_EQ(twice->GetSize(), Core::C2DSize(6, 6));

    // A side of 0 leaves no context; so does a factor that is not a number.
    for (double factor : {0.1, 0.0, -1.0, std::nan("")})
    {
        // A bitmap object comes back even here, so a caller has to test its native bitmap and not
        // the pointer. For 0.1 the side is 0.3, which rounds to 0.
        const std::unique_ptr<ISharedBitmap> none(CreateScaledBitmap(*source, factor));
        EXPECT_EQ(none->GetNativeBitmap(), nullptr) << factor;
    }

    // The depth is kept.
    CDIBBitmap grey(Core::C2DSize(4, 4), 8);
    const std::unique_ptr<ISharedBitmap> scaledGrey(CreateScaledBitmap(grey, 0.5));
    EXPECT_EQ(scaledGrey->GetBitsPerPixel(), 8);
    EXPECT_EQ(scaledGrey->GetSize(), Core::C2DSize(2, 2));
}

TEST(BitmapConversionsTest, TheMaskBrightnessBecomesTheImageOpacity)
{
    const auto image = MakeFilledBitmap(4, 1, 0xFF336699);
    // White, black, mid grey, and a mask pixel the image's alpha must not
    // reach: the image's own alpha is not used.
    const auto mask = MakeBitmap(4, {0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF404040});
    const std::unique_ptr<ISharedBitmap> masked(CreateMaskedBitmap(*image, *mask));
    ASSERT_EQ(masked->GetBitsPerPixel(), 32);
    // 0x33, 0x66, 0x99 × 128 / 255, truncated: 0x19, 0x33, 0x4C.
    EXPECT_EQ(WordsOf(*masked), (std::vector<uint32_t>{0xFF336699, 0x00000000, 0x8019334C, 0x400C1926}));

    const auto translucent = MakeFilledBitmap(1, 1, 0x40102030);
    const auto white = MakeFilledBitmap(1, 1, 0xFFFFFFFF);
    const std::unique_ptr<ISharedBitmap> opaque(CreateMaskedBitmap(*translucent, *white));
    // White gives alpha 0xFF although the image had 0x40: the mask replaces the alpha and is not
    // multiplied with it. The colour bytes are used as stored, without dividing by the old alpha.
    EXPECT_EQ(WordsOf(*opaque), std::vector<uint32_t>{0xFF102030});
}

TEST(BitmapConversionsTest, AMaskOfAnotherSizeOrDepthIsBroughtToTheImage)
{
    const auto image = MakeFilledBitmap(3, 2, 0xFF336699);
    // Smaller: what it does not cover is transparent.
    const auto small = MakeFilledBitmap(2, 1, 0xFFFFFFFF);
    // The 2 x 1 mask covers the first two pixels of the top row; the other four come out as 0.
    const std::unique_ptr<ISharedBitmap> masked(CreateMaskedBitmap(*image, *small));
    ASSERT_EQ(masked->GetSize(), Core::C2DSize(3, 2));
    EXPECT_EQ(WordsOf(*masked),
              (std::vector<uint32_t>{0xFF336699, 0xFF336699, 0, 0, 0, 0}));

    // An 8-bit mask is read through a 32-bit copy.
    CDIBBitmap grey(Core::C2DSize(3, 2), 8);
    grey.Clear();
    // Index 1 is the second pixel of the top row, so just that one becomes opaque.
    static_cast<uint8_t*>(grey.GetData())[1] = 255;
    const std::unique_ptr<ISharedBitmap> fromGrey(CreateMaskedBitmap(*image, grey));
    EXPECT_EQ(WordsOf(*fromGrey), (std::vector<uint32_t>{0, 0xFF336699, 0, 0, 0, 0}));
}

TEST(BitmapConversionsTest, AlphaMasksHoldTheAlphaAsGreyLevels)
{
    const struct
    {
        uint32_t word;
        uint8_t level;
    } cases[] = {{0xFF336699, 255}, {0x00000000, 0}, {0x80402010, 128}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word);
        const auto source = MakeFilledBitmap(5, 3, c.word);
        const std::unique_ptr<ISharedBitmap> mask(CreateAlphaMaskBitmap(*source));
        ASSERT_EQ(mask->GetBitsPerPixel(), 8);
        EXPECT_EQ(mask->GetSize(), Core::C2DSize(5, 3));
        // There are 5 × 3 = 15 levels. An 8-bit row of 5 pixels occupies 8 bytes, so LevelsOf has
        // to leave out the padding.
        EXPECT_EQ(LevelsOf(*mask), std::vector<uint8_t>(15, c.level));
    }
}

TEST(BitmapConversionsTest, AnAlphaMaskTakesOneBytePerPixel)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocations are counted in the sanitizer builds";
    // Every alpha level once, in rows of an odd width.
    constexpr int kWidth = 257;
    // As 257 is one more than the 256 levels, each row starts one level after the row above, so a
    // wrong row or stride would change the result.
    constexpr int kHeight = 256;
    std::vector<uint32_t> words;
    for (int i = 0; i < kWidth * kHeight; ++i)
        words.push_back(uint32_t(i % 256) << 24);
    const auto source = MakeBitmap(kWidth, words);
    std::unique_ptr<ISharedBitmap> mask;
    // The limit below is 2 × 257 × 256 = 131584 bytes: room for a mask with padded rows, but not
    // for a copy at four bytes a pixel.
    size_t bytes = 0;
    {
        // Counting is confined to this block, so the source words and the expected levels stay out
        // of the total.
        Orrin::Testing::CAllocationCount count;
        mask.reset(CreateAlphaMaskBitmap(*source));
        bytes = count.GetBytes();
    }
    // A grey copy of the image took four bytes a pixel more, and painting it
    // some more again.
    EXPECT_LT(bytes, size_t{2} * kWidth * kHeight);
    std::vector<uint8_t> expected;
    for (int i = 0; i < kWidth * kHeight; ++i)
        expected.push_back(uint8_t(i % 256));
    EXPECT_EQ(LevelsOf(*mask), expected);
}

TEST(BitmapConversionsTest, PaintingIntoGreyGivesLevelsAndKeepsWhatTransparencyShows)
{
    const auto source = MakeBitmap(3, {0xFFFFFFFF, 0xFF000000, 0x00000000});
    CDIBBitmap grey(Core::C2DSize(3, 1), 8);
    auto* levels = static_cast<uint8_t*>(grey.GetData());
    // A level that neither white nor black can give: finding 77 afterwards proves that the
    // transparent pixel left the target alone.
    levels[0] = levels[1] = levels[2] = 77;
    PaintBitmapInto(*source, grey);
    EXPECT_EQ(LevelsOf(grey), (std::vector<uint8_t>{255, 0, 77}));
}

TEST(BitmapConversionsTest, PixelColoursOutsideTheBitmapAreBlack)
{
    const auto bitmap = MakeBitmap(2, {0x80112233, 0xFF445566, 0xFFFFFFFF, 0xFFFFFFFF});
    // The alpha 0x80 is ignored and the colour bytes come back as stored, not divided by it.
    EXPECT_EQ(GetBitmapPixelColor(*bitmap, {0, 0}), Core::CColor(0x11, 0x22, 0x33));
    EXPECT_EQ(GetBitmapPixelColor(*bitmap, {1, 0}), Core::CColor(0x44, 0x55, 0x66));
    // The bitmap is 2 x 2, so each point lies just beyond one of its four sides.
    for (const Core::C2DPoint point : {Core::C2DPoint(2, 0), Core::C2DPoint(0, 2), Core::C2DPoint(-1, 0),
                                       Core::C2DPoint(0, -1)})
        EXPECT_EQ(GetBitmapPixelColor(*bitmap, point), Core::CColor()) << point.x << ", " << point.y;
    // Without any pixels even (0, 0) is outside, and the answer is the same black.
    CDIBBitmap empty(Core::C2DSize(0, 0), 32);
    EXPECT_EQ(GetBitmapPixelColor(empty, {0, 0}), Core::CColor());
}

} // namespace
} // namespace Orrin::Graphics

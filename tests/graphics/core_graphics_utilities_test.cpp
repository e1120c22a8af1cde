/*
 * Checks the helpers that create, describe and release native bitmap contexts, images and fonts.
 * Bitmap tests start from a size and a depth, create a context and read its layout or pixel memory
 * back. Font tests convert between CFontDescription and CTFontRef in both directions. Ownership
 * runs through all of it: what a test creates it also releases, except for a context handed over
 * to an image.
 */
#include "graphics/core_graphics_utilities.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/bitmap_context_parameters.h"
#include "graphics/font.h"
#include "graphics/font_description.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/coregraphics/stand_in.h"

namespace Orrin::Graphics {
namespace {

TEST(BitmapContextParametersTest, GiveTheLayoutOfEachDepth)
{
    struct SCase
    {
        int bitsPerPixel;
        size_t width;
        CGBitmapInfo info;
        CGColorSpaceModel model;
        size_t bytesPerRow;
        size_t bitsPerComponent;
    };
    // Rows are padded to a multiple of four bytes: three 16-bit pixels take 6 bytes and become 8.
    // Depth 1 is laid out like depth 8, with a byte per pixel, and depth 24 like depth 32, so
    // three pixels take 12 bytes. An unsupported depth such as 12 gives zero bytes per row, but
    // still a colour space.
    const SCase cases[] = {
        {1, 5, 0, kCGColorSpaceModelMonochrome, 8, 8},   {8, 5, 0, kCGColorSpaceModelMonochrome, 8, 8},
        {8, 8, 0, kCGColorSpaceModelMonochrome, 8, 8},   {16, 3, 4102, kCGColorSpaceModelRGB, 8, 5},
        {16, 4, 4102, kCGColorSpaceModelRGB, 8, 5},      {24, 3, 8194, kCGColorSpaceModelRGB, 12, 8},
        {32, 3, 8194, kCGColorSpaceModelRGB, 12, 8},     {12, 3, 0, kCGColorSpaceModelRGB, 0, 0},
    };
    for (const SCase& c : cases)
    {
        // The outputs start at 99, a value no case expects, so one that is never written cannot
        // pass as a zero.
        CGBitmapInfo info = 99;
        CGColorSpaceRef space = nullptr;
        size_t bytesPerRow = 99, bitsPerComponent = 99;
        GetBitmapContextParameters(c.bitsPerPixel, c.width, info, space, bytesPerRow, bitsPerComponent);
        EXPECT_EQ(info, c.info) << c.bitsPerPixel;
        EXPECT_EQ(CGColorSpaceGetModel(space), c.model) << c.bitsPerPixel;
        EXPECT_EQ(bytesPerRow, c.bytesPerRow) << c.bitsPerPixel << " " << c.width;
        EXPECT_EQ(bitsPerComponent, c.bitsPerComponent) << c.bitsPerPixel;
        // The colour space belongs to the caller and is released for every depth, the unsupported
        // one included.
        CGColorSpaceRelease(space);
    }
}

TEST(NativeBitmapContextTest, EmptySizesGiveNoContextAnd24BitsGive32)
{
    EXPECT_EQ(CreateNativeBitmapContext(Core::C2DSize(0, 10), 32), nullptr);
    EXPECT_EQ(CreateNativeBitmapContext(Core::C2DSize(10, 0), 32), nullptr);
    EXPECT_EQ(CreateNativeBitmapContext(Core::C2DSize(10, 10), 12), nullptr);

    // Asking for 24 bits gives a 32-bit context, so a row takes 7 * 4 = 28 bytes. Code that walks
    // the pixels should ask the context for its depth and not reuse the one requested.
    CGContextRef context = CreateNativeBitmapContext(Core::C2DSize(7, 3), 24);
    ASSERT_TRUE(context);
    EXPECT_EQ(GetNativeBitmapBitsPerPixel(context), 32);
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), 28u);
    EXPECT_EQ(CGBitmapContextGetBitmapInfo(context), 8194u);
    EXPECT_EQ(GetNativeBitmapSize(context), Core::C2DSize(7, 3));
    EXPECT_EQ(GetNativeBitmapContext(context), context);
    CGContextRelease(context);

    // The getters accept null and answer with an empty size, zero or null.
    EXPECT_EQ(GetNativeBitmapSize(nullptr), Core::C2DSize(0, 0));
    EXPECT_EQ(GetNativeBitmapBitsPerPixel(nullptr), 0);
    EXPECT_EQ(GetNativeBitmapData(nullptr), nullptr);
}

TEST(NativeBitmapContextTest, FlippedContextsDrawTheirTopRowFirstInMemory)
{
    CGContextRef context = CreateFlippedBitmapContext(Core::C2DSize(4, 100), 32);
    ASSERT_TRUE(context);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    // In a flipped context y = 0 is the top edge, so this one-pixel strip lands in the first row
    // in memory. With Quartz's usual origin at the bottom left it would land in row 99, whose
    // first pixel is checked below.
    CGContextFillRect(context, CGRectMake(0, 0, 4, 1));
    const auto* pixels = static_cast<const uint32_t*>(GetNativeBitmapData(context));
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[99 * 4], 0u);
    CGContextRelease(context);
}

TEST(NativeBitmapContextTest, WindowContextsGiveNoPixelMemory)
{
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    // The surface underneath is an image with memory of its own, so the null answers below come
    // from the kind of context and not from a lack of pixels.
    CGContextRef context = StandIn::CoreGraphics::CreateContextForCairoSurface(window, 0, 0, 8, 8, 1, true);
    ASSERT_TRUE(context);
    EXPECT_EQ(GetNativeBitmapData(context), nullptr);
    EXPECT_EQ(GetNativeBitmapContext(context), nullptr);
    CGContextRelease(context);
    cairo_surface_destroy(window);
}

TEST(NativeImageTest, SharesTheContextsPixelsAndHoldsIt)
{
    CGContextRef context = CreateFlippedBitmapContext(Core::C2DSize(3, 2), 32);
    ASSERT_TRUE(context);
    auto* pixels = static_cast<uint32_t*>(GetNativeBitmapData(context));
    // Since the reference moves to the image, the test never releases the context itself. The
    // pixel pointer stays valid as long as the image holds the context, so the write below must
    // come before CGImageRelease.
    CGImageRef image = CreateNativeImageFromBitmap(context); // takes our reference
    ASSERT_TRUE(image);
    EXPECT_EQ(GetNativeImageSize(image), Core::C2DSize(3, 2));
    EXPECT_EQ(GetNativeImageBitsPerPixel(image), 32);
    pixels[0] = 0xFF102030u; // still alive, shown by the image
    CGImageRelease(image);
    EXPECT_EQ(CreateNativeImageFromBitmap(nullptr), nullptr);
    EXPECT_EQ(GetNativeImageSize(nullptr), Core::C2DSize(0, 0));
    ReleaseNativeImage(nullptr);
}

CTFontRef MakeFont(const char* name, double size)
{
    CFStringRef text = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
    // The caller owns the returned font and must release it. The name string is needed only for
    // the call that creates the font.
    CTFontRef font = CTFontCreateWithName(text, size, nullptr);
    CFRelease(text);
    return font;
}

TEST(NativeFontTest, DescriptionsFromFonts)
{
    CTFontRef font = MakeFont("DejaVu Sans", 12.6);
    CFontDescription description;
    // Set beforehand to show that the conversion overwrites the flag and does not merely leave it
    // alone.
    description.SetUnderline(true);
    GetFontDescriptionFromNativeFont(font, description);
    EXPECT_STREQ(description.GetFaceName(), "DejaVu Sans");
    // The description holds whole sizes, so 12.6 is rounded to 13.
    EXPECT_EQ(description.GetSize(), 13);
    EXPECT_EQ(description.GetSizeUnit(), kFontSizePoints);
    EXPECT_FALSE(description.IsItalic());
    EXPECT_EQ(description.GetWeight(), 400);
    EXPECT_FALSE(description.IsUnderline());
    EXPECT_EQ(description.GetQuality(), kFontQualityClearType);

    // A size of 0 keeps the font's own size. The last argument is the mask of traits to change,
    // the one before it their new values.
    CTFontRef boldItalic = CTFontCreateCopyWithSymbolicTraits(font, 0, nullptr, kCTFontTraitBold | kCTFontTraitItalic,
                                                              kCTFontTraitBold | kCTFontTraitItalic);
    GetFontDescriptionFromNativeFont(boldItalic, description);
    EXPECT_TRUE(description.IsItalic());
    EXPECT_EQ(description.GetWeight(), 700);
    CFRelease(boldItalic);
    CFRelease(font);
}

TEST(NativeFontTest, FontsFromDescriptions)
{
    CFontDescription description;
    description.SetFaceName("DejaVu Sans");
    description.SetSize(16, kFontSizeCellPixels);
    CTFontRef font = CreateNativeFontFromDescription(description);
    // The size was given in pixels but the font counts in points: 16 * 3 / 4 = 12.
    EXPECT_EQ(GetNativeFontSize(font, nullptr), 12);
    ReleaseNativeFont(font);

    // A font is either bold or not, so the weight is cut at a threshold: 600 still gives the
    // regular face and 700 the bold one.
    description.SetWeight(600);
    font = CreateNativeFontFromDescription(description);
    EXPECT_EQ(CTFontGetSymbolicTraits(font) & kCTFontTraitBold, 0u);
    ReleaseNativeFont(font);
    description.SetWeight(700);
    description.SetItalic(true);
    font = CreateNativeFontFromDescription(description);
    EXPECT_EQ(CTFontGetSymbolicTraits(font) & (kCTFontTraitBold | kCTFontTraitItalic),
              kCTFontTraitBold | kCTFontTraitItalic);
    ReleaseNativeFont(font);
    EXPECT_EQ(GetNativeFontSize(nullptr, nullptr), 0);
    ReleaseNativeFont(nullptr);
}

TEST(PixelsToPointsTest, RoundsUp)
{
    // Three quarters of the pixels, rounded up: 13 gives 9.75 and so 10, 15 gives 11.25 and so 12.
    // As 15 and 16 both give 12, the conversion cannot be undone exactly.
    EXPECT_EQ(PixelsToPoints(13), 10);
    EXPECT_EQ(PixelsToPoints(16), 12);
    EXPECT_EQ(PixelsToPoints(15), 12);
    EXPECT_EQ(PixelsToPoints(0), 0);
}

} // namespace
} // namespace Orrin::Graphics

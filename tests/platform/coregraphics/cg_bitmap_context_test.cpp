/*
 * Creates bitmap contexts in three pixel layouts, draws fills and images into them and reads the
 * raw memory back. Memory rows run from the top down while user space starts at the bottom left,
 * so a test that wants the two to agree calls Flip before drawing. The later tests build images
 * over provider memory or from a context, then draw them into a fresh 32-bit target to see their
 * pixels. Clips, transforms and saved states are checked through the getters, and the clip also
 * through a fill.
 */
#include "platform/coregraphics/cg_bitmap_context.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kGrey = 0;
constexpr uint32_t kRGB555 = kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder16Little;
constexpr uint32_t kBGRA = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;

// Holds both colour spaces for a scope and releases them at its end, so a test that stops early at
// an ASSERT doesn't leak them.
struct Spaces
{
    CGColorSpaceRef grey = CGColorSpaceCreateDeviceGray();
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    ~Spaces()
    {
        CGColorSpaceRelease(grey);
        CGColorSpaceRelease(rgb);
    }
};

// The Spaces object is gone once this returns, so the context has to work without the caller
// holding the colour space. The caller releases the context.
CGContextRef MakeBGRA(size_t width, size_t height)
{
    Spaces spaces;
    return CGBitmapContextCreate(nullptr, width, height, 8, 4 * width, spaces.rgb, kBGRA);
}

// Row 0 is the first in memory, which is the top of the picture. memcpy allows for rows that don't
// start on a four-byte boundary.
uint32_t PixelAt(CGContextRef context, size_t x, size_t row)
{
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(CGBitmapContextGetData(context)) +
                           row * CGBitmapContextGetBytesPerRow(context) + x * 4,
                4);
    return word;
}

// Makes user (0, 0) the top-left corner: y is carried to height - y. Call it once on a fresh
// context, since a second call would undo the first.
void Flip(CGContextRef context)
{
    CGContextTranslateCTM(context, 0, static_cast<CGFloat>(CGBitmapContextGetHeight(context)));
    CGContextScaleCTM(context, 1, -1);
}

TEST(CGBitmapContextTest, TheThreeLayoutsReadBackEveryParameter)
{
    Spaces spaces;
    // A row may be longer than its pixels need: 5 grey pixels sit in 8 bytes and 3 sixteen-bit
    // pixels, 6 bytes, also in 8. Only the 32-bit row is exact, at 3 * 4 = 12.
    const struct
    {
        size_t bitsPerComponent;
        CGColorSpaceRef space;
        uint32_t info;
        size_t width;
        size_t bytesPerRow;
        size_t bitsPerPixel;
    } cases[] = {
        {8, spaces.grey, kGrey, 5, 8, 8},
        {5, spaces.rgb, kRGB555, 3, 8, 16},
        {8, spaces.rgb, kBGRA, 3, 12, 32},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bitsPerPixel);
        CGContextRef context =
            CGBitmapContextCreate(nullptr, c.width, 2, c.bitsPerComponent, c.bytesPerRow, c.space, c.info);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(CGContextGetType(context), kCGContextTypeBitmap);
        EXPECT_EQ(CGBitmapContextGetWidth(context), c.width);
        EXPECT_EQ(CGBitmapContextGetHeight(context), 2u);
        EXPECT_EQ(CGBitmapContextGetBitsPerComponent(context), c.bitsPerComponent);
        EXPECT_EQ(CGBitmapContextGetBitsPerPixel(context), c.bitsPerPixel);
        EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), c.bytesPerRow);
        EXPECT_EQ(CGBitmapContextGetBitmapInfo(context), c.info);
        // Compares pointers: the context hands back the very colour space it was given.
        EXPECT_EQ(CGBitmapContextGetColorSpace(context), c.space);
        const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(context));
        ASSERT_NE(data, nullptr);
        // Memory that the context allocates for itself starts as zeros, padding included. Other
        // tests rely on this when they expect 0 in unpainted pixels.
        EXPECT_EQ(std::vector<uint8_t>(data, data + 2 * c.bytesPerRow), std::vector<uint8_t>(2 * c.bytesPerRow, 0));
        CGContextRelease(context);
    }
}

TEST(CGBitmapContextTest, TheContextTypeIsFoundByNameAtRunTime)
{
    using GetType = CGContextType (*)(CGContextRef);
    // The lookup uses the plain name, so the function must have C linkage and be visible to the
    // dynamic linker. A mangled or hidden symbol would give null here, even though direct calls
    // still link.
    auto getType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "CGContextGetType"));
    ASSERT_NE(getType, nullptr);
    CGContextRef context = MakeBGRA(1, 1);
    EXPECT_EQ(getType(context), kCGContextTypeBitmap);
    EXPECT_EQ(getType(nullptr), kCGContextTypeUnknown);
    CGContextRelease(context);
}

TEST(CGBitmapContextTest, ShortRowsAndOtherCombinationsGiveNull)
{
    Spaces spaces;
    uint8_t memory[64];
    // The short rows are each below the minimum: 5 grey pixels need 5 bytes, 3 sixteen-bit ones 6
    // and 3 thirty-two-bit ones 12. In the last case 12 * 2^62 is a multiple of 2^64, so with a
    // 64-bit size_t an unchecked product would wrap to 0 and look small enough to allocate.
    const struct
    {
        void* data;
        size_t width, height, bitsPerComponent, bytesPerRow;
        CGColorSpaceRef space;
        uint32_t info;
    } cases[] = {
        {nullptr, 5, 2, 8, 4, spaces.grey, kGrey},        // a row too short
        {nullptr, 3, 2, 5, 5, spaces.rgb, kRGB555},       // a row too short
        {nullptr, 3, 2, 8, 11, spaces.rgb, kBGRA},        // a row too short
        {nullptr, 3, 2, 8, 12, spaces.grey, kBGRA},       // grey with alpha
        {nullptr, 3, 2, 8, 12, spaces.rgb, kGrey},        // RGB without alpha
        {nullptr, 3, 2, 8, 12, spaces.rgb, kRGB555},      // 32-bit skip-first
        {nullptr, 3, 2, 5, 8, spaces.rgb, kBGRA},         // five bits with alpha
        {nullptr, 3, 2, 5, 8, spaces.grey, kRGB555},      // five-bit grey
        {nullptr, 3, 2, 16, 24, spaces.rgb, kBGRA},       // 16 bits a component
        {nullptr, 3, 2, 8, 12, nullptr, kBGRA},           // no colour space
        {nullptr, 0, 2, 8, 12, spaces.rgb, kBGRA},        // no width
        {nullptr, 3, 0, 8, 12, spaces.rgb, kBGRA},        // no height
        {memory, 3, 2, 8, 12, spaces.rgb, kBGRA},         // lent memory
        {nullptr, 3, 1ul << 62, 8, 12, spaces.rgb, kBGRA}, // more than memory holds
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The rows have no names, so the index identifies the one that failed.
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        EXPECT_EQ(CGBitmapContextCreate(c.data, c.width, c.height, c.bitsPerComponent, c.bytesPerRow, c.space, c.info),
                  nullptr);
    }
}

TEST(CGBitmapContextTest, AFillAtUserOriginTouchesTheFirstRowOnlyAfterTheFlip)
{
    for (bool flipped : {true, false})
    {
        SCOPED_TRACE(flipped);
        CGContextRef context = MakeBGRA(3, 4);
        if (flipped)
            Flip(context);
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 1, 1));
        // Without the flip, user y 0 to 1 is the bottom strip, the last of the four rows in
        // memory.
        const size_t row = flipped ? 0 : 3;
        for (size_t y = 0; y < 4; ++y)
            for (size_t x = 0; x < 3; ++x)
                EXPECT_EQ(PixelAt(context, x, y), x == 0 && y == row ? 0xFFFF0000u : 0u) << x << "," << y;
        CGContextRelease(context);
    }
}

TEST(CGBitmapContextTest, EightAndSixteenBitFillsConvertAndKeepUnpaintedPixels)
{
    Spaces spaces;
    CGContextRef grey = CGBitmapContextCreate(nullptr, 5, 1, 8, 8, spaces.grey, kGrey);
    auto* greyData = static_cast<uint8_t*>(CGBitmapContextGetData(grey));
    // The value 7 stands for earlier content; only the painted pixel may lose it.
    std::memset(greyData, 7, 8);
    CGContextSetRGBFillColor(grey, 1, 0, 0, 1);
    CGContextFillRect(grey, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(std::vector<uint8_t>(greyData, greyData + 5), (std::vector<uint8_t>{63, 7, 7, 7, 7}));
    CGContextRelease(grey);

    CGContextRef rgb = CGBitmapContextCreate(nullptr, 3, 1, 5, 8, spaces.rgb, kRGB555);
    auto* words = static_cast<uint16_t*>(CGBitmapContextGetData(rgb));
    // The unused top bit is set: unpainted pixels must keep it.
    for (int i = 0; i < 3; ++i)
        words[i] = 0x8000 | 0x0421;
    // Full red and blue give 31 << 10 | 31 = 0x7C1F, with the top bit clear in the painted pixel.
    // Its neighbours keep 0x8421, top bit included.
    CGContextSetRGBFillColor(rgb, 1, 0, 1, 1);
    CGContextFillRect(rgb, CGRectMake(1, 0, 1, 1));
    EXPECT_EQ(words[0], 0x8421);
    EXPECT_EQ(words[1], 0x7C1F);
    EXPECT_EQ(words[2], 0x8421);
    CGContextRelease(rgb);
}

TEST(CGBitmapContextTest, ThirtyTwoBitRowsOffFourByteBoundariesStillDraw)
{
    Spaces spaces;
    // Three pixels need 12 bytes, so a row length of 13 is allowed, but it starts the second row
    // at an odd address.
    CGContextRef context = CGBitmapContextCreate(nullptr, 3, 2, 8, 13, spaces.rgb, kBGRA);
    ASSERT_NE(context, nullptr);
    CGContextSetRGBFillColor(context, 0, 1, 0, 1);
    CGContextFillRect(context, CGRectMake(2, 0, 1, 1));
    const auto* bytes = static_cast<const uint8_t*>(CGBitmapContextGetData(context));
    // Pixel 2 of the bottom row: blue, green, red, alpha from byte 13 + 8.
    std::vector<uint8_t> expected(26, 0);
    // Opaque green sets two bytes of the pixel, green at offset 1 and alpha at offset 3; the byte
    // left over at the end of each row stays 0.
    expected[13 + 8 + 1] = 0xFF;
    expected[13 + 8 + 3] = 0xFF;
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 26), expected);
    CGContextRelease(context);
}

TEST(CGBitmapContextTest, ContextsBeyondCairosSidesAreMadeButNotDrawnInto)
{
    Spaces spaces;
    // Cairo's image surfaces stop at 32767 pixels a side. The context is still created and its
    // memory can be read, but the fill changes nothing.
    CGContextRef context = CGBitmapContextCreate(nullptr, 40000, 1, 8, 40000, spaces.grey, kGrey);
    ASSERT_NE(context, nullptr);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 40000, 1));
    const auto* bytes = static_cast<const uint8_t*>(CGBitmapContextGetData(context));
    // White would have left non-zero bytes, so a count of 40000 zeros shows that no pixel was
    // touched.
    EXPECT_EQ(std::count(bytes, bytes + 40000, 0), 40000);
    CGContextRelease(context);
}

// The release callback is a plain function pointer and can't capture a local, so the count is kept
// here and the test resets it before use.
int g_releases = 0;

// The info pointer is the context retained when the provider was made; this gives that reference
// back.
void CountRelease(void* info, const void*, size_t)
{
    ++g_releases;
    CGContextRelease(static_cast<CGContextRef>(info));
}

TEST(CGBitmapContextTest, AZeroCopyImageSeesLaterWritesAndACopyDoesNot)
{
    g_releases = 0;
    Spaces spaces;
    CGContextRef context = MakeBGRA(2, 2);
    // The provider reads the context's pixels where they are. The extra reference passed as info
    // keeps that memory alive for as long as an image uses it, even if the creator lets go of the
    // context first.
    CGDataProviderRef provider = CGDataProviderCreateWithData(CGContextRetain(context), CGBitmapContextGetData(context),
                                                              CGBitmapContextGetBytesPerRow(context) * 2, CountRelease);
    CGImageRef shared = CGImageCreate(2, 2, 8, 32, 8, spaces.rgb, kBGRA, provider, nullptr, true,
                                      kCGRenderingIntentDefault);
    // The image keeps the provider alive from here on, so the callback must not run yet.
    CGDataProviderRelease(provider);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(CGImageGetWidth(shared), 2u);
    EXPECT_EQ(CGImageGetHeight(shared), 2u);
    EXPECT_EQ(CGImageGetBitsPerPixel(shared), 32u);
    EXPECT_EQ(CGImageGetBitsPerComponent(shared), 8u);
    // Taken before the blue fill, so the copy keeps the empty pixels.
    CGImageRef copy = CGBitmapContextCreateImage(context);
    ASSERT_NE(copy, nullptr);

    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 2, 2));

    for (CGImageRef image : {shared, copy})
    {
        CGContextRef target = MakeBGRA(2, 2);
        CGContextDrawImage(target, CGRectMake(0, 0, 2, 2), image);
        // The shared image reads the memory at the time it is drawn and shows blue. The copy was
        // transparent when taken and leaves the target at 0.
        EXPECT_EQ(PixelAt(target, 1, 1), image == shared ? 0xFF0000FFu : 0u);
        CGContextRelease(target);
    }
    CGImageRelease(copy);
    // Releasing the copy must not end the shared image's hold on the context; only releasing the
    // shared image does, and exactly once.
    EXPECT_EQ(g_releases, 0);
    CGImageRelease(shared);
    EXPECT_EQ(g_releases, 1);
    EXPECT_EQ(CFGetRetainCount(context), 1);
    CGContextRelease(context);
}

TEST(CGBitmapContextTest, ImagesOverTooFewBytesOrOtherLayoutsAreRefused)
{
    Spaces spaces;
    uint8_t bytes[16] = {};
    // Two rows of 8 bytes need 16, one more than the provider offers. With no release callback,
    // the array has to outlive the provider.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes, 15, nullptr);
    EXPECT_EQ(CGImageCreate(2, 2, 8, 32, 8, spaces.rgb, kBGRA, provider, nullptr, true, kCGRenderingIntentDefault),
              nullptr);
    EXPECT_EQ(CGImageCreate(2, 2, 8, 24, 8, spaces.rgb, 0, provider, nullptr, true, kCGRenderingIntentDefault),
              nullptr);
    // The grey image needs only 4 * 2 = 8 bytes, so the same provider is long enough for it.
    CGImageRef fits = CGImageCreate(2, 2, 8, 8, 4, spaces.grey, kGrey, provider, nullptr, true,
                                    kCGRenderingIntentDefault);
    EXPECT_NE(fits, nullptr);
    CGImageRelease(fits);
    CGDataProviderRelease(provider);
}

TEST(CGBitmapContextTest, ImagesDrawWithTheirFirstRowAtTheTopOfTheRectangle)
{
    // Row 0 red, row 1 blue.
    CGContextRef source = MakeBGRA(1, 2);
    // With the flip, user y 0 is memory row 0, so the two fills land in the order given above.
    Flip(source);
    CGContextSetRGBFillColor(source, 1, 0, 0, 1);
    CGContextFillRect(source, CGRectMake(0, 0, 1, 1));
    CGContextSetRGBFillColor(source, 0, 0, 1, 1);
    CGContextFillRect(source, CGRectMake(0, 1, 1, 1));
    CGImageRef image = CGBitmapContextCreateImage(source);

    for (bool flipped : {false, true})
    {
        SCOPED_TRACE(flipped);
        CGContextRef target = MakeBGRA(1, 2);
        if (flipped)
            Flip(target);
        // The image's first row goes to the high-y edge of the rectangle. That edge is the top of
        // memory in a plain context and the bottom in a flipped one.
        CGContextDrawImage(target, CGRectMake(0, 0, 1, 2), image);
        // Upright in a plain context, upside down in a flipped one, as on the platform.
        EXPECT_EQ(PixelAt(target, 0, 0), flipped ? 0xFF0000FFu : 0xFFFF0000u);
        EXPECT_EQ(PixelAt(target, 0, 1), flipped ? 0xFFFF0000u : 0xFF0000FFu);
        CGContextRelease(target);
    }
    CGImageRelease(image);
    CGContextRelease(source);
}

TEST(CGBitmapContextTest, GreyAndFiveBitImagesDrawAsTheirColours)
{
    Spaces spaces;
    uint8_t grey[4] = {100, 0, 0, 0};
    // Five-bit values widen to eight bits: 31 becomes 0xFF, 16 becomes 0x84 and 1 becomes 0x08,
    // giving 0xFFFF8408. Grey 100 is 0x64 in each colour of the other case.
    const uint16_t fiveBit[2] = {static_cast<uint16_t>(31 << 10 | 16 << 5 | 1), 0};
    const struct
    {
        const void* bytes;
        size_t bitsPerComponent, bitsPerPixel, bytesPerRow;
        CGColorSpaceRef space;
        uint32_t info;
        uint32_t drawn;
    } cases[] = {
        {grey, 8, 8, 4, spaces.grey, kGrey, 0xFF646464u},
        {fiveBit, 5, 16, 4, spaces.rgb, kRGB555, 0xFFFF8408u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bitsPerPixel);
        CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, c.bytes, 4, nullptr);
        CGImageRef image = CGImageCreate(1, 1, c.bitsPerComponent, c.bitsPerPixel, c.bytesPerRow, c.space, c.info,
                                         provider, nullptr, true, kCGRenderingIntentDefault);
        CGDataProviderRelease(provider);
        ASSERT_NE(image, nullptr);
        CGContextRef target = MakeBGRA(1, 1);
        CGContextDrawImage(target, CGRectMake(0, 0, 1, 1), image);
        EXPECT_EQ(PixelAt(target, 0, 0), c.drawn);
        CGContextRelease(target);
        CGImageRelease(image);
    }
}

TEST(CGBitmapContextTest, ClipsIntersectFollowTheTransformAndRestore)
{
    CGContextRef context = MakeBGRA(10, 10);
    Flip(context);
    EXPECT_EQ(CGContextGetClipBoundingBox(context).size.width, 10);
    CGContextSaveGState(context);
    const CGRect rects[] = {CGRectMake(2, 3, 4, 5)};
    CGContextClipToRects(context, rects, 1);
    // Rectangles in one call are joined, and the result is intersected with the current clip. The
    // first clip spans x 2 to 6 and y 3 to 8. Of the second pair, the tall one leaves x 2 to 3,
    // and the small one ends at y 1 and so adds nothing: a box of 1 by 5 at (2, 3).
    const CGRect second[] = {CGRectMake(0, 0, 3, 10), CGRectMake(5, 0, 1, 1)};
    CGContextClipToRects(context, second, 2);
    const CGRect box = CGContextGetClipBoundingBox(context);
    EXPECT_DOUBLE_EQ(box.origin.x, 2);
    EXPECT_DOUBLE_EQ(box.origin.y, 3);
    EXPECT_DOUBLE_EQ(box.size.width, 1);
    EXPECT_DOUBLE_EQ(box.size.height, 5);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 10, 10));
    for (size_t y = 0; y < 10; ++y)
        for (size_t x = 0; x < 10; ++x)
            EXPECT_EQ(PixelAt(context, x, y), x == 2 && y >= 3 && y < 8 ? 0xFFFFFFFFu : 0u) << x << "," << y;
    // One restore undoes both clips, since both were set after the save.
    CGContextRestoreGState(context);
    const CGRect whole = CGContextGetClipBoundingBox(context);
    EXPECT_DOUBLE_EQ(whole.size.width, 10);
    EXPECT_DOUBLE_EQ(whole.size.height, 10);
    // No rectangles means an empty clip, not an unlimited one.
    CGContextClipToRects(context, nullptr, 0);
    EXPECT_DOUBLE_EQ(CGContextGetClipBoundingBox(context).size.width, 0);
    CGContextRelease(context);
}

TEST(CGBitmapContextTest, TransformsComposeInUserSpaceAndTheTextMatrixStandsApart)
{
    CGContextRef context = MakeBGRA(4, 4);
    CGContextTranslateCTM(context, 5, 6);
    CGContextScaleCTM(context, 2, 3);
    CGContextConcatCTM(context, CGAffineTransformMakeTranslation(1, 1));
    // The last translation passes through the scale and the first translation: x is 5 + 2 * 1 = 7
    // and y is 6 + 3 * 1 = 9.
    const CGAffineTransform expected = CGAffineTransformMake(2, 0, 0, 3, 7, 9);
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGContextGetCTM(context), expected));
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGContextGetUserSpaceToDeviceSpaceTransform(context), expected));
    CGContextSaveGState(context);
    // The text matrix is not part of the saved state: it is set after the save and survives the
    // restore, while the scale below is undone.
    CGContextSetTextMatrix(context, CGAffineTransformMake(1, 0, 0, -1, 0, 0));
    CGContextScaleCTM(context, 0.5, 0.5);
    CGContextRestoreGState(context);
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGContextGetCTM(context), expected));
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGContextGetTextMatrix(context),
                                                  CGAffineTransformMake(1, 0, 0, -1, 0, 0)));
    // An unmatched restore changes nothing.
    CGContextRestoreGState(context);
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGContextGetCTM(context), expected));
    CGContextRelease(context);
}

} // namespace

/*
 * Draws through cairo surfaces made for CG contexts and checks the pixels that reach the context's
 * memory, along with the context's saved-state depth and retain count. A surface holds one saved
 * state on the context from creation until it is destroyed. Bitmap contexts must first be flipped
 * so that user y grows downwards, which MakeFlipped does. For 8-bit and 16-bit contexts the pixels
 * are read only after the surface is gone, while 32-bit ones are read through the shared memory.
 */
#include "platform/coregraphics/cairo_quartz.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/coregraphics/cg_bitmap_context.h"
#include "platform/coregraphics/stand_in.h"

namespace {

// Rows are padded to a multiple of four bytes: 5 grey pixels take (5 + 3) & ~3 = 8 bytes, and 3
// sixteen-bit pixels take 2 * (3 + 1) = 8. The caller owns the context.
CGContextRef MakeFlipped(size_t width, size_t height, size_t bitsPerPixel)
{
    CGColorSpaceRef space = bitsPerPixel == 8 ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB();
    const struct
    {
        size_t bitsPerComponent, bytesPerRow;
        uint32_t info;
    } layout = bitsPerPixel == 8    ? decltype(layout){8, (width + 3) & ~size_t{3}, 0}
               : bitsPerPixel == 16 ? decltype(layout){5, 2 * (width + (width & 1)), 4102}
                                    : decltype(layout){8, 4 * width, 8194};
    CGContextRef context =
        CGBitmapContextCreate(nullptr, width, height, layout.bitsPerComponent, layout.bytesPerRow, space, layout.info);
    CGColorSpaceRelease(space);
    // The translation has to come first, because the later scale applies inside it: user y then
    // lands at height - y. Scaled first, the same translation would move the other way.
    CGContextTranslateCTM(context, 0, static_cast<CGFloat>(height));
    CGContextScaleCTM(context, 1, -1);
    return context;
}

void PaintRed(cairo_surface_t* surface, double x, double y)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, x, y, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
}

TEST(CairoQuartzTest, ThirtyTwoBitContextsAreDrawnInPlaceAndGetTheirStateBack)
{
    CGContextRef context = MakeFlipped(4, 3, 32);
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(context, 4, 3);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    // The same address means that the surface paints straight into the context's own pixels.
    EXPECT_EQ(cairo_image_surface_get_data(surface), CGBitmapContextGetData(context));
    EXPECT_EQ(cairo_image_surface_get_width(surface), 4);
    EXPECT_EQ(cairo_image_surface_get_height(surface), 3);
    EXPECT_EQ(cairo_quartz_surface_get_cg_context(surface), context);
    EXPECT_EQ(StandIn::CoreGraphics::GetSavedStateCount(context), 1u);

    PaintRed(surface, 1, 0);
    // Cairo may hold drawing back, so it is flushed before the memory is read directly.
    cairo_surface_flush(surface);
    const auto* words = static_cast<const uint32_t*>(CGBitmapContextGetData(context));
    EXPECT_EQ(words[1], 0xFFFF0000u);
    EXPECT_EQ(words[0], 0u);

    // What a draw surface does before native drawing keeps the depth.
    CGContextRestoreGState(context);
    // Saving again puts back the level that the surface will restore when it is destroyed.
    CGContextSaveGState(context);
    EXPECT_EQ(StandIn::CoreGraphics::GetSavedStateCount(context), 1u);

    cairo_surface_destroy(surface);
    EXPECT_EQ(StandIn::CoreGraphics::GetSavedStateCount(context), 0u);
    // Only the test's own reference is left, so the surface has given up any it took.
    EXPECT_EQ(CFGetRetainCount(context), 1);
    CGContextRelease(context);
}

TEST(CairoQuartzTest, EightAndSixteenBitContextsReceiveThePaintWhenTheSurfaceGoes)
{
    CGContextRef grey = MakeFlipped(5, 2, 8);
    auto* bytes = static_cast<uint8_t*>(CGBitmapContextGetData(grey));
    // Two rows of 8 bytes are filled with 7, so a stray write shows up even in the three padding
    // bytes of a row.
    std::memset(bytes, 7, 16);
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(grey, 5, 2);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    PaintRed(surface, 0, 1);
    cairo_surface_destroy(surface);
    // Pixel (0, 1) is byte 8, the start of the second row. The bytes are still valid because the
    // test holds its own reference to the context.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16),
              (std::vector<uint8_t>{7, 7, 7, 7, 7, 7, 7, 7, 63, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(StandIn::CoreGraphics::GetSavedStateCount(grey), 0u);
    CGContextRelease(grey);

    CGContextRef rgb = MakeFlipped(3, 1, 16);
    auto* words = static_cast<uint16_t*>(CGBitmapContextGetData(rgb));
    // Three pixels and one padding word are set to 0xA108, whose top bit is set. The unpainted
    // pixels must keep that bit, while the painted one becomes 0x7C00, with only its five red bits
    // set.
    for (int i = 0; i < 4; ++i)
        words[i] = 0x8000 | 0x2108;
    surface = cairo_quartz_surface_create_for_cg_context(rgb, 3, 1);
    PaintRed(surface, 2, 0);
    cairo_surface_destroy(surface);
    EXPECT_EQ(words[0], 0xA108);
    EXPECT_EQ(words[1], 0xA108);
    EXPECT_EQ(words[2], 0x7C00);
    CGContextRelease(rgb);
}

TEST(CairoQuartzTest, ContextsThatAreNotTopDownOrMissingGiveSurfacesInError)
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // This context is valid but is left unflipped, which is what gets it refused.
    CGContextRef plain = CGBitmapContextCreate(nullptr, 2, 2, 8, 8, space, 8194);
    CGColorSpaceRelease(space);
    for (CGContextRef context : {plain, static_cast<CGContextRef>(nullptr)})
    {
        cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(context, 2, 2);
        EXPECT_NE(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
    }
    // A refused context must not be left with an unbalanced saved state.
    EXPECT_EQ(StandIn::CoreGraphics::GetSavedStateCount(plain), 0u);
    CGContextRelease(plain);

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    // An ordinary image surface has no CG context behind it, so the lookup gives null, as it does
    // for no surface.
    EXPECT_EQ(cairo_quartz_surface_get_cg_context(image), nullptr);
    EXPECT_EQ(cairo_quartz_surface_get_cg_context(nullptr), nullptr);
    cairo_surface_destroy(image);
}

TEST(CairoQuartzTest, WindowContextsDrawIntoTheirRegionAtTheirScale)
{
    cairo_surface_t* backing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
    // Flushes before each read, and steps by the surface's stride because cairo chooses the row
    // length.
    auto pixel = [&](int x, int y) {
        cairo_surface_flush(backing);
        uint32_t word;
        std::memcpy(&word, cairo_image_surface_get_data(backing) + y * cairo_image_surface_get_stride(backing) + x * 4,
                    4);
        return word;
    };
    // The region would run from x 8 to 12 on a surface 10 pixels wide; the next call has a valid
    // region but a scale of 0.
    EXPECT_EQ(StandIn::CoreGraphics::CreateContextForCairoSurface(backing, 8, 0, 4, 4, 2, true), nullptr);
    EXPECT_EQ(StandIn::CoreGraphics::CreateContextForCairoSurface(backing, 0, 0, 4, 4, 0, true), nullptr);

    for (bool flipped : {true, false})
    {
        SCOPED_TRACE(flipped);
        cairo_t* cr = cairo_create(backing);
        // Clearing removes the white square of the previous pass, which the check for zero
        // elsewhere would otherwise find.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_destroy(cr);
        CGContextRef context = StandIn::CoreGraphics::CreateContextForCairoSurface(backing, 2, 3, 4, 4, 2, flipped);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(CGContextGetType(context), kCGContextTypeWindow);
        EXPECT_EQ(CGBitmapContextGetData(context), nullptr);
        CGContextSetRGBFillColor(context, 1, 1, 1, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 1, 1));
        // One user unit is 2 × 2 pixels at the region's top-left or bottom-left.
        const int top = flipped ? 3 : 5;
        // The region covers rows 3 to 6, so its bottom two rows start at 3 + 4 - 2 = 5. Pixels
        // outside the square must still be 0.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(pixel(x, y), x >= 2 && x < 4 && y >= top && y < top + 2 ? 0xFFFFFFFFu : 0u) << x << "," << y;
        CGContextRelease(context);
    }

    // The way a draw surface works on it: in device pixels, from user (0, 0).
    CGContextRef context = StandIn::CoreGraphics::CreateContextForCairoSurface(backing, 2, 3, 4, 4, 2, true);
    // Halving cancels the scale of 2, so one user unit is one device pixel.
    CGContextScaleCTM(context, 0.5, 0.5);
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(context, 4, 4);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    PaintRed(surface, 3, 3);
    cairo_surface_destroy(surface);
    // Surface pixel (3, 3) lies at the region's origin (2, 3) plus (3, 3), which is (5, 6) in the
    // backing.
    EXPECT_EQ(pixel(5, 6), 0xFFFF0000u);
    CGContextRelease(context);
    cairo_surface_destroy(backing);
}

} // namespace

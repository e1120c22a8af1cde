/*
 * Tests the bitmap classes over native contexts and cairo surfaces: row layouts per depth, pixel
 * access, shared ownership, images, and the wrapping of drawing targets. Many checks write through
 * one route, such as raw data, a pixel access or a draw surface, and read through another, which
 * proves that both see the same memory. The ownership tests depend on their order: they drop one
 * holder at a time and then use what the others must have kept alive. Contexts and surfaces made
 * by hand are released by hand unless a wrapper has taken them over.
 */
#include "graphics/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "graphics/bitmap_adapter.h"
#include "graphics/cairo_bitmap.h"
#include "graphics/cairo_glue.h"
#include "graphics/core_graphics_utilities.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/image.h"
#include "platform/coregraphics/stand_in.h"
#include "tests/core/scoped_temp_directory.h"

namespace Orrin::Graphics {
namespace {

TEST(DIBBitmapTest, DepthsGiveTheirLayouts)
{
    // A depth of 24 is stored as 32, so a row takes 3 × 4 = 12 bytes.
    CDIBBitmap bitmap(Core::C2DSize(3, 2), 24);
    ASSERT_TRUE(bitmap.GetNativeBitmap());
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(bitmap.GetNativeBitmap()), 12u);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 32);
    EXPECT_EQ(bitmap.GetSize(), Core::C2DSize(3, 2));

    // A side of 0 gives no context, yet the requested depth is remembered. The accessors and
    // Create functions then return null, so callers must check their results.
    CDIBBitmap none(Core::C2DSize(0, 4), 16);
    EXPECT_EQ(none.GetNativeBitmap(), nullptr);
    EXPECT_EQ(none.GetBitsPerPixel(), 16);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.CreatePixelAccess(), nullptr);
    EXPECT_EQ(none.CreateDrawSurface(), nullptr);
    EXPECT_EQ(none.CreateImage(), nullptr);
    // With no memory behind the bitmap, this has to return without writing.
    none.Clear();
}

TEST(DIBBitmapTest, ClearCoversTheRowsOfItsDepth)
{
    CDIBBitmap bitmap(Core::C2DSize(3, 2), 16);
    // Three pixels of two bytes make 6, padded to 8 bytes a row and 16 for both rows.
    ASSERT_EQ(CGBitmapContextGetBytesPerRow(bitmap.GetNativeBitmap()), 8u);
    auto* bytes = static_cast<uint8_t*>(bitmap.GetData());
    std::memset(bytes, 0xFF, 16);
    bitmap.Clear(); // clearing more than 16 bytes would reach past the pixels
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    // Five grey pixels pad to 8 bytes, so two rows take 16. The extra byte is a guard that an
    // overrun would clear.
    uint8_t grey[8 * 2 + 1];
    std::memset(grey, 0xFF, sizeof grey);
    ClearBitmapPixels(grey, Core::C2DSize(5, 2), 8);
    EXPECT_EQ(grey[15], 0);
    EXPECT_EQ(grey[16], 0xFF);
}

TEST(DIBBitmapTest, PixelAccessesConvertPerDepth)
{
    CDIBBitmap five(Core::C2DSize(3, 2), 16);
    std::unique_ptr<IRGBPixelAccess> access(five.CreatePixelAccess());
    ASSERT_TRUE(access);
    // Each channel keeps its upper five bits: 255 becomes 31, 128 becomes 16 and 7 becomes 0.
    // Reading returns these reduced values and does not widen them to 255 again.
    access->SetPixel(Core::C2DPoint(2, 1), Core::CColor(255, 128, 7));
    EXPECT_EQ(access->GetPixel(Core::C2DPoint(2, 1)), Core::CColor(31, 16, 0));
    // A row is 8 bytes or four 16-bit words, so (2, 1) is word 4 + 2. Red sits at bit 10, green at
    // bit 5 and blue at bit 0.
    EXPECT_EQ(static_cast<const uint16_t*>(five.GetConstData())[4 + 2], (31 << 10) | (16 << 5));

    CDIBBitmap grey(Core::C2DSize(5, 2), 8);
    access.reset(grey.CreatePixelAccess());
    // The three channels collapse into one level, here 20, which comes back in all three. With
    // rows of 8 bytes, (1, 1) is byte 8 + 1.
    access->SetPixel(Core::C2DPoint(1, 1), Core::CColor(10, 20, 30));
    EXPECT_EQ(static_cast<const uint8_t*>(grey.GetConstData())[8 + 1], 20);
    EXPECT_EQ(access->GetPixel(Core::C2DPoint(1, 1)), Core::CColor(20, 20, 20));

    CDIBBitmap full(Core::C2DSize(3, 2), 32);
    // Made before the write below, yet it must see the new pixel: an access looks at the bitmap's
    // memory and holds no copy.
    std::unique_ptr<const IRGBPixelAccess> constAccess(full.CreateConstPixelAccess());
    access.reset(full.CreatePixelAccess());
    access->SetPixel(Core::C2DPoint(0, 1), Core::CColor(1, 2, 3));
    // The colour carries no alpha, so the write sets it to 0xFF. Three words make a row, which
    // puts (0, 1) at index 3.
    EXPECT_EQ(static_cast<const uint32_t*>(full.GetConstData())[3], 0xFF010203u);
    EXPECT_EQ(constAccess->GetPixel(Core::C2DPoint(0, 1)), Core::CColor(1, 2, 3));

    // At 24 bits two pixels take 6 bytes, padded to 8. Pixel (1, 1) starts at 8 + 3 with blue
    // first, so blue is at 8 + 3 and red at 8 + 5.
    uint8_t rows[8 * 2] = {};
    access.reset(CreatePixelAccessFor(rows, Core::C2DSize(2, 2), 24));
    access->SetPixel(Core::C2DPoint(1, 1), Core::CColor(7, 8, 9));
    EXPECT_EQ(rows[8 + 3], 9);
    EXPECT_EQ(rows[8 + 5], 7);
    EXPECT_EQ(access->GetPixel(Core::C2DPoint(1, 1)), Core::CColor(7, 8, 9));
    // A depth without a pixel layout gives null.
    EXPECT_EQ(CreatePixelAccessFor(rows, Core::C2DSize(2, 2), 12), nullptr);
}

TEST(SharedBitmapTest, ClonesShareTheContextUntilTheLastGoes)
{
    // On the heap, so that the original can be deleted while its clones live on.
    auto* first = new CDIBBitmap(Core::C2DSize(4, 4), 32);
    std::unique_ptr<CSharedBitmap> second(first->Clone());
    std::unique_ptr<CSharedBitmap> third(first->CloneConst());
    EXPECT_EQ(first->GetUseCount(), 3);
    // A plain pointer kept for comparison; it adds nothing to the use count.
    CGContextRef context = first->GetNativeBitmap();
    delete first;
    EXPECT_EQ(second->GetUseCount(), 2);
    EXPECT_EQ(third->GetNativeBitmap(), context);
    // Index 15 is the last of the 4 x 4 pixels. Writing through one clone and reading through the
    // other shows that they share memory.
    static_cast<uint32_t*>(third->GetData())[15] = 0xFFFFFFFFu; // still there
    EXPECT_EQ(static_cast<const uint32_t*>(second->GetConstData())[15], 0xFFFFFFFFu);
}

TEST(DIBBitmapTest, ResizeKeepsTheSameSizeAndDropsEmptyOnes)
{
    CDIBBitmap bitmap(Core::C2DSize(4, 3), 32);
    static_cast<uint32_t*>(bitmap.GetData())[5] = 0xFF123456u;
    CGContextRef context = bitmap.GetNativeBitmap();
    // The same size must keep the context and its pixels, so pointers to them stay valid.
    bitmap.Resize(Core::C2DSize(4, 3));
    EXPECT_EQ(bitmap.GetNativeBitmap(), context);
    EXPECT_EQ(static_cast<const uint32_t*>(bitmap.GetConstData())[5], 0xFF123456u);

    // Another size brings new, cleared pixels. Index 5 still exists among the 12, but its old
    // value is not carried over.
    bitmap.Resize(Core::C2DSize(6, 2));
    EXPECT_EQ(bitmap.GetSize(), Core::C2DSize(6, 2));
    EXPECT_EQ(static_cast<const uint32_t*>(bitmap.GetConstData())[5], 0u);

    // One empty side drops the context and reports (0, 0), not (0, 5). The depth remains.
    bitmap.Resize(Core::C2DSize(0, 5));
    EXPECT_EQ(bitmap.GetNativeBitmap(), nullptr);
    EXPECT_EQ(bitmap.GetSize(), Core::C2DSize(0, 0));
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 32);
}

TEST(BitmapImageTest, SharesThePixelsAndHoldsTheRecord)
{
    // Deleted by hand halfway through, to leave the image as the last holder of the pixels.
    auto* bitmap = new CDIBBitmap(Core::C2DSize(2, 2), 32);
    std::unique_ptr<ISharedImage> image(bitmap->CreateImage());
    ASSERT_TRUE(image);
    EXPECT_EQ(bitmap->GetUseCount(), 2);
    EXPECT_EQ(image->GetSize(), Core::C2DSize(2, 2));
    EXPECT_EQ(image->GetBitsPerPixel(), 32);
    // Written after the image was made, and read through it once the bitmap is gone.
    static_cast<uint32_t*>(bitmap->GetData())[0] = 0xFF00FF00u;
    delete bitmap;

    // A clone shares the native image and raises the image's own use count, so it outlives the
    // original released below.
    std::unique_ptr<ISharedImage> clone(image->Clone());
    EXPECT_EQ(clone->GetUseCount(), 2);
    EXPECT_EQ(clone->GetNativeImage(), image->GetNativeImage());
    image.reset();

    // Upright, so that the image's first row lands on the first row.
    CGContextRef target = CreateNativeBitmapContext(Core::C2DSize(2, 2), 32);
    CGContextDrawImage(target, CGRectMake(0, 0, 2, 2), clone->GetNativeImage());
    EXPECT_EQ(static_cast<const uint32_t*>(GetNativeBitmapData(target))[0], 0xFF00FF00u);
    CGContextRelease(target);
}

TEST(BitmapImageTest, SixteenBitImagesShareToo)
{
    CDIBBitmap bitmap(Core::C2DSize(3, 1), 16);
    std::unique_ptr<ISharedImage> image(bitmap.CreateImage());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBitsPerPixel(), 16);
    EXPECT_EQ(bitmap.GetUseCount(), 2);
    // The image counts as a user of the bitmap, and its end gives that use back.
    image.reset();
    EXPECT_EQ(bitmap.GetUseCount(), 1);
}

TEST(BitmapAdapterTest, DetachesAndDisowns)
{
    CGContextRef context = CreateFlippedBitmapContext(Core::C2DSize(2, 2), 8);
    {
        // Detaching hands the context back to the caller, so the adapter's destructor has nothing
        // left to release.
        CBitmapAdapter adapter(context);
        EXPECT_EQ(adapter.GetBitsPerPixel(), 8);
        EXPECT_EQ(adapter.DetachNativeBitmap(), context);
        EXPECT_EQ(adapter.GetNativeBitmap(), nullptr);
    }
    {
        CBitmapAdapter adapter(context);
        // Disowning leaves the release to the caller as well.
        adapter.DisownNativeBitmap();
    }
    // Had either adapter released the context, this would read freed memory. The single release
    // below matches its creation.
    EXPECT_EQ(GetNativeBitmapSize(context), Core::C2DSize(2, 2)); // still alive
    CGContextRelease(context);

    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    CGContextRef windowContext = StandIn::CoreGraphics::CreateContextForCairoSurface(window, 0, 0, 4, 4, 1, true);
    CBitmapAdapter overWindow(windowContext);
    // This context draws to a surface that stands for a window, so there is no pixel memory to
    // expose and no access to create.
    EXPECT_EQ(overWindow.GetData(), nullptr);
    EXPECT_EQ(overWindow.CreatePixelAccess(), nullptr);
    cairo_surface_destroy(window);
}

TEST(CairoBitmapTest, ShowsImageSurfaces)
{
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    CCairoBitmap bitmap(argb);
    // The bitmap holds its own reference, so the creator's can go at once.
    cairo_surface_destroy(argb);
    EXPECT_EQ(bitmap.GetSize(), Core::C2DSize(3, 2));
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 32);
    EXPECT_EQ(bitmap.GetNativeBitmap(), nullptr);
    EXPECT_EQ(bitmap.CreateImage(), nullptr);
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    surface->GetSource().SetRGB(0, 0, 1);
    surface->Paint();
    // The draw surface is ended before the pixels are read, so that the painting is complete.
    surface.reset();
    std::unique_ptr<IRGBPixelAccess> access(bitmap.CreatePixelAccess());
    EXPECT_EQ(access->GetPixel(Core::C2DPoint(2, 1)), Core::CColor(0, 0, 255));

    // RGB24 keeps four bytes a pixel: cleared whole, read as words.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
    CCairoBitmap opaque(rgb);
    EXPECT_EQ(opaque.GetBitsPerPixel(), 24);
    // Cairo requires a flush before its image data is touched directly and a mark as dirty after
    // it was changed.
    cairo_surface_flush(rgb);
    std::memset(cairo_image_surface_get_data(rgb), 0x7F, size_t(cairo_image_surface_get_stride(rgb)) * 2);
    cairo_surface_mark_dirty(rgb);
    access.reset(opaque.CreatePixelAccess());
    EXPECT_EQ(access->GetPixel(Core::C2DPoint(2, 1)), Core::CColor(0x7F, 0x7F, 0x7F));
    opaque.Clear();
    const auto* words = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(rgb));
    // Three words make a row, so index 5 is the last pixel. Clearing at three bytes a pixel would
    // stop short of it.
    EXPECT_EQ(words[5], 0u);
    cairo_surface_destroy(rgb);
}

TEST(CairoGlueTest, TargetsBecomeBitmapsOfTheirKind)
{
    CDIBBitmap bitmap(Core::C2DSize(4, 4), 32);
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    // The cairo context belongs to the surface, so the test must not destroy it.
    auto* cr = static_cast<cairo_t*>(surface->GetMember(kDrawSurfaceCairoContextMember));
    std::unique_ptr<IBitmap> target(GetTargetBitmap(cr));
    ASSERT_TRUE(dynamic_cast<CBitmapAdapter*>(target.get()));
    EXPECT_EQ(target->GetNativeBitmap(), bitmap.GetNativeBitmap());
    // The adapter only borrowed the bitmap's context: dropping it must leave that context usable,
    // as the next line checks.
    target.reset();
    EXPECT_EQ(GetNativeBitmapSize(bitmap.GetNativeBitmap()), Core::C2DSize(4, 4));

    // A window's context shows no pixels, as no image surface on the platform.
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    CGContextRef windowContext = StandIn::CoreGraphics::CreateContextForCairoSurface(window, 0, 0, 4, 4, 1, true);
    cairo_t* windowCr = CreateCairoContextForNativeContext(windowContext, 4, 4);
    ASSERT_TRUE(windowCr);
    EXPECT_EQ(GetCairoNativeContext(windowCr), windowContext);
    target.reset(GetTargetBitmap(windowCr));
    ASSERT_TRUE(target);
    // An object is returned for a window too, but with no data and an empty size.
    EXPECT_EQ(target->GetData(), nullptr);
    EXPECT_EQ(target->GetSize(), Core::C2DSize(0, 0));
    // Teardown runs from the top down: the wrapper, the cairo context, the native context, then
    // the surface they draw on.
    target.reset();
    cairo_destroy(windowCr);
    CGContextRelease(windowContext);
    cairo_surface_destroy(window);

    // A recording surface stores drawing operations and has no pixels, so no bitmap can be made
    // over it.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    EXPECT_EQ(MakeBitmapForSurface(recording), nullptr);
    cairo_surface_destroy(recording);
    EXPECT_EQ(GetTargetBitmap(nullptr), nullptr);
}

TEST(CairoGlueTest, SavesBitmapsAsPNG)
{
    Orrin::Testing::CScopedTempDirectory folder;
    CDIBBitmap bitmap(Core::C2DSize(3, 3), 32);
    const std::string path = folder / "out.png";
    EXPECT_TRUE(SaveBitmapAsPNG(bitmap, path.c_str()));
    // Reading the file back through cairo proves that a valid PNG was written, beyond the reported
    // success.
    cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_image_surface_get_width(read), 3);
    cairo_surface_destroy(read);
    // An empty bitmap is refused, and so is a path whose folder does not exist, as folders are not
    // created on the way.
    CDIBBitmap empty(Core::C2DSize(0, 0), 32);
    EXPECT_FALSE(SaveBitmapAsPNG(empty, path.c_str()));
    EXPECT_FALSE(SaveBitmapAsPNG(bitmap, (folder / "no/such/folder.png").c_str()));
}

} // namespace
} // namespace Orrin::Graphics

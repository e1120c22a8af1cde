/*
 * Checks how CImageGraphics draws, hit-tests and reports transparency in its normal, repeat and
 * stretch modes. Images are either real bitmaps, whose drawn pixels are read back through STarget,
 * or probes that log the points they are asked about. Further tests cover opacity, the redraw
 * events raised by setters and the offscreen bitmap used by the tiled and stretched modes. The
 * last one draws a frame of nine pieces at a fractional scale and looks for seams between them.
 */
#include "graphics/image_graphics.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/graphic_resources_manager.h"
#include "graphics/shared_bitmap_resource.h"
#include "tests/graphics/image_test_support.h"
#include "tests/graphics/probe_image_resource.h"
#include "tests/support/reference_image.h"

namespace Orrin::Graphics {
namespace {

using Testing::CProbeResource;
using Testing::NativeImage;

// Records the redraw requests in order. The test declares it after the graphics, so it is
// destroyed first and has to be removed as a listener before the scope ends.
struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
{
    void Notify(const Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Core::C2DRectangle> rectangles;
};

// The bitmap's ownership passes to the resource through release(). The transparent flag is taken
// from the caller, not worked out from the pixels.
ISharedImageResource* BitmapImage(std::unique_ptr<CDIBBitmap> bitmap, bool transparent)
{
    return new CSharedBitmapResource(bitmap.release(), false, 1.0, 1.0, transparent, "k.png", nullptr);
}

// Transparency follows from the alpha byte of the word: 0xFF102030 makes an opaque image,
// 0x80000000 a transparent one.
ISharedImageResource* FilledImage(int width, int height, uint32_t word)
{
    return BitmapImage(Testing::MakeFilledBitmap(width, height, word), (word >> 24) != 0xFF);
}

// A surface over a cleared bitmap; drawing is done when it goes.
struct STarget
{
    STarget(int width, int height) : bitmap(Core::C2DSize(width, height), 32)
    {
        // Cleared first, so a pixel that no drawing reaches reads back as 0.
        bitmap.Clear();
        surface.reset(bitmap.CreateDrawSurface());
    }
    std::vector<uint32_t> Pixels()
    {
        // The surface must go before the words are read, because drawing is finished only then.
        // Nothing more can be drawn on this target afterwards.
        surface.reset();
        return Testing::WordsOf(bitmap);
    }

    // Declared before the surface, so it is destroyed after it; the surface draws into this
    // memory.
    CDIBBitmap bitmap;
    std::unique_ptr<IDrawSurface> surface;
};

TEST(ImageGraphicsTest, AnOpaqueImageSmallerThanTheAreaIsTransparentOnlyInNormalMode)
{
    CImageGraphics graphics;
    // Without an image the graphics counts as transparent and has an empty image size.
    EXPECT_TRUE(graphics.IsTransparent());
    EXPECT_EQ(graphics.GetImageSize(), Core::C2DSize());
    graphics.SetImage(FilledImage(100, 100, 0xFF102030), nullptr);
    // In normal mode the image covers 100 of the 120 columns, and the 20 left over let the
    // background through. Repeat and stretch fill the whole area.
    graphics.SetSize(Core::C2DSize(120, 100));
    EXPECT_TRUE(graphics.IsTransparent());
    graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
    EXPECT_FALSE(graphics.IsTransparent());
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    EXPECT_FALSE(graphics.IsTransparent());
    graphics.SetDrawMode(CImageGraphics::kDrawNormal);
    graphics.FitSizeToImage();
    EXPECT_EQ(graphics.GetSize(), Core::C2DSize(100, 100));
    EXPECT_FALSE(graphics.IsTransparent());
    // An image with transparency is transparent in every mode.
    graphics.SetImage(FilledImage(100, 100, 0x80000000), nullptr);
    graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
    EXPECT_TRUE(graphics.IsTransparent());
}

TEST(ImageGraphicsTest, HitTestsMapThePointIntoTheImageByMode)
{
    auto maskLog = std::make_shared<CProbeResource::SLog>();
    CImageGraphics graphics;
    graphics.SetImage(new CProbeResource(Core::C2DSize(10, 10), NativeImage(0)),
                      new CProbeResource(Core::C2DSize(10, 10), NativeImage(1), maskLog));
    graphics.SetSize(Core::C2DSize(20, 40));

    graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
    // Repeat mode wraps the point into one tile: x is 25 mod 10 = 5. The point lies right of the
    // 20-wide area and still counts.
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(25, 3)));
    graphics.SetDrawMode(CImageGraphics::kDrawNormal);
    // Normal mode hands the point on unchanged, even past the image's edge, and leaves the answer
    // to the mask.
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(25, 3)));
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    // Stretch scales the point back to the image and rounds down: 19 × 10 / 20 = 9.5 gives 9, and
    // 39 × 10 / 40 = 9.75 gives 9.
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(19, 39)));
    EXPECT_FALSE(graphics.HitTest(Core::C2DPoint(-1, 5)));
    // Three entries for four tests: the point at x = -1 was turned down without asking the mask.
    EXPECT_EQ(maskLog->hits, (std::vector<Core::C2DPoint>{{5, 3}, {25, 3}, {9, 9}}));

    // Stretched over an area of its own size, the point passes unchanged.
    graphics.SetSize(Core::C2DSize(10, 10));
    graphics.HitTest(Core::C2DPoint(7, 2));
    EXPECT_EQ(maskLog->hits.back(), Core::C2DPoint(7, 2));
    // With a width of 0 there is no scale to map the point by, so the answer is a miss.
    graphics.SetSize(Core::C2DSize(0, 10));
    EXPECT_FALSE(graphics.HitTest(Core::C2DPoint(0, 0)));

    // Repeat mode: points left of or above the area miss.
    graphics.SetImage(new CProbeResource(Core::C2DSize(10, 10), NativeImage(0)), nullptr);
    graphics.SetSize(Core::C2DSize(20, 40));
    graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(19, 39)));
    EXPECT_FALSE(graphics.HitTest(Core::C2DPoint(-3, 5)));
}

TEST(ImageGraphicsTest, OpacityIsRefusedInNormalModeByAnImageThatCannotTakeIt)
{
    // Declared before the graphics, so the manager outlives the image it created.
    CGraphicResourcesManager manager;
    const std::string svg = Orrin::Testing::FixturePath("graphics/svg/covered.svg");
    CImageGraphics graphics;
    graphics.SetImage(manager.CreateImageResource(svg.c_str(), 1.0), nullptr);
    // Makes sure the SVG was loaded; otherwise the refusal below could come from a missing image.
    ASSERT_GT(graphics.GetImageSize().width, 0);
    EXPECT_FALSE(graphics.SetOpacity(0.5));
    // A refused opacity leaves the old value in place.
    EXPECT_EQ(graphics.GetOpacity(), 1.0);
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    EXPECT_TRUE(graphics.SetOpacity(0.5));
    EXPECT_EQ(graphics.GetOpacity(), 0.5);
}

TEST(ImageGraphicsTest, SettersRedrawOnChangeAndANewImageWaitsForTheOwner)
{
    CImageGraphics graphics;
    // Sized before the listener is added, so this change is not recorded.
    graphics.SetSize(Core::C2DSize(6, 4));
    SInvalidations invalidations;
    graphics.GetInvalidateEventProvider().AddListener(&invalidations);
    graphics.SetImage(FilledImage(2, 2, 0xFFFFFFFF), nullptr);
    // These four setters repeat the values a new CImageGraphics already has, so they raise
    // nothing. SetImage raises nothing either, although the image is new.
    graphics.SetDrawMode(CImageGraphics::kDrawNormal);
    graphics.SetSnapEdges(0);
    graphics.SetFitToWidth(false);
    graphics.SetFitToHeight(false);
    EXPECT_TRUE(invalidations.rectangles.empty());
    graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
    graphics.SetSnapEdges(15);
    graphics.SetFitToWidth(true);
    graphics.SetFitToHeight(true);
    // Four real changes, one request each, and each for the whole 6 × 4 area.
    EXPECT_EQ(invalidations.rectangles, std::vector<Core::C2DRectangle>(4, Core::C2DRectangle(0, 0, 6, 4)));
    graphics.GetInvalidateEventProvider().RemoveListener(&invalidations);
}

// Two columns of 2 pixels: red, then blue.
ISharedImageResource* RedBlueImage()
{
    const uint32_t r = 0xFFFF0000, b = 0xFF0000FF;
    return BitmapImage(Testing::MakeBitmap(4, {r, r, b, b, r, r, b, b}), false);
}

TEST(ImageGraphicsTest, RepeatModeTilesTheImageAndFollowsANewArea)
{
    const uint32_t r = 0xFFFF0000, b = 0xFF0000FF;
    CImageGraphics graphics;
    graphics.SetImage(RedBlueImage(), nullptr);
    graphics.SetDrawMode(CImageGraphics::kDrawRepeat);
    graphics.SetSize(Core::C2DSize(10, 1));
    {
        STarget target(12, 1);
        graphics.Draw(*target.surface);
        // Tiles of 4 fill an area of 10 two and a half times, so the last tile stops after its red
        // half. The two pixels past the area stay clear.
        EXPECT_EQ(target.Pixels(), (std::vector<uint32_t>{r, r, b, b, r, r, b, b, r, r, 0, 0}));
    }
    // The same device scale, a wider area: the tiles reach its new end.
    graphics.SetSize(Core::C2DSize(12, 1));
    {
        STarget target(12, 1);
        graphics.Draw(*target.surface);
        EXPECT_EQ(target.Pixels(), (std::vector<uint32_t>{r, r, b, b, r, r, b, b, r, r, b, b}));
    }
    EXPECT_EQ(graphics.GetOffscreenBitmap().GetSize(), Core::C2DSize(12, 1));
}

TEST(ImageGraphicsTest, StretchModeScalesTheImageAndRebuildsItAfterANewImage)
{
    const uint32_t r = 0xFFFF0000, b = 0xFF0000FF;
    CImageGraphics graphics;
    graphics.SetImage(RedBlueImage(), nullptr);
    graphics.SetDrawMode(CImageGraphics::kDrawStretch);
    graphics.SetSize(Core::C2DSize(8, 1));
    {
        STarget target(8, 1);
        graphics.Draw(*target.surface);
        const std::vector<uint32_t> pixels = target.Pixels();
        // Scaled from 4 to 8 pixels, the colours meet between pixels 3 and 4. Those two are left
        // unchecked, since smoothing may blend them.
        EXPECT_EQ(pixels[0], r);
        EXPECT_EQ(pixels[2], r);
        EXPECT_EQ(pixels[5], b);
        EXPECT_EQ(pixels[7], b);
    }
    // A transparent image of the same size replaces the opaque one: the
    // offscreen bitmap is cleared, not drawn over.
    graphics.SetImage(FilledImage(4, 2, 0), nullptr);
    {
        STarget target(8, 1);
        graphics.Draw(*target.surface);
        EXPECT_EQ(target.Pixels(), std::vector<uint32_t>(8, 0u));
    }
    EXPECT_EQ(Testing::WordsOf(graphics.GetOffscreenBitmap()), std::vector<uint32_t>(8, 0u));
}

// Paints its colour over whatever the clip leaves: the area a piece covers.
class CSolidResource : public CProbeResource
{
public:
    CSolidResource(Core::C2DSize size, uint32_t word) : CProbeResource(size, NativeImage(0)), m_word(word) {}
    void Draw(IDrawSurface& surface) override
    {
        // Splits 0xRRGGBB into levels from 0 to 1. Paint then fills the whole clip, so the result
        // shows what CImageGraphics clipped to, not the size of an image.
        surface.GetSource().SetRGB(((m_word >> 16) & 0xFF) / 255.0, ((m_word >> 8) & 0xFF) / 255.0,
                                   (m_word & 0xFF) / 255.0);
        surface.Paint();
    }

private:
    uint32_t m_word;
};

// A frame of nine opaque pieces, 5-7-5 units each way, each with the snap
// edges of its inner sides, drawn at 1.5 device pixels per unit: every inner
// edge falls on half a device pixel.
void DrawNinePieceFrame(IDrawSurface& surface, bool snap)
{
    const int sizes[3] = {5, 7, 5};
    const int offsets[3] = {0, 5, 12};
    // Bits 1, 2, 4 and 8 stand for top, left, bottom and right. The top left piece has 12 = 4 + 8,
    // its bottom and right sides; the middle piece has all four, 15.
    const int snaps[3][3] = {{12, 14, 6}, {13, 15, 7}, {9, 11, 3}};
    const uint32_t colors[3][3] = {{0xC03030, 0x30C030, 0x3030C0}, {0x30C030, 0xC0C030, 0x30C030},
                                   {0x3030C0, 0x30C030, 0xC03030}};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            CImageGraphics piece;
            piece.SetImage(new CSolidResource(Core::C2DSize(sizes[column], sizes[row]), colors[row][column]),
                           nullptr);
            piece.SetSize(Core::C2DSize(sizes[column], sizes[row]));
            piece.SetSnapEdges(snap ? snaps[row][column] : 0);
            // Saved and restored around each piece so that the offsets do not add up, while the
            // caller's scale stays in force.
            surface.SaveState();
            surface.GetTransform().Translate(offsets[column], offsets[row]);
            piece.Draw(surface);
            surface.RestoreState();
        }
    }
}

TEST(ImageGraphicsTest, NinePiecesAtAFractionalScaleMeetWithoutSeams)
{
    auto opaqueUpTo = [](const std::vector<uint32_t>& pixels, int end) {
        for (int y = 0; y < end; ++y)
            for (int x = 0; x < end; ++x)
                if ((pixels[size_t(y) * 27 + x] >> 24) != 0xFF)
                    return false;
        return true;
    };
    // Unsnapped, the pixels on an inner edge are half covered twice: a seam.
    {
        STarget target(27, 27);
        target.surface->GetTransform().Scale(1.5, 1.5);
        DrawNinePieceFrame(*target.surface, false);
        // The first inner edge lies at 5 × 1.5 = 7.5. Two half coverings leave an alpha of 0.5 +
        // 0.5 × 0.5 = 0.75, which is short of opaque.
        EXPECT_FALSE(opaqueUpTo(target.Pixels(), 25));
    }
    STarget target(27, 27);
    target.surface->GetTransform().Scale(1.5, 1.5);
    ASSERT_EQ(target.surface->UserToDeviceDistance(), Geometry::Point(1.5, 1.5));
    DrawNinePieceFrame(*target.surface, true);
    // The outer edges stay where the frame ends, at 25.5 device pixels.
    EXPECT_TRUE(opaqueUpTo(target.Pixels(), 25));
    // Reads the bitmap directly, which is valid only because Pixels() in the check above has
    // already ended the surface.
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("graphics/nine_piece_frame.png", target.bitmap.GetConstData(),
                                                      27, 27, 27 * 4, 2));
}

} // namespace
} // namespace Orrin::Graphics

// One scene of everything the surface draws, compared with reference images:
// drawn into a bitmap, and through an adapted surface over a window's flipped
// context at scale 2.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/adapted_cairo_surface.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"
#include "graphics/shared_font.h"
#include "platform/coregraphics/stand_in.h"
#include "tests/support/reference_image.h"

namespace Orrin::Graphics {
namespace {

// Used for both reference images, so the bitmap and the scaled window are held to the same slack.
constexpr int kTolerance = 2;

// Paints cells of 2 × 2 pixels: (0, 0) and (2, 2) have an even cell sum and are dark, (2, 0) has
// the sum 1 and is light. The pattern recurs every 4 pixels, so the 8 × 8 tile can be repeated
// without a seam.
void FillChecker(CDIBBitmap& bitmap)
{
    std::unique_ptr<IRGBPixelAccess> access(bitmap.CreatePixelAccess());
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const bool dark = ((x / 2) + (y / 2)) % 2 == 0;
            access->SetPixel(Core::C2DPoint(x, y), dark ? Core::CColor(40, 40, 160) : Core::CColor(240, 200, 40));
        }
    }
}

// Draws in a user space of 64 × 64 units and knows nothing of the device scale, so both tests can
// share it. Colour, line width, dashes and path carry over from one step to the next; moving a
// step changes what the later ones draw unless they set these again.
void DrawScene(IDrawSurface& surface)
{
    IDrawPath& path = surface.GetPath();
    const uint8_t white[3] = {255, 255, 255};
    SetColorFromRGBBytes(surface, white, 1);
    surface.Paint();

    // Lines and rectangles on the pixel grid.
    const uint8_t black[3] = {0, 0, 0};
    SetColorFromRGBBytes(surface, black, 1);
    surface.GetSettings().SetLineWidth(1);
    DrawLine(surface, Core::C2DPoint(2, 2), Core::C2DPoint(61, 2));
    DrawLine(surface, Core::C2DPoint(2, 4), Core::C2DPoint(2, 30));
    const uint8_t red[3] = {220, 30, 30};
    // Blended over the white ground, (220, 30, 30) at 0.75 comes out near (229, 86, 86), so the
    // reference also covers alpha.
    SetColorFromRGBBytes(surface, red, 0.75);
    FillRect(surface, Core::C2DRectangle(6, 6, 12, 8));
    SetColorFromRGBBytes(surface, black, 1);
    StrokeRect(surface, Core::C2DRectangle(20, 6, 12, 8));

    // An arc, dashed.
    const double dashes[] = {3, 2};
    surface.GetSettings().SetDash(dashes, 2, 0);
    surface.GetSettings().SetLineWidth(2);
    surface.GetSource().SetRGB(0.1, 0.5, 0.2);
    path.Clear();
    path.Arc(48, 14, 9, 0, 270);
    surface.StrokePath();
    // A count of 0 makes lines solid again, so the dashes do not outlast the arc.
    surface.GetSettings().SetDash(nullptr, 0, 0);

    // Linear and radial gradients.
    std::unique_ptr<IGradientDrawPattern> linear(surface.GetPatterns().NewLinearGradient(4, 0, 30, 0));
    linear->AddColorStopRGB(0, 1, 0, 0);
    linear->AddColorStopRGBA(1, 0, 0, 1, 0.5);
    linear->SelectAsSource();
    FillRect(surface, Core::C2DRectangle(4, 34, 26, 10));
    // Both circles share the centre (47, 39), and the outer radius 9 is that of the arc filled
    // below, so the last stop falls on the rim.
    std::unique_ptr<IGradientDrawPattern> radial(surface.GetPatterns().NewRadialGradient(47, 39, 1, 47, 39, 9));
    radial->AddColorStopRGB(0, 1, 1, 0);
    radial->AddColorStopRGB(1, 0, 0.4, 0.8);
    radial->SelectAsSource();
    path.Clear();
    path.Arc(47, 39, 9, 0, 360);
    surface.FillPath();

    // A bitmap pattern, repeated and turned.
    CDIBBitmap checker(Core::C2DSize(8, 8), 32);
    FillChecker(checker);
    // The translation by (4, 48) and the pattern source end with RestoreState; DrawBitmapRect
    // below gives its target (26, 50) in the untranslated space.
    surface.SaveState();
    surface.GetTransform().Translate(4, 48);
    std::unique_ptr<IDrawPattern> pattern(surface.GetPatterns().NewBitmapPattern(checker, 0, 0));
    pattern->SetExtend(kExtendRepeat);
    // Without smoothing the cell edges stay hard, also at scale 2.
    pattern->SetFilter(kFilterNearest);
    pattern->SelectAsSource();
    FillRect(surface, Core::C2DRectangle(0, 0, 20, 12));
    surface.RestoreState();
    // Starting at (2, 2), the 6 × 6 part ends exactly at the edge of the 8 × 8 bitmap.
    DrawBitmapRect(surface, checker, Core::C2DPoint(2, 2), Core::C2DPoint(26, 50), Core::C2DSize(6, 6));

    // Text.
    CFontDescription description;
    description.SetFaceName("DejaVu Sans");
    description.SetSize(13, kFontSizePoints);
    CFontManager manager;
    {
        // The font is built on the manager's address, so the manager is declared before it and
        // outlives it.
        CSharedFont font(&manager, description);
        surface.GetFont().SetFont(&font);
        SetColorFromRGBBytes(surface, black, 1);
        path.Clear();
        path.MoveTo(38, 60);
        surface.WriteText("Ag");
    }
}

TEST(ReferenceSceneTest, DrawsIntoABitmap)
{
    CDIBBitmap bitmap(Core::C2DSize(64, 64), 32);
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    DrawScene(*surface);
    // The surface is ended before the pixels are read. Rows are 64 × 4 = 256 bytes apart.
    surface.reset();
    EXPECT_TRUE(Testing::MatchesReferenceImage("graphics/scene.png", bitmap.GetConstData(), 64, 64, 256, kTolerance));
}

TEST(ReferenceSceneTest, DrawsThroughAnAdaptedSurfaceAtScaleTwo)
{
    // The window has 128 × 128 pixels for the 64 × 64 units of the scene at scale 2.
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 128);
    CGContextRef context = StandIn::CoreGraphics::CreateContextForCairoSurface(window, 0, 0, 128, 128, 2, true);
    ASSERT_TRUE(context);
    std::unique_ptr<IAdaptedDrawSurface> surface(CreateAdaptedDrawSurface(context, 64, 64));
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->UserToDeviceDistance(), Geometry::Point(2, 2));
    DrawScene(*surface);
    // The context is handed back once and the second call gives null. From here on it is the test
    // that releases it.
    EXPECT_EQ(surface->ReleaseNativeContext(), context);
    EXPECT_EQ(surface->ReleaseNativeContext(), nullptr);
    // Released: drawing reaches nothing any more.
    surface->GetSource().SetRGB(1, 0, 0);
    // If this red still reached the window it would cover the whole scene, and the comparison
    // below would fail.
    surface->Paint();
    surface.reset();
    CGContextRelease(context);
    // The context is released before the window's pixels are compared, and the window is destroyed
    // after that.
    EXPECT_TRUE(Testing::MatchesReferenceImage("graphics/scene_scale2.png", window, kTolerance));
    cairo_surface_destroy(window);
}

TEST(ReferenceSceneTest, NullContextsGiveNoAdaptedSurface)
{
    EXPECT_EQ(CreateAdaptedDrawSurface(nullptr, 10, 10), nullptr);
}

} // namespace
} // namespace Orrin::Graphics

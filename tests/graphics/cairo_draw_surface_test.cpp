/*
 * Drives CairoDrawSurface through its own calls, then mostly reads the outcome back from cairo:
 * the matrix, the current path, the status, or single pixels of the image underneath.
 * CImageSurface builds a fresh image and surface for each case, so no drawing state carries over,
 * and Cairo() opens the context to the helpers MatrixOf and PathPoints. The earlier tests cover
 * ordinary drawing, clipping and text measuring. The later ones pass values cairo refuses,
 * unbalanced saves or a context already in error, and then fill a small green rectangle to show
 * that the surface still draws.
 */
#include "graphics/cairo_draw_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/dib_bitmap.h"
#include "graphics/drawing_helpers.h"
#include "graphics/text_measuring.h"

// cairo keeps the fontconfig patterns of its toy font faces in caches that
// only a reset of its static data would empty, which the graphics layer never
// does (the library is shared with the host); fontconfig also keeps what it
// reads in a form the leak checker cannot follow.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by name, hence the C linkage. Each line of the string is
    // one suppression, matched against the allocation stack of a leak.
    return "leak:libfontconfig.so\n";
}

namespace Orrin::Graphics {
namespace {

// A surface over a plain image surface (optionally with a device scale).
class CImageSurface
{
public:
    // The size is in user units and the image is scaled up to match: size 20 at scale 2 gives 40
    // by 40 pixels. Pixel() counts image pixels, not user units.
    explicit CImageSurface(int size = 20, double scale = 1)
    {
        m_image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size * scale), int(size * scale));
        cairo_surface_set_device_scale(m_image, scale, scale);
        cairo_t* cr = cairo_create(m_image);
        m_surface = std::make_unique<CairoDrawSurface>(cr);
        // Gives back only the reference cairo_create returned. Cairo() hands out the context
        // afterwards, so the CairoDrawSurface has to hold a reference of its own.
        cairo_destroy(cr);
    }
    ~CImageSurface()
    {
        // Members are destroyed after the destructor body, so without this reset the image
        // reference would be dropped while the draw surface still existed.
        m_surface.reset();
        cairo_surface_destroy(m_image);
    }

    CairoDrawSurface& operator*() { return *m_surface; }
    CairoDrawSurface* operator->() { return m_surface.get(); }
    cairo_t* Cairo() { return m_surface->GetCairoContext(); }
    uint32_t Pixel(int x, int y)
    {
        // Cairo may hold back drawing, so it must be flushed before the memory is read directly.
        // The stride is in bytes, which is why the row is found before the cast to 32-bit words. A
        // word is premultiplied ARGB: opaque green reads 0xFF00FF00, an untouched pixel 0.
        cairo_surface_flush(m_image);
        const auto* row = cairo_image_surface_get_data(m_image) + y * cairo_image_surface_get_stride(m_image);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }

private:
    cairo_surface_t* m_image;
    std::unique_ptr<CairoDrawSurface> m_surface;
};

cairo_matrix_t MatrixOf(cairo_t* cr)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m;
}

// The points of the current path, in user space.
std::vector<Geometry::Point> PathPoints(cairo_t* cr)
{
    std::vector<Geometry::Point> points;
    cairo_path_t* path = cairo_copy_path(cr);
    // A header's length counts the header itself, so the points of an element sit at offsets 1 to
    // length - 1. A close-path element has length 1 and adds no point, while a curve adds three.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length)
    {
        for (int j = 1; j < path->data[i].header.length; ++j)
            points.emplace_back(path->data[i + j].point.x, path->data[i + j].point.y);
    }
    cairo_path_destroy(path);
    return points;
}

TEST(CairoDrawSurfaceTest, AnswersItsNativeMembers)
{
    CDIBBitmap bitmap(Core::C2DSize(4, 4), 32);
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    // A null name and an unknown name both answer null, so callers can probe for a member and test
    // the result.
    EXPECT_EQ(surface->GetConstMember(nullptr), nullptr);
    EXPECT_EQ(surface->GetMember("{00000000-0000-0000-0000-000000000000}"), nullptr);
    EXPECT_EQ(surface->GetMember(kDrawSurfaceCairoContextMember),
              dynamic_cast<CairoDrawSurface*>(surface.get())->GetCairoContext());
    EXPECT_EQ(surface->GetMember(kDrawSurfaceNativeContextMember), bitmap.GetNativeBitmap());
    // The target travels as a void pointer, so the cast back to IBitmap below holds only if the
    // surface converted it from exactly that type.
    const void* target = surface->GetMember(kDrawSurfaceBitmapMember);
    ASSERT_TRUE(target);
    EXPECT_EQ(surface->GetConstMember(kDrawSurfaceBitmapMember), target);
    EXPECT_EQ(static_cast<const IBitmap*>(target)->GetNativeBitmap(), bitmap.GetNativeBitmap());

    CImageSurface image;
    // A surface over a plain cairo image has no native context to offer, yet it still describes
    // its target as a bitmap with a size and a depth.
    EXPECT_EQ(image->GetMember(kDrawSurfaceNativeContextMember), nullptr);
    const auto* imageTarget = static_cast<const IBitmap*>(image->GetMember(kDrawSurfaceBitmapMember));
    ASSERT_TRUE(imageTarget);
    EXPECT_EQ(imageTarget->GetSize(), Core::C2DSize(20, 20));
    EXPECT_EQ(imageTarget->GetBitsPerPixel(), 32);
}

TEST(CairoDrawSurfaceTest, QuarterTurnsMultiplyExactMatrices)
{
    struct SCase
    {
        double degrees;
        cairo_matrix_t expected;
    };
    // The fields run xx, yx, xy, yy, x0, y0. Whole turns drop out first: 450 degrees is 90, giving
    // {0, 1, -1, 0}. The comparison below is exact because the cosine of 90 degrees worked out in
    // floating point is about 6e-17, not 0, and such remainders would blur lines along the axes.
    const SCase cases[] = {
        {450, {0, 1, -1, 0, 0, 0}}, {90, {0, 1, -1, 0, 0, 0}},  {-90, {0, -1, 1, 0, 0, 0}},
        {180, {-1, 0, 0, -1, 0, 0}}, {720, {1, 0, 0, 1, 0, 0}}, {-360, {1, 0, 0, 1, 0, 0}},
    };
    for (const SCase& c : cases)
    {
        CImageSurface surface;
        surface->Rotate(c.degrees);
        const cairo_matrix_t m = MatrixOf(surface.Cairo());
        EXPECT_EQ(m.xx, c.expected.xx) << c.degrees;
        EXPECT_EQ(m.yx, c.expected.yx) << c.degrees;
        EXPECT_EQ(m.xy, c.expected.xy) << c.degrees;
        EXPECT_EQ(m.yy, c.expected.yy) << c.degrees;
    }
    CImageSurface surface;
    // Other angles go through ordinary trigonometry, so the sine of 30 degrees is only required to
    // be close to 0.5.
    surface->Rotate(30);
    EXPECT_NEAR(MatrixOf(surface.Cairo()).yx, 0.5, 1e-12);
}

TEST(CairoDrawSurfaceTest, LinesRunThroughPixelCentres)
{
    CImageSurface surface;
    // A line one unit wide centred on y = 5.5 covers pixel row 5 exactly; centred on 5 it would
    // smear over two rows. The path stays in the context after the stroke, and each DrawLine
    // starts a new one: the second check finds only its own two points.
    DrawLine(*surface, Core::C2DPoint(0, 5), Core::C2DPoint(10, 5));
    EXPECT_EQ(PathPoints(surface.Cairo()), (std::vector<Geometry::Point>{{0, 5.5}, {10.5, 5.5}}));
    DrawLine(*surface, Core::C2DPoint(3, 0), Core::C2DPoint(3, 10));
    EXPECT_EQ(PathPoints(surface.Cairo()), (std::vector<Geometry::Point>{{3.5, 0.5}, {3.5, 10.5}}));

    StrokeRect(*surface, Core::C2DRectangle(2, 2, 6, 4));
    EXPECT_EQ(PathPoints(surface.Cairo()).front(), Geometry::Point(2.5, 2.5));
}

TEST(CairoDrawSurfaceTest, EmptyRectanglesStrokeNothing)
{
    CImageSurface surface;
    // Starts from a path known to be empty, so a current point found below could only come from
    // StrokeRect. The check asks for no leftover path as well as no ink.
    surface->GetPath().Clear();
    StrokeRect(*surface, Core::C2DRectangle(2, 2, 0, 5));
    StrokeRect(*surface, Core::C2DRectangle(2, 2, 5, 0));
    EXPECT_FALSE(cairo_has_current_point(surface.Cairo()));
    EXPECT_EQ(surface.Pixel(2, 2), 0u);
}

TEST(CairoDrawSurfaceTest, ClipsByRectanglesAndByHoles)
{
    CImageSurface surface;
    std::unique_ptr<Containers::IConstIterator<Geometry::Rectangle<double>>> rectangles(
        surface->GetClipRectangles());
    ASSERT_TRUE(rectangles);
    // A new iterator stands at the end, so First() must be called before the first GetItem().
    // Without a clip the answer is one rectangle covering the whole surface.
    EXPECT_TRUE(rectangles->IsEnd());
    rectangles->First();
    ASSERT_FALSE(rectangles->IsEnd());
    EXPECT_EQ(rectangles->GetItem(), Geometry::Rectangle<double>(0, 0, 20, 20));
    rectangles->Next();
    EXPECT_TRUE(rectangles->IsEnd());

    // Sets the even-odd rule so that the helper's effect on it shows: the winding rule is in force
    // afterwards. A caller that depends on even-odd has to set it again after ClipToRectFlipped.
    surface->SetFillRule(1);
    ClipToRectFlipped(*surface, Core::C2DRectangle(5, 5, 4, 4));
    EXPECT_EQ(cairo_get_fill_rule(surface.Cairo()), CAIRO_FILL_RULE_WINDING);
    // The hole spans 5 to 9 on both axes, so (6, 6) is clipped away and (2, 2) is kept.
    EXPECT_FALSE(surface->IsInClip(6, 6));
    EXPECT_TRUE(surface->IsInClip(2, 2));
    EXPECT_FALSE(IsClipEmpty(*surface));

    // A round clip cannot be written as a list of rectangles, and GetClipRectangles answers null
    // instead of an approximation. Callers must check for null before iterating.
    CImageSurface arc;
    arc->GetPath().Arc(10, 10, 5, 0, 360);
    arc->ClipWithPath();
    EXPECT_EQ(arc->GetClipRectangles(), nullptr);

    // Clips intersect: a rectangle beyond the 20 by 20 image leaves nothing of the circle.
    ClipToRect(*arc, Core::C2DRectangle(30, 30, 5, 5));
    EXPECT_TRUE(IsClipEmpty(*arc));
}

TEST(CairoDrawSurfaceTest, BitmapsWithoutPixelsMakeTheSourceTransparentBlack)
{
    CImageSurface surface;
    // Opaque red comes first so that an ignored SetBitmap would show: its components add up to 2,
    // not 0.
    surface->GetSource().SetRGB(1, 0, 0);
    CDIBBitmap empty(Core::C2DSize(0, 0), 16);
    surface->GetSource().SetBitmap(empty, 0, 0, kExtendNone, kFilterFast);
    double r = 1, g = 1, b = 1, a = 1;
    // This call succeeds only for a solid pattern, so the status alone proves that the source no
    // longer refers to a bitmap.
    ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(surface.Cairo()), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(r + g + b + a, 0);
    EXPECT_EQ(surface->NewBitmapPattern(empty, 0, 0), nullptr);

    // An empty bitmap behaves differently as a mask than as a source: it removes the mask. If the
    // half mask were still there the pixel would be about half blue, and with a transparent mask
    // it would stay 0.
    surface->GetMask().SetRGBA(0, 0, 0, 0.5);
    surface->GetMask().SetBitmap(empty, 0, 0, kExtendNone, kFilterFast);
    surface->GetSource().SetRGB(0, 0, 1);
    surface->PaintWithMask(); // no mask left: a plain paint
    EXPECT_EQ(surface.Pixel(0, 0), 0xFF0000FFu);
}

TEST(CairoDrawSurfaceTest, TextExtentsOfEmptyTextAreTheLine)
{
    CImageSurface surface;
    surface->SelectFontFace("DejaVu Sans", kFontSlantNormal, kFontWeightNormal);
    surface->SetFontSize(13);
    const CTextExtents boundaries = surface->GetTextExtents("", kTextBoundaries);
    EXPECT_EQ(boundaries.width, 0);
    EXPECT_EQ(boundaries.height, 0);
    cairo_font_extents_t font{};
    cairo_font_extents(surface.Cairo(), &font);
    // Typographic extents come from the font and not from the glyphs, so even empty text has a
    // full line's height. The origin lies on the baseline and y grows downwards, hence the top at
    // minus the ascent.
    const CTextExtents line = surface->GetTextExtents("", kTextAsTypographicLine);
    EXPECT_EQ(line.width, 0);
    EXPECT_DOUBLE_EQ(line.height, font.ascent + font.descent);
    EXPECT_DOUBLE_EQ(line.y, -font.ascent);

    const Geometry::Point size = surface->GetTextSize("Ag", kTextAsTypographicLine);
    EXPECT_GT(size.x, 10);
    EXPECT_DOUBLE_EQ(size.y, font.ascent + font.descent);
    // Precomposed before measuring: the decomposed form measures as the composed one.
    EXPECT_EQ(surface->GetTextExtents("e\xCC\x81", kTextBoundaries).width,
              surface->GetTextExtents("\xC3\xA9", kTextBoundaries).width);
}

TEST(CairoDrawSurfaceTest, SnapsToDevicePixelsAtTheDeviceScale)
{
    CImageSurface surface(20, 2);
    struct SCase
    {
        double in, out;
    };
    // At scale 2 a device pixel is half a user unit, so values round to halves: 0.3 becomes 0.6 on
    // the device, rounds to 1 and returns as 0.5, while 1.7 becomes 3.4, then 3, then 1.5.
    for (const SCase c : {SCase{0.3, 0.5}, SCase{0.2, 0}, SCase{1.7, 1.5}, SCase{-0.3, -0.5}})
    {
        double x = c.in, y = c.in;
        surface->SnapToDevicePixels(x, y);
        EXPECT_DOUBLE_EQ(x, c.out) << c.in;
        EXPECT_DOUBLE_EQ(y, c.out) << c.in;
    }
    EXPECT_EQ(surface->UserToDeviceDistance(), Geometry::Point(2, 2));
}

TEST(ComputeRotatedTextSizeTest, AddsAMarginAndTurns)
{
    const double extent[2] = {10, 5};
    STextOptions options;
    // Each side grows by 3, giving 13 by 8.
    EXPECT_EQ(ComputeRotatedTextSize(extent, options), Core::C2DSize(13, 8));
    options.angle = 90;
    EXPECT_EQ(ComputeRotatedTextSize(extent, options), Core::C2DSize(8, 13));
    // The margin is added before turning: (13 + 8) * 0.7071 is 14.85, rounded to 15. Turning the
    // bare 10 by 5 first and adding 3 afterwards would give 14.
    options.angle = 45;
    EXPECT_EQ(ComputeRotatedTextSize(extent, options), Core::C2DSize(15, 15));
    // Results round to the nearest whole number: 4.4 ends as 7, where rounding up would give 8.
    const double half[2] = {9.5, 4.4};
    EXPECT_EQ(ComputeRotatedTextSize(half, STextOptions()), Core::C2DSize(13, 7));
}

TEST(MeasureTextTest, MeasuresOnTheScratchSurfaceAtAScale)
{
    ASSERT_TRUE(GetScratchDrawSurface());
    // With no surface passed in, the text is measured on the shared scratch surface, which is why
    // the test first asserts that there is one.
    const Geometry::Rectangle<double> one = MeasureText("Ag", nullptr, nullptr, 1);
    const Geometry::Rectangle<double> two = MeasureText("Ag", nullptr, nullptr, 2);
    EXPECT_GT(one.width, 0);
    // Extents stay in user units: the scale only moves the glyphs' rounding.
    EXPECT_NEAR(two.width, one.width, 1);
    CImageSurface surface;
    // The expression &*surface goes through the fixture's operator* and yields the address of the
    // CairoDrawSurface inside it.
    EXPECT_EQ(MeasureText("Ag", nullptr, &*surface, 1).height, one.height);
}

// Calls cairo would refuse for good are ignored: the surface draws on.
TEST(CairoDrawSurfaceTest, RefusedCallsLeaveTheSurfaceDrawing)
{
    CImageSurface surface;
    // Nothing is open yet, so both calls have no partner. Passed on to cairo, an unmatched restore
    // would put the context in error for good.
    EXPECT_EQ(surface->PopGroup(), nullptr);
    surface->RestoreState();
    // A restore across an open group and a pop over an open save.
    surface->SaveState();
    // Saves and groups must nest. The first restore would cross the open group and is refused; the
    // first pop would leave a save open inside the group and is refused too. Once the inner save
    // is restored the pop succeeds, and the last restore takes the outer save.
    surface->PushGroup();
    surface->RestoreState();
    surface->SaveState();
    EXPECT_EQ(surface->PopGroup(), nullptr);
    surface->RestoreState();
    std::unique_ptr<IDrawPattern> group(surface->PopGroup());
    EXPECT_TRUE(group);
    surface->RestoreState();

    const double negative[] = {4, -1};
    const double zeros[] = {0, 0};
    const double nan[] = {std::numeric_limits<double>::quiet_NaN()};
    // Cairo accepts neither negative nor all-zero dash lengths, and a refused pattern would leave
    // the context in error. A null array with a count above zero is ignored as well.
    surface->SetDash(negative, 2, 0);
    surface->SetDash(zeros, 2, 0);
    surface->SetDash(nan, 1, 0);
    surface->SetDash(nullptr, 3, 0);
    surface->SetDash(zeros, 1, std::numeric_limits<double>::infinity());

    const double infinity = std::numeric_limits<double>::infinity();
    // A zero factor makes the matrix impossible to invert, which cairo treats as a lasting error.
    surface->Scale(0, 1);
    surface->Scale(1, 0);
    surface->Scale(std::nan(""), 1);
    surface->Translate(infinity, 0);
    surface->Rotate(std::nan(""));
    // Both factors are finite and nonzero, but the determinant is their square: 1e-400 underflows
    // to 0 and 1e400 overflows to infinity.
    surface->Scale(1e-200, 1e-200);
    surface->Scale(1e200, 1e200);
    // Neither string is valid UTF-8: 0xFF never occurs in it, 0xC3 lacks its following byte, and
    // the path text encodes a surrogate.
    surface->WriteText("bad \xFF\xC3 text");
    surface->GetPath().Text("\xED\xA0\x80");

    EXPECT_EQ(cairo_status(surface.Cairo()), CAIRO_STATUS_SUCCESS);
    const cairo_matrix_t m = MatrixOf(surface.Cairo());
    EXPECT_EQ(m.xx, 1);
    EXPECT_EQ(m.yy, 1);
    surface->GetPath().Clear();
    surface->GetSource().SetRGB(0, 1, 0);
    FillRect(*surface, Core::C2DRectangle(0, 0, 4, 4));
    EXPECT_EQ(surface.Pixel(1, 1), 0xFF00FF00u);

    // Valid dashes are still taken.
    const double dashes[] = {2, 1};
    surface->SetDash(dashes, 2, 0.5);
    EXPECT_EQ(cairo_get_dash_count(surface.Cairo()), 2);
}

TEST(CairoDrawSurfaceTest, ValuesCairoCannotTakeAreIgnored)
{
    // Each of these either aborted the process (blend modes), left the context
    // in error for good (font sizes and faces), or kept cairo cutting curves
    // for minutes (arcs, tolerance).
    const double nan = std::nan(""), infinity = std::numeric_limits<double>::infinity();
    // Every entry runs on a surface of its own in the loop below, so the extreme scales of one
    // cannot hide the failure of another.
    const std::function<void(CairoDrawSurface&)> calls[] = {
        [](CairoDrawSurface& s) { s.SetBlendMode(BlendMode(29)); },
        [](CairoDrawSurface& s) { s.SetBlendMode(BlendMode(-1)); },
        [](CairoDrawSurface& s) { s.SetAntialias(99); },
        [](CairoDrawSurface& s) { s.SetFillRule(9); },
        [](CairoDrawSurface& s) { s.SetLineCap(9); },
        [](CairoDrawSurface& s) { s.SetLineJoin(-9); },
        [=](CairoDrawSurface& s) { s.SetTolerance(nan); },
        [=](CairoDrawSurface& s) { s.SetLineWidth(nan); },
        [=](CairoDrawSurface& s) { s.SetFontSize(nan); },
        [=](CairoDrawSurface& s) { s.SetFontSize(infinity); },
        [](CairoDrawSurface& s) { s.SetFontSize(1e200); },
        [](CairoDrawSurface& s) { s.SetFontSize(1e6); },
        [](CairoDrawSurface& s) { s.SelectFontFace("Sans", FontSlant(9), kFontWeightNormal); },
        [](CairoDrawSurface& s) { s.SelectFontFace("Sans", kFontSlantNormal, FontWeight(9)); },
        [](CairoDrawSurface& s) { s.GetPath().Arc(10, 10, 1e60, 0, 360); },
        [](CairoDrawSurface& s) { s.GetPath().Arc(10, 10, 5, 0, 1e300); },
        [](CairoDrawSurface& s) { s.GetPath().ArcNegative(10, 10, 5, 8e6, -8e6); },
        [](CairoDrawSurface& s) { s.Scale(1e6, 1e6), s.GetPath().Arc(0, 0, 1e3, 0, 90); },
        [](CairoDrawSurface& s) { s.Scale(1e6, 1e6), s.WriteText("Ag"); },
        [=](CairoDrawSurface& s) { s.GetPath().MoveTo(nan, 0); },
        [=](CairoDrawSurface& s) { s.GetPath().Rectangle(0, 0, infinity, 1e300); },
        [=](CairoDrawSurface& s) { s.GetSource().SetRGB(nan, 0, 0); },
        [=](CairoDrawSurface& s) { s.PaintWithAlpha(nan); },
        [=](CairoDrawSurface& s) { EXPECT_EQ(s.NewRadialGradient(0, 0, nan, 1, 1, 2), nullptr); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
    {
        // Entries have no names, so the index in the trace tells which call failed.
        SCOPED_TRACE(i);
        CImageSurface surface;
        // Add differs from cairo's default operator, so the check below can tell a blend mode that
        // was ignored from one that was reset.
        surface->SetBlendMode(kDrawOpAdd);
        surface->SetFontSize(12);
        // Puts the size 12 and the unscaled matrix aside. Several calls change the scale or the
        // font size, and the restore below must bring both back for the final fill to land on
        // pixel (1, 1).
        surface->SaveState();
        calls[i](*surface);
        // Paints, fills, strokes and writes with whatever state the call left behind, since a bad
        // value may do its harm only when something is drawn.
        surface->Paint();
        surface->FillPath();
        surface->StrokePath();
        surface->WriteText("Ag");
        EXPECT_EQ(cairo_status(surface.Cairo()), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_get_operator(surface.Cairo()), CAIRO_OPERATOR_ADD);
        surface->RestoreState();
        cairo_matrix_t font;
        cairo_get_font_matrix(surface.Cairo(), &font);
        // The xx field of the font matrix holds the font size, so 12 shows that the restore
        // brought back the size set before the save.
        EXPECT_EQ(font.xx, 12);
        surface->GetPath().Clear();
        surface->GetSource().SetRGB(0, 1, 0);
        // Over replaces what the drawing above left in the pixel with opaque green; Add would sum
        // the two.
        surface->SetBlendMode(kDrawOpOver);
        FillRect(*surface, Core::C2DRectangle(0, 0, 4, 4));
        EXPECT_EQ(surface.Pixel(1, 1), 0xFF00FF00u);
    }
}

TEST(CairoDrawSurfaceTest, LongArcsKeepTheirWindingParity)
{
    // Thousands of turns are cut to a few; an even number still leaves an
    // even-odd fill empty, an odd number fills it.
    const struct
    {
        double turns;
        bool filled;
    } cases[] = {{1, true}, {2, false}, {3, true}, {10000, false}, {10001, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.turns);
        CImageSurface surface;
        surface->SetFillRule(CAIRO_FILL_RULE_EVEN_ODD);
        surface->GetSource().SetRGB(0, 1, 0);
        // Under the even-odd rule the centre counts as inside when the path winds around it an odd
        // number of times. For 10001 turns the angle is 3600360 degrees, and whatever number of
        // turns is kept must be odd as well.
        surface->GetPath().Arc(10, 10, 8, 0, 360 * c.turns);
        surface->FillPath();
        EXPECT_EQ(surface.Pixel(10, 10), c.filled ? 0xFF00FF00u : 0u);
    }
}

TEST(CairoDrawSurfaceTest, SavesBeyondTheLimitStillPairWithTheirRestores)
{
    CImageSurface surface;
    // The last ten saves exceed the limit: they are counted but keep no state. The count is needed
    // so that their restores do not use up saves that were kept.
    for (int i = 0; i < kMaxSavedStates + 10; ++i)
        surface->SaveState();
    surface->Translate(5, 0);
    for (int i = 0; i < 10; ++i)
        surface->RestoreState();
    // The ten unkept saves took their restores: the transform stays.
    EXPECT_EQ(MatrixOf(surface.Cairo()).x0, 5);
    // All kept saves were made before the translation, so these restores lead back to x0 = 0.
    for (int i = 0; i < kMaxSavedStates; ++i)
        surface->RestoreState();
    EXPECT_EQ(MatrixOf(surface.Cairo()).x0, 0);
}

TEST(CairoDrawSurfaceTest, AContextInErrorIsStartedAgainBeforeTheNextDrawing)
{
    // A library drawing straight into the context puts it in error.
    CImageSurface surface(20);
    // The clip is set on the context directly, so the surface knows nothing of it.
    cairo_rectangle(surface.Cairo(), 0, 0, 10, 20);
    cairo_clip(surface.Cairo());
    surface->SaveState();
    surface->Translate(2, 0);
    surface->SaveState();
    // The x offset is now 2 + 100 = 102, whereas the save just before put 2 aside.
    surface->Translate(100, 100);
    // Cairo errors are permanent: once the NaN size has taken effect the context ignores all
    // further drawing, so carrying on takes a new context.
    cairo_set_font_size(surface.Cairo(), std::nan(""));
    cairo_show_text(surface.Cairo(), "a");
    ASSERT_NE(cairo_status(surface.Cairo()), CAIRO_STATUS_SUCCESS);

    // The restore comes back to the transform its save put aside.
    surface->RestoreState();
    EXPECT_EQ(cairo_status(surface.Cairo()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(MatrixOf(surface.Cairo()).x0, 2);
    surface->GetSource().SetRGB(0, 1, 0);
    FillRect(*surface, Core::C2DRectangle(0, 0, 4, 4));
    // With the offset of 2 the rectangle covers columns 2 to 5, so column 3 is green and column 1
    // is untouched. Both also lie inside the old clip, which is tested separately below.
    EXPECT_EQ(surface.Pixel(3, 1), 0xFF00FF00u);
    EXPECT_EQ(surface.Pixel(1, 1), 0u);
    surface->RestoreState();
    EXPECT_EQ(MatrixOf(surface.Cairo()).x0, 0);
    // The new context has the clip the surface was made with (none), not the
    // one set on the old context behind the surface's back.
    surface->GetSource().SetRGB(0, 1, 0);
    // The old clip ended at column 10, so green at column 15 shows that it is gone.
    surface->Paint();
    EXPECT_EQ(surface.Pixel(15, 15), 0xFF00FF00u);
}

TEST(CairoDrawSurfaceTest, GroupsComeBackAsPatterns)
{
    CImageSurface surface;
    surface->PushGroup();
    surface->GetSource().SetRGB(1, 0, 0);
    surface->Paint();
    // The caller owns the popped pattern. Until it is used as a source, nothing painted in the
    // group reaches the image, so the pixel is still 0.
    std::unique_ptr<IDrawPattern> group(surface->PopGroup());
    ASSERT_TRUE(group);
    EXPECT_EQ(surface.Pixel(3, 3), 0u);
    group->SelectAsSource();
    surface->PaintWithAlpha(1);
    EXPECT_EQ(surface.Pixel(3, 3), 0xFFFF0000u);

    std::unique_ptr<IDrawPattern> half(surface->NewRGBA(0, 0, 0, 0.5));
    ASSERT_TRUE(half);
    // A mask works through its alpha alone, so the black in it has no effect.
    half->SelectAsMask();
    surface->GetSource().SetRGB(0, 0, 1);
    surface->PaintWithMask();
    // Half of 255 rounds to 0x80. Only the low byte, blue, is compared, since red from the earlier
    // paint remains in the pixel.
    EXPECT_EQ(surface.Pixel(3, 3) & 0xFF, 0x80u);
}

} // namespace
} // namespace Orrin::Graphics

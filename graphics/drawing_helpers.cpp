/*
 * Turns integer rectangles, lines and bitmaps into operations on the surface's one path. The
 * helpers that use the path clear it first, so a shape the caller had begun there is lost. Lines,
 * fills and outlines take whatever source is current, such as one set by SetColorFromRGBBytes. The
 * two bitmap helpers change transform, source and clip between SaveState and RestoreState; the
 * clip helpers save nothing, so the narrowed clip lasts until the caller restores its own state.
 */
#include "graphics/drawing_helpers.h"

namespace Orrin::Graphics {

namespace {

// Bytes are converted with the single-precision 1/255, widened afterwards.
double ByteToUnit(uint8_t value)
{
    return double(float(value) * (1.0f / 255.0f));
}

} // namespace

void SetColorFromRGBBytes(IDrawSurface& surface, const uint8_t rgb[3], double opacity)
{
    if (opacity >= 1)
        surface.GetSource().SetRGB(ByteToUnit(rgb[0]), ByteToUnit(rgb[1]), ByteToUnit(rgb[2]));
    else
        surface.GetSource().SetRGBA(ByteToUnit(rgb[0]), ByteToUnit(rgb[1]), ByteToUnit(rgb[2]), opacity);
}

void SetPenStyle(IDrawSurface&, int)
{
}

void DrawLine(IDrawSurface& surface, const Core::C2DPoint& p1, const Core::C2DPoint& p2)
{
    IDrawPath& path = surface.GetPath();
    path.Clear();
    // With a pen one unit wide, (2,5) to (6,5) runs from x 2 to 6.5 at y 5.5 and stays within
    // pixel row 5. Other directions start at the pixel centre: (3,1) to (3,4) runs from y 1.5 to
    // 4.5 at x 3.5.
    path.MoveTo(p1.y == p2.y ? p1.x : p1.x + 0.5, p1.y + 0.5);
    path.LineTo(p2.x + 0.5, p2.y + 0.5);
    surface.StrokePath();
}

void DrawLine(IDrawSurface& surface, const Geometry::Point& p1, const Geometry::Point& p2)
{
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.MoveTo(p1.x, p1.y);
    path.LineTo(p2.x, p2.y);
    surface.StrokePath();
}

void FillRect(IDrawSurface& surface, const Core::C2DRectangle& r)
{
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(r.origin.x, r.origin.y, r.size.width, r.size.height);
    surface.FillPath();
}

void StrokeRect(IDrawSurface& surface, const Core::C2DRectangle& r)
{
    if (r.size.width < 1 || r.size.height < 1)
        return;
    IDrawPath& path = surface.GetPath();
    path.Clear();
    // Inset by half a unit so that a one-unit pen stays inside the rectangle: 10 wide at x 0 puts
    // the edges at 0.5 and 9.5, covering 0 to 10. A size below 1 would turn negative here, hence
    // the check above.
    path.Rectangle(r.origin.x + 0.5, r.origin.y + 0.5, r.size.width - 1, r.size.height - 1);
    surface.StrokePath();
}

void DrawBitmapRect(IDrawSurface& surface, const IBitmap& bitmap, const Core::C2DPoint& source,
                    const Core::C2DPoint& destination, const Core::C2DSize& size)
{
    surface.SaveState();
    surface.GetTransform().Translate(destination.x, destination.y);
    surface.GetSource().SetBitmap(bitmap, source.x, source.y, kExtendNone, kFilterBilinear);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(0, 0, size.width, size.height);
    surface.ClipWithPath();
    surface.Paint();
    surface.RestoreState();
}

void DrawImageRect(IDrawSurface& surface, const IBitmap& bitmap, const Core::C2DRectangle& source,
                   const Core::C2DRectangle& destination, PatternFilter filter, double opacity)
{
    // The source size is the divisor of the scale factors below.
    if (source.size.width == 0 || source.size.height == 0)
        return;
    surface.SaveState();
    surface.GetTransform().Translate(destination.origin.x, destination.origin.y);
    // From here on one unit is one source pixel: a source 10 wide shown 25 wide scales by 2.5,
    // which is why the clip rectangle below has the source's size.
    surface.GetTransform().Scale(double(destination.size.width) / source.size.width,
                                 double(destination.size.height) / source.size.height);
    surface.GetSource().SetBitmap(bitmap, source.origin.x, source.origin.y, kExtendNone, filter);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(0, 0, source.size.width, source.size.height);
    surface.ClipWithPath();
    if (opacity != 1)
        surface.PaintWithAlpha(opacity);
    else
        surface.Paint();
    surface.RestoreState();
}

void ClipToRect(IDrawSurface& surface, const Core::C2DRectangle& r)
{
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(r.origin.x, r.origin.y, r.size.width, r.size.height);
    surface.ClipWithPath();
}

void ClipToRectFlipped(IDrawSurface& surface, const Core::C2DRectangle& r)
{
    surface.GetSettings().SetFillRule(0);
    // The clip's bounding box is enough as the outer shape, since nothing outside it is drawn
    // anyway.
    const Geometry::Rectangle<double> clip = surface.GetClipping().GetClipExtents();
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(clip.x, clip.y, clip.width, clip.height);
    // The same area traced the other way round cancels out under winding.
    path.Rectangle(r.origin.x + r.size.width, r.origin.y, -r.size.width, r.size.height);
    surface.ClipWithPath();
}

bool IsClipEmpty(IDrawSurface& surface)
{
    const Geometry::Rectangle<double> clip = surface.GetClipping().GetClipExtents();
    return clip.width == 0 || clip.height == 0;
}

} // namespace Orrin::Graphics

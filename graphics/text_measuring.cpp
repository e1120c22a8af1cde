/*
 * Measures text on the caller's surface or on a shared scratch surface, and turns extents into
 * whole-pixel sizes. One lock guards the scratch surface, and MeasureText holds it from fetching
 * the surface until the measurement is done. Measuring on a caller's surface takes no lock.
 */
#include "graphics/text_measuring.h"

#include <cmath>

#include "core/system/critical_section.h"
#include "graphics/dib_bitmap.h"

namespace Orrin::Graphics {

namespace {

System::CCriticalSection& MeasuringLock()
{
    static System::CCriticalSection lock;
    return lock;
}

} // namespace

IDrawSurface* GetScratchDrawSurface()
{
    System::CScopedLock hold(MeasuringLock());
    static CDIBBitmap bitmap(Core::C2DSize(2, 2), 32);
    static IDrawSurface* surface = nullptr;
    if (!surface || !surface->GetConstMember(kDrawSurfaceNativeContextMember))
    {
        delete surface;
        surface = bitmap.CreateDrawSurface();
    }
    return surface;
}

Geometry::Rectangle<double> MeasureText(const char* text, const IFont* font, IDrawSurface* surface, double scale)
{
    // Saving and restoring the state keeps the scale and font of one measurement from leaking into
    // the next or into the caller's drawing.
    auto measure = [&](IDrawSurface& on) {
        on.SaveState();
        on.GetTransform().Scale(scale, scale);
        if (font)
            on.GetFont().SetFont(font);
        const Geometry::Rectangle<double> extents = on.GetFont().GetTextExtents(text, kTextAsTypographicLine);
        on.RestoreState();
        return extents;
    };
    if (surface)
        return measure(*surface);
    // GetScratchDrawSurface takes the same lock again on this thread, so the lock has to be
    // recursive.
    System::CScopedLock hold(MeasuringLock());
    IDrawSurface* scratch = GetScratchDrawSurface();
    return scratch ? measure(*scratch) : Geometry::Rectangle<double>();
}

Core::C2DSize ComputeRotatedTextSize(const double extent[2], const STextOptions& options)
{
    const long width = std::lround(extent[0] + 3);
    const long height = std::lround(extent[1] + 3);
    if (options.angle == 0)
        return Core::C2DSize(int(width), int(height));
    // Absolute sine and cosine give the bounding box in every quadrant. An extent of 40.2 × 12 is
    // padded to 43 × 15, and at 90 degrees becomes 15 × 43.
    const float radians = float(options.angle * 0.017453292519943295);
    const double s = std::fabs(std::sin(radians));
    const double c = std::fabs(std::cos(radians));
    return Core::C2DSize(int(std::trunc(c * width + s * height + 0.5)), int(std::trunc(s * width + c * height + 0.5)));
}

} // namespace Orrin::Graphics

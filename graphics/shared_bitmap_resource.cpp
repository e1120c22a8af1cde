/*
 * Draws a cached bitmap at its display size, in device pixels where it can, and tells whether a
 * point lies on a bright pixel. GetSize derives the display size, from which both drawing and the
 * making of device bitmaps start. Draw gets a copy fitted to the current device scale from
 * CreateDeviceBitmap, keeps it for later calls and falls back on the original. Hit tests go the
 * other way, from a display point to a pixel of the original. The object owns its references to
 * both bitmaps.
 */
#include "graphics/shared_bitmap_resource.h"

#include <cmath>

#include "graphics/bitmap.h"
#include "graphics/bitmap_conversions.h"
#include "graphics/draw_surface.h"
#include "graphics/graphic_resources_manager_base.h"

namespace Orrin::Graphics {

namespace {

bool IsEmptySize(const Core::C2DSize& size)
{
    return size.width <= 0 || size.height <= 0;
}

} // namespace

bool IsBrightPixel(const IBitmap& bitmap, const Core::C2DPoint& point)
{
    const Core::C2DSize size = bitmap.GetSize();
    if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height)
        return false;
    const Core::CColor color = GetBitmapPixelColor(bitmap, point);
    // Green counts twice and the division drops the remainder: pure red gives 255 / 4 = 63, or
    // 0.247, and hits, while a grey of 50 gives 0.196 and misses.
    const int level = (color.b + 2 * color.g + color.r) / 4;
    return float(level) * (1.0f / 255.0f) > 0.2f;
}

CSharedBitmapResource::CSharedBitmapResource(ISharedBitmap* bitmap, bool mask, double displayScale,
                                             double loadScale, bool hasTransparency, const char* key,
                                             IGraphicResourcesManager* manager)
    : m_mask(mask),
      m_loadScale(loadScale),
      m_bitmap(bitmap),
      m_displayScale(displayScale),
      m_hasTransparency(hasTransparency),
      m_manager(manager),
      m_key(key)
{
}

CSharedBitmapResource::~CSharedBitmapResource()
{
    delete m_bitmap;
    delete m_deviceBitmap;
}

Core::C2DSize CSharedBitmapResource::GetSize() const
{
    if (!m_bitmap)
        return {};
    // The bitmap already holds the load scale: the display size is the file's
    // size × load scale × display scale, which is the bitmap × display scale.
    const Core::C2DSize size = m_bitmap->GetSize();
    return Core::C2DSize(RoundToPixels(size.width * m_displayScale), RoundToPixels(size.height * m_displayScale));
}

void CSharedBitmapResource::Draw(IDrawSurface& surface)
{
    if (!m_bitmap)
        return;
    const Core::C2DSize display = GetSize();
    const Geometry::Point device = surface.UserToDeviceDistance();
    const IBitmap* chosen = m_bitmap;
    if (device.x == device.y)
    {
        const double width = display.width * device.x, height = display.height * device.x;
        // Only whole device sizes get a bitmap of their own: 16 display pixels at a device scale
        // of 1.5 make 24, but 15 make 22.5, so there the original is drawn with filtering.
        if (width == std::floor(width) && height == std::floor(height))
        {
            const Core::C2DSize target(RoundToPixels(width), RoundToPixels(height));
            if (!m_deviceBitmap || m_deviceBitmap->GetSize() != target)
            {
                delete m_deviceBitmap;
                m_deviceBitmap = CreateDeviceBitmap(device.x);
            }
            // A null result leaves the original in use, and the next such Draw tries again.
            if (m_deviceBitmap)
                chosen = m_deviceBitmap;
        }
    }

    const Core::C2DSize source = chosen->GetSize();
    if (IsEmptySize(source) || IsEmptySize(display))
        return;
    surface.SaveState();
    // From here user space counts source pixels. A 24-pixel device bitmap shown at 16 display
    // pixels is scaled by 16 / 24, which a device scale of 1.5 turns back into one pixel for one.
    surface.GetTransform().Scale(double(display.width) / source.width, double(display.height) / source.height);
    surface.GetSource().SetBitmap(*chosen, 0, 0, kExtendNone, kFilterBilinear);
    // A path the caller left would widen the clip, and ours would outlive the
    // call: the path is not part of the saved state.
    surface.GetPath().Clear();
    surface.GetPath().Rectangle(0, 0, source.width, source.height);
    surface.ClipWithPath();
    if (m_opacity != 1.0)
        surface.PaintWithAlpha(m_opacity);
    else
        surface.Paint();
    surface.GetPath().Clear();
    surface.RestoreState();
}

bool CSharedBitmapResource::HitTest(const Core::C2DPoint& point)
{
    if (!m_bitmap)
        return false;
    Core::C2DPoint pixel = point;
    // Undoes the display scale: at 0.5, point 10 falls on pixel 20. A scale of 0 cannot be divided
    // by and leaves the point as it is.
    if (m_displayScale != 1.0 && m_displayScale != 0)
        pixel = Core::C2DPoint(RoundToPixels(point.x / m_displayScale), RoundToPixels(point.y / m_displayScale));
    return IsBrightPixel(*m_bitmap, pixel);
}

bool CSharedBitmapResource::SetOpacity(double opacity)
{
    m_opacity = opacity;
    return true;
}

ISharedBitmap* CSharedBitmapResource::CreateDeviceBitmap(double zoom)
{
    if (!m_bitmap)
        return nullptr;
    // Relative to the file's own size, as the cache keys its bitmaps.
    double factor = m_loadScale * zoom * m_displayScale;
    const Core::C2DSize display = GetSize();
    if (!IsEmptySize(display))
    {
        const Core::C2DSize target(RoundToPixels(display.width * zoom), RoundToPixels(display.height * zoom));
        const Core::C2DSize size = m_bitmap->GetSize();
        // The file's size, of which the bitmap is the load scale.
        const double fileWidth = size.width / m_loadScale, fileHeight = size.height / m_loadScale;
        // With a file side of 10, a display scale of 0.34 and a zoom of 2, the display side is 3
        // and the target 6, yet the factor 0.68 would give 7; 6 / 10 gives 6.
        if (RoundToPixels(fileWidth * factor) != target.width || RoundToPixels(fileHeight * factor) != target.height)
        {
            // Rounding kept a side off: fit the larger side exactly.
            factor = size.width > size.height ? target.width / fileWidth : target.height / fileHeight;
        }
    }
    if (m_manager)
        return m_manager->GetCachedBitmap(m_key, m_mask, factor);
    // The factor is relative to the file, while scaling starts from a bitmap that already holds
    // the load scale, so that is divided out.
    return CreateScaledBitmap(*m_bitmap, factor / m_loadScale);
}

const void* CSharedBitmapResource::GetNativeImage() const
{
    return m_bitmap ? m_bitmap->GetNativeBitmap() : nullptr;
}

} // namespace Orrin::Graphics

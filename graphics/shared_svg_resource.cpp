/*
 * Shows a parsed SVG document at a size fixed on construction, drawing it as vectors and keeping a
 * bitmap only for questions about pixels. HitTest and HasTransparency both go through Render,
 * which makes that bitmap on the first call and scans its alpha. CreateDeviceBitmap serves Render
 * as well as outside callers, asking the manager's cache before it renders by itself.
 */
#include "graphics/shared_svg_resource.h"

#include <cstdint>

#include "graphics/bitmap.h"
#include "graphics/bitmap_conversions.h"
#include "graphics/draw_surface.h"
#include "graphics/shared_bitmap_resource.h"
#include "graphics/svg_bitmap.h"
#include "graphics/svg_image.h"

namespace Orrin::Graphics {

CSharedSVGResource::CSharedSVGResource(ISVGImageItem* item, IGraphicResourcesManager* manager, const char* path,
                                       double scale)
    : m_item(item), m_scale(scale), m_manager(manager), m_path(path)
{
    if (m_item)
    {
        const IConstSVGImage& image = m_item->GetValue();
        m_size = Core::C2DSize(RoundToPixels(image.GetWidth() * scale), RoundToPixels(image.GetHeight() * scale));
    }
}

CSharedSVGResource::~CSharedSVGResource()
{
    if (m_item)
        m_item->Release();
    delete m_rendered;
}

void CSharedSVGResource::Draw(IDrawSurface& surface)
{
    if (!m_item)
        return;
    const IConstSVGImage& image = m_item->GetValue();
    // Saved so that the caller's transform is not left scaled.
    surface.SaveState();
    // Each side is scaled by its own ratio so that the drawing fills the rounded size: 10 units at
    // scale 1.26 make 13 pixels, hence a factor of 1.3. A document without a size is drawn
    // unscaled.
    if (image.GetWidth() > 0 && image.GetHeight() > 0)
        surface.GetTransform().Scale(m_size.width / image.GetWidth(), m_size.height / image.GetHeight());
    image.Draw(surface);
    surface.RestoreState();
}

bool CSharedSVGResource::SetOpacity(double)
{
    return false;
}

ISharedBitmap* CSharedSVGResource::CreateDeviceBitmap(double zoom)
{
    if (!m_item)
        return nullptr;
    if (m_manager)
    {
        // A null from the cache is not final: the document in hand is rendered instead.
        if (ISharedBitmap* cached = m_manager->GetCachedBitmap(m_path, false, m_scale * zoom))
            return cached;
    }
    CGContextRef context = RenderSVGImageBitmap(m_item->GetValue(), nullptr, m_scale * zoom);
    if (!context)
        return nullptr;
    return new CSharedBitmap(context);
}

void CSharedSVGResource::Render()
{
    if (m_renderTried)
        return;
    // Set before the attempt, so a failed rendering is not repeated on each hit test.
    m_renderTried = true;
    m_rendered = CreateDeviceBitmap(1.0);
    // Stays the answer when the pixels cannot be examined.
    m_hasTransparency = true;
    if (!m_rendered || m_rendered->GetBitsPerPixel() != 32)
        return;
    const auto* pixels = static_cast<const uint32_t*>(m_rendered->GetConstData());
    if (!pixels)
        return;
    // Column by column, as far as the first pixel that is not opaque.
    const Core::C2DSize size = m_rendered->GetSize();
    m_hasTransparency = false;
    for (int x = 0; x < size.width && !m_hasTransparency; ++x)
        for (int y = 0; y < size.height; ++y)
            if ((pixels[size_t(y) * size_t(size.width) + size_t(x)] >> 24) < 255)
            {
                m_hasTransparency = true;
                break;
            }
}

bool CSharedSVGResource::HitTest(const Core::C2DPoint& point)
{
    // Points outside are settled without rendering. The bitmap is made at zoom 1, so a display
    // point is also its pixel.
    if (point.x < 0 || point.y < 0 || point.x >= m_size.width || point.y >= m_size.height)
        return false;
    Render();
    return m_rendered && IsBrightPixel(*m_rendered, point);
}

bool CSharedSVGResource::HasTransparency()
{
    Render();
    return m_hasTransparency;
}

const void* CSharedSVGResource::GetNativeImage() const
{
    return m_item ? &m_item->GetValue() : nullptr;
}

} // namespace Orrin::Graphics

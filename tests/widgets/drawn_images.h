// Test support: image resources painted with cairo at test time, and the
// pixels a graphics object draws.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/graphics_2d.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/shared_bitmap_resource.h"

namespace Orrin::DataModel::GUIWidgets::Testing {

// A w x h resource that `paint` fills; each gets a key of its own, so no two
// count as the same image.
template <typename Paint>
Graphics::ISharedImageResource* DrawnImage(int width, int height, Paint paint)
{
    static int serial = 0;
    auto bitmap = std::make_unique<Graphics::CDIBBitmap>(Core::C2DSize(width, height), 32);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(bitmap->GetData()),
                                                                   CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    const std::string key = "drawn" + std::to_string(++serial) + ".png";
    return new Graphics::CSharedBitmapResource(bitmap.release(), false, 1.0, 1.0, false, key.c_str(), nullptr);
}

inline Graphics::ISharedImageResource* FilledImage(int width, int height, double r, double g, double b)
{
    return DrawnImage(width, height, [=](cairo_t* cr) {
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
    });
}

// The graphics drawn at `origin` of a white w x h bitmap.
class CSnapshot
{
public:
    CSnapshot(int width, int height) : m_bitmap(Core::C2DSize(width, height), 32), m_width(width)
    {
        std::unique_ptr<Graphics::IDrawSurface> surface(m_bitmap.CreateDrawSurface());
        surface->GetSource().SetRGB(1, 1, 1);
        surface->Paint();
    }
    void Draw(Graphics::I2DGraphics& graphics, const Core::C2DPoint& origin = Core::C2DPoint(0, 0))
    {
        std::unique_ptr<Graphics::IDrawSurface> surface(m_bitmap.CreateDrawSurface());
        surface->GetTransform().Translate(origin.x, origin.y);
        graphics.Draw(*surface);
    }
    uint32_t At(int x, int y) const
    {
        return static_cast<const uint32_t*>(m_bitmap.GetConstData())[y * m_width + x];
    }
    const void* Data() const { return m_bitmap.GetConstData(); }
    int Width() const { return m_width; }
    int Height() const { return m_bitmap.GetSize().height; }

private:
    Graphics::CDIBBitmap m_bitmap;
    int m_width;
};

} // namespace Orrin::DataModel::GUIWidgets::Testing

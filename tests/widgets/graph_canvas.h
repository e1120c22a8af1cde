// Test support for the graph widgets: a white cairo image that counts the
// strokes and fills drawn on it, its pixels, and axes whose tick count and
// origin a test sets directly.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "datamodel/values/param_viewer_config.h"
#include "graphics/cairo_draw_surface.h"

namespace Orrin::DataModel::GUIWidgets::Testing {

class CGraphCanvas
{
public:
    // White unless `transparent`.
    CGraphCanvas(int width, int height, bool transparent = false)
        : m_image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), m_cr(cairo_create(m_image))
    {
        if (!transparent) {
            cairo_set_source_rgb(m_cr, 1, 1, 1);
            cairo_paint(m_cr);
        }
        m_surface = new CCountingSurface(m_cr);
    }
    ~CGraphCanvas()
    {
        delete m_surface;
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_image);
    }
    CGraphCanvas(const CGraphCanvas&) = delete;
    CGraphCanvas& operator=(const CGraphCanvas&) = delete;

    Graphics::IDrawSurface& Surface() { return *m_surface; }
    // Limits later drawing to the rectangle.
    void Clip(double x, double y, double width, double height)
    {
        cairo_rectangle(m_cr, x, y, width, height);
        cairo_clip(m_cr);
    }
    uint32_t At(int x, int y)
    {
        cairo_surface_flush(m_image);
        const unsigned char* data = cairo_image_surface_get_data(m_image);
        const int stride = cairo_image_surface_get_stride(m_image);
        return reinterpret_cast<const uint32_t*>(data + y * stride)[x];
    }
    cairo_surface_t* Image() { return m_image; }
    int Strokes() const { return m_surface->strokes; }
    int Fills() const { return m_surface->fills; }

private:
    class CCountingSurface : public Graphics::CairoDrawSurface
    {
    public:
        explicit CCountingSurface(cairo_t* cr) : CairoDrawSurface(cr) {}
        void StrokePath() override
        {
            ++strokes;
            CairoDrawSurface::StrokePath();
        }
        void FillPath() override
        {
            ++fills;
            CairoDrawSurface::FillPath();
        }
        int strokes = 0;
        int fills = 0;
    };

    cairo_surface_t* m_image;
    cairo_t* m_cr;
    CCountingSurface* m_surface = nullptr;
};

// An axis with the tick count and origin position a test gives it.
class CTestAxis : public Controls::CParamViewerConfig
{
public:
    double GetTickCount() const override { return ticks; }
    double GetDefaultPosition(bool) const override { return origin; }
    double ticks = -1.0;
    double origin = 0.0;
};

} // namespace Orrin::DataModel::GUIWidgets::Testing

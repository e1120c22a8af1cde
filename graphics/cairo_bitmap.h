// A cairo image surface seen as a bitmap (a draw surface's target that is
// not a platform bitmap context). It has no platform context and makes no
// platform image. A surface of cairo's Quartz glue is no image surface on
// the platform: it shows no size, depth or pixels here either.
#pragma once

#include <cairo.h>

#include "graphics/bitmap.h"

namespace Orrin::Graphics {

class CCairoBitmap : public IBitmap
{
public:
    // Takes one reference of its own.
    explicit CCairoBitmap(cairo_surface_t* surface);
    CCairoBitmap(const CCairoBitmap&) = delete;
    CCairoBitmap& operator=(const CCairoBitmap&) = delete;
    ~CCairoBitmap() override;

    CGContextRef GetNativeBitmap() const override { return nullptr; }
    Core::C2DSize GetSize() const override;
    // ARGB32 32, RGB24 24, A8 8, A1 1, RGB16_565 16, RGB30 24, others 0.
    int GetBitsPerPixel() const override;
    const void* GetConstData() const override;
    void* GetData() override;
    IDrawSurface* CreateDrawSurface() override;
    IDrawSurface* CreateConstDrawSurface() const override;
    void Clear() override;
    ISharedImage* CreateImage() const override { return nullptr; }
    IRGBPixelAccess* CreatePixelAccess() override;
    const IRGBPixelAccess* CreateConstPixelAccess() const override;

    cairo_surface_t* GetSurface() const { return m_surface; }

private:
    bool IsImage() const;
    int GetAccessDepth() const;

    cairo_surface_t* m_surface;
};

} // namespace Orrin::Graphics

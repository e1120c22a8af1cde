// An image resource over a cached bitmap: PNG and other bitmap files, masks
// and masked images. On a display whose device scale is uniform it draws a
// bitmap prepared at the device's pixel size, kept until the scale changes.
#pragma once

#include "core/text/char_string.h"
#include "graphics/shared_image_resource.h"

namespace Orrin::Graphics {

class IGraphicResourcesManager;

class CSharedBitmapResource : public ISharedImageResource
{
public:
    // Takes over the bitmap reference. `displayScale` turns the bitmap's pixels
    // into display pixels; `loadScale` is the scale at which the cache made
    // the bitmap from its file (above 1 only for SVG files). `key` is the
    // cache's key text; `manager` (not owned) may be null.
    CSharedBitmapResource(ISharedBitmap* bitmap, bool mask, double displayScale, double loadScale,
                          bool hasTransparency, const char* key, IGraphicResourcesManager* manager);
    CSharedBitmapResource(const CSharedBitmapResource&) = delete;
    CSharedBitmapResource& operator=(const CSharedBitmapResource&) = delete;
    ~CSharedBitmapResource() override;

    void Draw(IDrawSurface& surface) override;
    // Bright pixels hit: masks are white where the mouse acts.
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    Core::C2DSize GetSize() const override;
    ISharedBitmap* CreateDeviceBitmap(double zoom) override;
    bool HasTransparency() override { return m_hasTransparency; }
    void SetStretchedDrawing(bool stretched) override { m_stretched = stretched; }
    const void* GetNativeImage() const override;

private:
    bool m_mask;
    double m_loadScale;
    ISharedBitmap* m_bitmap;
    double m_displayScale;
    bool m_hasTransparency;
    IGraphicResourcesManager* m_manager;
    Core::CCharString m_key;
    ISharedBitmap* m_deviceBitmap = nullptr;
    double m_opacity = 1.0;
    bool m_stretched = false;
};

// The hit rule of image resources: the pixel's (b + 2g + r) / 4 above 0.2 of
// full brightness. False outside the bitmap.
bool IsBrightPixel(const IBitmap& bitmap, const Core::C2DPoint& point);

} // namespace Orrin::Graphics

// A graphics object that shows one image over its area: as it is (normal),
// tiled (repeat) or scaled to the area (stretch). Backgrounds, the nine
// pieces of image frames and bitmap light widgets draw with it. Repeat and
// stretch draw from one offscreen bitmap at device resolution, rebuilt only
// when the device scale, the area or the image changed.
#pragma once

#include "graphics/2d_graphics_base.h"
#include "graphics/bitmap.h"
#include "graphics/dib_bitmap.h"
#include "graphics/image_catalog.h"

namespace Orrin::Graphics {

class CImageGraphics : public C2DGraphicsBase
{
public:
    enum EDrawMode : int
    {
        kDrawNormal = 0,
        kDrawRepeat = 1,
        kDrawStretch = 2,
    };

    // Edges of the area that lie inside a frame of pieces: snapped to device
    // pixels at fractional scales so that neighbours meet without a seam.
    enum ESnapEdge : int
    {
        kSnapTop = 1,
        kSnapLeft = 2,
        kSnapBottom = 4,
        kSnapRight = 8,
    };

    CImageGraphics();

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;
    void SetSize(const Core::C2DSize& size) override;

    // Takes over both resources (either may be null). No redraw is requested.
    void SetImage(ISharedImageResource* image, ISharedImageResource* mask);
    Core::C2DSize GetImageSize() const { return m_catalog.GetImageSize(0); }
    void SetDrawMode(int mode);
    int GetDrawMode() const { return m_drawMode; }
    void SetSnapEdges(int edges);
    void SetFitToWidth(bool fit);
    void SetFitToHeight(bool fit);
    void FitSizeToImage() { SetSize(GetImageSize()); }
    double GetOpacity() const { return m_opacity; }

    // For tests: the bitmap repeat and stretch modes draw from.
    const CDIBBitmap& GetOffscreenBitmap() const { return m_offscreen; }

private:
    void InvalidateAll();
    const CDIBBitmap& UpdateTiledBitmap(double xScale, double yScale);
    void UpdateStretchedBitmap(double xScale, double yScale);

    CImageCatalog m_catalog{1};
    int m_drawMode = kDrawNormal;
    CDIBBitmap m_offscreen{Core::C2DSize(0, 0), 32};
    bool m_dirty = false;
    double m_tiledScale = 0;
    double m_opacity = 1.0;
    int m_snapEdges = 0;
    bool m_fitToWidth = false;
    bool m_fitToHeight = false;
};

} // namespace Orrin::Graphics

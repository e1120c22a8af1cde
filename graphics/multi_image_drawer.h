// Shows one image of a catalog, chosen by index: one image per widget state
// or switch position. The images are drawn at the origin, cut to the
// drawer's area.
#pragma once

#include "graphics/2d_graphics_base.h"
#include "graphics/image_catalog.h"

namespace Orrin::Graphics {

class CMultiImageDrawer : public C2DGraphicsBase
{
public:
    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;

    CDynamicImageCatalog& GetCatalog() { return m_catalog; }
    int GetImageIndex() const { return m_imageIndex; }
    // No redraw when the new index shows the same image as the old one.
    void SetImageIndex(int index);
    // Widths and heights each the largest over the catalog.
    Core::C2DSize GetMaxImageSize() const;
    void UpdateSizeFromImages() { SetSize(GetMaxImageSize()); }

private:
    CDynamicImageCatalog m_catalog;
    int m_imageIndex = 0;
};

// The largest width and the largest height over the catalog's images.
Core::C2DSize GetMaxImageSize(const CImageCatalog& catalog);

} // namespace Orrin::Graphics

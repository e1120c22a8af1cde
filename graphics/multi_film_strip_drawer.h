// Shows one frame of a film strip: an image of many frames of the drawer's
// size, stacked (vertical) or side by side. The catalog holds one strip per
// widget state; the image index chooses the strip, the frame index the frame.
#pragma once

#include "graphics/2d_graphics_base.h"
#include "graphics/image_catalog.h"

namespace Orrin::Graphics {

class CMultiFilmStripDrawer : public C2DGraphicsBase
{
public:
    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;

    CDynamicImageCatalog& GetCatalog() { return m_catalog; }
    const CDynamicImageCatalog& GetCatalog() const { return m_catalog; }
    // Set by the owner before drawing. A count below 1 (a skin's value)
    // counts as 1.
    void SetFramesCount(int count) { m_framesCount = count; }
    int GetFramesCount() const { return m_framesCount; }
    void SetVertical(bool vertical) { m_vertical = vertical; }
    bool IsVertical() const { return m_vertical; }

    int GetImageIndex() const { return m_imageIndex; }
    // No redraw when the new strip is the same image as the old one.
    void SetImageIndex(int index);
    int GetFrameIndex() const { return m_frameIndex; }
    void SetFrameIndex(int index);
    // The largest strip, its length divided by the number of frames.
    void UpdateSizeFromImages();
    // The first strip whose length along its frames is no multiple of their
    // count, so that its frames are drawn out of line; -1 when all divide.
    int FindUnevenStrip() const;

private:
    int Frames() const { return m_framesCount < 1 ? 1 : m_framesCount; }
    void InvalidateAll();

    CDynamicImageCatalog m_catalog;
    int m_framesCount = 1;
    bool m_vertical = true;
    int m_imageIndex = 0;
    int m_frameIndex = 0;
};

} // namespace Orrin::Graphics

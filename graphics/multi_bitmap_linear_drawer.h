// Draws a linear meter or slider track from two catalogs: the "off" images
// and the "on" images (the skin's "_selected" files), cut at the value so
// that "on" shows from the start of the track to the value and "off" after
// it, with optional end caps (margins). Vertical tracks grow from the bottom.
#pragma once

#include "graphics/2d_graphics_base.h"
#include "graphics/image_catalog.h"

namespace Orrin::DataModel::GUIWidgets {

class CMultiBitmapLinearDrawer : public Graphics::C2DGraphicsBase
{
public:
    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    // True only when both images take the opacity.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;

    Graphics::CDynamicImageCatalog& GetOffCatalog() { return m_offCatalog; }
    Graphics::CDynamicImageCatalog& GetOnCatalog() { return m_onCatalog; }

    // Each setter redraws the whole drawer only on a real change.
    void SetOrientation(bool horizontal);
    // The cap at the start of the track: the left end, or the bottom end.
    void SetMarginBefore(int margin);
    // The cap at the far end: the right end, or the top end.
    void SetMarginAfter(int margin);
    // 0 to 1.
    void SetValue(float value);
    void SetImageIndex(int index);
    void SetReversed(bool reversed);
    float GetValue() const { return m_value; }
    int GetImageIndex() const { return m_imageIndex; }

    Core::C2DSize GetMaxImageSize() const;
    void UpdateSizeFromImages() { SetSize(GetMaxImageSize()); }
    // The part whose look depends on the value: a value change redraws the
    // union of the areas before and after it.
    Core::C2DRectangle GetValueArea() const;

private:
    int FillLength() const;
    void InvalidateAll();

    Graphics::CDynamicImageCatalog m_offCatalog;
    Graphics::CDynamicImageCatalog m_onCatalog;
    float m_value = 0;
    int m_imageIndex = 0;
    bool m_reversed = false;
    bool m_horizontal = false;
    int m_marginBefore = 0;
    int m_marginAfter = 0;
};

} // namespace Orrin::DataModel::GUIWidgets

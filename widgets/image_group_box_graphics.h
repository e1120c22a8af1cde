// The graphics of a nine-piece image frame: four corners at their natural
// size, four edges and a centre that repeat or stretch their images to fill
// the rest of the box. The seams between pieces are snapped to device pixels
// so that fractional drawing scales leave no gap between them.
#pragma once

#include <array>

#include "graphics/2d_graphics_base.h"
#include "graphics/image_graphics.h"

namespace Orrin::Graphics {
class ISharedImageResource;
} // namespace Orrin::Graphics

namespace Orrin::DataModel::GUIWidgets {

class CImageGroupBoxGraphics : public Graphics::C2DGraphicsBase
{
public:
    enum EPiece : int
    {
        kTopLeft = 0,
        kTop,
        kTopRight,
        kLeft,
        kCenter,
        kRight,
        kBottomLeft,
        kBottom,
        kBottomRight,
        kPieceCount
    };

    CImageGroupBoxGraphics();

    // Takes over the image and its mouse mask (either may be null); an index
    // outside 0..8 deletes them and changes nothing.
    void SetPieceImage(int index, Graphics::ISharedImageResource* image, Graphics::ISharedImageResource* mouseMask);
    // 1 repeat, 2 stretch, for the edges and the centre.
    void SetEdgesDrawMode(int mode);
    int GetEdgesDrawMode() const { return m_edgesDrawMode; }

    // Lays the pieces out, whether or not the size changed.
    void SetSize(const Core::C2DSize& size) override;
    bool SetOpacity(double opacity) override;
    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool IsTransparent() override;
    void ExcludeOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& position,
                           const Core::C2DRectangle& area) override;

    Graphics::CImageGraphics& GetPiece(int index) { return m_pieces[size_t(index)]; }
    const Core::C2DPoint& GetPiecePosition(int index) const { return m_positions[size_t(index)]; }
    const Core::C2DSize& GetPieceArea(int index) const { return m_areas[size_t(index)]; }

private:
    void Layout();
    void InvalidateAll();

    std::array<Graphics::CImageGraphics, kPieceCount> m_pieces;
    std::array<Core::C2DPoint, kPieceCount> m_positions;
    std::array<Core::C2DSize, kPieceCount> m_areas;
    int m_edgesDrawMode = 1;
};

} // namespace Orrin::DataModel::GUIWidgets

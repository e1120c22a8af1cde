/*
 * Draws a resizable box from nine images: four corners at their own size, four edges that fill the
 * gaps between them, and a centre. SetSize runs Layout, which stores a position and an area for
 * each piece, and drawing, hit testing and clipping then work from those stored values. Pieces are
 * numbered row by row from the top left, 0 to 8. Images should be set before the size, because
 * SetPieceImage does not lay the pieces out again.
 */
#include "widgets/image_group_box_graphics.h"

#include <algorithm>
#include <memory>

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"
#include "graphics/shared_image_resource.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Graphics::CImageGraphics;

// The seams of each piece: the edges it shares with its neighbours.
constexpr int kSnapEdges[CImageGroupBoxGraphics::kPieceCount] = {12, 14, 6, 13, 15, 7, 9, 11, 3};
// The edges and the centre follow the edge draw mode; corners draw as they are.
constexpr bool kFollowsEdgeMode[CImageGroupBoxGraphics::kPieceCount] = {false, true, false, true, true,
                                                                         true,  false, true, false};

} // namespace

CImageGroupBoxGraphics::CImageGroupBoxGraphics()
{
    for (int i = 0; i < kPieceCount; ++i)
        m_pieces[size_t(i)].SetSnapEdges(kSnapEdges[i]);
    // The setter then sees a change from 0 to 1 and passes the mode on to the pieces, which
    // assigning the field alone would not do.
    m_edgesDrawMode = 0;
    SetEdgesDrawMode(1);
}

void CImageGroupBoxGraphics::SetPieceImage(int index, Graphics::ISharedImageResource* image,
                                           Graphics::ISharedImageResource* mouseMask)
{
    // The caller gives up both objects in every case, so a bad index must delete them here or they
    // would leak.
    if (index < 0 || index >= kPieceCount) {
        delete image;
        delete mouseMask;
        return;
    }
    m_pieces[size_t(index)].SetImage(image, mouseMask);
    InvalidateAll();
}

void CImageGroupBoxGraphics::SetEdgesDrawMode(int mode)
{
    // Compared before the field is overwritten. The pieces receive the mode either way, but only a
    // real change causes a redraw.
    const bool changed = mode != m_edgesDrawMode;
    m_edgesDrawMode = mode;
    for (int i : {kTop, kBottom, kLeft, kRight, kCenter})
        m_pieces[size_t(i)].SetDrawMode(mode);
    if (changed)
        InvalidateAll();
}

void CImageGroupBoxGraphics::SetSize(const Core::C2DSize& size)
{
    // The base class stores the size first, because Layout reads it back through GetSize.
    C2DGraphicsBase::SetSize(size);
    Layout();
}

void CImageGroupBoxGraphics::Layout()
{
    const Core::C2DSize box = GetSize();
    const int W = box.width;
    const int H = box.height;
    Core::C2DSize s[kPieceCount];
    for (int i = 0; i < kPieceCount; ++i)
        s[i] = m_pieces[size_t(i)].GetImageSize();

    // The right column and bottom row are placed back from the far sides. In a box 100 wide with
    // top corners 10 and 15 wide, the top edge starts at x = 10 and the right corner at x = 85.
    m_positions = {Core::C2DPoint(0, 0),
                   Core::C2DPoint(s[0].width, 0),
                   Core::C2DPoint(W - s[2].width, 0),
                   Core::C2DPoint(0, s[0].height),
                   Core::C2DPoint(s[3].width, s[1].height),
                   Core::C2DPoint(W - s[5].width, s[2].height),
                   Core::C2DPoint(0, H - s[6].height),
                   Core::C2DPoint(s[6].width, H - s[7].height),
                   Core::C2DPoint(W - s[8].width, H - s[8].height)};

    // Every piece starts with its image's size; below, only the dimensions that must fill a gap
    // are replaced.
    for (int i = 0; i < kPieceCount; ++i)
        m_areas[size_t(i)] = s[i];
    // In a box narrower than its corners the gap is negative, for example 20 - 10 - 15 = -5. The
    // edge then gets no area and the corners overlap.
    const auto atLeastZero = [](int value) { return std::max(value, 0); };
    m_areas[kTop].width = atLeastZero(W - s[0].width - s[2].width);
    m_areas[kBottom].width = atLeastZero(W - s[6].width - s[8].width);
    m_areas[kLeft].height = atLeastZero(H - s[0].height - s[6].height);
    m_areas[kRight].height = atLeastZero(H - s[2].height - s[8].height);
    m_areas[kCenter] = Core::C2DSize(atLeastZero(W - s[3].width - s[5].width),
                                     atLeastZero(H - s[1].height - s[7].height));

    for (int i = 0; i < kPieceCount; ++i) {
        CImageGraphics& piece = m_pieces[size_t(i)];
        const Core::C2DSize& area = m_areas[size_t(i)];
        piece.SetSize(area);
        // Side columns keep their image's width, and top and bottom rows their image's height. The
        // directions that fill a gap are never marked as fitting, even if the gap happens to equal
        // the image's size.
        const bool fitsWidth = i == 0 || i == 2 || i == 3 || i == 5 || i == 6 || i == 8;
        const bool fitsHeight = i == 0 || i == 1 || i == 2 || i == 6 || i == 7 || i == 8;
        piece.SetFitToWidth(fitsWidth && area.width == s[i].width);
        piece.SetFitToHeight(fitsHeight && area.height == s[i].height);
    }
}

bool CImageGroupBoxGraphics::SetOpacity(double opacity)
{
    bool all = true;
    for (CImageGraphics& piece : m_pieces)
        all = piece.SetOpacity(opacity) && all;
    return all;
}

void CImageGroupBoxGraphics::Draw(Graphics::IDrawSurface& surface)
{
    // Later pieces paint over earlier ones where a small box makes them overlap. Restoring the
    // state each time keeps the translations from adding up.
    for (int i = 0; i < kPieceCount; ++i) {
        surface.SaveState();
        surface.GetTransform().Translate(m_positions[size_t(i)].x, m_positions[size_t(i)].y);
        m_pieces[size_t(i)].Draw(surface);
        surface.RestoreState();
    }
}

bool CImageGroupBoxGraphics::HitTest(const Core::C2DPoint& point)
{
    for (int i = 0; i < kPieceCount; ++i) {
        const Core::C2DPoint local(point.x - m_positions[size_t(i)].x, point.y - m_positions[size_t(i)].y);
        // A repeated piece would answer for points beyond its own area.
        const Core::C2DSize& area = m_areas[size_t(i)];
        // The far edges are exclusive, so a point on a seam belongs to one piece only and a piece
        // with an empty area is never hit.
        if (local.x < 0 || local.y < 0 || local.x >= area.width || local.y >= area.height)
            continue;
        if (m_pieces[size_t(i)].HitTest(local))
            return true;
    }
    return false;
}

// One transparent piece makes the whole box transparent, and ExcludeOpaqueArea then handles the
// pieces one by one.
bool CImageGroupBoxGraphics::IsTransparent()
{
    for (CImageGraphics& piece : m_pieces)
        if (piece.IsTransparent())
            return true;
    return false;
}

void CImageGroupBoxGraphics::ExcludeOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& position,
                                               const Core::C2DRectangle& area)
{
    if (!IsTransparent()) {
        C2DGraphicsBase::ExcludeOpaqueArea(surface, position, area);
        return;
    }
    // Limited to the box, since a corner image larger than the box has a position outside it.
    const Core::C2DRectangle within = Core::C2DRectangle(position, GetSize()).Intersect(area);
    for (int i = 0; i < kPieceCount; ++i) {
        const Core::C2DPoint at(position.x + m_positions[size_t(i)].x, position.y + m_positions[size_t(i)].y);
        m_pieces[size_t(i)].ExcludeOpaqueArea(surface, at, within);
        // Once nothing is left to draw, the remaining pieces have nothing to exclude.
        if (Graphics::IsClipEmpty(surface))
            return;
    }
}

// The rectangle is in the box's own coordinates, so it starts at 0, 0 wherever the box is placed.
void CImageGroupBoxGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

} // namespace Orrin::DataModel::GUIWidgets

/*
 * Lays out, draws and hit-tests a track with a thumb on it, and asks for redraws when the viewer
 * or the state changes. Image sizes, anchors and margins feed GetAnchors and GetOverhangs, and the
 * layout is worked out again on each call rather than cached. The track drawer holds the shown
 * position for both parts: UpdateValue copies it from the viewer and GetThumbOrigin reads it back.
 * Orientation and margins are kept both here and in the track drawer, and the two copies must
 * agree or the fill and the thumb drift apart.
 */
#include "widgets/skin_param_linear_meter_graphics.h"

#include <algorithm>
#include <cmath>

#include "datamodel/values/param_viewer.h"
#include "graphics/draw_surface.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// Integer division picks the lower middle pixel: an extent of 5 gives 2, and 4 gives 1. An empty
// image gives 0, as -1 / 2 truncates to 0.
int Centre(int anchor, int extent)
{
    return anchor == -1 ? (extent - 1) / 2 : anchor;
}

// The thumb's offset along the usable length, the product in single
// precision as the drawer's position is a float.
int Offset(int length, float position)
{
    // Adding 0.5 before truncating rounds a non-negative product to the nearest pixel, halves
    // upwards: a length of 99 at 0.5 is 49.5 and becomes 50. NaN and infinity end as 0 below,
    // because converting them to int is undefined.
    const double offset = std::trunc(double(float(length) * position) + 0.5);
    // A position far outside 0..1 (a zoomed viewer) stays a drawable offset.
    return std::isfinite(offset) ? int(std::clamp(offset, -1e6, 1e6)) : 0;
}

// The strip between the fill edges of two nested fill rectangles anchored at
// the same end.
Core::C2DRectangle Band(const Core::C2DRectangle& a, const Core::C2DRectangle& b, bool horizontal)
{
    if (horizontal)
    {
        // With equal origins the fills differ at their far ends: widths 30 and 50 from x = 0 give
        // the strip 30..50. Otherwise they share the far end and differ at their origins. Equal
        // fills give an empty strip, which UpdateValue drops.
        const int aEnd = a.origin.x + a.size.width;
        const int bEnd = b.origin.x + b.size.width;
        const int left = a.origin.x == b.origin.x ? std::min(aEnd, bEnd) : std::min(a.origin.x, b.origin.x);
        const int right = a.origin.x == b.origin.x ? std::max(aEnd, bEnd) : std::max(a.origin.x, b.origin.x);
        return Core::C2DRectangle(left, std::min(a.origin.y, b.origin.y), right - left,
                                  std::max(a.size.height, b.size.height));
    }
    const int aEnd = a.origin.y + a.size.height;
    const int bEnd = b.origin.y + b.size.height;
    // The same along y. A fill that stands on the bottom has a moving origin: y = 70 with height
    // 30 against y = 50 with height 50 gives the strip 50..70.
    const int top = a.origin.y == b.origin.y ? std::min(aEnd, bEnd) : std::min(a.origin.y, b.origin.y);
    const int bottom = a.origin.y == b.origin.y ? std::max(aEnd, bEnd) : std::max(a.origin.y, b.origin.y);
    return Core::C2DRectangle(std::min(a.origin.x, b.origin.x), top, std::max(a.size.width, b.size.width),
                              bottom - top);
}

} // namespace

// Does not call UpdateState or UpdateValue itself: GetStateIndex is pure virtual here and can only
// be answered once the derived part exists.
CGUISkinParamLinearMeterGraphicsBase::CGUISkinParamLinearMeterGraphicsBase(const Controls::IParamViewer& viewer,
                                                                           Core::IEventProvider& stateEvent,
                                                                           int imagesCount)
    : m_viewer(viewer), m_stateEvent(stateEvent)
{
    m_track.GetOffCatalog().SetImagesCount(imagesCount);
    m_track.GetOnCatalog().SetImagesCount(imagesCount);
    m_thumb.GetCatalog().SetImagesCount(imagesCount);
    m_viewer.GetParamChangedEvent().AddListener(&m_valueListener);
    m_viewer.GetConfigChangedEvent().AddListener(&m_configListener);
    m_stateEvent.AddListener(&m_stateListener);
}

CGUISkinParamLinearMeterGraphicsBase::~CGUISkinParamLinearMeterGraphicsBase()
{
    // The listeners are members and die with this object, so the events must let go of them first.
    // The viewer and the state event therefore have to outlive it.
    m_viewer.GetParamChangedEvent().RemoveListener(&m_valueListener);
    m_viewer.GetConfigChangedEvent().RemoveListener(&m_configListener);
    m_stateEvent.RemoveListener(&m_stateListener);
}

// Replaces each -1 by the middle of the current drawer size, so a centred anchor follows when the
// size changes. The order is track x, track y, thumb x, thumb y.
CGUISkinParamLinearMeterGraphicsBase::SAnchors CGUISkinParamLinearMeterGraphicsBase::GetAnchors() const
{
    const Core::C2DSize t = m_track.GetSize();
    const Core::C2DSize c = m_thumb.GetSize();
    return SAnchors{Centre(m_trackAnchor.x, t.width), Centre(m_trackAnchor.y, t.height),
                    Centre(m_thumbAnchor.x, c.width), Centre(m_thumbAnchor.y, c.height)};
}

void CGUISkinParamLinearMeterGraphicsBase::GetOverhangs(int& start, int& end) const
{
    const Core::C2DSize c = m_thumb.GetSize();
    const SAnchors a = GetAnchors();
    start = 0;
    end = 0;
    if (m_horizontal)
    {
        // An explicit anchor on an empty thumb would otherwise still reserve room at the start.
        if (c.width == 0)
            return;
        // At either end of its travel the thumb's anchor lies one margin inside the track, so only
        // what reaches beyond that margin sticks out. A thumb 21 wide with its anchor at 10 and
        // margins of 4 gives 10 - 4 = 6 at the start and 21 - 10 - 4 - 1 = 6 at the end.
        start = std::max(a.th - m_marginBefore, 0);
        end = std::max(c.width - a.th - m_marginAfter - 1, 0);
    }
    else
    {
        if (c.height == 0)
            return;
        // The start is the top here, which is the maximum end, so the margins swap roles.
        start = std::max(a.tv - m_marginAfter, 0);
        end = std::max(c.height - a.tv - m_marginBefore - 1, 0);
    }
}

Core::C2DSize CGUISkinParamLinearMeterGraphicsBase::GetNaturalSize() const
{
    const Core::C2DSize t = m_track.GetSize();
    const Core::C2DSize c = m_thumb.GetSize();
    const SAnchors a = GetAnchors();
    int start = 0;
    int end = 0;
    GetOverhangs(start, end);
    // Across the orientation the anchors share one line, so the largest extents before and after
    // it add up. A track 10 high anchored at 4 and a thumb 20 high anchored at 9 need max(6, 11) +
    // max(4, 9) = 20.
    if (m_horizontal)
        return Core::C2DSize(t.width + start + end, std::max(t.height - a.iv, c.height - a.tv) + std::max(a.iv, a.tv));
    return Core::C2DSize(std::max(t.width - a.ih, c.width - a.th) + std::max(a.ih, a.th), t.height + start + end);
}

Core::C2DPoint CGUISkinParamLinearMeterGraphicsBase::GetTrackOrigin() const
{
    const SAnchors a = GetAnchors();
    // Across the orientation, the part whose anchor lies deeper stays at 0 and the other moves to
    // meet it: with anchors at 4 and 9 the track starts at 5 and GetThumbOrigin puts the thumb at
    // 0.
    if (m_horizontal)
        return Core::C2DPoint(std::max(a.th - m_marginBefore, 0), std::max(a.tv - a.iv, 0));
    return Core::C2DPoint(std::max(a.th - a.ih, 0), std::max(a.tv - m_marginAfter, 0));
}

Core::C2DPoint CGUISkinParamLinearMeterGraphicsBase::GetThumbOrigin() const
{
    const Core::C2DSize t = m_track.GetSize();
    const SAnchors a = GetAnchors();
    const Core::C2DPoint track = GetTrackOrigin();
    // Taken from the track drawer and not from the viewer, so thumb and fill show the same value,
    // and UpdateValue can still get the old thumb rectangle before it sets the new one.
    const float p = m_track.GetValue();
    // The anchor travels between the first and the last pixel inside the margins, hence the - 1.
    // For a track of 100 at x = 6, margins of 4 and a thumb anchor at 10, position 0 puts the
    // thumb at 6 + 4 + 0 - 10 = 0 and position 1 at 6 + 4 + 91 - 10 = 91.
    if (m_horizontal)
        return Core::C2DPoint(
            track.x + m_marginBefore + Offset(t.width - 1 - m_marginBefore - m_marginAfter, p) - a.th,
            std::max(a.iv - a.tv, 0));
    // Uses 1 - p because y grows downwards while the maximum is at the top.
    return Core::C2DPoint(std::max(a.ih - a.th, 0),
                          track.y + m_marginAfter + Offset(t.height - 1 - m_marginBefore - m_marginAfter, 1.0f - p) -
                              a.tv);
}

int CGUISkinParamLinearMeterGraphicsBase::GetUsableLength() const
{
    const Core::C2DSize t = m_track.GetSize();
    return (m_horizontal ? t.width : t.height) - m_marginBefore - m_marginAfter;
}

bool CGUISkinParamLinearMeterGraphicsBase::HitsThumb(const Core::C2DPoint& point)
{
    const Core::C2DPoint origin = GetThumbOrigin();
    return m_thumb.HitTest(Core::C2DPoint(point.x - origin.x, point.y - origin.y));
}

double CGUISkinParamLinearMeterGraphicsBase::GetPositionAt(const Core::C2DPoint& point) const
{
    const int usable = GetUsableLength();
    // Margins that fill or exceed the track leave nothing to divide by.
    if (usable < 1)
        return 0.0;
    const Core::C2DPoint track = GetTrackOrigin();
    // The result is not clamped: a point before the minimum margin gives a negative position, one
    // past the usable length more than 1. With the track at x = 6, a margin of 4 and 92 usable
    // pixels, x = 56 gives 46 / 92 = 0.5.
    if (m_horizontal)
        return double(point.x - m_marginBefore - track.x) / usable;
    return 1.0 - double(point.y - m_marginAfter - track.y) / usable;
}

void CGUISkinParamLinearMeterGraphicsBase::Draw(Graphics::IDrawSurface& surface)
{
    const Core::C2DPoint track = GetTrackOrigin();
    // Each drawer paints from its own origin, so the surface is moved there and back again. The
    // thumb comes second to lie on top of the track.
    surface.GetTransform().Translate(track.x, track.y);
    m_track.Draw(surface);
    surface.GetTransform().Translate(-track.x, -track.y);
    const Core::C2DPoint thumb = GetThumbOrigin();
    surface.GetTransform().Translate(thumb.x, thumb.y);
    m_thumb.Draw(surface);
    surface.GetTransform().Translate(-thumb.x, -thumb.y);
}

bool CGUISkinParamLinearMeterGraphicsBase::HitTest(const Core::C2DPoint& point)
{
    const Core::C2DPoint track = GetTrackOrigin();
    return m_track.HitTest(Core::C2DPoint(point.x - track.x, point.y - track.y)) || HitsThumb(point);
}

bool CGUISkinParamLinearMeterGraphicsBase::SetOpacity(double opacity)
{
    // Both calls are made before the results are combined; a single && expression would skip the
    // thumb when the track refuses.
    const bool track = m_track.SetOpacity(opacity);
    const bool thumb = m_thumb.SetOpacity(opacity);
    return track && thumb;
}

bool CGUISkinParamLinearMeterGraphicsBase::IsTransparent()
{
    if (m_track.IsTransparent())
        return true;
    // Whatever the track does not cover shows what lies beneath: the thumb's
    // overhangs, and the room a set size adds around the track.
    const Core::C2DSize t = m_track.GetSize();
    const Core::C2DSize natural = GetNaturalSize();
    const Core::C2DSize size = GetSize();
    // The larger of the two sizes counts, so overhangs still matter when the set size is smaller
    // than the natural one.
    return std::max(natural.width, size.width) > t.width || std::max(natural.height, size.height) > t.height;
}

void CGUISkinParamLinearMeterGraphicsBase::SetSize(const Core::C2DSize& size)
{
    const Core::C2DSize clamped(std::max(size.width, 0), std::max(size.height, 0));
    int start = 0;
    int end = 0;
    GetOverhangs(start, end);
    Core::C2DSize track = m_track.GetSize();
    // An extent smaller than the overhangs leaves a track of length 0. With overhangs of 6 and 6,
    // a width of 112 gives the track 100, which is how a natural size hands the track back its own
    // length.
    if (m_horizontal)
        track.width = std::max(clamped.width - start - end, 0);
    else
        track.height = std::max(clamped.height - start - end, 0);
    m_track.SetSize(track);
    C2DGraphicsBase::SetSize(clamped);
}

void CGUISkinParamLinearMeterGraphicsBase::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CGUISkinParamLinearMeterGraphicsBase::SetOrientation(bool horizontal)
{
    if (horizontal == m_horizontal)
        return;
    m_horizontal = horizontal;
    // Band splits the track's value area by m_horizontal, so the drawer has to turn together with
    // this class.
    m_track.SetOrientation(horizontal);
    InvalidateAll();
}

// Moves the thumb and can change the overhangs, but does not refit the size; that takes a SetSize
// or UpdateSize call. The same holds for the other margin and the anchors.
void CGUISkinParamLinearMeterGraphicsBase::SetMarginBefore(int margin)
{
    m_marginBefore = margin;
    m_track.SetMarginBefore(margin);
    InvalidateAll();
}

void CGUISkinParamLinearMeterGraphicsBase::SetMarginAfter(int margin)
{
    m_marginAfter = margin;
    m_track.SetMarginAfter(margin);
    InvalidateAll();
}

void CGUISkinParamLinearMeterGraphicsBase::SetTrackAnchor(const Core::C2DPoint& anchor)
{
    m_trackAnchor = anchor;
    InvalidateAll();
}

void CGUISkinParamLinearMeterGraphicsBase::SetThumbAnchor(const Core::C2DPoint& anchor)
{
    m_thumbAnchor = anchor;
    InvalidateAll();
}

void CGUISkinParamLinearMeterGraphicsBase::SetTrackImage(int slot, Graphics::ISharedImageResource* image,
                                                         Graphics::ISharedImageResource* mask)
{
    m_track.GetOffCatalog().SetImage(slot, image, mask);
    InvalidateAll();
}

void CGUISkinParamLinearMeterGraphicsBase::SetTrackSelectedImage(int slot, Graphics::ISharedImageResource* image,
                                                                 Graphics::ISharedImageResource* mask)
{
    m_track.GetOnCatalog().SetImage(slot, image, mask);
    InvalidateAll();
}

void CGUISkinParamLinearMeterGraphicsBase::SetThumbImage(int slot, Graphics::ISharedImageResource* image,
                                                         Graphics::ISharedImageResource* mask)
{
    m_thumb.GetCatalog().SetImage(slot, image, mask);
    InvalidateAll();
}

void CGUISkinParamLinearMeterGraphicsBase::UpdateSize()
{
    // The drawers come first because GetNaturalSize measures them.
    m_track.UpdateSizeFromImages();
    m_thumb.UpdateSizeFromImages();
    SetSize(GetNaturalSize());
}

void CGUISkinParamLinearMeterGraphicsBase::UpdateValue()
{
    Core::TArgEventProvider<const Core::C2DRectangle&>& invalidate = GetInvalidateEventProvider();
    const Core::C2DPoint track = GetTrackOrigin();
    // The old thumb rectangle and the old fill must be taken before SetValue, since both are
    // derived from the drawer's value. The track origin does not depend on the value, so one
    // reading serves throughout.
    invalidate.Notify(GetThumbRectangle());
    const Core::C2DRectangle oldFill = m_track.GetValueArea();
    const bool oldReversed = m_reversed;
    m_reversed = m_viewer.IsReverse();
    m_track.SetValue(float(m_viewer.GetPosition()));
    m_track.SetReversed(m_reversed);
    invalidate.Notify(GetThumbRectangle());
    // A reversal can move the fill to the other end, where Band's rule of a shared end no longer
    // holds.
    if (m_reversed != oldReversed)
    {
        invalidate.Notify(GetTrackRectangle());
        return;
    }
    Core::C2DRectangle band = Band(oldFill, m_track.GetValueArea(), m_horizontal);
    // A change too small to move the fill edge by a pixel leaves no strip to redraw.
    if (band.size.width <= 0 || band.size.height <= 0)
        return;
    // The value area is in the track's coordinates and the event expects this graphics' own.
    band.origin += track;
    invalidate.Notify(band);
}

void CGUISkinParamLinearMeterGraphicsBase::UpdateState()
{
    // One index serves both drawers, so the track and the thumb show the same state.
    const int index = GetStateIndex();
    m_track.SetImageIndex(index);
    m_thumb.SetImageIndex(index);
    GetInvalidateEventProvider().Notify(GetThumbRectangle());
    GetInvalidateEventProvider().Notify(GetTrackRectangle());
}

} // namespace Orrin::DataModel::GUIWidgets

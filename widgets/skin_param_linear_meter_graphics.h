// What a linear slider or meter shows: a straight track of images (an
// unfilled track and a filled part that grows from the minimum end up to the
// value) and a thumb image placed at the value. The image sets of the track
// and the thumb are indexed by a state value of the widget.
//
// Geometry. T is the track drawer's size, C the thumb drawer's (the largest
// thumb image). The anchors are points in track and thumb pixels that are
// laid over each other; -1 means the middle, (extent - 1) / 2. A thumb wider
// than the track ends sticks out over them, and those overhangs are part of
// the graphics' size. The minimum is at the left or bottom end.
//
// Redraws: a value change redraws the old and the new thumb and only the
// band of the track between the two fill edges, a reversal the whole track,
// a state change the thumb and the whole track. The drawers' own
// invalidations are not relayed (a value change would redraw the whole
// track); every change of the drawers goes through this graphics instead.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "core/geometry.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/multi_bitmap_linear_drawer.h"
#include "graphics/multi_image_drawer.h"

namespace Orrin::Graphics {
class ISharedImageResource;
} // namespace Orrin::Graphics

namespace Orrin::DataModel::Controls {
class IParamViewer;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

// The part of the template that does not depend on the state's type.
class CGUISkinParamLinearMeterGraphicsBase : public Graphics::C2DGraphicsBase
{
public:
    ~CGUISkinParamLinearMeterGraphicsBase() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    // True only when every drawer takes it.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;
    // Negative extents count as 0. The track takes the extent along the
    // orientation less the thumb's overhangs and keeps its own extent across
    // it, so that the anchors keep centring the images whatever the layout
    // gives. The track is sized before the size-changed event, whose
    // listeners measure it.
    void SetSize(const Core::C2DSize& size) override;

    void SetOrientation(bool horizontal);
    bool IsHorizontal() const { return m_horizontal; }
    // The cap at the minimum end.
    void SetMarginBefore(int margin);
    // The cap at the maximum end.
    void SetMarginAfter(int margin);
    int GetMarginBefore() const { return m_marginBefore; }
    int GetMarginAfter() const { return m_marginAfter; }
    // In image pixels; -1 on either axis centres it.
    void SetTrackAnchor(const Core::C2DPoint& anchor);
    void SetThumbAnchor(const Core::C2DPoint& anchor);

    // Each takes over both resources; the slot is the state index.
    void SetTrackImage(int slot, Graphics::ISharedImageResource* image, Graphics::ISharedImageResource* mask);
    void SetTrackSelectedImage(int slot, Graphics::ISharedImageResource* image, Graphics::ISharedImageResource* mask);
    void SetThumbImage(int slot, Graphics::ISharedImageResource* image, Graphics::ISharedImageResource* mask);
    // Sizes both drawers to their largest images, then the graphics to its
    // natural size.
    void UpdateSize();

    // Geometry in this graphics' coordinates.
    Core::C2DSize GetNaturalSize() const;
    Core::C2DPoint GetTrackOrigin() const;
    Core::C2DPoint GetThumbOrigin() const;
    Core::C2DRectangle GetThumbRectangle() const { return Core::C2DRectangle(GetThumbOrigin(), m_thumb.GetSize()); }
    Core::C2DRectangle GetTrackRectangle() const { return Core::C2DRectangle(GetTrackOrigin(), m_track.GetSize()); }
    // The track length less both margins: the pixels a drag or a click
    // covers the range with.
    int GetUsableLength() const;
    bool HitsThumb(const Core::C2DPoint& point);
    // The position a click at the point asks for; 0 when the usable length
    // is below 1 pixel.
    double GetPositionAt(const Core::C2DPoint& point) const;

    const CMultiBitmapLinearDrawer& GetTrackDrawer() const { return m_track; }
    const Graphics::CMultiImageDrawer& GetThumbDrawer() const { return m_thumb; }

protected:
    // The state's change event; `imagesCount` slots in each catalog.
    CGUISkinParamLinearMeterGraphicsBase(const Controls::IParamViewer& viewer, Core::IEventProvider& stateEvent,
                                         int imagesCount);
    virtual int GetStateIndex() const = 0;
    // The derived constructor runs both once the state can be read.
    void UpdateValue();
    void UpdateState();

private:
    struct SAnchors
    {
        int ih, iv, th, tv;
    };
    SAnchors GetAnchors() const;
    // The thumb's overhangs over the two ends of the track, along the
    // orientation: before the track's start (left or top), after its end.
    void GetOverhangs(int& start, int& end) const;
    void InvalidateAll();

    const Controls::IParamViewer& m_viewer;
    Core::IEventProvider& m_stateEvent;
    bool m_horizontal = false;
    int m_marginBefore = 0;
    int m_marginAfter = 0;
    bool m_reversed = false;
    Core::C2DPoint m_trackAnchor{-1, -1};
    Core::C2DPoint m_thumbAnchor{-1, -1};
    CMultiBitmapLinearDrawer m_track;
    Graphics::CMultiImageDrawer m_thumb;
    Core::TCommandListener<Core::TCommand<CGUISkinParamLinearMeterGraphicsBase>> m_valueListener{
        &CGUISkinParamLinearMeterGraphicsBase::UpdateValue, this};
    Core::TCommandListener<Core::TCommand<CGUISkinParamLinearMeterGraphicsBase>> m_configListener{
        &CGUISkinParamLinearMeterGraphicsBase::UpdateValue, this};
    Core::TCommandListener<Core::TCommand<CGUISkinParamLinearMeterGraphicsBase>> m_stateListener{
        &CGUISkinParamLinearMeterGraphicsBase::UpdateState, this};
};

// TState is the enum of the state value whose number indexes the images.
template <typename TState>
class TGUISkinParamLinearMeterGraphics : public CGUISkinParamLinearMeterGraphicsBase
{
public:
    // Neither is owned; both must outlive the graphics.
    TGUISkinParamLinearMeterGraphics(const Controls::IParamViewer& viewer, const Core::TIConstValue<TState>& state,
                                     int imagesCount)
        : CGUISkinParamLinearMeterGraphicsBase(viewer, state.GetValueChangedEvent(), imagesCount), m_state(state)
    {
        UpdateValue();
        UpdateState();
    }

protected:
    int GetStateIndex() const override { return int(m_state.GetValue()); }

private:
    const Core::TIConstValue<TState>& m_state;
};

} // namespace Orrin::DataModel::GUIWidgets

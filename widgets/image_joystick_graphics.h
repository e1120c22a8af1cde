// What the joystick shows: a thumb image whose centre stands for two
// parameters, x from left to right over the width less the horizontal
// margins, y from bottom to top over the height less the vertical ones. One
// image per pushable state (slot 1, normal, gives the reference size).
//
// The thumb box is the thumb size when set, else the normal image's size; the
// box's centre marks the value. An image of another size than the box is
// drawn centred on it, and every redraw covers both the box and the image.
// Without a set thumb size the hit test is the image's own (transparent
// pixels miss); with one, the whole box hits.
//
// The drawing may reach beyond the graphics' bounds (the thumb overhangs at
// the ends of its travel), so it always answers transparent.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/value.h"
#include "core/geometry.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/image_catalog.h"

namespace Orrin::DataModel::Controls {
class IParamControl;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

class CImageJoystickGraphics : public Graphics::C2DGraphicsBase
{
public:
    static constexpr int kStatesCount = 5;

    // Nothing is owned; all must outlive the graphics.
    CImageJoystickGraphics(const Core::TIConstValue<int>& state, const Controls::IParamControl& x,
                           const Controls::IParamControl& y);
    ~CImageJoystickGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return true; }

    // Takes over both resources; redraws the whole graphics.
    void SetImage(int state, Graphics::ISharedImageResource* image, Graphics::ISharedImageResource* mask);
    // Negative margins count as 0.
    void SetHMargin(int margin);
    void SetVMargin(int margin);
    int GetHMargin() const { return m_hMargin; }
    int GetVMargin() const { return m_vMargin; }
    // -1 in a component: the normal image's. No redraw.
    void SetThumbSize(const Core::C2DSize& size) { m_thumbSize = size; }
    Core::C2DSize GetThumbSize() const { return m_thumbSize; }
    Core::IEventProvider& GetMarginsChangedEvent() { return m_marginsChangedEvent; }

    // The thumb box at the controls' current positions, and its centre.
    Core::C2DRectangle GetThumbBox() const;
    Core::C2DPoint GetThumbCentre() const;

private:
    Core::C2DSize GetBoxSize() const;
    Core::C2DSize GetImageSize() const { return m_images.GetImageSize(1); }
    // Where the image goes for a box at `box`.
    Core::C2DPoint GetImageOrigin(const Core::C2DPoint& box) const;
    // The box at `box` and the image drawn for it.
    Core::C2DRectangle GetRedrawRectangle(const Core::C2DPoint& box) const;
    int GetStateIndex() const { return m_state.GetValue(); }
    void InvalidateAll();
    void UpdatePosition();

    Core::C2DPoint m_thumbPosition;
    Graphics::CImageCatalog m_images{kStatesCount};
    const Core::TIConstValue<int>& m_state;
    const Controls::IParamControl& m_x;
    const Controls::IParamControl& m_y;
    int m_hMargin = 0;
    int m_vMargin = 0;
    Core::TCommandListener<Core::TCommand<CImageJoystickGraphics>> m_positionListener{
        &CImageJoystickGraphics::UpdatePosition, this};
    Core::TCommandListener<Core::TCommand<CImageJoystickGraphics>> m_sizeListener{
        &CImageJoystickGraphics::UpdatePosition, this};
    Core::TCommandListener<Core::TCommand<CImageJoystickGraphics>> m_yListener{&CImageJoystickGraphics::UpdatePosition,
                                                                               this};
    Core::TCommandListener<Core::TCommand<CImageJoystickGraphics>> m_stateListener{
        &CImageJoystickGraphics::InvalidateAll, this};
    Core::CEventProvider m_marginsChangedEvent;
    Core::C2DSize m_thumbSize{-1, -1};
};

} // namespace Orrin::DataModel::GUIWidgets

// What a knob shows: one frame of a film strip, the frame chosen by the
// parameter's position and the strip by the widget's state. Redraws happen
// only when the frame or the strip image changes. The image parameter
// button draws through it too.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/multi_film_strip_drawer.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::Graphics {
class ISharedImageResource;
} // namespace Orrin::Graphics

namespace Orrin::DataModel::Controls {
class IParamControl;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

class CParamKnobGraphics : public Graphics::C2DGraphicsBase
{
public:
    static constexpr int kStatesCount = 5;

    // Neither is owned; both must outlive the graphics.
    CParamKnobGraphics(Controls::IParamControl& control,
                       const Core::TIConstValue<PushableWidget::EStateValue>& state);
    ~CParamKnobGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override { m_drawer.Draw(surface); }
    bool HitTest(const Core::C2DPoint& point) override { return m_drawer.HitTest(point); }
    bool SetOpacity(double opacity) override { return m_drawer.SetOpacity(opacity); }
    bool IsTransparent() override { return m_drawer.IsTransparent(); }
    // The drawer first; negative extents count as 0.
    void SetSize(const Core::C2DSize& size) override;

    // Frames per strip, and the control's positions count.
    void SetImagesCount(int count);
    int GetFramesCount() const { return m_framesCount; }
    // Takes over both resources; the slot is the state value.
    void SetImage(int state, Graphics::ISharedImageResource* image, Graphics::ISharedImageResource* mouseMask);
    // 1 frames stacked top to bottom, 0 side by side.
    void SetStripOrientation(int orientation);
    // One frame of the largest strip.
    void UpdateSize();

    const Graphics::CMultiFilmStripDrawer& GetDrawer() const { return m_drawer; }

private:
    class CInvalidateForwarder : public Core::TIArgNotify<const Core::C2DRectangle&>
    {
    public:
        explicit CInvalidateForwarder(CParamKnobGraphics& owner) : m_owner(owner) {}
        void Notify(const Core::C2DRectangle& rectangle) override
        {
            m_owner.GetInvalidateEventProvider().Notify(rectangle);
        }

    private:
        CParamKnobGraphics& m_owner;
    };

    void UpdateFrame();

    Controls::IParamControl& m_control;
    const Core::TIConstValue<PushableWidget::EStateValue>& m_state;
    Graphics::CMultiFilmStripDrawer m_drawer;
    int m_framesCount = 1;
    Core::TCommandListener<Core::TCommand<CParamKnobGraphics>> m_updateListener{&CParamKnobGraphics::UpdateFrame,
                                                                                this};
    Core::TCommandListener<Core::TCommand<CParamKnobGraphics>> m_stateListener{&CParamKnobGraphics::UpdateFrame,
                                                                               this};
    CInvalidateForwarder m_invalidateForwarder{*this};
};

} // namespace Orrin::DataModel::GUIWidgets

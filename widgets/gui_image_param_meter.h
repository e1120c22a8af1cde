// The film-strip meter of IMAGE_PARAM_METER: shows a parameter as one frame
// of a film strip, chosen by the parameter's position, from the active strip
// or, while the widget is disabled, the inactive one. Display only: it never
// edits the parameter and takes no mouse input, so clicks reach whatever
// lies beneath it.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/values/param_viewer.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/multi_film_strip_drawer.h"
#include "gui/light_widget.h"
#include "widgets/inactive_widget_state.h"

namespace Orrin::Graphics {
class ISharedImageResource;
} // namespace Orrin::Graphics

namespace Orrin::DataModel::GUIWidgets {

class CGUIImageParamMeterGraphics : public Graphics::C2DGraphicsBase
{
public:
    // Neither is owned; both must outlive the graphics.
    CGUIImageParamMeterGraphics(Controls::IParamViewer& viewer,
                                const Core::TIConstValue<InactiveWidget::EStateValue>& state);
    ~CGUIImageParamMeterGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override { m_drawer.Draw(surface); }
    bool HitTest(const Core::C2DPoint& point) override { return m_drawer.HitTest(point); }
    bool SetOpacity(double opacity) override { return m_drawer.SetOpacity(opacity); }
    bool IsTransparent() override { return m_drawer.IsTransparent(); }
    // The drawer too; negative extents count as 0.
    void SetSize(const Core::C2DSize& size) override;

    // Takes over both resources: slot 1 the active strip, 0 the inactive one.
    void SetImage(int slot, Graphics::ISharedImageResource* image, Graphics::ISharedImageResource* mask);
    // Frames per strip; also the viewer's positions count. Below 1 counts
    // as 1.
    void SetImagesCount(int count);
    int GetImagesCount() const { return m_framesCount; }
    // False lays the frames side by side; stacked at construction.
    void SetImageOrientation(bool vertical);
    // The size of one frame of the largest strip.
    void FitToFrame();

    const Graphics::CMultiFilmStripDrawer& GetDrawer() const { return m_drawer; }

private:
    class CInvalidateForwarder : public Core::TIArgNotify<const Core::C2DRectangle&>
    {
    public:
        explicit CInvalidateForwarder(CGUIImageParamMeterGraphics& owner) : m_owner(owner) {}
        void Notify(const Core::C2DRectangle& rectangle) override
        {
            m_owner.GetInvalidateEventProvider().Notify(rectangle);
        }

    private:
        CGUIImageParamMeterGraphics& m_owner;
    };

    void Update();

    Controls::IParamViewer& m_viewer;
    const Core::TIConstValue<InactiveWidget::EStateValue>& m_state;
    Graphics::CMultiFilmStripDrawer m_drawer;
    int m_framesCount = 2;
    Core::TCommandListener<Core::TCommand<CGUIImageParamMeterGraphics>> m_viewerListener{
        &CGUIImageParamMeterGraphics::Update, this};
    Core::TCommandListener<Core::TCommand<CGUIImageParamMeterGraphics>> m_stateListener{
        &CGUIImageParamMeterGraphics::Update, this};
    CInvalidateForwarder m_invalidateForwarder{*this};
};

class CGUIImageParamMeter : public GUI::CLightWidget
{
public:
    // The parameter may be null (the skin connects it later).
    explicit CGUIImageParamMeter(const IConstCaptureParam* param);
    ~CGUIImageParamMeter() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }

    Controls::CParamViewer& GetViewer() { return m_viewer; }
    CInactiveWidgetState& GetInactiveState() { return m_state; }
    CGUIImageParamMeterGraphics& GetMeterGraphics() { return m_graphics; }

private:
    Controls::CParamViewer m_viewer;
    CInactiveWidgetState m_state;
    CGUIImageParamMeterGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets

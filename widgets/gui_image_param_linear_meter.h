// The bar meter of IMAGE_PARAM_LINEAR_METER: a parameter's position shown as
// a filled track with a thumb at the end of the fill, vertical (filling
// upwards) or horizontal (filling to the right). Display only: it follows a
// read-only viewer and is never the target of the mouse, so clicks reach the
// widget beneath it. Disabled, it shows the "_disabled" images (slot 0).
#pragma once

#include "datamodel/values/param_viewer.h"
#include "gui/light_widget.h"
#include "widgets/inactive_widget_state.h"
#include "widgets/skin_param_linear_meter_graphics.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUIImageParamLinearMeterGraphics : public TGUISkinParamLinearMeterGraphics<InactiveWidget::EStateValue>
{
public:
    static constexpr int kStatesCount = 2;

    CGUIImageParamLinearMeterGraphics(const Controls::IParamViewer& viewer,
                                      const Core::TIConstValue<InactiveWidget::EStateValue>& state)
        : TGUISkinParamLinearMeterGraphics(viewer, state, kStatesCount)
    {
    }
};

class CGUIImageParamLinearMeter : public GUI::CLightWidget
{
public:
    // The parameter may be null (the skin connects it later).
    explicit CGUIImageParamLinearMeter(const IConstCaptureParam* param);
    ~CGUIImageParamLinearMeter() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }

    Controls::CParamViewer& GetViewer() { return m_viewer; }
    CInactiveWidgetState& GetInactiveState() { return m_state; }
    CGUIImageParamLinearMeterGraphics& GetMeterGraphics() { return m_graphics; }

private:
    Controls::CParamViewer m_viewer;
    CInactiveWidgetState m_state;
    CGUIImageParamLinearMeterGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets

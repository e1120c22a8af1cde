/*
 * Adds a jump to the pointer before the knob's drag handling takes over. A press opens a capture
 * and maps the clicked point to a position, through the meter graphics or as a share of the
 * widget's size. The base class is called last, so its drag begins at the new value.
 */
#include "widgets/param_slider_mouse_target.h"

#include "datamodel/values/param_control.h"
#include "gui/light_widget.h"
#include "gui/modifier_key.h"
#include "widgets/skin_param_linear_meter_graphics.h"

namespace Orrin::DataModel::GUIWidgets {

CParamSliderMouseTarget::CParamSliderMouseTarget(GUI::IMouseTarget* wrapped, GUI::ILightWidget& widget,
                                                 CPushableWidgetState& state, Controls::IParamControl& control,
                                                 System::ITimerProvider* timers,
                                                 CGUISkinParamLinearMeterGraphicsBase* graphics)
    : CParamKnobMouseControl(wrapped, widget, state, control, timers), m_graphics(graphics)
{
}

void CParamSliderMouseTarget::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    // With the reset modifier down the jump is skipped, and the base class alone handles the
    // click.
    if (!event.IsModifierDown(static_cast<GUI::EModifierKey>(GetResetModifierKey())))
    {
        const Core::C2DPoint point = event.GetPosition();
        Controls::IParamControl& control = GetControl();
        if (m_graphics != nullptr)
        {
            if (!m_graphics->HitsThumb(point))
            {
                control.BeginCapture();
                control.MapPosition(m_graphics->GetPositionAt(point));
            }
        }
        else
        {
            const Graphics::I2DGraphics* graphics = GetWidget().GetGraphics();
            const Core::C2DSize size = graphics ? graphics->GetSize() : Core::C2DSize();
            const bool horizontal = IsHorizontal();
            const int extent = horizontal ? size.width : size.height;
            double position = 0.0;
            // Vertical tracks count from the bottom: y = 50 in a height of 200 gives 1 - 0.25 =
            // 0.75. An empty size leaves the position at 0.
            if (extent >= 1)
                position = horizontal ? double(point.x) / extent : 1.0 - double(point.y) / extent;
            control.BeginCapture();
            control.MapPosition(position);
        }
    }
    // The drag starts from the new value, in the gesture just opened.
    CParamKnobMouseControl::OnLeftButtonDown(event);
}

} // namespace Orrin::DataModel::GUIWidgets

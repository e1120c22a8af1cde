// The graphics of the image slider: the linear meter graphics with four
// images per part, indexed by the widget's own state (0 disabled, 1 normal,
// 2 focused, 3 mouse over).
#pragma once

#include "gui/widget_base.h"
#include "widgets/skin_param_linear_meter_graphics.h"

namespace Orrin::DataModel::GUIWidgets {

class CSkinParamLinearSliderGraphics : public TGUISkinParamLinearMeterGraphics<GUI::IWidgetBase::EWidgetState>
{
public:
    static constexpr int kStatesCount = 4;

    CSkinParamLinearSliderGraphics(const Controls::IParamViewer& viewer,
                                   const Core::TIConstValue<GUI::IWidgetBase::EWidgetState>& state)
        : TGUISkinParamLinearMeterGraphics(viewer, state, kStatesCount)
    {
    }
};

} // namespace Orrin::DataModel::GUIWidgets

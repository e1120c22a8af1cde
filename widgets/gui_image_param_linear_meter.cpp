/*
 * Joins a read-only viewer and a widget state to the bar graphics and keeps the widget attached to
 * its container until destruction.
 */
#include "widgets/gui_image_param_linear_meter.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIImageParamLinearMeter::CGUIImageParamLinearMeter(const IConstCaptureParam* param)
    : m_viewer(param), m_state(*this), m_graphics(m_viewer, m_state)
{
    SetMouseSensitive(false);
    AttachToContainer();
}

CGUIImageParamLinearMeter::~CGUIImageParamLinearMeter()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets

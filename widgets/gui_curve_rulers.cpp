/*
 * Binds the ruler graphics to one axis of the widget's own viewer, which must stay declared, and
 * so be built, before them.
 */
#include "widgets/gui_curve_rulers.h"

namespace Orrin::DataModel::GUIWidgets {

CGUICurveRulerBase::CGUICurveRulerBase(bool vertical)
    : m_graphics(vertical ? m_viewer.GetYAxisConfig() : m_viewer.GetXAxisConfig())
{
    m_graphics.SetVertical(vertical ? 1 : 0);
    SetAcceptFocus(false);
    AttachToContainer();
}

CGUICurveRulerBase::~CGUICurveRulerBase()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets

/*
 * Maps the pointer's position over an undrawn pad straight to two parameters. Each move reaches
 * the wrapped target first, then Follow converts the point.
 */
#include "widgets/gui_param_mouse_coordinates.h"

#include "gui/event.h"

namespace Orrin::DataModel::GUIWidgets {

CMouseCoordinatesMouseControl::CMouseCoordinatesMouseControl(GUI::IMouseTarget* wrapped,
                                                             Graphics::I2DGraphics& graphics,
                                                             Controls::IParamControl& x, Controls::IParamControl& y)
    : CMouseTarget(wrapped), m_graphics(graphics), m_x(x), m_y(y)
{
}

void CMouseCoordinatesMouseControl::OnMouseMove(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnMouseMove(event);
    Follow(event);
}

void CMouseCoordinatesMouseControl::Follow(const GUI::IMouseEvent& event)
{
    const Core::C2DSize size = m_graphics.GetSize();
    const int w = size.GetWidth();
    const int h = size.GetHeight();
    const Core::C2DPoint point = event.GetPosition();
    // Points outside are dropped, not clamped, so both parameters keep their last values.
    if (point.x < 0 || point.x >= w || point.y < 0 || point.y >= h)
        return;
    // With w 101, x 25 gives 0.25 and x 100 gives 1; a width of 1 would divide by zero.
    if (w >= 2)
        m_x.MapPosition(static_cast<double>(point.x) / (w - 1));
    // Rows count downwards, hence the flip: with h 101, row 0 gives 1.
    if (h >= 2)
        m_y.MapPosition(static_cast<double>(h - 1 - point.y) / (h - 1));
}

CGUIParamMouseCoordinates::CGUIParamMouseCoordinates(ICaptureParam* x, ICaptureParam* y)
    : m_x(x), m_y(y), m_mouseControl(CLightWidget::GetMouseTarget(), m_graphics, m_x, m_y)
{
    AttachToContainer();
}

CGUIParamMouseCoordinates::~CGUIParamMouseCoordinates() = default;

} // namespace Orrin::DataModel::GUIWidgets

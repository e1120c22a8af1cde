/*
 * Turns a rectangle dragged over a graph into new zoom and offset values for both axes. A left
 * press records the anchor and opens a capture on four controls, dragging only redraws the
 * rectangle, and the release computes and writes the values before the captures close. The current
 * view is read from the x and y controls, while the results go to the separate zoom and offset
 * controls. Resets use the same four captures, so each BeginAll needs its EndAll.
 */
#include "widgets/gui_xy_zoom_selector.h"

#include <algorithm>
#include <cmath>

#include "graphics/draw_surface.h"
#include "gui/event.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIXYZoomSelectorGraphics::CGUIXYZoomSelectorGraphics()
{
    m_selection.GetInvalidateEventProvider().AddListener(&m_forwarder);
}

CGUIXYZoomSelectorGraphics::~CGUIXYZoomSelectorGraphics()
{
    m_selection.GetInvalidateEventProvider().RemoveListener(&m_forwarder);
}

void CGUIXYZoomSelectorGraphics::Draw(Graphics::IDrawSurface& surface)
{
    surface.SaveState();
    // The selection graphics knows only its size, so its place in the pad comes from this
    // translation.
    surface.GetTransform().Translate(m_origin.x, m_origin.y);
    m_selection.Draw(surface);
    surface.RestoreState();
}

void CGUIXYZoomSelectorGraphics::SetSelection(const Core::C2DRectangle& selection)
{
    const Core::C2DSize size(std::max(selection.size.width, 0), std::max(selection.size.height, 0));
    // Taken before the members change, because the area the old rectangle covered must be redrawn
    // as well.
    const Core::C2DRectangle old = GetSelection();
    if (selection.origin == m_origin && size == old.size)
        return;
    m_origin = selection.origin;
    if (size != old.size)
        m_selection.SetSize(size);
    GetInvalidateEventProvider().Notify(old);
    GetInvalidateEventProvider().Notify(GetSelection());
}

CGUIXYZoomSelectorMouseControl::CGUIXYZoomSelectorMouseControl(CGUIXYZoomSelector& selector,
                                                               GUI::IMouseTarget* wrapped,
                                                               CGUIXYZoomSelectorGraphics& graphics,
                                                               Controls::IParamControl& x,
                                                               Controls::IParamControl& y)
    : CMouseCoordinatesMouseControl(wrapped, graphics, x, y), m_selector(selector), m_pad(graphics)
{
}

void CGUIXYZoomSelectorMouseControl::BeginAll()
{
    m_selector.GetXZoomControl().BeginCapture();
    m_selector.GetYZoomControl().BeginCapture();
    m_selector.GetXOffsetControl().BeginCapture();
    m_selector.GetYOffsetControl().BeginCapture();
}

void CGUIXYZoomSelectorMouseControl::ResetAll()
{
    m_selector.GetXZoomControl().ResetToDefault();
    m_selector.GetYZoomControl().ResetToDefault();
    m_selector.GetXOffsetControl().ResetToDefault();
    m_selector.GetYOffsetControl().ResetToDefault();
}

void CGUIXYZoomSelectorMouseControl::EndAll()
{
    m_selector.GetXZoomControl().EndCapture();
    m_selector.GetYZoomControl().EndCapture();
    m_selector.GetXOffsetControl().EndCapture();
    m_selector.GetYOffsetControl().EndCapture();
}

void CGUIXYZoomSelectorMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    // A reset is complete at the press: m_dragging stays false, so the release neither zooms nor
    // closes a capture.
    if (event.IsModifierDown(static_cast<GUI::EModifierKey>(m_resetModifier)))
    {
        BeginAll();
        ResetAll();
        EndAll();
    }
    else
    {
        m_dragging = true;
        m_anchor = event.GetPosition();
        m_pad.SetSelection(Core::C2DRectangle(m_anchor, Core::C2DSize(0, 0)));
        BeginAll();
    }
    CMouseCoordinatesMouseControl::OnLeftButtonDown(event);
}

bool CGUIXYZoomSelectorMouseControl::OnMouseDrag(const GUI::IMouseEvent& event)
{
    if (m_dragging)
    {
        Core::C2DRectangle selection = Core::C2DRectangle::FromCorners(m_anchor, event.GetPosition());
        selection.Normalize();
        m_pad.SetSelection(selection);
    }
    // Goes to the base class's move handler, so the coordinates keep being reported during a drag.
    CMouseCoordinatesMouseControl::OnMouseMove(event);
    return true;
}

namespace {

// Writes `value` to the control's parameter as a value and answers what the
// parameter kept; without a parameter, `value`.
double WriteValue(Controls::IParamControl& control, double value)
{
    ICaptureParam* param = control.GetWritableParam();
    if (!param)
        return value;
    param->SetValue(value);
    return param->GetValue();
}

// Truncates toward zero. NaN fails the first comparison and so gives the lower bound instead of an
// undefined cast.
int Trunc(double value)
{
    // Far outside any pad (a huge zoom): kept within int.
    if (!(value > -1e9))
        return -1000000000;
    if (!(value < 1e9))
        return 1000000000;
    return int(std::trunc(value));
}

} // namespace

// Works in view units, where 0 to 1 spans the pad and the full range is zx views wide, starting
// (zx - 1) * ox views before the left edge. A release without a drag leaves the zoom factors at 1,
// but on an axis already zoomed it still centres the view on that point.
void CGUIXYZoomSelectorMouseControl::Zoom(const Core::C2DPoint& release)
{
    const Core::C2DSize size = m_pad.GetSize();
    const int W = size.width;
    const int H = size.height;
    // The divisions by W - 1 and H - 1 below need at least two pixels each way.
    if (W <= 1 || H <= 1)
        return;
    Controls::IParamControl& x = GetXControl();
    Controls::IParamControl& y = GetYControl();
    const double zx = x.GetZoom();
    const double ox = x.GetZoomPosition();
    const double zy = y.GetZoom();
    const double oy = y.GetZoomPosition();

    const double dx = (zx - 1.0) * ox;
    // Pixels count downwards while the y offset counts upwards, hence 1 - oy.
    const double dy = (zy - 1.0) * (1.0 - oy);
    Core::C2DPoint limited = release;
    // Keeps the release inside the full range, which may reach beyond the pad. With W = 101, zx =
    // 2 and ox = 0.5, dx is 0.5 and x is held between -49 and 150.
    limited.x = std::max(limited.x, Trunc(0.5 - dx * (W - 1)));
    limited.x = std::min(limited.x, Trunc((zx - dx) * (W - 1) + 0.5));
    limited.y = std::max(limited.y, Trunc(0.5 - dy * (H - 1)));
    limited.y = std::min(limited.y, Trunc((zy - dy) * (H - 1) + 0.5));

    Core::C2DRectangle selection = Core::C2DRectangle::FromCorners(m_anchor, limited);
    selection.Normalize();
    const double x0 = selection.origin.x;
    const double y0 = selection.origin.y;
    const double x1 = x0 + selection.size.width;
    const double y1 = y0 + selection.size.height;
    const double w = x1 - x0;
    const double h = y1 - y0;

    // A side of one pixel or less leaves that axis's zoom as it is, which also avoids dividing by
    // zero.
    const double fx = w > 1 ? W / w : 1.0;
    const double fy = h > 1 ? H / h : 1.0;
    // The parameter may keep a different zoom from the one asked for, so the offsets below are
    // computed from the value read back.
    const double zx2 = WriteValue(m_selector.GetXZoomControl(), zx * fx);
    const double zy2 = WriteValue(m_selector.GetYZoomControl(), zy * fy);

    // At zoom 1 the offset has no effect and the formula would divide by zero.
    if (zx2 != 1.0 && m_selector.GetXOffsetControl().GetWritableParam())
    {
        // Here a is the selection's centre within the full range, and the next line solves a * zx2
        // - (zx2 - 1) * offset = 0.5 to bring it to mid-view. From zoom 1 with W = 101, x0 = 20
        // and x1 = 40, a is 0.3; if the kept zoom is 5, the offset is (1.5 - 0.5) / 4 = 0.25.
        const double a = ((zx - 1.0) * ox + ((x1 + x0) / 2.0) / (W - 1)) / zx;
        WriteValue(m_selector.GetXOffsetControl(), (a * zx2 - 0.5) / (zx2 - 1.0));
    }
    if (zy2 != 1.0 && m_selector.GetYOffsetControl().GetWritableParam())
    {
        const double b = ((zy - 1.0) * oy + 1.0 - ((y1 + y0) / 2.0) / (H - 1)) / zy;
        WriteValue(m_selector.GetYOffsetControl(), (b * zy2 - 0.5) / (zy2 - 1.0));
    }
}

void CGUIXYZoomSelectorMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    if (m_dragging)
    {
        m_dragging = false;
        // Must come before EndAll, so that the writes fall inside the gesture opened at the press.
        Zoom(event.GetPosition());
        EndAll();
        m_pad.SetSelection(Core::C2DRectangle(event.GetPosition(), Core::C2DSize(0, 0)));
    }
    CMouseCoordinatesMouseControl::OnLeftButtonUp(event);
}

// Only opens the gesture; the reset itself waits for the button's release.
void CGUIXYZoomSelectorMouseControl::OnRightButtonDown(const GUI::IMouseEvent&)
{
    BeginAll();
}

void CGUIXYZoomSelectorMouseControl::OnRightButtonUp(const GUI::IMouseEvent&)
{
    ResetAll();
    EndAll();
}

// The base class's target is named explicitly, since the override returns m_mouseControl, which
// would then wrap itself.
CGUIXYZoomSelector::CGUIXYZoomSelector()
    : m_mouseControl(*this, CLightWidget::GetMouseTarget(), m_graphics, m_x, m_y)
{
    AttachToContainer();
}

CGUIXYZoomSelector::~CGUIXYZoomSelector()
{
    // Detached while the graphics and mouse control, which the widget hands out by pointer, still
    // exist.
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets

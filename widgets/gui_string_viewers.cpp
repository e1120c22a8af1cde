/*
 * Connects model strings to text drawers and handles the mouse for the editable kind. The drawer
 * paints what the viewer or control reports, while CMouseEvents wraps the widget's ordinary mouse
 * target and adds opening the panel and resetting.
 */
#include "widgets/gui_string_viewers.h"

#include "gui/event.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIStringViewer::CGUIStringViewer(IConstCaptureString* string, bool transparent, bool automaticSize)
    : m_viewer(string), m_drawer(&m_viewer, automaticSize)
{
    m_drawer.SetSingleLine(transparent);
    AttachToContainer();
}

CGUIStringViewer::~CGUIStringViewer() = default;

CGUIStringEditableViewer::CGUIStringEditableViewer(ICaptureString* string, bool transparent, bool automaticSize)
    : m_control(string), m_drawer(&m_control, automaticSize), m_mouseEvents(CLightWidget::GetMouseTarget(), *this)
{
    m_drawer.SetSingleLine(transparent);
    SetAcceptFocus(true);
    AttachToContainer();
}

// Members go in reverse order, so the mouse events delete an open panel while the control it edits
// still exists.
CGUIStringEditableViewer::~CGUIStringEditableViewer() = default;

CGUIStringEditableViewer::CMouseEvents::CMouseEvents(GUI::IMouseTarget* wrapped, CGUIStringEditableViewer& widget)
    : CMouseTarget(wrapped), m_widget(widget)
{
}

CGUIStringEditableViewer::CMouseEvents::~CMouseEvents() = default;

void CGUIStringEditableViewer::CMouseEvents::OnLeftClick(const GUI::IMouseEvent& event)
{
    if (kOpenOnSingleClick)
        OpenFineEditDialog(event);
    CMouseTarget::OnLeftClick(event);
}

bool CGUIStringEditableViewer::CMouseEvents::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    if (!kOpenOnSingleClick)
        OpenFineEditDialog(event);
    return CMouseTarget::OnLeftDoubleClick(event);
}

void CGUIStringEditableViewer::CMouseEvents::OnRightButtonDown(const GUI::IMouseEvent&)
{
    Controls::CStringControl& control = m_widget.m_control;
    // The capture brackets the write, making the reset one gesture.
    control.BeginCapture();
    control.SetValue(control.GetInfo().GetDefaultValue());
    control.EndCapture();
}

void CGUIStringEditableViewer::CMouseEvents::OpenFineEditDialog(const GUI::IMouseEvent& event)
{
    // The old panel must go first: its destructor ends its capture on the same control before the
    // new panel can begin one.
    m_dialog.reset();
    m_dialog = std::make_unique<CGUISysStringFineEditDialog>(m_widget.m_control);
    m_dialog->SetVisible(false);
    m_dialog->CreateForNativeParent(m_widget.GetOwningWindow());
    // The click is relative to the widget: (10, 5) in a widget at (200, 300) puts the panel at
    // (210, 305).
    Core::C2DPoint point = event.GetPosition();
    point += m_widget.GetScreenPosition();
    m_dialog->SetPosition(point);
    m_dialog->ShowOnTop();
    m_dialog->SetVisible(true);
}

} // namespace Orrin::DataModel::GUIWidgets

/*
 * Keeps a menu with the one parent it was opened in, and looks for that parent's native view only
 * when asked. Each create call replaces the whole anchor, so at most one of the three pointers is
 * set.
 */
#include "skin_ui/popup_menu_widget.h"

#include "gui/input_state.h"
#include "gui/light_widget.h"
#include "gui/widget.h"
#include "gui/window.h"

namespace Orrin::AppEngine {

CPopupMenuWidget::~CPopupMenuWidget()
{
    // During destruction this virtual call runs this class's version, not a derived override.
    ClearMenu();
}

bool CPopupMenuWidget::CreateIn(GUI::IWidgetBase* parent)
{
    // Open lists hand a light parent here; a native one is taken as such.
    if (auto* widget = dynamic_cast<GUI::IWidget*>(parent))
        return Create(widget);
    // A null parent, or one of neither kind, leaves no anchor at all.
    m_anchorLightWidget = dynamic_cast<GUI::ILightWidget*>(parent);
    m_anchorWidget = nullptr;
    m_anchorWindow = nullptr;
    return true;
}

bool CPopupMenuWidget::Create(GUI::IWidget* parent)
{
    m_anchorLightWidget = nullptr;
    m_anchorWidget = parent;
    m_anchorWindow = nullptr;
    return true;
}

bool CPopupMenuWidget::CreateInWindow(GUI::IWindow* window)
{
    m_anchorLightWidget = nullptr;
    m_anchorWidget = nullptr;
    m_anchorWindow = window;
    return true;
}

void CPopupMenuWidget::ClearMenu()
{
    m_menu.Disconnect(true);
    m_menu.RemoveAllItems(true);
}

id CPopupMenuWidget::GetAnchorView() const
{
    GUI::IWidget* host = m_anchorWidget;
    // Asked anew at each call, so a host gained since creation is found.
    if (host == nullptr && m_anchorLightWidget != nullptr)
        host = m_anchorLightWidget->GetParentWidget();
    if (host == nullptr && m_anchorWindow != nullptr)
        host = m_anchorWindow->GetContent();
    return host != nullptr ? host->GetNativeHandle() : nil;
}

void CPopupMenuWidget::Show()
{
    m_capture.BeginCapture();
    if (id view = GetAnchorView())
        m_menu.ShowAt(view, GUI::GetMousePosition());
    m_capture.EndCapture();
}

} // namespace Orrin::AppEngine

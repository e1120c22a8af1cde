// The context menu a skin declares (POPUP_MENU, or a FILE_SELECT_MENU outside
// any menu): the menu itself, the gesture open while it is shown, and the
// place it was opened in, which decides the view the menu is shown over.
#pragma once

#include "core/events/notify.h"
#include "datamodel/objects/capture.h"
#include "gui/macos/popup_menu.h"
#include "gui/system_object.h"

namespace Orrin::GUI {
class ILightWidget;
class IWidget;
class IWindow;
} // namespace Orrin::GUI

namespace Orrin::AppEngine {

class CPopupMenuWidget : public GUI::IChildCreate, public Core::IDisconnect
{
public:
    CPopupMenuWidget() = default;
    CPopupMenuWidget(const CPopupMenuWidget&) = delete;
    CPopupMenuWidget& operator=(const CPopupMenuWidget&) = delete;

    // Each keeps the parent as the anchor, in place of any previous one;
    // nothing native is made until the menu shows.
    bool CreateIn(GUI::IWidgetBase* parent) override;
    bool Create(GUI::IWidget* parent) override;
    bool CreateInWindow(GUI::IWindow* window) override;
    ~CPopupMenuWidget() override;
    // Removes every item, through the sub-menus, and lets go of their
    // actions.
    virtual void ClearMenu();
    void Disconnect() override { ClearMenu(); }

    // At the mouse pointer, over the anchor's view, inside one gesture of
    // the capture; modal. Without a view to show over only the gesture
    // opens and closes.
    void Show();
    // The native view the menu is shown over; nil without an anchor or
    // before the anchor has a view.
    id GetAnchorView() const;

    GUI::CPopupMenu& GetMenu() { return m_menu; }
    Core::CCapture& GetCapture() { return m_capture; }

private:
    GUI::CPopupMenu m_menu;
    Core::CCapture m_capture;
    GUI::ILightWidget* m_anchorLightWidget = nullptr;
    GUI::IWidget* m_anchorWidget = nullptr;
    GUI::IWindow* m_anchorWindow = nullptr;
};

} // namespace Orrin::AppEngine

// An untitled context menu, shown modally at a screen point; it runs the
// chosen item's action and tells its caller which item of its own was
// chosen.
#pragma once

#include "core/geometry.h"
#include "gui/macos/menu_base.h"

namespace Orrin::GUI {

class IWidget;

class CPopupMenu : public CMenuBase
{
public:
    CPopupMenu() : CMenuBase(nullptr) {}

    void OnItemSelected(int index) override;
    // The point is on the screen, top-left; the widget only decides the view
    // the menu is attached to.
    virtual int ShowForWidget(IWidget& widget, const Core::C2DPoint& screenPoint);
    // Blocks in the modal tracking; the chosen item's action and the
    // item-selected event have run when it returns. The index of the chosen
    // item of this menu, or -1 for a dismissal or an item of a sub-menu.
    virtual int ShowAt(id view, const Core::C2DPoint& screenPoint);

private:
    int m_selectedIndex = -1;
};

} // namespace Orrin::GUI

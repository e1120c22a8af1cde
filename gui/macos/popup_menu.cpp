/*
 * Shows the menu through a temporary pop-up button cell, which tracks the mouse modally inside
 * ShowAt. A choice arrives in OnItemSelected during that tracking, and m_selectedIndex carries it
 * back to ShowAt as the return value.
 */
#include "gui/macos/popup_menu.h"

#include "gui/native_coordinates.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "gui/widget.h"
#include "platform/cocoa/ns_geometry.h"

namespace Orrin::GUI {

using Private::ClassReceiver;
using Private::Selector;

void CPopupMenu::OnItemSelected(int index)
{
    // The action runs before the index is stored. If it shows this same menu again, the inner
    // ShowAt resets the field, and the store below still leaves the outer choice in it.
    ExecuteItemAction(index);
    m_selectedIndex = index;
}

int CPopupMenu::ShowForWidget(IWidget& widget, const Core::C2DPoint& screenPoint)
{
    return ShowAt(widget.GetNativeHandle(), screenPoint);
}

int CPopupMenu::ShowAt(id view, const Core::C2DPoint& screenPoint)
{
    // Clears the choice of an earlier showing, which a dismissal would otherwise return again.
    m_selectedIndex = -1;
    const Core::C2DPoint point = ConvertScreenToView(view, screenPoint);
    NSRect rect{{static_cast<CGFloat>(point.GetX()), static_cast<CGFloat>(point.GetY())}, {10, 10}};
    // The converted point counts from the top, so a view whose y axis points up needs the
    // rectangle mirrored within its bounds.
    if (view && objc_msgSend<BOOL>(view, Selector("isFlipped")) == NO)
        rect.origin.y = FlipRectY(rect.origin.y, rect.size.height,
                                  objc_msgSend<NSRect>(view, Selector("bounds")).size.height);

    id empty = objc_msgSend<id, const char*>(objc_msgSend<id>(ClassReceiver("NSString"), Selector("alloc")),
                                             Selector("initWithUTF8String:"), "");
    id cell = objc_msgSend<id, id, BOOL>(objc_msgSend<id>(ClassReceiver("NSPopUpButtonCell"), Selector("alloc")),
                                         Selector("initTextCell:pullsDown:"), empty, NO);
    objc_release(empty);
    objc_msgSend<void, BOOL>(cell, Selector("setAltersStateOfSelectedItem:"), NO);
    objc_msgSend<void, BOOL>(cell, Selector("setAutoenablesItems:"), NO);
    objc_msgSend<void, id>(cell, Selector("setMenu:"), GetNativeMenu());
    objc_msgSend<void, NSInteger>(cell, Selector("selectItemAtIndex:"), 0);
    objc_msgSend<void, NSRect, id>(cell, Selector("performClickWithFrame:inView:"), rect, view);
    objc_release(cell);
    return m_selectedIndex;
}

} // namespace Orrin::GUI

/*
 * Answers position and modifier queries during a drag from the dragging info alone, converting the
 * location into the view and reading modifiers from the operation mask.
 */
#include "gui/macos/osx_drop_mouse_event.h"

#include "gui/native_coordinates.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_dragging.h"
#include "platform/cocoa/ns_geometry.h"

namespace Orrin::GUI::Private {

Core::C2DPoint COSXDropMouseEvent::GetPosition() const
{
    id view = AsNSView(m_view);
    if (!m_info || !view)
        return {};
    const NSPoint inWindow = objc_msgSend<NSPoint>(m_info, Selector("draggingLocation"));
    // A nil source view means the point is in window coordinates.
    const NSPoint local = objc_msgSend<NSPoint, NSPoint, id>(view, Selector("convertPoint:fromView:"), inWindow, nil);
    const int x = static_cast<int>(local.x);
    if (objc_msgSend<BOOL>(view, Selector("isFlipped")))
        return {x, static_cast<int>(local.y)};
    // An unflipped view counts y from its bottom edge, so its height is needed to measure from the
    // top.
    const NSRect frame = objc_msgSend<NSRect>(view, Selector("frame"));
    return {x, static_cast<int>(FlipY(local.y, frame.size.height))};
}

bool COSXDropMouseEvent::IsModifierDown(EModifierKey key) const
{
    if (!m_info)
        return false;
    // The mask must equal one operation exactly; a mask of copy and link together reports no
    // modifier.
    const NSDragOperation mask = objc_msgSend<NSUInteger>(m_info, Selector("draggingSourceOperationMask"));
    switch (key) {
    case kModifierAlt:
        return mask == NSDragOperationCopy;
    case kModifierCmd:
        return mask == NSDragOperationGeneric;
    case kModifierCtrl:
        return mask == NSDragOperationLink;
    default:
        return false;
    }
}

} // namespace Orrin::GUI::Private

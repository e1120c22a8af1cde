/*
 * Maps cursor types to class methods of NSCursor and calls these through the Objective-C runtime.
 * The current cursor is asked from NSCursor each time and not remembered here.
 */
#include "gui/cursor_type.h"

#include "core/system/objc_classes.h"
#include "gui/objc_support.h"

namespace Orrin::GUI {

const char* GetSystemCursorSelectorName(int type)
{
    // Indexed by ECursorType, so the order must follow the enum: type 5 gives
    // resizeLeftRightCursor and type 12 IBeamCursor.
    static const char* const names[] = {
        "arrowCursor",           "pointingHandCursor",     "crosshairCursor",    "arrowCursor",
        "resizeUpCursor",        "resizeLeftRightCursor",  "resizeLeftRightCursor", "resizeUpDownCursor",
        "arrowCursor",           "arrowCursor",            "operationNotAllowedCursor", "arrowCursor",
        "IBeamCursor",           "openHandCursor",
    };
    if (type < 0 || type >= static_cast<int>(sizeof(names) / sizeof(names[0])))
        return "arrowCursor";
    return names[type];
}

id CreateSystemCursor(int type)
{
    id cursor = objc_msgSend<id>(Private::ClassReceiver("NSCursor"),
                                 Private::Selector(GetSystemCursorSelectorName(type)));
    // The class method returns a cursor the caller does not own. The retain here is the one that
    // CCursor later balances with its CFRelease.
    return objc_retain(cursor);
}

void SetCursor(id cursor)
{
    cursor = Private::CastToObjCClass(cursor, objc_getClass("NSCursor"));
    if (!cursor || cursor == GetCurrentCursor())
        return;
    objc_msgSend<void>(cursor, Private::Selector("set"));
}

id GetCurrentCursor()
{
    return objc_msgSend<id>(Private::ClassReceiver("NSCursor"), Private::Selector("currentCursor"));
}

} // namespace Orrin::GUI

/*
 * Reads entry 0 of NSScreen's list and returns its frame; the count is tested first because
 * objectAtIndex: raises an exception on an empty array.
 */
#include "gui/native_screen.h"

#include "gui/objc_support.h"

namespace Orrin::GUI {

NSRect GetFirstScreenFrame()
{
    id screens = objc_msgSend<id>(Private::ClassReceiver("NSScreen"), Private::Selector("screens"));
    if (!screens || objc_msgSend<NSUInteger>(screens, Private::Selector("count")) == 0)
        return NSRect{};
    id first = objc_msgSend<id, NSUInteger>(screens, Private::Selector("objectAtIndex:"), 0);
    return objc_msgSend<NSRect>(first, Private::Selector("frame"));
}

} // namespace Orrin::GUI

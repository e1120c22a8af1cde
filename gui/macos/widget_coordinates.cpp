/*
 * Resolves a widget to its native handle, or an object to its window, and hands the real work to
 * the view helpers or to Cocoa.
 */
#include "gui/macos/widget_coordinates.h"

#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "gui/widget.h"

namespace Orrin::GUI {

void ConvertScreenToWidget(IWidget* widget, Core::C2DPoint& point)
{
    if (widget && widget->GetNativeHandle())
        point = ConvertScreenToView(widget->GetNativeHandle(), point);
}

void ConvertWidgetToScreen(IWidget* widget, Core::C2DPoint& point)
{
    if (widget && widget->GetNativeHandle())
        point = ConvertViewToScreen(widget->GetNativeHandle(), point);
}

bool IsInKeyWindow(IObject* object)
{
    // Without an object or a window the answer is false.
    id window = object ? AsNSWindow(object->GetOwningWindow()) : nil;
    return window && objc_msgSend<BOOL>(window, Private::Selector("isKeyWindow")) == YES;
}

} // namespace Orrin::GUI

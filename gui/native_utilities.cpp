/*
 * Each call turns the bare handle into its framework object first, and acts through that object
 * when one is found; otherwise it falls back to the primitive for plain views or windows. The
 * lookups also accept handles that are not views or windows, so no call checks the handle itself.
 * The private functions at the end work on slots owned by the caller and accept a null or empty
 * slot.
 */
#include "gui/native_utilities.h"

#include "gui/native_view.h"
#include "gui/native_window.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI {

Core::C2DSize GetViewSize(id view)
{
    if (IWidget* widget = GetWidgetFromNativeHandle(view))
        return widget->GetSize();
    return GetNativeViewSize(view);
}

void SetViewSize(id view, const Core::C2DSize& size)
{
    if (IWidget* widget = GetWidgetFromNativeHandle(view))
        widget->SetSize(size);
    else
        SetNativeViewSize(view, size);
}

Core::C2DPoint GetViewPosition(id view)
{
    if (IWidget* widget = GetWidgetFromNativeHandle(view))
        return widget->GetPosition();
    return GetNativeViewPosition(view);
}

bool IsViewShown(id view)
{
    if (IWidget* widget = GetWidgetFromNativeHandle(view))
        return widget->IsShown();
    return IsNativeViewShown(view);
}

void SetViewParent(id view, id parent)
{
    IWidget* widget = GetWidgetFromNativeHandle(view);
    IWidget* parentWidget = GetWidgetFromNativeHandle(parent);
    // Both ends must have widgets for the widget tree to record the link; with a plain view on
    // either side only the native hierarchy changes.
    if (widget && parentWidget)
        widget->SetParent(parentWidget);
    else
        SetNativeParent(view, parent);
}

bool IsWindowOpaque(id window)
{
    // A framework window answers from its transparency setting, a plain one from its native alpha.
    if (IWindow* object = GetWindowFromNativeHandle(window))
        return !object->IsTransparent();
    return IsNativeWindowOpaque(window);
}

void SetWindowOpacity(id window, float alpha)
{
    if (IWindow* object = GetWindowFromNativeHandle(window))
        object->SetOpacity(alpha);
    else
        SetNativeWindowAlpha(window, alpha);
}

id GetNativeHandle(const IWidget* widget)
{
    return widget ? widget->GetNativeHandle() : nil;
}

id GetNativeHandle(const IWindow* window)
{
    return window ? window->GetNativeHandle() : nil;
}

double GetDefaultScaleFactor()
{
    return 1.0;
}

id GetNullNativeHandle()
{
    return nil;
}

} // namespace Orrin::GUI

namespace Orrin::GUI::Private {

// A push overwrites whatever the slot holds, so a slot must be popped before it is used again.
// Pools nest and must be popped in reverse order.
void PushAutoreleasePool(void** slot)
{
    if (slot)
        *slot = objc_autoreleasePoolPush();
}

void PopAutoreleasePool(void** slot)
{
    if (!slot || !*slot)
        return;
    objc_autoreleasePoolPop(*slot);
    *slot = nullptr;
}

void ReleaseHeldObjCObject(id* holder)
{
    if (!holder || !*holder)
        return;
    // The holder is emptied before the release, because the release may run a dealloc that reaches
    // the same holder again.
    id object = *holder;
    *holder = nil;
    objc_release(object);
}

} // namespace Orrin::GUI::Private

/*
 * Runs the platform's colour panel as an application-modal dialog and passes the picked colours to
 * a callback. ShowModal creates a panel and an observer object, whose class GetObserverClass
 * builds at run time, and subscribes the observer to the panel's colour-change and will-close
 * notifications. The functions behind those notifications are plain C++ and find the callback and
 * the panel through two instance variables of the observer. The close notification stops the modal
 * loop, after which ShowModal unsubscribes, reports the final colour and releases what it made.
 */
#include "gui/macos/dialogs/color_dialog.h"

#include <memory>

#include "core/system/objc_classes.h"
#include "gui/native_conversions.h"
#include "gui/objc_support.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI::Dialogs {
namespace {

using Private::Selector;

void* ReadIvar(id object, const char* name)
{
    void* value = nullptr;
    object_getInstanceVariable(object, name, &value);
    return value;
}

void OnWindowWillClose(id, SEL, id)
{
    objc_msgSend<void>(objc_msgSend<id>(Private::ClassReceiver("NSApplication"), Selector("sharedApplication")),
                       Selector("stopModal"));
}

// Both pointers must be set: until ShowModal has stored the panel in the observer, a change
// notification is dropped here.
void OnColorChange(id self, SEL, id)
{
    auto* callback = static_cast<IColorDialogCallback*>(ReadIvar(self, CColorDialog::kCallbackIvar));
    id panel = static_cast<id>(ReadIvar(self, CColorDialog::kColorPanelIvar));
    if (callback && panel)
        callback->OnColorChange(ColorFromRGB(NSColorToRGB(objc_msgSend<id>(panel, Selector("color")))));
}

} // namespace

Class CColorDialog::GetObserverClass()
{
    // The static runs the lambda once; the lookup by name comes first because the runtime refuses
    // a second class of the same name.
    static const Class cls = [] {
        const std::unique_ptr<char[]> name(Private::MakeUniqueObjCClassName(kObserverClassName));
        if (Class found = Private::FindObjCClass(name.get()))
            return found;
        Class made = Private::AllocateObjCClass(name.get(), nullptr);
        if (!made)
            return made;
        Private::AddObjCMethod(made, Selector("CColorDialogCallback_OnWindowWillClose:"), &OnWindowWillClose);
        Private::AddObjCMethod(made, Selector("CColorDialogCallback_OnColorChange:"), &OnColorChange);
        // Instance variables can be added only between allocation and registration. The 3 is the
        // alignment as a power of two, 2^3 = 8 bytes.
        class_addIvar(made, kCallbackIvar, sizeof(void*), 3, "^v");
        class_addIvar(made, kColorPanelIvar, sizeof(void*), 3, "@");
        Private::RegisterObjCClass(made);
        return made;
    }();
    return cls;
}

void CColorDialog::SetInitialColor(const Core::CColor* color)
{
    m_hasInitialColor = color != nullptr;
    if (color)
        m_initialColor = *color;
}

bool CColorDialog::ShowModal(IWidgetBase*, IColorDialogCallback& callback)
{
    Class observerClass = GetObserverClass();
    if (!observerClass)
        return true;
    void* pool = objc_autoreleasePoolPush();
    id panel = objc_msgSend<id>(objc_msgSend<id>(Private::ClassReceiver("NSColorPanel"), Selector("alloc")),
                                Selector("init"));
    objc_msgSend<void, BOOL>(panel, Selector("setContinuous:"), YES);
    if (m_hasInitialColor)
    {
        id color = MakeNSColor(RGBFromColor(m_initialColor));
        objc_msgSend<void, id>(panel, Selector("setColor:"), color);
        objc_release(color);
    }
    id observer = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(observerClass), Selector("alloc")),
                                   Selector("init"));
    object_setInstanceVariable(observer, kCallbackIvar, &callback);
    object_setInstanceVariable(observer, kColorPanelIvar, nullptr);

    id center = objc_msgSend<id>(Private::ClassReceiver("NSNotificationCenter"), Selector("defaultCenter"));
    id willClose = objc_autorelease(MakeNSString("NSWindowWillCloseNotification"));
    id colorChanged = objc_autorelease(MakeNSString("NSColorPanelColorDidChangeNotification"));
    const SEL addObserver = Selector("addObserver:selector:name:object:");
    objc_msgSend<void, id, SEL, id, id>(center, addObserver, observer,
                                        Selector("CColorDialogCallback_OnWindowWillClose:"), willClose, panel);
    objc_msgSend<void, id, SEL, id, id>(center, addObserver, observer,
                                        Selector("CColorDialogCallback_OnColorChange:"), colorChanged, panel);
    object_setInstanceVariable(observer, kColorPanelIvar, panel);

    id application = objc_msgSend<id>(Private::ClassReceiver("NSApplication"), Selector("sharedApplication"));
    // Blocks until OnWindowWillClose sends stopModal; colour changes reach the callback from
    // inside this call.
    objc_msgSend<NSInteger, id>(application, Selector("runModalForWindow:"), panel);

    const SEL removeObserver = Selector("removeObserver:name:object:");
    // The centre does not own the observer, so both subscriptions go before its release; a later
    // notification would otherwise reach a freed object.
    objc_msgSend<void, id, id, id>(center, removeObserver, observer, willClose, panel);
    objc_msgSend<void, id, id, id>(center, removeObserver, observer, colorChanged, panel);
    objc_release(observer);

    // Read while the panel is still held, since its release follows; the observer is gone, so the
    // final colour is reported directly.
    callback.OnColorChange(ColorFromRGB(NSColorToRGB(objc_msgSend<id>(panel, Selector("color")))));
    objc_release(panel);
    objc_autoreleasePoolPop(pool);
    return true;
}

} // namespace Orrin::GUI::Dialogs

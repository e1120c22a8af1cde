/*
 * Builds NSAlert boxes, runs them modally and turns the kit's answer into a button index. Both
 * paths get their alert from one helper that hands over ownership: the simple boxes drop the
 * answer, while the settings-driven box adds its own buttons and may arm a timer that ends the
 * alert. The installer registers a callback that routes the boxes of other subsystems to the
 * simple path. Each box blocks its caller until the modal run returns.
 */
#include "gui/message_box.h"

#include <algorithm>

#include "gui/native_conversions.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_alert.h"
#include "platform/corefoundation/cf_date.h"
#include "platform/corefoundation/cf_run_loop.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI {
namespace {

using Private::Selector;

NSAlertStyle AlertStyleFor(int style)
{
    switch (style) {
    case 2:
        return NSAlertStyleCritical;
    case 3:
        return NSAlertStyleWarning;
    default:
        return NSAlertStyleInformational;
    }
}

// The alert comes from alloc and init, so the caller owns it and must release it. The two strings
// are owned here and released once the alert has taken them; a null message or title shows as
// empty text.
id MakeAlert(const char* message, const char* title, NSAlertStyle style)
{
    id alert = objc_msgSend<id>(objc_msgSend<id>(Private::ClassReceiver("NSAlert"), Selector("alloc")),
                                Selector("init"));
    id informative = MakeNSString(message);
    id messageText = MakeNSString(title);
    objc_msgSend<void, id>(alert, Selector("setInformativeText:"), informative);
    objc_msgSend<void, id>(alert, Selector("setMessageText:"), messageText);
    objc_release(informative);
    objc_release(messageText);
    objc_msgSend<void, NSUInteger>(alert, Selector("setAlertStyle:"), style);
    return alert;
}

// The timer passes the alert as its info pointer. The code -1 lies below NSAlertFirstButtonReturn,
// so it can't be mistaken for a button.
void EndAlertOnTimeout(CFRunLoopTimerRef, void* info)
{
    id alert = static_cast<id>(info);
    id window = objc_msgSend<id>(alert, Selector("window"));
    objc_msgSend<void, id, NSInteger>(objc_msgSend<id>(Private::ClassReceiver("NSApplication"),
                                                       Selector("sharedApplication")),
                                      Selector("endSheet:returnCode:"), window, -1);
    objc_msgSend<void, id>(window, Selector("orderOut:"), nil);
    objc_msgSend<void>(window, Selector("close"));
}

void ShowSimpleBox(const char* text, const char* title, NSAlertStyle style)
{
    void* pool = objc_autoreleasePoolPush();
    id alert = MakeAlert(text, title, style);
    objc_msgSend<NSInteger>(alert, Selector("runModal"));
    objc_release(alert);
    objc_autoreleasePoolPop(pool);
}

} // namespace

int ShowMessageBox(const CMessageBoxSettings& settings)
{
    void* pool = objc_autoreleasePoolPush();
    id alert = MakeAlert(settings.message, settings.title, AlertStyleFor(settings.style));
    // The settings hold four titles, so a count of 6 is cut to 4; a negative count adds no button.
    const int shown = std::min(settings.buttonCount, 4);
    for (int i = 0; i < shown; ++i) {
        id title = MakeNSString(settings.buttons[i]);
        objc_msgSend<id, id>(alert, Selector("addButtonWithTitle:"), title);
        objc_release(title);
    }

    CFRunLoopTimerRef timer = nullptr;
    if (settings.timeout >= 1) {
        // The context has no retain or release callback, so the timer doesn't keep the alert
        // alive.
        CFRunLoopTimerContext context = {0, alert, nullptr, nullptr, nullptr};
        // An interval of 0 makes the timer fire once, at an absolute time counted from before the
        // box appears.
        timer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + settings.timeout, 0, 0, 0,
                                     &EndAlertOnTimeout, &context);
        CFRunLoopRef loop = CFRunLoopGetMain();
        CFRunLoopAddTimer(loop, timer, kCFRunLoopDefaultMode);
        // A modal run uses this mode, in which a timer added only to the default mode would not
        // fire.
        CFRunLoopAddTimer(loop, timer, NSModalPanelRunLoopMode);
        CFRunLoopAddTimer(loop, timer, NSEventTrackingRunLoopMode);
    }
    const NSInteger answer = objc_msgSend<NSInteger>(alert, Selector("runModal"));
    if (timer) {
        // Must come before the alert is released: a timer still scheduled could fire with a
        // dangling info pointer.
        CFRunLoopTimerInvalidate(timer);
        CFRelease(timer);
    }
    objc_release(alert);
    objc_autoreleasePoolPop(pool);

    if (answer == 0 && settings.buttonCount == 0)
        return 0;
    // NSAlertFirstButtonReturn is 1000 and later buttons count up from it: 1001 gives index 1,
    // while 0 gives -1000 and so -1.
    const NSInteger index = answer - NSAlertFirstButtonReturn;
    return index >= 0 && index <= 3 ? static_cast<int>(index) : -1;
}

void InstallNativeMessageBoxes()
{
    SetMessageBoxShower([](EMessageBoxKind kind, void*, const char* text, const char* title) {
        switch (kind) {
        case EMessageBoxKind::kError:
            ShowSimpleBox(text, title, NSAlertStyleCritical);
            break;
        case EMessageBoxKind::kWarning:
            ShowSimpleBox(text, title, NSAlertStyleWarning);
            break;
        default:
            ShowSimpleBox(text, title, NSAlertStyleInformational);
            break;
        }
    });
}

} // namespace Orrin::GUI

/*
 * Passes a received Cocoa message on, either to the superclass's implementation with the same
 * receiver or to another object. The event classes share one pattern: CallSuper and SendTo first
 * check through MaySendSuper or MaySendTo that the selector is implemented, then send it with the
 * types and stored arguments of their message. An answer worth keeping goes to m_result, and a
 * skipped send leaves the earlier value there.
 */
#include "gui/macos/osx_native_event.h"

#include "gui/native_view.h"
#include "gui/objc_support.h"

namespace Orrin::GUI::Private {

namespace {

// Method lookup starts at superclass while self stays the receiver, so the override being handled
// is passed over instead of entered again. R and A must match the method's real signature, because
// they decide how the values are passed.
template <typename R, typename... A>
R SendSuper(id receiver, Class superclass, SEL selector, A... arguments)
{
    const objc_super super{receiver, superclass};
    return objc_msgSendSuper<R>(&super, selector, arguments...);
}

} // namespace

bool COSXNativeEvent::MaySendSuper(Class superclass) const
{
    // The superclass is asked, not the receiver: the receiver would say yes merely because of its
    // own override.
    return superclass && m_selector && m_receiver && class_respondsToSelector(superclass, m_selector);
}

bool COSXNativeEvent::MaySendTo(id target) const
{
    return m_selector && target && objc_msgSend<BOOL>(target, Selector("respondsToSelector:"), m_selector);
}

void COSXNativeEvent::CallSuper(Class superclass)
{
    if (MaySendSuper(superclass))
        SendSuper<void>(m_receiver, superclass, m_selector);
}

void COSXNativeEvent::SendTo(id target)
{
    if (MaySendTo(target))
        objc_msgSend<void>(target, m_selector);
}

void COSXNativeBoolReturnEvent::CallSuper(Class superclass)
{
    if (MaySendSuper(superclass))
        m_result = SendSuper<BOOL>(m_receiver, superclass, m_selector);
}

void COSXNativeBoolReturnEvent::SendTo(id target)
{
    if (MaySendTo(target))
        m_result = objc_msgSend<BOOL>(target, m_selector);
}

void COSXNativeBoolEvent::CallSuper(Class superclass)
{
    if (MaySendSuper(superclass))
        SendSuper<void>(m_receiver, superclass, m_selector, m_value);
}

void COSXNativeBoolEvent::SendTo(id target)
{
    if (MaySendTo(target))
        objc_msgSend<void>(target, m_selector, m_value);
}

COSXNativeNSEvent::COSXNativeNSEvent(id receiver, SEL selector, id event)
    : COSXNativeEvent(receiver, selector), m_event(AsNSEvent(event)), m_valid(true)
{
}

void COSXNativeNSEvent::CallSuper(Class superclass)
{
    if (m_valid && m_event && MaySendSuper(superclass))
        SendSuper<void>(m_receiver, superclass, m_selector, m_event);
}

void COSXNativeNSEvent::SendTo(id target)
{
    if (MaySendTo(target))
        objc_msgSend<void>(target, m_selector, m_event);
}

void COSXNativeDrawEvent::CallSuper(Class superclass)
{
    // m_rect is read at the time of the call, so a handler that changed it through GetArguments
    // changes the area the superclass is told to draw.
    if (MaySendSuper(superclass))
        SendSuper<void>(m_receiver, superclass, m_selector, m_rect);
}

void COSXNativeDrawEvent::SendTo(id target)
{
    if (MaySendTo(target))
        objc_msgSend<void>(target, m_selector, m_rect);
}

void COSXNativeHitTestEvent::CallSuper(Class superclass)
{
    // A nil answer is a result too, meaning that no view was hit, and it replaces what SetResult
    // stored before.
    if (MaySendSuper(superclass))
        m_result = SendSuper<id>(m_receiver, superclass, m_selector, m_point);
}

void COSXNativeHitTestEvent::SendTo(id target)
{
    if (MaySendTo(target))
        m_result = objc_msgSend<id>(target, m_selector, m_point);
}

void COSXNativeNotificationEvent::CallSuper(Class superclass)
{
    if (MaySendSuper(superclass))
        SendSuper<void>(m_receiver, superclass, m_selector, m_notification);
}

void COSXNativeNotificationEvent::SendTo(id target)
{
    if (MaySendTo(target))
        objc_msgSend<void>(target, m_selector, m_notification);
}

void COSXNativeShouldCloseEvent::CallSuper(Class superclass)
{
    if (MaySendSuper(superclass))
        m_result = SendSuper<BOOL>(m_receiver, superclass, m_selector, m_sender) != NO;
}

void COSXNativeShouldCloseEvent::SendTo(id target)
{
    if (MaySendTo(target))
        m_result = objc_msgSend<BOOL>(target, m_selector, m_sender) != NO;
}

} // namespace Orrin::GUI::Private

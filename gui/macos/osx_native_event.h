// The native event objects: a Cocoa message received by a run-time view or
// window class, packed on the stack of the method that received it, with its
// arguments and the answer of a forwarded call. They retain nothing and live
// only for the duration of that call.
#pragma once

#include "gui/event.h"
#include "gui/native_event.h"
#include "platform/coregraphics/cg_geometry.h"

namespace Orrin::GUI::Private {

// A message without arguments and without an answer kept. CallSuper and
// SendTo do nothing when the superclass (or target) does not implement the
// selector, or when the receiver or selector is missing.
class COSXNativeEvent : public IEvent, public INativeEvent
{
public:
    COSXNativeEvent(id receiver, SEL selector) : m_receiver(receiver), m_selector(selector) {}

    INativeEvent* GetNativeEvent() const override { return const_cast<COSXNativeEvent*>(this); }

    void CallSuper(Class superclass) override;
    void SendTo(id target) override;
    id GetReceiver() const override { return m_receiver; }
    SEL GetSelector() const override { return m_selector; }
    id GetNSEvent() const override { return nil; }
    void* GetArguments() override { return nullptr; }

protected:
    // The checks common to the family before a super send or a send.
    bool MaySendSuper(Class superclass) const;
    bool MaySendTo(id target) const;

    id m_receiver;
    SEL m_selector;
};

// A message without arguments that answers a BOOL, kept from the last call.
class COSXNativeBoolReturnEvent : public COSXNativeEvent
{
public:
    using COSXNativeEvent::COSXNativeEvent;

    void CallSuper(Class superclass) override;
    void SendTo(id target) override;
    BOOL GetResult() const { return m_result; }
    // A handler's own answer in place of the superclass's.
    void SetResult(BOOL result) { m_result = result; }

private:
    BOOL m_result = NO;
};

// A message with one BOOL argument ("setEnabled:").
class COSXNativeBoolEvent : public COSXNativeEvent
{
public:
    COSXNativeBoolEvent(id receiver, SEL selector, BOOL value) : COSXNativeEvent(receiver, selector), m_value(value) {}

    void CallSuper(Class superclass) override;
    void SendTo(id target) override;
    BOOL GetValue() const { return m_value; }

private:
    BOOL m_value;
};

// A message with an NSEvent argument (mouse, key, wheel and flags messages).
// An argument that is not an NSEvent is kept as nil, and a super send then
// does nothing.
class COSXNativeNSEvent : public COSXNativeEvent
{
public:
    COSXNativeNSEvent(id receiver, SEL selector, id event);

    void CallSuper(Class superclass) override;
    void SendTo(id target) override;
    id GetNSEvent() const override { return m_event; }
    void* GetArguments() override { return &m_event; }

private:
    id m_event;
    bool m_valid;
};

// "drawRect:" and its rectangle.
class COSXNativeDrawEvent : public COSXNativeEvent
{
public:
    COSXNativeDrawEvent(id receiver, SEL selector, CGRect rect) : COSXNativeEvent(receiver, selector), m_rect(rect) {}

    void CallSuper(Class superclass) override;
    void SendTo(id target) override;
    void* GetArguments() override { return &m_rect; }
    const CGRect& GetRect() const { return m_rect; }

private:
    CGRect m_rect;
};

// "hitTest:" and its point; the view answered by the last call (nil at first).
class COSXNativeHitTestEvent : public COSXNativeEvent
{
public:
    COSXNativeHitTestEvent(id receiver, SEL selector, CGPoint point)
        : COSXNativeEvent(receiver, selector), m_point(point)
    {
    }

    void CallSuper(Class superclass) override;
    void SendTo(id target) override;
    void* GetArguments() override { return &m_point; }
    const CGPoint& GetPoint() const { return m_point; }
    id GetResult() const { return m_result; }
    void SetResult(id result) { m_result = result; }

private:
    CGPoint m_point;
    id m_result = nil;
};

// A notification message.
class COSXNativeNotificationEvent : public COSXNativeEvent
{
public:
    COSXNativeNotificationEvent(id receiver, SEL selector, id notification)
        : COSXNativeEvent(receiver, selector), m_notification(notification)
    {
    }

    void CallSuper(Class superclass) override;
    void SendTo(id target) override;
    id GetNotification() const { return m_notification; }

private:
    id m_notification;
};

// "windowShouldClose:" and its sender; the answer stays YES unless a call
// answers otherwise.
class COSXNativeShouldCloseEvent : public COSXNativeEvent
{
public:
    COSXNativeShouldCloseEvent(id receiver, SEL selector, id sender)
        : COSXNativeEvent(receiver, selector), m_sender(sender)
    {
    }

    void CallSuper(Class superclass) override;
    void SendTo(id target) override;
    bool GetResult() const { return m_result; }

private:
    id m_sender;
    bool m_result = true;
};

// The native part of events the framework makes itself: handing them to a
// default handler has no effect.
class CDummyEvent : public IEvent, public INativeEvent
{
public:
    INativeEvent* GetNativeEvent() const override { return const_cast<CDummyEvent*>(this); }

    void CallSuper(Class) override {}
    void SendTo(id) override {}
    id GetReceiver() const override { return nil; }
    SEL GetSelector() const override { return nullptr; }
    id GetNSEvent() const override { return nil; }
    void* GetArguments() override { return nullptr; }
};

// A native event seen as a framework event, where an IEvent is expected.
class CEvent : public IEvent
{
public:
    explicit CEvent(INativeEvent& native) : m_native(native) {}

    INativeEvent* GetNativeEvent() const override { return &m_native; }

private:
    INativeEvent& m_native;
};

} // namespace Orrin::GUI::Private

// Receivers of a native widget's notifications: its size, position, enabled
// state, creation, destruction and window changes. CWidgetEventsTarget
// passes every notification on to another receiver, so that derived classes
// handle a few and forward the rest; CNativeWidgetEventsHandler accepts the
// creation, ignores the rest and lets the platform handle what nobody did.
#pragma once

#include "gui/event.h"
#include "gui/system_object.h"

namespace Orrin::GUI {

class IWidgetBaseEventsTarget
{
public:
    virtual void OnSize(const ISizeEvent& event) = 0;
    virtual void OnMove(const IPositionEvent& event) = 0;
    virtual void OnEnable(const IEnableEvent& event) = 0;
    virtual void OnNotify(const IEvent& event) = 0;
    virtual ~IWidgetBaseEventsTarget() = default;
};

class IWidgetEventsTarget : public virtual IWidgetBaseEventsTarget
{
public:
    // False cancels the creation: the new view is destroyed at once.
    virtual bool OnCreate(const IWindowCreateEvent& event) = 0;
    virtual void OnDestroy(const IEvent& event) = 0;
    virtual void OnWindowChanged(const IEvent& event) = 0;
};

class CWidgetEventsTarget : public virtual IWidgetEventsTarget
{
public:
    // The receiver is not owned and must outlive this target.
    explicit CWidgetEventsTarget(IWidgetEventsTarget& wrapped) : m_wrapped(wrapped) {}

    void OnSize(const ISizeEvent& event) override { m_wrapped.OnSize(event); }
    void OnMove(const IPositionEvent& event) override { m_wrapped.OnMove(event); }
    void OnEnable(const IEnableEvent& event) override { m_wrapped.OnEnable(event); }
    void OnNotify(const IEvent& event) override { m_wrapped.OnNotify(event); }
    bool OnCreate(const IWindowCreateEvent& event) override { return m_wrapped.OnCreate(event); }
    void OnDestroy(const IEvent& event) override { m_wrapped.OnDestroy(event); }
    void OnWindowChanged(const IEvent& event) override { m_wrapped.OnWindowChanged(event); }

private:
    IWidgetEventsTarget& m_wrapped;
};

class CNativeWidgetEventsHandler : public virtual IWidgetEventsTarget
{
public:
    // The owner is not owned and must outlive the handler.
    explicit CNativeWidgetEventsHandler(IWindowProc& owner) : m_owner(owner) {}

    void OnSize(const ISizeEvent&) override {}
    void OnMove(const IPositionEvent&) override {}
    void OnEnable(const IEnableEvent&) override {}
    void OnNotify(const IEvent&) override {}
    bool OnCreate(const IWindowCreateEvent&) override { return true; }
    void OnDestroy(const IEvent&) override {}
    void OnWindowChanged(const IEvent&) override {}
    // Hands the event's native part, when it has one, to the owner's default
    // handling.
    virtual void OnUnhandledEvent(const IEvent& event);

private:
    IWindowProc& m_owner;
};

} // namespace Orrin::GUI

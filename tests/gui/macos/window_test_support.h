// Concrete windows of the Cocoa layer for tests: one creation function
// chosen per window, a keyboard target that records and may refuse keys, an
// events handler that may refuse the creation, and counters of the window's
// events in the order they came.
#pragma once

#include <string>
#include <vector>

#include "gui/macos/window.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::Testing {

class CWindowKeysRecorder : public IKeyboardTarget
{
public:
    void OnKeyDown(const IKeyEvent&) override { calls.push_back("down"); }
    void OnKeyUp(const IKeyEvent&) override { calls.push_back("up"); }
    void OnKeyChar(const IKeyEvent&) override { calls.push_back("char"); }
    bool WantsKey(const IKeyEvent&) override
    {
        ++asked;
        return wants;
    }
    void OnFocusGained(const IEvent&) override {}
    void OnFocusLost(const IEvent&) override {}

    bool wants = true;
    int asked = 0;
    std::vector<std::string> calls;
};

class CRefusingEventsHandler : public CNativeWidgetEventsHandler
{
public:
    using CNativeWidgetEventsHandler::CNativeWidgetEventsHandler;
    bool OnCreate(const IWindowCreateEvent&) override { return accept; }
    void OnDestroy(const IEvent&) override { ++destroyed; }

    bool accept = true;
    int destroyed = 0;
};

class CCocoaTestWindow : public CWindow
{
public:
    enum EKind
    {
        kTopLevel,
        kTitled,
        kDialogPanel,
        kFineEditPanel,
        kStyleFlags,
    };

    explicit CCocoaTestWindow(EKind kind = kTopLevel, int flags = 0) : m_kind(kind), m_flags(flags), handler(*this) {}

    bool DoCreateForNativeParent(id parent) override
    {
        switch (m_kind)
        {
        case kTopLevel: return CreateTopLevel(parent);
        case kTitled: return CreateTitledWindow(parent);
        case kDialogPanel: return CreateDialogPanel(parent);
        case kFineEditPanel: return CreateFineEditPanel(parent);
        case kStyleFlags: return CreateWithStyleFlags(parent, m_flags);
        }
        return false;
    }
    IKeyboardTarget& GetKeyboardTarget() override { return keys; }
    IWidgetEventsTarget& GetEventsHandler() override { return handler; }

private:
    EKind m_kind;
    int m_flags;

public:
    CWindowKeysRecorder keys;
    CRefusingEventsHandler handler;
};

// Writes the name of each event into a shared log.
class CEventLogger : public Core::INotify
{
public:
    CEventLogger(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    void Notify() override { m_log.push_back(m_name); }

private:
    std::vector<std::string>& m_log;
    const char* m_name;
};

// Logs closed, destroyed and created events of a window for its lifetime.
class CWindowEventLog
{
public:
    explicit CWindowEventLog(IWindow& window) : m_window(window)
    {
        window.GetClosedEventProvider().AddListener(&m_closed);
        window.GetDestroyedEventProvider().AddListener(&m_destroyed);
        window.GetCreatedEventProvider().AddListener(&m_created);
    }
    ~CWindowEventLog()
    {
        m_window.GetClosedEventProvider().RemoveListener(&m_closed);
        m_window.GetDestroyedEventProvider().RemoveListener(&m_destroyed);
        m_window.GetCreatedEventProvider().RemoveListener(&m_created);
    }

    std::vector<std::string> events;

private:
    IWindow& m_window;
    CEventLogger m_closed{events, "closed"};
    CEventLogger m_destroyed{events, "destroyed"};
    CEventLogger m_created{events, "created"};
};

} // namespace Orrin::GUI::Testing

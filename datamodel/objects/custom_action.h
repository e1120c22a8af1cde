// The contract of a skin action that a registered factory makes from an
// ACTION element: run it, give it a log while it is connected, let it find
// the model objects its attributes name, and tell whether it finishes later
// than Execute returns. The skin model publishes such actions as model
// actions; the actions themselves live with whoever registers their type.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "core/files/message_log.h"
#include "datamodel/objects/app_model_connect.h"

namespace Orrin::AppEngine {

class ICustomAction : public Core::ICommand
{
public:
    ~ICustomAction() override = default;
    // Not owned; returns the previous log.
    virtual Core::IMessageLog* SetLog(Core::IMessageLog* log) = 0;
    // Resolves the objects the action's attributes name; false when the
    // action lacks what it needs.
    virtual bool Connect(IAppModelConnect& model) = 0;
    // Forgets every resolved object.
    virtual void Disconnect() = 0;
    // Asks the runs in progress to end without waiting for them; Disconnect
    // still waits. Unloading asks every action before disconnecting any, so
    // runs on threads of their own end together rather than one by one.
    virtual void RequestStop() {}
    // Notified at the end of each run of an action that finishes after
    // Execute returned; null for a synchronous action.
    virtual Core::IEventProvider* GetEndEventProvider() = 0;
};

// Keeps the log; Execute, Connect and Disconnect are each action's own.
class CBaseCustomAction : public ICustomAction
{
public:
    Core::IMessageLog* SetLog(Core::IMessageLog* log) override
    {
        Core::IMessageLog* previous = m_log;
        m_log = log;
        return previous;
    }
    Core::IEventProvider* GetEndEventProvider() override { return nullptr; }

protected:
    Core::IMessageLog* m_log = nullptr;
};

} // namespace Orrin::AppEngine

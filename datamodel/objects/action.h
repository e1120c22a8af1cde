// Actions of the model: commands that skins, menus, buttons and scripts find
// by identifier and run. An action has an enabled state, which its runners
// check before they execute it (Execute itself does not), a running state
// raised when a run starts and when the outermost run ends, and an info
// (name, description, icon).
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/ownership.h"
#include "core/runtime/type_info.h"
#include "core/system/lifeline.h"
#include "datamodel/objects/action_info.h"
#include "datamodel/objects/capture_object_proxy.h"

namespace Orrin::DataModel::Objects {

class IConstAction : public virtual Core::IConstEnable, public virtual Core::ICommand
{
public:
    virtual bool IsRunning() const = 0;
    // Fires when the action starts running and when it stops.
    virtual Core::IEventProvider& GetRunningChangedEvent() const = 0;
    virtual const IConstActionInfo& GetInfo() const = 0;
};

class IAction : public virtual IConstAction, public virtual Core::IEnable
{
};

// An action that stands for another one and hands the other's changes over
// to its own listeners when told to (UpdateValue, EnableUpdate).
class IConstActionProxy : public virtual IConstAction, public virtual IProxyValueUpdate
{
};

// An action its model disconnects when it disconnects itself.
class IConstActionWrapper : public virtual IAction, public virtual Core::IDisconnect
{
};

// The action under which a model publishes a command: running it runs the
// command, unless the action is disabled or has none. Runs may nest; the
// running event fires when the outermost one starts and when it ends.
class CAction : public virtual IConstActionWrapper
{
public:
    explicit CAction(Core::ICommand* command = nullptr, bool owned = true) : m_command(command, owned) {}
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;

    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }
    bool IsRunning() const override { return m_runningCount != 0; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_runningEvent; }
    const IConstActionInfo& GetInfo() const override { return m_info; }
    // Notifies only on a change.
    void SetEnabled(bool enabled) override;
    void Execute() override;
    // Deletes an owned command; the action then does nothing until it is
    // given another.
    void Disconnect() override { m_command.Reset(); }

    // The previous command is deleted when owned and not the new one.
    void SetCommand(Core::ICommand* command, bool owned) { m_command.Set(command, owned); }
    // Creators fill the texts (and icon) before they publish the action.
    CActionInfo& GetWritableInfo() { return m_info; }

protected:
    // For runs that end after Execute returns: the action counts as running
    // from BeginRun to the matching EndRun.
    void BeginRun();
    void EndRun();

private:
    CActionInfo m_info;
    int m_runningCount = 0;
    mutable Core::CEventProvider m_runningEvent;
    Core::TOwnership<Core::ICommand> m_command;
    mutable Core::CEventProvider m_enabledChangedEvent;
    bool m_enabled = true;
    Core::CLifeline m_lifeline;
};

} // namespace Orrin::DataModel::Objects

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::Objects::IConstAction>
{
    static constexpr const char* kName = "IConstAction";
    static constexpr const char* kGUID = "{4C631B07-8FDD-4987-9124-736B79C0F3E0}";
};

} // namespace Orrin::Runtime

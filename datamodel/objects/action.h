// Actions of the model: commands that skins, menus, buttons and scripts find
// by identifier and run. An action has an enabled state, which its runners
// check before they execute it (Execute itself does not), a running state
// raised when a run starts and when the outermost run ends, and an info
// (name, description, icon).
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "core/runtime/type_info.h"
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

} // namespace Orrin::DataModel::Objects

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::Objects::IConstAction>
{
    static constexpr const char* kName = "IConstAction";
    static constexpr const char* kGUID = "{4C631B07-8FDD-4987-9124-736B79C0F3E0}";
};

} // namespace Orrin::Runtime

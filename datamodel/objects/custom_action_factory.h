// The factory registered under an ACTION type name: it makes one action per
// element from the element's attributes. Factories are cloned when a skin's
// action types are handed on to sub-skins, and made actions start without a
// log.
#pragma once

#include "core/containers/named_attributes.h"
#include "datamodel/objects/custom_action.h"

namespace Orrin::AppEngine {

class ICustomActionFactory
{
public:
    // A new factory of the same kind, without the log.
    virtual ICustomActionFactory* Clone() const = 0;
    // Not owned; returns the previous log.
    virtual Core::IMessageLog* SetLog(Core::IMessageLog* log) = 0;
    // A new action owned by the caller, or null after the factory logged why.
    virtual ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) = 0;
    virtual ~ICustomActionFactory() = default;
};

// Keeps the log.
class CBaseCustomActionFactory : public ICustomActionFactory
{
public:
    Core::IMessageLog* SetLog(Core::IMessageLog* log) override
    {
        Core::IMessageLog* previous = m_log;
        m_log = log;
        return previous;
    }

protected:
    Core::IMessageLog* m_log = nullptr;
};

} // namespace Orrin::AppEngine

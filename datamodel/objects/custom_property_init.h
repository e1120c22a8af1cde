// Initializers of custom property values. A custom property that was given an
// initializer factory asks it for one initializer at its first store; the
// initializer is bound to the property's info and then prepares every value
// the property stores (a plug-in connects the value to its own model, say).
#pragma once

#include "core/command.h"
#include "core/events/notify.h"

namespace Orrin::DataModel::Objects {

class IConstCustomPropertyInfo;
class IDynamicPropertyValue;

// Connect binds the initializer to a property's info (kept, not owned);
// Execute prepares a value in place; a null value is ignored.
class ICustomPropertyInit : public virtual Core::TIConnect<const IConstCustomPropertyInfo&>,
                            public virtual Core::TIArgCommand<IDynamicPropertyValue*>
{
};

class ICustomPropertyInitFactory
{
public:
    // A new initializer owned by the caller, or null.
    virtual ICustomPropertyInit* CreateInit() = 0;
    virtual ~ICustomPropertyInitFactory() = default;
};

} // namespace Orrin::DataModel::Objects

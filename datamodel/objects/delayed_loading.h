// Custom property values whose data finishes loading after they were made (a
// hosted plug-in that loads in the background, say) answer this interface as
// a dynamic-object member. Whoever holds such a value connects a handler to
// it; when the load ends, the value calls the handler, on whatever thread it
// loaded on, with the finished value (a new value the handler owns) or null.
//
// Clones of a loading value share its load: a connection made through any of
// them stays valid after that value is deleted, until it is released.
#pragma once

#include "core/command.h"
#include "core/runtime/type_info.h"

namespace Orrin::DataModel::Objects {

class IDynamicPropertyValue;

class IDelayedLoadConnection
{
public:
    // Ends the connection: the handler is not called from now on, and the
    // connection object is gone.
    virtual void Release() = 0;

protected:
    virtual ~IDelayedLoadConnection() = default;
};

class IDelayedLoading
{
public:
    // The handler (not owned) is called once the load ends. The caller
    // releases the returned connection; null when nothing is loading.
    virtual IDelayedLoadConnection* ConnectDelayLoadHandler(
        Core::TIArgCommand<IDynamicPropertyValue*>* handler) = 0;
    virtual bool IsLoadPending() const = 0;
    virtual ~IDelayedLoading() = default;
};

} // namespace Orrin::DataModel::Objects

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<DataModel::Objects::IDelayedLoading>
{
    static constexpr const char* kGUID = "{E798CCC4-918C-4C8F-8FF1-13D2242030A7}";
};

} // namespace Orrin::Runtime

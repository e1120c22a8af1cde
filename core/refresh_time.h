// Objects that do periodic work at a settable period (timer adapters,
// invoker serializers, timer proxies) expose it through this interface.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::Core {

class IRefreshTime
{
public:
    // Milliseconds.
    virtual void SetRefreshTime(unsigned milliseconds) = 0;
    virtual unsigned GetRefreshTime() const = 0;
    virtual ~IRefreshTime() = default;
};

} // namespace Orrin::Core

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Core::IRefreshTime>
{
    static constexpr const char* kName = "IRefreshTime";
    static constexpr const char* kGUID = "{27D125AE-F5BF-49a3-BFC1-50C5E94910B9}";
};

} // namespace Orrin::Runtime

// Objects that do periodic work at a settable period (timer adapters,
// invoker serializers, timer proxies) expose it through this interface.
#pragma once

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

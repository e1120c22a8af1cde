// Timer providers: periodic work is a command registered with a provider,
// whose Execute then runs about every period on the provider's thread.
//
// Registering a command again replaces its registration (new period), except
// in CTimerSerializer, which then holds two entries. Removing a command that
// is not registered does nothing. The delete flag of RemoveTimer makes the
// provider delete the command, registered or not; otherwise providers never
// own commands.
#pragma once

#include <climits>

#include "core/command.h"

namespace Orrin::System {

class ITimerProvider
{
public:
    virtual void AddTimer(int periodMilliseconds, Core::ICommand* command) = 0;
    virtual void RemoveTimer(Core::ICommand* command, bool deleteIt) = 0;
    virtual ~ITimerProvider() = default;
};

// The period of the int contract for a refresh time kept as unsigned:
// saturated, since a cast would turn 2^31 ms and more into a negative period,
// which a loop runs as 0 ms.
inline int SaturatedTimerPeriod(unsigned milliseconds)
{
    return milliseconds > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(milliseconds);
}

class IPreciseTimerProvider
{
public:
    virtual void AddTimer(Core::ICommand* command, double periodMilliseconds) = 0;
    virtual void RemoveTimer(Core::ICommand* command, bool deleteIt) = 0;
    virtual ~IPreciseTimerProvider() = default;
};

} // namespace Orrin::System

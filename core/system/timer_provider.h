// Timer providers: periodic work is a command registered with a provider,
// whose Execute then runs about every period on the provider's thread.
//
// Registering a command again replaces its registration (new period), except
// in CTimerSerializer, which then holds two entries. Removing a command that
// is not registered does nothing. The delete flag of RemoveTimer makes the
// provider delete the command, registered or not; otherwise providers never
// own commands.
#pragma once

#include "core/command.h"

namespace Orrin::System {

class ITimerProvider
{
public:
    virtual void AddTimer(int periodMilliseconds, Core::ICommand* command) = 0;
    virtual void RemoveTimer(Core::ICommand* command, bool deleteIt) = 0;
    virtual ~ITimerProvider() = default;
};

class IPreciseTimerProvider
{
public:
    virtual void AddTimer(Core::ICommand* command, double periodMilliseconds) = 0;
    virtual void RemoveTimer(Core::ICommand* command, bool deleteIt) = 0;
    virtual ~IPreciseTimerProvider() = default;
};

} // namespace Orrin::System

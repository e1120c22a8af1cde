// The control of a host engine's run state and MIDI synchronisation, handed
// through the plug-in definition to the GUI connections unchanged. The Audio
// Unit shell has none; nothing in the system implements it.
#pragma once

#include "audio/plugin/transport_control.h"
#include "core/events/notify.h"

namespace Orrin::Audio::Plugin {

class IAudioEngineControl
{
public:
    virtual void SetRunning(bool running) = 0;
    virtual bool IsRunning() const = 0;
    virtual Core::IEventProvider& GetRunningChangedEvent() = 0;
    // Null when the engine has no transport.
    virtual ITransportControl* GetTransportControl() = 0;
    // Four operations of the engine that the plug-in core never calls.
    virtual void ReservedOperation0() = 0;
    virtual void ReservedOperation1() = 0;
    virtual void ReservedOperation2() = 0;
    virtual void ReservedOperation3() = 0;
    virtual void SetMTCSync(bool sync) = 0;
    virtual bool GetMTCSync() const = 0;
    virtual void SetMIDIClockSync(bool sync) = 0;
    virtual bool GetMIDIClockSync() const = 0;
    virtual void SetMTCOutput(bool output) = 0;
    virtual bool GetMTCOutput() const = 0;
    virtual void SetMIDIClockOutput(bool output) = 0;
    virtual bool GetMIDIClockOutput() const = 0;
    // One event for the four flags above.
    virtual Core::IEventProvider& GetSyncChangedEvent() = 0;
    virtual ~IAudioEngineControl() = default;
};

} // namespace Orrin::Audio::Plugin

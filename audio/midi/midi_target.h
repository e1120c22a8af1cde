// A receiver of MIDI events: the event buffer, the bypass's pass-through and
// the output targets of the host shells and plug-in hosts. A target copies
// what it keeps: it holds no reference to the events it is given.
#pragma once

#include "audio/midi/midi_event.h"
#include "core/containers/vector_views.h"

namespace Orrin::Audio::MIDI {

using IConstMIDIEvents = Containers::IConstVector<IConstMIDIEvent>;

class IMIDITarget
{
public:
    // True when the event was accepted.
    virtual bool ReceiveEvent(const IConstMIDIEvent& event) = 0;
    // Takes the events in order; true when all were accepted.
    virtual bool ReceiveEvents(const IConstMIDIEvents& events) = 0;
    virtual ~IMIDITarget() = default;
};

} // namespace Orrin::Audio::MIDI

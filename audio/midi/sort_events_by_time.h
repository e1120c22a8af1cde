// Orders MIDI events by time stamp on the audio thread: stable (events with
// equal time stamps keep the order they came in), in place, without touching
// the heap and with a bounded stack.
#pragma once

#include "audio/midi/midi_event.h"

namespace Orrin::Audio::MIDI {

// Sorts `count` events by ascending time stamp; an event goes before another
// only when its time stamp is strictly smaller. Null or a count of 0 or below
// does nothing. A NaN time stamp leaves the order unspecified but the events
// intact.
void SortEventsByTime(CMIDIEvent* events, int count);

} // namespace Orrin::Audio::MIDI

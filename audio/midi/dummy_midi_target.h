// A MIDI target that accepts every event and keeps none: while a filter is
// bypassed it stands in for the block's MIDI output, so nothing the filter
// sends reaches the host.
#pragma once

#include "audio/midi/midi_target.h"

class CDummyMidiTarget : public Orrin::Audio::MIDI::IMIDITarget
{
public:
    bool ReceiveEvent(const Orrin::Audio::MIDI::IConstMIDIEvent&) override { return true; }
    bool ReceiveEvents(const Orrin::Audio::MIDI::IConstMIDIEvents&) override { return true; }
};

// The plug-in's MIDI output for one block: each event goes to the host's MIDI
// output callback as a packet list of its own, timed at the block's sample
// time plus the event's time stamp, on output 0. Built on the stack for each
// block; without a host callback nothing is accepted.
#pragma once

#include "audio/midi/midi_target.h"
#include "platform/audiounit/audio_unit_properties.h"

namespace OrrinExt::AUPlugin {

class CAUMIDITarget : public Orrin::Audio::MIDI::IMIDITarget
{
public:
    CAUMIDITarget(const AUMIDIOutputCallbackStruct& callback, double timeBase)
        : m_callback(callback.midiOutputCallback), m_userData(callback.userData), m_timeBase(timeBase)
    {
    }

    // True when the host's callback took the event.
    bool ReceiveEvent(const Orrin::Audio::MIDI::IConstMIDIEvent& event) override;
    // Stops at the first event refused and answers that; true for none.
    bool ReceiveEvents(const Orrin::Audio::MIDI::IConstMIDIEvents& events) override;

private:
    AUMIDIOutputCallback m_callback;
    void* m_userData;
    double m_timeBase;
};

} // namespace OrrinExt::AUPlugin

#include "audio/midi/midi_event.h"

namespace Orrin::Audio::MIDI {

void CMIDIEvent::Assign(const IConstMIDIEvent& other)
{
    if (&other == static_cast<const IConstMIDIEvent*>(this))
        return;
    // An event without bytes is copied as zeros rather than left with ours.
    const uint8_t* data = other.GetData();
    for (int i = 0; i < 4; ++i)
        m_data[i] = data ? data[i] : 0;
    m_size = other.GetSize();
    m_timeStamp = other.GetTimeStamp();
    m_tag = other.GetTag();
}

} // namespace Orrin::Audio::MIDI

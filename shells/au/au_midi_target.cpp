/*
 * Wraps each MIDI event in a one-packet list on the stack and hands it straight to the host's
 * callback, so nothing is queued between events.
 */
#include "shells/au/au_midi_target.h"

#include <algorithm>

#include "platform/audiounit/midi_services.h"

namespace OrrinExt::AUPlugin {

namespace {

// Room for one packet of the largest event.
constexpr ByteCount kPacketListBytes = 268;

} // namespace

bool CAUMIDITarget::ReceiveEvent(const Orrin::Audio::MIDI::IConstMIDIEvent& event)
{
    if (!m_callback)
        return false;
    // Raw bytes carry no alignment of their own, and the cast below needs that of MIDIPacketList.
    alignas(MIDIPacketList) Byte storage[kPacketListBytes];
    auto* list = reinterpret_cast<MIDIPacketList*>(storage);
    MIDIPacket* packet = MIDIPacketListInit(list);
    // At most four bytes go out: a size of 7 is cut to 4, a negative one to 0.
    const auto size = static_cast<ByteCount>(std::clamp(event.GetSize(), 0, 4));
    if (!MIDIPacketListAdd(list, kPacketListBytes, packet, 0, size, event.GetData()))
        return false;

    AudioTimeStamp timeStamp{};
    timeStamp.mSampleTime = m_timeBase + event.GetTimeStamp();
    timeStamp.mFlags = kAudioTimeStampSampleTimeValid;
    return m_callback(m_userData, &timeStamp, 0, list) == noErr;
}

bool CAUMIDITarget::ReceiveEvents(const Orrin::Audio::MIDI::IConstMIDIEvents& events)
{
    bool accepted = true;
    for (int i = 0; i < events.GetCount() && accepted; ++i)
        accepted = ReceiveEvent(events.GetItem(i));
    return accepted;
}

} // namespace OrrinExt::AUPlugin

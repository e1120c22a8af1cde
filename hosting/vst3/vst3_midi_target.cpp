/*
 * Translates between MIDI events of up to four bytes and VST 3 events, in both directions.
 * CVST3MIDITarget converts a short message at once and adds it to its event list, but gathers
 * SysEx pieces in m_sysEx until the closing F7, with m_inSysEx telling whether a message is open
 * across calls. A finished SysEx event points into its buffer, so EndProcess may run only when the
 * list's events are no longer needed. SendDataEventBytes does the reverse, cutting a data block
 * into four-byte pieces.
 */
#include "hosting/vst3/vst3_midi_target.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/midi/midi_messages.h"

namespace OrrinExt::VST3Plugin::VST3Utils {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;
using namespace Orrin::Audio::MIDI;

namespace {

constexpr int kSysExBuffers = 64;
constexpr int32_t kSysExBufferSize = 4096;

// A stamp that is no number or out of range must not reach the integer
// conversion.
int32 SampleOffset(double timeStamp)
{
    if (!std::isfinite(timeStamp))
        return 0;
    // The clamp is done on the double, which holds both 32-bit limits exactly: 12.9 gives 12, -3.7
    // gives -3, and 1e12 gives 2147483647.
    return static_cast<int32>(std::clamp(std::trunc(timeStamp), -2147483648.0, 2147483647.0));
}

int32_t ByteCount(const IConstMIDIEvent& event)
{
    // Missing data counts as no bytes, and a size above 4 is cut to 4, the most a single event is
    // read for.
    return event.GetData() ? std::clamp(event.GetSize(), 0, 4) : 0;
}

float Unit(int value) { return static_cast<float>(value) / 127.0f; }

int SevenBits(double unit)
{
    // This comparison fails for NaN alone, which must not reach the integer conversion.
    if (!(unit == unit))
        return 0;
    // Half is added after the clamp, so 1.0 gives 127.5 and is cut to 127, not 128; 0.5 gives 63.5
    // + 0.5 = 64. A value made by Unit comes back unchanged.
    return static_cast<int>(std::clamp(unit * 127.0, 0.0, 127.0) + 0.5);
}

// Clamped rather than masked: 130 becomes 127, where a 7-bit mask would turn it into pitch 2.
int Pitch(int16 pitch) { return std::clamp<int>(pitch, 0, 127); }

} // namespace

CVST3MIDITarget::CVST3MIDITarget(IEventList* list) : m_list(list), m_sysEx(kSysExBuffers, kSysExBufferSize) {}

bool CVST3MIDITarget::ReceiveEvent(const IConstMIDIEvent& midi)
{
    if (!m_list)
        return false;
    if (!IsSysEx(midi))
    {
        Event event;
        if (!MIDIEventToVST3Event(midi, event))
            return false;
        return m_list->addEvent(event) == kResultOk;
    }

    const uint8_t* bytes = midi.GetData();
    const int32_t count = ByteCount(midi);
    if (count == 0)
        return false;
    if (bytes[0] == 0xF0)
    {
        if (m_inSysEx && m_sysEx.GetCount() > 0)
            m_sysEx.GetItem(m_sysEx.GetCount() - 1).Empty(); // the open message is dropped
        else
        {
            // Each message takes a buffer of its own, because events already in the list still
            // point at the earlier ones.
            m_sysEx.SetCount(m_sysEx.GetCount() + 1);
            m_sysEx.GetItem(m_sysEx.GetCount() - 1).Empty();
            m_inSysEx = true;
        }
    }
    else if (!m_inSysEx || m_sysEx.GetCount() == 0)
        return false;

    Orrin::Audio::PluginHost::CSysExBuffer& buffer = m_sysEx.GetItem(m_sysEx.GetCount() - 1);
    // Bytes after F7 are padding and are left out. F0 7E 7F 06 followed by 01 F7 00 00 takes 4 and
    // then 2 bytes, which makes a message of 6 bytes, F7 included.
    int32_t taken = count;
    for (int32_t i = 0; i < count; ++i)
        if (bytes[i] == 0xF7)
        {
            taken = i + 1;
            m_inSysEx = false;
            break;
        }
    buffer.Append(bytes, taken);
    // The message is still open: its bytes are stored, and false says that no event was added.
    if (m_inSysEx)
        return false;

    Event event;
    std::memset(&event, 0, sizeof(event));
    event.busIndex = 0;
    // The finished message gets the time of its last piece, not of its first.
    event.sampleOffset = SampleOffset(midi.GetTimeStamp());
    event.type = Event::kDataEvent;
    event.data.type = DataEvent::kMidiSysEx;
    event.data.size = static_cast<uint32>(buffer.GetSize());
    event.data.bytes = buffer.GetData();
    return m_list->addEvent(event) == kResultOk;
}

bool CVST3MIDITarget::ReceiveEvents(const IConstMIDIEvents& events)
{
    bool answer = true;
    for (int i = 0; i < events.GetCount() && answer; ++i)
        answer = ReceiveEvent(events.GetItem(i));
    return answer;
}

void CVST3MIDITarget::EndProcess()
{
    if (m_inSysEx && m_sysEx.GetCount() >= 2)
    {
        // An open message must survive into the next block, so it is swapped to the front before
        // the rest is cut off. With three buffers and the third open, items 0 and 2 change places
        // and the count drops to 1. An open message that is alone is already in front.
        m_sysEx.GetItem(0).Swap(m_sysEx.GetItem(m_sysEx.GetCount() - 1));
        m_sysEx.SetCount(1);
    }
    else if (!m_inSysEx)
        m_sysEx.SetCount(0);
}

bool MIDIEventToVST3Event(const IConstMIDIEvent& midi, Event& event)
{
    std::memset(&event, 0, sizeof(event));
    event.sampleOffset = SampleOffset(midi.GetTimeStamp());
    const int size = ByteCount(midi);
    // GetChannel counts from 1, while VST 3 channels start at 0.
    const auto channel = static_cast<int16>(GetChannel(midi) - 1);
    auto legacy = [&](int control, int value, int value2) {
        event.type = Event::kLegacyMIDICCOutEvent;
        event.midiCCOut.controlNumber = static_cast<uint8>(control);
        event.midiCCOut.channel = static_cast<int8>(channel);
        event.midiCCOut.value = static_cast<int8>(value);
        event.midiCCOut.value2 = static_cast<int8>(value2);
        return true;
    };
    switch (GetMessageType(midi))
    {
    case kNoteOn:
        if (size < 3)
            return false;
        // In MIDI a note-on with velocity 0 means note-off, so it falls through and is sent as a
        // note-off with velocity 0.
        if (GetNoteVelocity(midi) > 0)
        {
            event.type = Event::kNoteOnEvent;
            event.noteOn.channel = channel;
            event.noteOn.pitch = static_cast<int16>(GetNoteNumber(midi));
            event.noteOn.velocity = Unit(GetNoteVelocity(midi));
            event.noteOn.noteId = -1;
            return true;
        }
        [[fallthrough]];
    case kNoteOff:
        if (size < 3)
            return false;
        event.type = Event::kNoteOffEvent;
        event.noteOff.channel = channel;
        event.noteOff.pitch = static_cast<int16>(GetNoteNumber(midi));
        event.noteOff.velocity = Unit(GetNoteVelocity(midi));
        event.noteOff.noteId = -1;
        return true;
    case kNoteAfterTouch:
        if (size < 3)
            return false;
        event.type = Event::kPolyPressureEvent;
        event.polyPressure.channel = channel;
        event.polyPressure.pitch = static_cast<int16>(GetNoteNumber(midi));
        // Key pressure sits in the same data byte as a note's velocity, so the velocity getter
        // reads it.
        event.polyPressure.pressure = Unit(GetNoteVelocity(midi));
        event.polyPressure.noteId = -1;
        return true;
    case kControlChange:
        if (size < 3)
            return false;
        return legacy(GetControlNumber(midi), GetControlValue(midi), 0);
    case kProgramChange:
        if (size < 2)
            return false;
        return legacy(kCtrlProgramChange, GetProgramNumber(midi), 0);
    case kPitchWheel:
        if (size < 3)
            return false;
        // The two 7-bit halves pass through unjoined, low half first; the centre position, 8192,
        // is 0 and 64.
        return legacy(kPitchBend, midi.GetData()[1] & 0x7F, midi.GetData()[2] & 0x7F);
    case kChannelAfterTouch:
        if (size < 2)
            return false;
        return legacy(kAfterTouch, GetChannelAfterTouchValue(midi), 0);
    default:
        return false;
    }
}

bool VST3EventToMIDIEvent(const Event& event, CMIDIEvent& midi)
{
    // Written before the event type is known, so `midi` has changed even when the answer is false.
    midi.SetTimeStamp(event.sampleOffset);
    midi.SetSize(3);
    uint8_t* bytes = midi.GetData();
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0;
    int channel = 0;
    auto set = [&](EMIDIMessageType type, int data1, int data2) {
        SetMessageType(midi, type);
        // Reads `channel` by reference, so each case must assign it before calling set. VST 3
        // channel 9 becomes 10 here, and one outside 0 to 15 becomes channel 1.
        SetChannel(midi, channel >= 0 && channel <= 15 ? channel + 1 : 1);
        bytes[1] = static_cast<uint8_t>(data1 & 0x7F);
        bytes[2] = static_cast<uint8_t>(data2 & 0x7F);
        return true;
    };
    switch (event.type)
    {
    case Event::kNoteOnEvent:
        channel = event.noteOn.channel;
        return set(kNoteOn, Pitch(event.noteOn.pitch), SevenBits(event.noteOn.velocity));
    case Event::kNoteOffEvent:
        channel = event.noteOff.channel;
        return set(kNoteOff, Pitch(event.noteOff.pitch), SevenBits(event.noteOff.velocity));
    case Event::kPolyPressureEvent:
        channel = event.polyPressure.channel;
        return set(kNoteAfterTouch, Pitch(event.polyPressure.pitch), SevenBits(event.polyPressure.pressure));
    case Event::kLegacyMIDICCOutEvent: {
        const LegacyMIDICCOutEvent& cc = event.midiCCOut;
        channel = cc.channel;
        switch (cc.controlNumber)
        {
        case kAfterTouch:
            return set(kChannelAfterTouch, cc.value, 0);
        case kPitchBend:
            return set(kPitchWheel, cc.value, cc.value2);
        case kCtrlProgramChange:
            return set(kProgramChange, cc.value, 0);
        case kCtrlPolyPressure:
            return set(kNoteAfterTouch, cc.value, cc.value2);
        default:
            // The special controls below this bound have their own cases, so what remains is the
            // plain controllers 0 to 127. Higher numbers have no translation here.
            if (cc.controlNumber > kCtrlPolyPressure)
                return false;
            return set(kControlChange, cc.controlNumber, cc.value);
        }
    }
    default:
        return false;
    }
}

void SendDataEventBytes(const DataEvent& data, double time, IMIDITarget& target)
{
    if (!data.bytes)
        return;
    // Six bytes go out as two events, the second filled up with two zeros. A receiver must
    // therefore stop at F7, as CVST3MIDITarget does.
    for (uint32 at = 0; at < data.size; at += 4)
    {
        CMIDIEvent midi;
        midi.SetSize(4);
        midi.SetTimeStamp(time);
        uint8_t* bytes = midi.GetData();
        for (uint32 i = 0; i < 4; ++i)
            bytes[i] = at + i < data.size ? data.bytes[at + i] : 0;
        // The answer is ignored on purpose of the loop: a CVST3MIDITarget returns false for each
        // piece before the closing one, and the rest must still follow.
        target.ReceiveEvent(midi);
    }
}

} // namespace OrrinExt::VST3Plugin::VST3Utils

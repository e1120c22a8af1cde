/*
 * Decodes and edits the leading bytes of a MIDI event in place. In a channel message byte 0 holds
 * the type in its high nibble and the channel in its low one, and bytes 1 and 2 hold the data. The
 * data getters and setters share two helpers that check the size, while type and channel work on
 * byte 0 directly. GetChannel asks IsSysEx first, because a chunk of a system-exclusive stream may
 * begin with a data byte whose low bits are no channel.
 */
#include "audio/midi/midi_messages.h"

#include <algorithm>

namespace Orrin::Audio::MIDI {

namespace {

// Bytes a scan may look at: the size, but never past the four there are.
int ScannedBytes(const IConstMIDIEvent& event)
{
    return std::clamp(event.GetSize(), 0, 4);
}

bool IsSysExByte(uint8_t byte)
{
    return byte < 0x80 || byte == 0xF0 || byte == 0xF7;
}

// The result is -1 or 0 to 127, so a missing byte cannot be confused with a value.
int ReadDataByte(const IConstMIDIEvent& event, int index)
{
    const uint8_t* data = event.GetData();
    if (!data || event.GetSize() <= index)
        return -1;
    return data[index] & 0x7F;
}

// Values wrap rather than clamp: 200 is stored as 72, and a -1 passed on from a reader becomes
// 127.
void WriteDataByte(IMIDIEvent& event, int index, int value)
{
    uint8_t* data = event.GetData();
    if (!data || event.GetSize() <= index)
        return;
    data[index] = static_cast<uint8_t>(value & 0x7F);
}

} // namespace

EMIDIMessageType GetMessageType(const IConstMIDIEvent& event)
{
    const uint8_t* data = event.GetData();
    if (!data)
        return kUnknown;
    const uint8_t status = data[0];
    switch (status >> 4)
    {
    case 0x8: return kNoteOff;
    case 0x9: return kNoteOn;
    case 0xA: return kNoteAfterTouch;
    case 0xB: return kControlChange;
    case 0xC: return kProgramChange;
    case 0xD: return kChannelAfterTouch;
    case 0xE: return kPitchWheel;
    default: break;
    }
    switch (status)
    {
    case 0xF0: return kSysExStart;
    case 0xF1: return kQuarterFrame;
    case 0xF2: return kSongPositionPointer;
    case 0xF7: return kSysExEnd;
    case 0xF8: return kClock;
    case 0xFA: return kStart;
    case 0xFB: return kContinue;
    case 0xFC: return kStop;
    default: break;
    }
    // A leading 0xF7 has returned above, so the scan starts at byte 1: the bytes 12 F7 with size 2
    // give kSysExEnd. A message complete in one event, F0 to F7, has already returned kSysExStart.
    const int scanned = ScannedBytes(event);
    for (int i = 1; i < scanned; ++i)
        if (data[i] == 0xF7)
            return kSysExEnd;
    return kUnknown;
}

void SetMessageType(IMIDIEvent& event, int type)
{
    // High nibbles of the channel types, then the status bytes of the system
    // types, in the enumeration's order.
    static constexpr uint8_t kChannelStatus[] = {0x80, 0x90, 0xB0, 0xC0, 0xE0, 0xA0, 0xD0};
    static constexpr uint8_t kSystemStatus[] = {0xF0, 0xF7, 0xF8, 0xFA, 0xF2, 0xFB, 0xFC, 0xF1};
    uint8_t* data = event.GetData();
    if (!data || type < kNoteOff || type > kQuarterFrame)
        return;
    // Both tables are indexed by enumeration value, so they must change together with it. Making
    // 0x93 a kControlChange gives 0xB0 | 0x03 = 0xB3; kClock takes entry 9 - 7 = 2, which is 0xF8.
    if (type <= kChannelAfterTouch)
        data[0] = static_cast<uint8_t>(kChannelStatus[type] | (data[0] & 0x0F));
    else
        data[0] = kSystemStatus[type - kSysExStart];
}

int GetChannel(const IConstMIDIEvent& event)
{
    const uint8_t* data = event.GetData();
    if (!data)
        return 0;
    if (event.GetSize() > 0)
    {
        // Has to precede the use of the low bits: a chunk 12 34 would otherwise report channel 3.
        if (IsSysEx(event))
            return 0;
        if (data[0] == 0xF8 || data[0] >= 0xFA)
            return 0;
    }
    return (data[0] & 0x0F) + 1;
}

void SetChannel(IMIDIEvent& event, int channel)
{
    uint8_t* data = event.GetData();
    if (!data || channel <= 0)
        return;
    // Replaces the low nibble whatever the status is, so channel 1 on 0xF8 gives 0xF0; that is why
    // a system type has to be set last.
    data[0] = static_cast<uint8_t>((data[0] & 0xF0) | ((channel - 1) & 0x0F));
}

bool IsSysEx(const IConstMIDIEvent& event)
{
    const uint8_t* data = event.GetData();
    const int scanned = ScannedBytes(event);
    if (!data || scanned == 0)
        return false;
    for (int i = 0; i < scanned; ++i)
        if (!IsSysExByte(data[i]))
            return false;
    return true;
}

int GetNoteNumber(const IConstMIDIEvent& event) { return ReadDataByte(event, 1); }
void SetNoteNumber(IMIDIEvent& event, int value) { WriteDataByte(event, 1, value); }
int GetControlNumber(const IConstMIDIEvent& event) { return ReadDataByte(event, 1); }
void SetControlNumber(IMIDIEvent& event, int value) { WriteDataByte(event, 1, value); }
int GetProgramNumber(const IConstMIDIEvent& event) { return ReadDataByte(event, 1); }
void SetProgramNumber(IMIDIEvent& event, int value) { WriteDataByte(event, 1, value); }
int GetChannelAfterTouchValue(const IConstMIDIEvent& event) { return ReadDataByte(event, 1); }
void SetChannelAfterTouchValue(IMIDIEvent& event, int value) { WriteDataByte(event, 1, value); }

int GetNoteVelocity(const IConstMIDIEvent& event) { return ReadDataByte(event, 2); }
void SetNoteVelocity(IMIDIEvent& event, int value) { WriteDataByte(event, 2, value); }
int GetControlValue(const IConstMIDIEvent& event) { return ReadDataByte(event, 2); }
void SetControlValue(IMIDIEvent& event, int value) { WriteDataByte(event, 2, value); }

int GetPitchWheelValue(const IConstMIDIEvent& event)
{
    const uint8_t* data = event.GetData();
    if (!data || event.GetSize() < 3)
        return 0;
    // Bytes 00 40 give 64 * 128 - 8192 = 0, the centre, and 7F 7F give 16383 - 8192 = 8191. A
    // short event also returns 0, so callers cannot tell it from a centred wheel.
    return ((data[2] & 0x7F) * 128 + (data[1] & 0x7F)) - 8192;
}

} // namespace Orrin::Audio::MIDI

/*
 * Checks and splits incoming MIDI messages for the virtual handlers, and answers one global
 * property, the instrument count. The Delegate methods return kAudioUnitErr_InvalidProperty for
 * anything else, which a caller can take as the cue to ask elsewhere.
 */
#include "platform/audiounit/sdk/au_midi_base.h"

#include <cstring>

AUMIDIBase::AUMIDIBase(AUBase& audioUnit) : m_audioUnit(audioUnit) {}

AUMIDIBase::~AUMIDIBase() = default;

OSStatus AUMIDIBase::MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame)
{
    if (status < 0x80 || status > 0xFF || data1 > 0x7F || data2 > 0x7F)
        return kAudio_ParamError;
    // A status of 0x93 becomes message 0x90 on channel 3. System messages are split the same way,
    // so 0xF8 arrives as 0xF0 with 8 in the channel argument.
    return HandleMidiEvent(static_cast<UInt8>(status & 0xF0), static_cast<UInt8>(status & 0x0F),
                           static_cast<UInt8>(data1), static_cast<UInt8>(data2), offsetSampleFrame);
}

OSStatus AUMIDIBase::SysEx(const UInt8* data, UInt32 length)
{
    // Data and length pass through unchecked, so an override has to validate them itself.
    return HandleSysEx(data, length);
}

OSStatus AUMIDIBase::HandleMidiEvent(UInt8, UInt8, UInt8, UInt8, UInt32)
{
    return noErr;
}

OSStatus AUMIDIBase::HandleSysEx(const UInt8*, UInt32)
{
    return noErr;
}

OSStatus AUMIDIBase::DelegateGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement,
                                             UInt32& outDataSize, bool& outWritable)
{
    if (id != kMusicDeviceProperty_InstrumentCount || scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidProperty;
    outDataSize = sizeof(UInt32);
    outWritable = false;
    return noErr;
}

OSStatus AUMIDIBase::DelegateGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement,
                                         void* outData)
{
    if (id != kMusicDeviceProperty_InstrumentCount || scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidProperty;
    const UInt32 count = 0;
    // Copies four bytes, the size DelegateGetPropertyInfo reports, so outData must have room for
    // them; memcpy asks no alignment of it.
    std::memcpy(outData, &count, sizeof(count));
    return noErr;
}

OSStatus AUMIDIBase::DelegateSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement,
                                         const void*, UInt32)
{
    if (id != kMusicDeviceProperty_InstrumentCount || scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidProperty;
    // A different status from the one above: the property is known here but read-only.
    return kAudioUnitErr_PropertyNotWritable;
}

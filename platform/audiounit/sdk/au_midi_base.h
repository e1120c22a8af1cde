// The SDK's MIDI side of a unit: the music-device MIDI event and
// system-exclusive calls arrive here and go to HandleMidiEvent and
// HandleSysEx, which units override. It also answers the instrument-count
// property (0: a MIDI-driven effect has no instruments).
#pragma once

#include "platform/audiounit/sdk/au_base.h"

class AUMIDIBase
{
public:
    explicit AUMIDIBase(AUBase& audioUnit);
    AUMIDIBase(const AUMIDIBase&) = delete;
    AUMIDIBase& operator=(const AUMIDIBase&) = delete;
    virtual ~AUMIDIBase();

    AUBase& GetAUBase() const { return m_audioUnit; }

    // A status byte (0x80 to 0xFF) and two data bytes (0 to 127), else
    // kAudio_ParamError. Real-time safe.
    OSStatus MIDIEvent(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame);
    OSStatus SysEx(const UInt8* data, UInt32 length);

    // The status's high four bits and its channel (the low four). Does nothing
    // by default.
    virtual OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame);
    virtual OSStatus HandleSysEx(const UInt8* data, UInt32 length);

    // kAudioUnitErr_InvalidProperty for properties the MIDI side does not
    // answer.
    OSStatus DelegateGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, bool& outWritable);
    OSStatus DelegateGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    OSStatus DelegateSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);

private:
    AUBase& m_audioUnit;
};

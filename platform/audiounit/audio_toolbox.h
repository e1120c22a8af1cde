// Stand-in for the AudioToolbox and Component Manager functions through which
// hosts and units call Audio Unit instances. An instance handle resolves to
// the record its component's factory made (the call goes to the record's
// Lookup function) or, for a component with an older entry, to that entry
// with the storage the instance's open stored.
//
// Built as one shared library that every host and plug-in module in a process
// links, so an instance handle means the same instance to all of them.
#pragma once

#include "platform/audiounit/audio_unit_properties.h"

// Components and instances (the host's side).

// Registers a component whose factory makes instance records; the component
// lives for the process. `name` is not used by the stand-in.
AudioComponent AudioComponentRegister(const AudioComponentDescription* description, CFStringRef name,
                                      UInt32 version, AudioComponentFactoryFunction factory);
// Makes an instance and opens it. On failure nothing remains: the status is
// the open's, or -1 when the factory made no record.
OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance);
// Closes and forgets the instance.
OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance);
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance);
OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* outDescription);
OSStatus AudioComponentGetVersion(AudioComponent component, UInt32* outVersion);

// The storage an older entry's open stores for its instance; it is handed to
// the entry with every later call.
void SetComponentInstanceStorage(ComponentInstance instance, Handle storage);
Handle GetComponentInstanceStorage(ComponentInstance instance);

// Audio Unit calls. A null unit answers kAudio_ParamError; a selector the
// instance does not answer, badComponentSelector.
OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable);
// ioDataSize: the room at outData; on return, the bytes written.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* inData, UInt32 inDataSize);
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 numEvents);
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData);
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData);
OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData);
// Renders `frames` frames of output bus `bus` into ioData: into the host's
// buffers, or, when the first buffer's data is null, into the unit's own
// buffers, whose addresses ioData then carries.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 bus, UInt32 frames, AudioBufferList* ioData);

// Music device calls.
OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame);
OSStatus MusicDeviceSysEx(AudioUnit unit, const UInt8* data, UInt32 length);

// Stand-in for the Audio Component and Component Manager declarations: how a
// host names a component, how a plug-in's factory hands over an instance
// record, the parameter block of the older Component Manager entry, and the
// selectors both understand.
#pragma once

#include <cstddef>

#include "platform/audiounit/core_audio_types.h"

struct AudioComponentDescription
{
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

// The Component Manager's name for the same record.
typedef AudioComponentDescription ComponentDescription;

inline constexpr OSType kAudioUnitType_Effect = MakeFourCharCode("aufx");
inline constexpr OSType kAudioUnitType_MusicEffect = MakeFourCharCode("aumf");
inline constexpr OSType kAudioUnitType_MIDIProcessor = MakeFourCharCode("aumi");
inline constexpr OSType kAudioUnitType_MusicDevice = MakeFourCharCode("aumu");

// An open instance as the host and the plug-in see it: an opaque handle that
// the toolbox resolves to the plug-in's record (audio_toolbox.h).
struct ComponentInstanceRecord
{
    long data[1];
};
typedef ComponentInstanceRecord* AudioComponentInstance;
typedef ComponentInstanceRecord* ComponentInstance;
typedef AudioComponentInstance AudioUnit;
typedef struct OpaqueAudioComponent* AudioComponent;

// A selector's function; cast to its real signature (self first) to call it.
typedef OSStatus (*AudioComponentMethod)(void* self, ...);

// The head of every instance record a factory returns; `self` is the record.
struct AudioComponentPlugInInterface
{
    OSStatus (*Open)(void* self, AudioComponentInstance instance);
    OSStatus (*Close)(void* self);
    // Null for a selector the instance does not answer.
    AudioComponentMethod (*Lookup)(SInt16 selector);
    void* reserved;
};

typedef AudioComponentPlugInInterface* (*AudioComponentFactoryFunction)(const AudioComponentDescription* description);

// The Component Manager's call block: the selector in `what` and one slot per
// argument, in the order of the call's arguments (after the instance).
// Integers and pointers fill their slot; a float keeps its bits in the low
// four bytes. Variable length: paramSize bytes of slots follow from params.
struct ComponentParameters
{
    UInt8 flags;
    UInt8 paramSize;
    SInt16 what;
    UInt32 padding;
    long params[1];
};

typedef char** Handle;
// An older entry: the call block and the storage its open stored for the
// instance (SetComponentInstanceStorage).
typedef OSStatus (*ComponentRoutine)(ComponentParameters* parameters, Handle storage);

inline constexpr OSStatus badComponentSelector = static_cast<OSStatus>(0x80008002u);

enum : SInt16
{
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentVersionSelect = -4,
};

enum : SInt16
{
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 10,
    kAudioUnitRemovePropertyListenerSelect = 11,
    kAudioUnitRenderSelect = 14,
    kAudioUnitAddRenderNotifySelect = 15,
    kAudioUnitRemoveRenderNotifySelect = 16,
    kAudioUnitScheduleParametersSelect = 17,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 18,
};

enum : SInt16
{
    kMusicDeviceMIDIEventSelect = 0x0101,
    kMusicDeviceSysExSelect = 0x0102,
    kMusicDevicePrepareInstrumentSelect = 0x0103,
    kMusicDeviceReleaseInstrumentSelect = 0x0104,
    kMusicDeviceStartNoteSelect = 0x0105,
    kMusicDeviceStopNoteSelect = 0x0106,
};

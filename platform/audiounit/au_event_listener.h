// Stand-in for the AudioToolbox's Audio Unit event listeners: hosts register
// listeners for parameter and property events of units; units and their
// editors announce events with AUEventListenerNotify.
//
// The stand-in delivers every event at once on the notifying thread, to the
// matching registrations in the order they were added, so events reach each
// listener in the order they were sent. Listeners are created without a run
// loop; hosts that need the main thread forward events themselves.
#pragma once

#include "platform/audiounit/audio_unit_properties.h"
#include "platform/corefoundation/cf_run_loop.h"

typedef UInt32 AudioUnitEventType;
enum : AudioUnitEventType
{
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
    kAudioUnitEvent_PropertyChange = 3,
};

struct AudioUnitParameter
{
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};

struct AudioUnitProperty
{
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};

// The parameter events carry mParameter, the property event mProperty.
struct AudioUnitEvent
{
    AudioUnitEventType mEventType;
    union
    {
        AudioUnitParameter mParameter;
        AudioUnitProperty mProperty;
    } mArgument;
};

typedef struct OpaqueAUListener* AUEventListenerRef;

// inObject is the object given when the event type was added; the value is
// the parameter's current value for value changes, 0 otherwise. The stand-in
// has no host clock and passes 0 as the host time.
typedef void (*AUEventListenerProc)(void* inCallbackRefCon, void* inObject, const AudioUnitEvent* inEvent,
                                    UInt64 inEventHostTime, AudioUnitParameterValue inParameterValue);

// A run loop is not supported: one given is refused with kAudio_ParamError.
// The interval and granularity are not used.
OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* userData, CFRunLoopRef runLoop, CFStringRef runLoopMode,
                               Float32 notificationInterval, Float32 valueChangeGranularity,
                               AUEventListenerRef* outListener);
// Events equal to `event` (type, unit, id, scope and element) reach the
// listener from now on.
OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event);
OSStatus AUEventListenerRemoveEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event);
// Events being delivered on other threads may still reach the listener until
// their notify calls return.
OSStatus AUListenerDispose(AUEventListenerRef listener);

// Delivers the event to every matching registration except those of the
// sending listener and those added with the sending object (when not null).
OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject, const AudioUnitEvent* event);

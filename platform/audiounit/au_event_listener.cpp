/*
 * Matches announced events against one mutex-guarded list of registrations and calls the procs
 * that match. A listener holds just its proc and user data; the events it wants live in the list,
 * one entry per added event. A notify copies what it needs out of the list under the lock,
 * releases the lock, then makes the calls on its own thread.
 */
#include "platform/audiounit/au_event_listener.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/audiounit/audio_toolbox.h"

struct OpaqueAUListener
{
    AUEventListenerProc proc;
    void* userData;
};

namespace {

// The event is held by value, so the caller's AudioUnitEvent may go away after the add. The
// listener is not owned here; AUListenerDispose removes its entries before freeing it.
struct Registration
{
    OpaqueAUListener* listener;
    void* object;
    AudioUnitEvent event;
};

std::mutex g_mutex;
std::vector<Registration> g_registrations;

bool IsParameterEvent(AudioUnitEventType type)
{
    // The parameter events are numbered 0 to 2 and the property event 3, so one upper bound on the
    // unsigned type tells them apart.
    return type <= kAudioUnitEvent_EndParameterChangeGesture;
}

bool SameEvent(const AudioUnitEvent& a, const AudioUnitEvent& b)
{
    // The type comes first because it decides which union member may be read. A value change (0)
    // and a begin gesture (1) of the same parameter differ here, so a listener wanting both needs
    // two registrations.
    if (a.mEventType != b.mEventType)
        return false;
    if (IsParameterEvent(a.mEventType))
    {
        const AudioUnitParameter& x = a.mArgument.mParameter;
        const AudioUnitParameter& y = b.mArgument.mParameter;
        return x.mAudioUnit == y.mAudioUnit && x.mParameterID == y.mParameterID && x.mScope == y.mScope &&
               x.mElement == y.mElement;
    }
    const AudioUnitProperty& x = a.mArgument.mProperty;
    const AudioUnitProperty& y = b.mArgument.mProperty;
    return x.mAudioUnit == y.mAudioUnit && x.mPropertyID == y.mPropertyID && x.mScope == y.mScope &&
           x.mElement == y.mElement;
}

bool ValidEvent(const AudioUnitEvent* event)
{
    // Type 4, for example, must stop here: SameEvent would otherwise read it as a property event.
    return event && event->mEventType <= kAudioUnitEvent_PropertyChange;
}

} // namespace

OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* userData, CFRunLoopRef runLoop, CFStringRef,
                               Float32, Float32, AUEventListenerRef* outListener)
{
    if (!proc || runLoop || !outListener)
        return kAudio_ParamError;
    *outListener = new OpaqueAUListener{proc, userData};
    return noErr;
}

OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event)
{
    if (!listener || !ValidEvent(event))
        return kAudio_ParamError;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Duplicates are kept: the same triple added twice is called twice per notify and takes two
    // removals.
    g_registrations.push_back({listener, object, *event});
    return noErr;
}

OSStatus AUEventListenerRemoveEventType(AUEventListenerRef listener, void* object, const AudioUnitEvent* event)
{
    if (!listener || !ValidEvent(event))
        return kAudio_ParamError;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = std::find_if(g_registrations.begin(), g_registrations.end(), [&](const Registration& r) {
        return r.listener == listener && r.object == object && SameEvent(r.event, *event);
    });
    if (found == g_registrations.end())
        return kAudio_ParamError;
    g_registrations.erase(found);
    return noErr;
}

OSStatus AUListenerDispose(AUEventListenerRef listener)
{
    if (!listener)
        return kAudio_ParamError;
    {
        // The entries go before the delete, so a later notify cannot reach the freed listener
        // through the list.
        std::lock_guard<std::mutex> lock(g_mutex);
        std::erase_if(g_registrations, [&](const Registration& r) { return r.listener == listener; });
    }
    delete listener;
    return noErr;
}

OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject, const AudioUnitEvent* event)
{
    if (!ValidEvent(event))
        return kAudio_ParamError;
    // Holds copies instead of the listener pointer, so the calls below do not touch a listener
    // disposed of after the lock is released.
    struct Delivery
    {
        AUEventListenerProc proc;
        void* userData;
        void* object;
    };
    std::vector<Delivery> deliveries;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Registration& r : g_registrations)
            if (r.listener != sendingListener && (!sendingObject || r.object != sendingObject) &&
                SameEvent(r.event, *event))
                deliveries.push_back({r.listener->proc, r.listener->userData, r.object});
    }
    if (deliveries.empty())
        return noErr;
    // Listeners are called without the lock, so they may add, remove and
    // notify themselves.
    AudioUnitParameterValue value = 0;
    // The value is read once, so all deliveries of this event see the same number; a failed read
    // delivers 0.
    if (event->mEventType == kAudioUnitEvent_ParameterValueChange)
    {
        const AudioUnitParameter& parameter = event->mArgument.mParameter;
        if (AudioUnitGetParameter(parameter.mAudioUnit, parameter.mParameterID, parameter.mScope,
                                  parameter.mElement, &value) != noErr)
            value = 0;
    }
    for (const Delivery& delivery : deliveries)
        delivery.proc(delivery.userData, delivery.object, event, 0, value);
    return noErr;
}

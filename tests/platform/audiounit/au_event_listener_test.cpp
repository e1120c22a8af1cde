/*
 * Checks how parameter events travel from a notifier to registered listeners, first through a host
 * with a real unit and then through two bare listeners. Listeners are created, given event types
 * and then notified, and what they heard is compared with what was sent. The second case also
 * covers leaving out the sender, removing a type and refusing a run loop.
 */
#include "platform/audiounit/au_event_listener.h"

#include <gtest/gtest.h>

#include "platform/audiounit/host/au_host.h"
#include "tests/platform/audiounit/gain_unit_support.h"

namespace {

AudioUnitEvent ParameterEvent(AudioUnitEventType type, AudioUnit unit, AudioUnitParameterID id)
{
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = AudioUnitParameter{unit, id, kAudioUnitScope_Global, 0};
    return event;
}

// Collects what one listener was told; its address is passed as the refCon, so it has to outlive
// the listener's use of it.
struct Heard
{
    std::vector<std::pair<AudioUnitEventType, AudioUnitParameterValue>> events;
};

void Listen(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    static_cast<Heard*>(refCon)->events.emplace_back(event->mEventType, value);
}

TEST(AUEventListenerTest, NotifiedEventsReachTheHostsListenersInOrder)
{
    GainTest::Record::Get().Reset();
    StandIn::AUHost host;
    ASSERT_EQ(host.Open(GainTest::Description(kAudioUnitType_Effect), GainTest::Factory), noErr);
    ASSERT_EQ(host.ListenToParameter(GainTest::kGain), noErr);
    // Sets a value that differs from the constructor's 1.0, so the 0.4 seen later must be the
    // current one.
    ASSERT_EQ(host.SetParameter(GainTest::kGain, 0.4f), noErr);

    AudioUnit unit = host.GetUnit();
    for (AudioUnitEventType type : {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_ParameterValueChange,
                                    kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_EndParameterChangeGesture})
    {
        const AudioUnitEvent event = ParameterEvent(type, unit, GainTest::kGain);
        // A null sending listener and object leave nobody out, so the host hears its own
        // parameter's events.
        ASSERT_EQ(AUEventListenerNotify(nullptr, nullptr, &event), noErr);
    }
    // Another parameter's event is not heard.
    const AudioUnitEvent other = ParameterEvent(kAudioUnitEvent_ParameterValueChange, unit, 7);
    ASSERT_EQ(AUEventListenerNotify(nullptr, nullptr, &other), noErr);

    const auto events = host.TakeParameterEvents();
    // Four means that neither SetParameter nor the event for parameter 7 added an entry.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(events[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(events[1].value, 0.4f); // the parameter's current value
    EXPECT_EQ(events[2].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(events[3].type, kAudioUnitEvent_EndParameterChangeGesture);
    for (const auto& event : events)
        EXPECT_EQ(event.id, GainTest::kGain);
}

TEST(AUEventListenerTest, TheSenderDoesNotHearItselfAndRemovedTypesAreNotHeard)
{
    // The unit is a made-up handle that serves only to match events with registrations.
    auto* unit = reinterpret_cast<AudioUnit>(0x1000);
    Heard first;
    Heard second;
    AUEventListenerRef a = nullptr;
    AUEventListenerRef b = nullptr;
    ASSERT_EQ(AUEventListenerCreate(Listen, &first, nullptr, nullptr, 0, 0, &a), noErr);
    ASSERT_EQ(AUEventListenerCreate(Listen, &second, nullptr, nullptr, 0, 0, &b), noErr);
    const AudioUnitEvent begin = ParameterEvent(kAudioUnitEvent_BeginParameterChangeGesture, unit, 3);
    const AudioUnitEvent end = ParameterEvent(kAudioUnitEvent_EndParameterChangeGesture, unit, 3);
    int object = 0;
    ASSERT_EQ(AUEventListenerAddEventType(a, nullptr, &begin), noErr);
    // Registering with &object ties b to that object, so an event sent in the object's name skips
    // b but still reaches a.
    ASSERT_EQ(AUEventListenerAddEventType(b, &object, &begin), noErr);
    ASSERT_EQ(AUEventListenerAddEventType(b, nullptr, &end), noErr);

    ASSERT_EQ(AUEventListenerNotify(a, nullptr, &begin), noErr);       // b only
    ASSERT_EQ(AUEventListenerNotify(nullptr, &object, &begin), noErr); // a only
    ASSERT_EQ(AUEventListenerRemoveEventType(b, nullptr, &end), noErr);
    // The registration is already gone, so removing it a second time is an error.
    EXPECT_EQ(AUEventListenerRemoveEventType(b, nullptr, &end), kAudio_ParamError);
    ASSERT_EQ(AUEventListenerNotify(nullptr, nullptr, &end), noErr); // nobody
    // Each listener heard one begin event: b from the first notification, a from the second.
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 1u);

    CFRunLoopRef loop = reinterpret_cast<CFRunLoopRef>(0x10);
    AUEventListenerRef refused = nullptr;
    // A listener that asks for a run loop is refused, so there is nothing to dispose of for it.
    EXPECT_EQ(AUEventListenerCreate(Listen, &first, loop, nullptr, 0, 0, &refused), kAudio_ParamError);
    EXPECT_EQ(AUListenerDispose(a), noErr);
    EXPECT_EQ(AUListenerDispose(b), noErr);
}

} // namespace

/*
 * Checks how units are opened, called and closed through the factory and through the older
 * component entry. Most cases run both ways and compare the shared record with the counts of live
 * instances, so a leak or a missed destructor shows up as a difference. Others look at constructor
 * overlap, at exceptions turned into status codes and at which selectors each lookup answers.
 */
#include "platform/audiounit/sdk/au_plugin_dispatch.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/audiounit/component_parameters.h"
#include "platform/audiounit/host/au_host.h"
#include "platform/audiounit/sdk/stand_in.h"
#include "tests/platform/audiounit/gain_unit_support.h"

namespace {

using GainTest::Failure;
using GainTest::Record;

class AUPluginDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override { Record::Get().Reset(); }
    void TearDown() override { Record::Get().Reset(); }
};

TEST_F(AUPluginDispatchTest, OpensAndClosesThroughTheFactoryRecordAndThroughTheOlderEntry)
{
    // Taken as a baseline, so the later checks measure only what this test opens.
    const long records = StandIn::AudioUnitSDK::GetInstanceRecordCount();
    for (bool entry : {false, true})
    {
        SCOPED_TRACE(entry ? "entry" : "factory");
        Record::Get().Reset();
        StandIn::AUHost host;
        const AudioComponentDescription description = GainTest::Description(kAudioUnitType_MusicEffect);
        ASSERT_EQ(entry ? host.OpenEntry(description, GainTest::Entry) : host.Open(description, GainTest::Factory),
                  noErr);
        EXPECT_EQ(Record::Get().constructed, 1);
        // Opening through the factory holds one instance record until Close, while the older entry
        // uses none.
        EXPECT_EQ(StandIn::AudioUnitSDK::GetInstanceRecordCount(), records + (entry ? 0 : 1));

        // The instance answers through the same handle either way.
        AudioUnitParameterValue gain = 0;
        EXPECT_EQ(host.GetParameter(GainTest::kGain, gain), noErr);
        EXPECT_EQ(gain, 1.0f);
        EXPECT_EQ(host.SendMIDI(0x90, 60, 100), noErr);

        EXPECT_EQ(host.Close(), noErr);
        EXPECT_EQ(Record::Get().destroyed, 1);
        EXPECT_EQ(StandIn::AudioUnitSDK::GetInstanceRecordCount(), records);
    }
}

TEST_F(AUPluginDispatchTest, TheOlderEntryAnswersTheVersionSelectorAndRefusesCallsWithoutAnInstance)
{
    auto version = AUSDK::PackComponentParameters(kComponentVersionSelect);
    // Even the version selector needs a unit, so a null one gives a parameter error.
    EXPECT_EQ(GainTest::Entry(version.Get(), nullptr), kAudio_ParamError);

    StandIn::AUHost host;
    ASSERT_EQ(host.OpenEntry(GainTest::Description(kAudioUnitType_Effect), GainTest::Entry), noErr);
    // The instance's storage holds the unit, which Entry expects as its second argument.
    auto* unit = reinterpret_cast<GainTest::GainUnit*>(GetComponentInstanceStorage(host.GetUnit()));
    ASSERT_NE(unit, nullptr);
    // This value comes straight from GainUnit::Version, so a positive result here is an answer and
    // not an error.
    EXPECT_EQ(GainTest::Entry(version.Get(), unit), 0x00010203);
    auto unknown = AUSDK::PackComponentParameters(SInt16{0x0200});
    EXPECT_EQ(GainTest::Entry(unknown.Get(), unit), badComponentSelector);
}

// One thread opens through the factory and the other through the older entry, so the constructors
// stay apart only if both ways share one lock.
TEST_F(AUPluginDispatchTest, TwoThreadsOpeningAtOnceNeverRunTwoConstructorsTogether)
{
    const AudioComponentDescription description = GainTest::Description(kAudioUnitType_Effect);
    AudioComponent factory = AudioComponentRegister(&description, nullptr, 1, GainTest::Factory);
    AudioComponent entry = StandIn::AudioToolbox::RegisterComponentEntry(&description, 1, GainTest::Entry);
    std::atomic<int> ready{0};
    const auto opener = [&](AudioComponent component) {
        ++ready;
        // Each thread spins until the other has arrived, so that their loops start together and
        // have a chance to overlap.
        while (ready < 2)
        {
        }
        for (int i = 0; i < 200; ++i)
        {
            AudioComponentInstance instance = nullptr;
            if (AudioComponentInstanceNew(component, &instance) == noErr)
                AudioComponentInstanceDispose(instance);
        }
    };
    std::thread first(opener, factory);
    std::thread second(opener, entry);
    first.join();
    second.join();
    // Two threads with 200 opens each give 400, which also shows that no open failed inside the
    // threads.
    EXPECT_EQ(Record::Get().constructed, 400);
    EXPECT_EQ(Record::Get().maxConstructing, 1);
}

TEST_F(AUPluginDispatchTest, WhatAConstructorThrowsFailsTheOpenWithItsStatusAndFreesTheRecord)
{
    // A thrown OSStatus or AUException keeps its own code, std::bad_alloc becomes the memory
    // error, and the std::runtime_error becomes -1.
    const struct
    {
        Failure failure;
        OSStatus status;
    } cases[] = {
        {Failure::Status, kAudioUnitErr_InvalidElement},
        {Failure::SDKException, kAudioUnitErr_FormatNotSupported},
        {Failure::BadAlloc, kAudio_MemFullError},
        {Failure::Other, -1},
        {Failure::PostConstructor, kAudioUnitErr_FailedInitialization},
    };
    const long records = StandIn::AudioUnitSDK::GetInstanceRecordCount();
    const long instances = StandIn::AudioToolbox::GetOpenInstanceCount();
    for (const auto& c : cases)
        for (bool entry : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(c.failure) << (entry ? " entry" : " factory"));
            Record::Get().Reset();
            // Set after Reset, which would put the failure back to None.
            Record::Get().failure = c.failure;
            StandIn::AUHost host;
            const AudioComponentDescription description = GainTest::Description(kAudioUnitType_Effect);
            EXPECT_EQ(entry ? host.OpenEntry(description, GainTest::Entry) : host.Open(description, GainTest::Factory),
                      c.status);
            EXPECT_EQ(host.GetUnit(), nullptr);
            EXPECT_EQ(StandIn::AudioUnitSDK::GetInstanceRecordCount(), records);
            EXPECT_EQ(StandIn::AudioToolbox::GetOpenInstanceCount(), instances);
            // A unit whose constructor ran is destroyed again.
            EXPECT_EQ(Record::Get().destroyed, Record::Get().constructed);
        }
}

TEST_F(AUPluginDispatchTest, EachFlavourAnswersItsOwnSelectors)
{
    // Each row says which lookups must know the selector. A row of three false values must be
    // unknown to all of them.
    const struct
    {
        SInt16 selector;
        bool effect, midiEffect, instrument;
    } cases[] = {
        {kAudioUnitInitializeSelect, true, true, true},
        {kAudioUnitRenderSelect, true, true, true},
        {kAudioUnitRemovePropertyListenerWithUserDataSelect, true, true, true},
        {8, false, false, false},
        {12, false, false, false},
        {19, false, false, false},
        {kMusicDeviceMIDIEventSelect, false, true, true},
        {kMusicDeviceSysExSelect, false, true, true},
        {kMusicDevicePrepareInstrumentSelect, false, false, true},
        {kMusicDeviceStartNoteSelect, false, false, true},
        {kMusicDeviceStopNoteSelect, false, false, true},
        {0x0107, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.selector);
        // A null result means that the flavour doesn't implement the selector.
        EXPECT_EQ(AUBaseLookup::Lookup(c.selector) != nullptr, c.effect);
        EXPECT_EQ(AUMIDILookup::Lookup(c.selector) != nullptr, c.midiEffect);
        EXPECT_EQ(AUMusicLookup::Lookup(c.selector) != nullptr, c.instrument);
    }

    // Through the toolbox: an effect has no MIDI call; a MIDI processor does.
    StandIn::AUHost effect;
    ASSERT_EQ(effect.Open(GainTest::Description(kAudioUnitType_Effect), GainTest::Factory), noErr);
    EXPECT_EQ(effect.SendMIDI(0x90, 60, 100), badComponentSelector);
    StandIn::AUHost processor;
    ASSERT_EQ(processor.Open(GainTest::Description(kAudioUnitType_MIDIProcessor), GainTest::Factory), noErr);
    // Factory gives a MIDI processor the same lookup as a music effect, so this call reaches the
    // unit.
    EXPECT_EQ(processor.SendMIDI(0x90, 60, 100), noErr);
}

} // namespace

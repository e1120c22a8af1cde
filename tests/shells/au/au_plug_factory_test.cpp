/*
 * Checks the two ways a host can open a unit: asking a factory for an instance record, and sending
 * component calls to the older entry. Both templates are instantiated with an empty unit class and
 * a gate function that decides whether opening is allowed. The unit counts its constructions and
 * the gate counts its questions. These counters are static, so the fixture resets them before each
 * test, and they show how far a request got before it was answered or refused.
 */
#include "shells/au/au_plug_factory.h"

#include <gtest/gtest.h>

#include "platform/audiounit/component_parameters.h"
#include "platform/audiounit/host/au_host.h"
#include "platform/audiounit/sdk/au_midi_effect_base.h"
#include "platform/audiounit/sdk/stand_in.h"
#include "platform/audiounit/stand_in.h"
#include "platform/objc/stand_in.h"

namespace {

using namespace OrrinExt::AUPlugin;

class FlavourUnit : public AUMIDIEffectBase
{
public:
    // Runs only when an instance is really opened; making a record alone leaves the counter as it
    // was.
    explicit FlavourUnit(AudioComponentInstance instance) : AUMIDIEffectBase(instance) { ++constructed; }
    static inline int constructed = 0;
};

// The package gate as the player gives it: counts how often it was asked
// (each refusal shows the message once).
struct Gate
{
    static inline bool loaded = true;
    static inline int asked = 0;
    static bool Check()
    {
        // Counted before the answer is given, so refusals are included.
        ++asked;
        return loaded;
    }
};

// Has the plain function signature that AUHost::Open takes, with no room for context, which is why
// the gate's state is static.
AudioComponentPlugInInterface* Factory(const AudioComponentDescription* description)
{
    return CreateInstanceRecord<FlavourUnit>(description, Gate::Check);
}

OSStatus Entry(ComponentParameters* parameters, FlavourUnit* unit)
{
    return DispatchComponentCall<FlavourUnit>(parameters, unit, Gate::Check);
}

AudioComponentDescription Description(OSType type)
{
    return {type, MakeFourCharCode("flav"), MakeFourCharCode("Test"), 0, 0};
}

class AUPlugFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A test that leaves the gate refusing would otherwise make the next one fail.
        Gate::loaded = true;
        Gate::asked = 0;
        FlavourUnit::constructed = 0;
    }
};

TEST_F(AUPlugFactoryTest, EachComponentTypeAnswersItsFlavoursSelectors)
{
    constexpr SInt16 kMIDIEvent = 0x0101;
    constexpr SInt16 kSysEx = 0x0102;
    constexpr SInt16 kStartNote = 0x0105;
    const struct
    {
        OSType type;
        EAUFlavour flavour;
        // midi covers both the event and the system exclusive selector; notes covers starting a
        // note, which only the instrument row expects.
        bool midi, notes;
    } cases[] = {
        {kAudioUnitType_MusicEffect, EAUFlavour::kMIDIEffect, true, false},
        {kAudioUnitType_MIDIProcessor, EAUFlavour::kMIDIEffect, true, false},
        {kAudioUnitType_MusicDevice, EAUFlavour::kInstrument, true, true},
        {kAudioUnitType_Effect, EAUFlavour::kEffect, false, false},
        {MakeFourCharCode("aumx"), EAUFlavour::kEffect, false, false},
    };
    // Taken as a baseline, so the later check sees only records this loop failed to free.
    const long records = StandIn::AudioUnitSDK::GetInstanceRecordCount();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(GetFlavour(c.type), c.flavour);
        const AudioComponentDescription description = Description(c.type);
        AudioComponentPlugInInterface* record = Factory(&description);
        ASSERT_NE(record, nullptr);
        // Compares function pointers: units of one flavour share one lookup function.
        EXPECT_EQ(record->Lookup, GetFlavourLookup(c.flavour));
        EXPECT_NE(record->Lookup(kAudioUnitInitializeSelect), nullptr);
        EXPECT_NE(record->Lookup(kAudioUnitRenderSelect), nullptr);
        EXPECT_EQ(record->Lookup(kMIDIEvent) != nullptr, c.midi);
        EXPECT_EQ(record->Lookup(kSysEx) != nullptr, c.midi);
        EXPECT_EQ(record->Lookup(kStartNote) != nullptr, c.notes);
        EXPECT_EQ(record->Lookup(8), nullptr);
        EXPECT_EQ(record->Lookup(0x0200), nullptr);
        // No host opened this record, so nobody else frees it; without this the count below would
        // be five too high.
        AudioComponentPlugInInstance::Free(reinterpret_cast<AudioComponentPlugInInstance*>(record));
    }
    EXPECT_EQ(StandIn::AudioUnitSDK::GetInstanceRecordCount(), records);
    EXPECT_EQ(FlavourUnit::constructed, 0);

    // Opened by a host, an instrument takes notes and an effect no MIDI.
    StandIn::AUHost instrument;
    ASSERT_EQ(instrument.Open(Description(kAudioUnitType_MusicDevice), Factory), noErr);
    EXPECT_EQ(instrument.SendMIDI(0x90, 60, 100), noErr);
    StandIn::AUHost effect;
    ASSERT_EQ(effect.Open(Description(kAudioUnitType_Effect), Factory), noErr);
    // The effect's lookup has no MIDI selector, so the call fails before reaching the unit.
    EXPECT_EQ(effect.SendMIDI(0x90, 60, 100), badComponentSelector);
    EXPECT_EQ(FlavourUnit::constructed, 2);
}

TEST_F(AUPlugFactoryTest, ABadPackageRefusesEveryRecordAndANullDescriptionNeverAsks)
{
    EXPECT_EQ(Factory(nullptr), nullptr);
    EXPECT_EQ(Gate::asked, 0);

    Gate::loaded = false;
    const AudioComponentDescription description = Description(kAudioUnitType_Effect);
    EXPECT_EQ(Factory(&description), nullptr);
    EXPECT_EQ(Factory(&description), nullptr);
    // Two requests, two questions: a refusal is not remembered, and the gate is asked afresh each
    // time.
    EXPECT_EQ(Gate::asked, 2);

    StandIn::AUHost host;
    EXPECT_NE(host.Open(description, Factory), noErr);
    EXPECT_EQ(Gate::asked, 3);
    EXPECT_EQ(FlavourUnit::constructed, 0);
}

TEST_F(AUPlugFactoryTest, TheOlderEntryRefusesToOpenWithABadPackageAndRunsEveryCallInAPool)
{
    const long pushes = StandIn::ObjC::GetAutoreleasePoolPushCount();
    const long pops = StandIn::ObjC::GetAutoreleasePoolPopCount();

    Gate::loaded = false;
    // The instance passed is null, which does no harm here because the gate refuses before a unit
    // is constructed.
    auto open = AUSDK::PackComponentParameters(kComponentOpenSelect, reinterpret_cast<long>(nullptr));
    EXPECT_EQ(Entry(open.Get(), nullptr), -1);
    EXPECT_EQ(FlavourUnit::constructed, 0);
    // Calls other than open do not ask the gate.
    auto version = AUSDK::PackComponentParameters(kComponentVersionSelect);
    EXPECT_EQ(Entry(version.Get(), nullptr), kAudio_ParamError);
    EXPECT_EQ(Gate::asked, 1);
    // One pool for the refused open and one for the failed version call: early returns must pop
    // theirs too.
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPushCount() - pushes, 2);
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPopCount() - pops, 2);

    Gate::loaded = true;
    StandIn::AUHost host;
    ASSERT_EQ(host.OpenEntry(Description(kAudioUnitType_MusicEffect), Entry), noErr);
    EXPECT_EQ(FlavourUnit::constructed, 1);
    EXPECT_EQ(host.Initialize(), noErr);
    EXPECT_EQ(host.SendMIDI(0x90, 60, 100), noErr);
    EXPECT_EQ(host.Close(), noErr);
    EXPECT_EQ(StandIn::ObjC::GetAutoreleasePoolPushCount() - StandIn::ObjC::GetAutoreleasePoolPopCount(),
              pushes - pops);
    // Two pushes came from the calls above; open, initialize, MIDI and close add at least one
    // each, which makes six.
    EXPECT_GE(StandIn::ObjC::GetAutoreleasePoolPushCount() - pushes, 6);
}

} // namespace

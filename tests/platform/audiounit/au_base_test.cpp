/*
 * Drives a small gain unit as a host would, partly through a host helper and partly through the
 * AudioUnit C functions, and compares status codes, samples, notifications and stored state. The
 * fixture opens the unit for each test, and Prepare brings it to the point where it can render.
 * Formats and the maximum frame count must be set before initialization, because the unit refuses
 * them afterwards. What the unit sees during rendering lands in one Record shared by the whole
 * process, so it is reset around each fixture test. The last test calls a unit object directly,
 * without a host.
 */
#include "platform/audiounit/sdk/au_base.h"

#include <gtest/gtest.h>

#include "platform/audiounit/host/au_host.h"
#include "platform/audiounit/stream_description.h"
#include "platform/corefoundation/cf_data.h"
#include "platform/corefoundation/cf_number.h"
#include "tests/platform/audiounit/gain_unit_support.h"
#include "tests/support/allocation_counter.h"

namespace {

using GainTest::Record;
using Host = StandIn::AUHost;

class AUBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Record::Get().Reset();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a unit
        // that did not open.
        ASSERT_EQ(host.Open(GainTest::Description(kAudioUnitType_MusicEffect), GainTest::Factory), noErr);
    }
    void TearDown() override
    {
        host.Close();
        Record::Get().Reset();
    }

    // Sets both formats and the frame limit before Initialize, since they are locked after it. The
    // right channel is the negated left one, so swapped or mixed channels show in the output. A
    // failed ASSERT returns from this helper only, with the test already marked as failed.
    void Prepare(bool interleaved, UInt32 maxFrames = 256)
    {
        ASSERT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 2, interleaved), noErr);
        ASSERT_EQ(host.SetFormat(kAudioUnitScope_Output, 0, 48000, 2, interleaved), noErr);
        ASSERT_EQ(host.SetMaximumFramesPerSlice(maxFrames), noErr);
        ASSERT_EQ(host.SetInput(0, {{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}}), noErr);
        ASSERT_EQ(host.Initialize(), noErr);
    }

    Host host;
};

TEST_F(AUBaseTest, RendersInputPulledThroughTheHostsCallbackWithNotificationsBeforeAndAfter)
{
    for (bool interleaved : {false, true})
        for (bool intoUnitBuffers : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "interleaved " << interleaved << ", unit buffers " << intoUnitBuffers);
            // The previous round left the unit initialized, where a new format would be refused,
            // so each combination starts from a newly opened unit.
            host.Close();
            ASSERT_EQ(host.Open(GainTest::Description(kAudioUnitType_MusicEffect), GainTest::Factory), noErr);
            Prepare(interleaved);
            ASSERT_EQ(host.SetParameter(GainTest::kGain, 0.5f), noErr);
            ASSERT_EQ(host.InstallRenderNotify(), noErr);

            // The last argument chooses whose buffers receive the result, the host's or the unit's
            // own. Samples 1 to 4 at gain 0.5 must come out the same either way, and in both
            // sample layouts.
            ASSERT_EQ(host.Render(4, 1000.0, 0, intoUnitBuffers), noErr);
            const std::vector<std::vector<Float32>> expected = {{0.5f, 1, 1.5f, 2}, {-0.5f, -1, -1.5f, -2}};
            EXPECT_EQ(host.GetOutput(), expected);
            EXPECT_EQ(host.GetInputPullCount(0), 1);

            const auto notifications = host.TakeRenderNotifications();
            // Exactly one call before and one after the render are expected, both with the bus,
            // frame count and sample time of the render itself.
            ASSERT_EQ(notifications.size(), 2u);
            EXPECT_EQ(notifications[0].flags, kAudioUnitRenderAction_PreRender);
            EXPECT_EQ(notifications[1].flags, kAudioUnitRenderAction_PostRender);
            for (const auto& notification : notifications)
            {
                EXPECT_EQ(notification.bus, 0u);
                EXPECT_EQ(notification.frames, 4u);
                EXPECT_EQ(notification.sampleTime, 1000.0);
            }
        }
}

// A host that feeds every block anew holds one block's input, not all of
// them: what each new input brings, the one before gives back.
TEST_F(AUBaseTest, EachNewInputReplacesTheOneBefore)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocations are counted in the sanitizer builds";
    Prepare(false);
    const std::vector<std::vector<Float32>> block = {{1, 2, 3, 4}, {-1, -2, -3, -4}};
    ASSERT_EQ(host.SetInput(0, block), noErr);
    // One render before counting starts lets buffers that are allocated once and then kept stay
    // out of the balance.
    ASSERT_EQ(host.Render(4, 0.0), noErr);
    Orrin::Testing::CAllocationCount count;
    for (int b = 1; b <= 100; ++b)
    {
        ASSERT_EQ(host.SetInput(0, block), noErr);
        ASSERT_EQ(host.Render(4, 4.0 * b), noErr);
    }
    // Counting stops before the checks, so that memory used by the test framework for them is not
    // included.
    count.Stop();
    // Equal numbers mean that the hundred rounds together kept nothing: an input that stayed
    // allocated would leave more allocations than frees.
    EXPECT_EQ(count.GetAllocations(), count.GetFrees());
    // The one render before counting and the hundred counted ones each pull the input once.
    EXPECT_EQ(host.GetInputPullCount(0), 101);
}

TEST_F(AUBaseTest, RefusesMoreFramesThanTheMaximumPerSliceBeforeRendering)
{
    Prepare(false, 64);
    ASSERT_EQ(host.InstallRenderNotify(), noErr);
    // The limit is inclusive: 65 frames fail against a maximum of 64, and 64 pass. The refusal
    // comes before the notifications, the input pull and the unit's own render call, so a host
    // sees no half-finished block.
    EXPECT_EQ(host.Render(65, 0.0), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(Record::Get().renderBusCalls, 0);
    EXPECT_EQ(host.GetInputPullCount(0), 0);
    EXPECT_TRUE(host.TakeRenderNotifications().empty());
    EXPECT_EQ(host.Render(64, 0.0), noErr);
    EXPECT_EQ(Record::Get().renderBusCalls, 1);
}

TEST_F(AUBaseTest, RefusesRendersItCannotServe)
{
    // Not initialized yet.
    EXPECT_EQ(host.Render(4, 0.0), kAudioUnitErr_Uninitialized);
    Prepare(false);
    // A bus the unit lacks.
    EXPECT_EQ(host.Render(4, 0.0, 1), kAudioUnitErr_InvalidElement);

    // Host buffers too short for the frames, or shaped for another format.
    std::vector<Float32> left(4), right(4);
    // AudioBufferList is declared with a single trailing buffer, and longer lists continue past
    // it. This struct provides the same layout with room for two, one mono buffer per channel. The
    // right one first claims 12 bytes, which is three frames where four are asked for.
    struct
    {
        UInt32 count;
        AudioBuffer buffers[2];
    } list{2, {{1, 4 * sizeof(Float32), left.data()}, {1, 3 * sizeof(Float32), right.data()}}};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp timeStamp{};
    timeStamp.mFlags = kAudioTimeStampSampleTimeValid;
    auto* bufferList = reinterpret_cast<AudioBufferList*>(&list);
    EXPECT_EQ(AudioUnitRender(host.GetUnit(), &flags, &timeStamp, 0, 4, bufferList), kAudio_ParamError);
    list.buffers[1].mDataByteSize = 4 * sizeof(Float32);
    // The byte size is now right, but two channels in one buffer do not fit the non-interleaved
    // format, which wants one channel in each.
    list.buffers[1].mNumberChannels = 2;
    EXPECT_EQ(AudioUnitRender(host.GetUnit(), &flags, &timeStamp, 0, 4, bufferList), kAudio_ParamError);
    list.buffers[1].mNumberChannels = 1;
    EXPECT_EQ(AudioUnitRender(host.GetUnit(), &flags, &timeStamp, 0, 4, bufferList), noErr);
    // The gain was never set in this test, so the fourth input sample of the right channel passes
    // through unchanged.
    EXPECT_EQ(right[3], -4.0f);
}

TEST_F(AUBaseTest, FormatsAndMaximumFramesChangeOnlyWhileUninitialized)
{
    ASSERT_EQ(host.ListenToProperty(kAudioUnitProperty_StreamFormat), noErr);
    ASSERT_EQ(host.ListenToProperty(kAudioUnitProperty_MaximumFramesPerSlice), noErr);
    EXPECT_EQ(host.SetFormat(kAudioUnitScope_Output, 0, 96000, 1, false), noErr);
    EXPECT_EQ(host.SetMaximumFramesPerSlice(512), noErr);
    EXPECT_EQ(host.SetFormat(kAudioUnitScope_Output, 1, 96000, 1, false), kAudioUnitErr_InvalidElement);

    AudioStreamBasicDescription odd = AUSDK::MakeFloat32Format(48000, 2, true);
    // A 32-bit float format relabelled as 16 bits no longer agrees with its own frame size, so the
    // unit must reject it instead of reading samples at the wrong width.
    odd.mBitsPerChannel = 16;
    EXPECT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &odd,
                                   sizeof(odd)),
              kAudioUnitErr_FormatNotSupported);

    const auto changes = host.TakePropertyChanges();
    // Five requests were made, but only the two accepted changes are announced; a refused bus or
    // format must not reach the listeners.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].id, kAudioUnitProperty_StreamFormat);
    EXPECT_EQ(changes[0].scope, kAudioUnitScope_Output);
    EXPECT_EQ(changes[1].id, kAudioUnitProperty_MaximumFramesPerSlice);

    ASSERT_EQ(host.Initialize(), noErr);
    // The two settings are refused with different codes once the unit is initialized: a format as
    // not writable, the frame limit as already initialized.
    EXPECT_EQ(host.SetFormat(kAudioUnitScope_Output, 0, 44100, 2, false), kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(host.SetMaximumFramesPerSlice(4096), kAudioUnitErr_Initialized);
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof(format);
    ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   &format, &size),
              noErr);
    // The refused 44100 Hz stereo request left the earlier mono format at 96000 Hz in place.
    EXPECT_EQ(format.mSampleRate, 96000);
    EXPECT_EQ(format.mChannelsPerFrame, 1u);
    ASSERT_EQ(host.Uninitialize(), noErr);
    EXPECT_EQ(host.SetMaximumFramesPerSlice(4096), noErr);
}

TEST_F(AUBaseTest, ParametersAreSetAndReadThroughTheToolboxFunctions)
{
    EXPECT_EQ(host.SetParameter(GainTest::kGain, 0.25f), noErr);
    AudioUnitParameterValue value = 0;
    EXPECT_EQ(host.GetParameter(GainTest::kGain, value), noErr);
    EXPECT_EQ(value, 0.25f);
    // An unknown parameter, element and scope each have their own status code, so a caller can
    // tell which part of the address was wrong.
    EXPECT_EQ(host.SetParameter(1, 0.5f), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(host.GetParameter(GainTest::kGain, value, kAudioUnitScope_Global, 1), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(host.GetParameter(GainTest::kGain, value, 9), kAudioUnitErr_InvalidScope);

    // There is room for two identifiers, but the size written back must shrink to one, since the
    // unit has a single parameter.
    AudioUnitParameterID ids[2] = {99, 99};
    UInt32 size = sizeof(ids);
    EXPECT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids,
                                   &size),
              noErr);
    EXPECT_EQ(size, sizeof(AudioUnitParameterID));
    EXPECT_EQ(ids[0], GainTest::kGain);
    AudioUnitParameterInfo info;
    size = sizeof(info);
    EXPECT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                   GainTest::kGain, &info, &size),
              noErr);
    EXPECT_STREQ(info.name, "Gain");
    EXPECT_EQ(info.maxValue, 2.0f);
}

// Every event of a call is checked before the first is taken.
TEST_F(AUBaseTest, AScheduleCallWithARefusedEventChangesNothing)
{
    // Builds an event that sets the value at once. Its 0.25 differs from the gain of 1 set before
    // each attempt, so an event that was applied too early is visible.
    const auto immediate = [](AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element) {
        AudioUnitParameterEvent event{};
        event.scope = scope;
        event.element = element;
        event.parameter = id;
        event.eventType = kParameterEvent_Immediate;
        event.eventValues.immediate.value = 0.25f;
        return event;
    };
    AudioUnitParameterEvent ramp = immediate(GainTest::kGain, kAudioUnitScope_Global, 0);
    ramp.eventType = kParameterEvent_Ramped;
    // Runs from 1 down to 0 over 512 frames, starting at offset 0. The event is well formed and is
    // refused only because the unit does not support ramps.
    ramp.eventValues.ramp = {0, 512, 1.0f, 0.0f};
    AudioUnitParameterEvent unknownType = immediate(GainTest::kGain, kAudioUnitScope_Global, 0);
    unknownType.eventType = 7;

    struct Case
    {
        const char* what;
        AudioUnitParameterEvent refused;
        OSStatus status;
    };
    const Case cases[] = {
        {"unknown parameter", immediate(1, kAudioUnitScope_Global, 0), kAudioUnitErr_InvalidParameter},
        {"unknown element", immediate(GainTest::kGain, kAudioUnitScope_Global, 3), kAudioUnitErr_InvalidElement},
        {"ramp, which this unit does not take", ramp, kAudio_UnimplementedError},
        {"unknown event type", unknownType, kAudio_ParamError},
    };
    ASSERT_EQ(host.SetParameter(GainTest::kGain, 1.0f), noErr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The valid event comes first on purpose. Applying events while checking them would
        // already have set the gain to 0.25 when the second one is refused.
        const AudioUnitParameterEvent events[] = {immediate(GainTest::kGain, kAudioUnitScope_Global, 0), c.refused};
        EXPECT_EQ(AudioUnitScheduleParameters(host.GetUnit(), events, 2), c.status);
        AudioUnitParameterValue value = 0;
        ASSERT_EQ(host.GetParameter(GainTest::kGain, value), noErr);
        EXPECT_EQ(value, 1.0f);
    }
    // The same event is accepted when sent alone, which proves that the refusals above came from
    // its companion.
    const AudioUnitParameterEvent accepted = immediate(GainTest::kGain, kAudioUnitScope_Global, 0);
    EXPECT_EQ(AudioUnitScheduleParameters(host.GetUnit(), &accepted, 1), noErr);
    AudioUnitParameterValue value = 0;
    ASSERT_EQ(host.GetParameter(GainTest::kGain, value), noErr);
    EXPECT_EQ(value, 0.25f);
}

TEST_F(AUBaseTest, PropertyListenersHearChangesUntilRemoved)
{
    ASSERT_EQ(host.ListenToProperty(kAudioUnitProperty_BypassEffect), noErr);
    UInt32 on = 1;
    ASSERT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on,
                                   sizeof(on)),
              noErr);
    // Setting the same value again changes nothing and is not announced.
    ASSERT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on,
                                   sizeof(on)),
              noErr);
    auto changes = host.TakePropertyChanges();
    // The first call changed the value and the second did not, so one notification remains.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].id, kAudioUnitProperty_BypassEffect);

    UInt32 value = 0;
    UInt32 size = sizeof(value);
    ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0,
                                   &value, &size),
              noErr);
    EXPECT_EQ(value, 1u);

    AudioUnitPropertyListenerProc proc = [](void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope,
                                            AudioUnitElement) { ++*static_cast<int*>(refCon); };
    int first = 0;
    int second = 0;
    ASSERT_EQ(AudioUnitAddPropertyListener(host.GetUnit(), kAudioUnitProperty_BypassEffect, proc, &first), noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(host.GetUnit(), kAudioUnitProperty_BypassEffect, proc, &second), noErr);
    // Both registrations share one function and differ only in their user data, so removal has to
    // match on both or it would take away the second listener too.
    ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(host.GetUnit(), kAudioUnitProperty_BypassEffect, proc,
                                                          &first),
              noErr);
    UInt32 off = 0;
    // Switching to off is a real change, which is needed here because setting the current value
    // again is not announced.
    ASSERT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &off,
                                   sizeof(off)),
              noErr);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The host's own listener is still registered and hears this change as well; taking the
    // earlier changes emptied its list.
    EXPECT_EQ(host.TakePropertyChanges().size(), 1u);
}

CFTypeRef Value(CFPropertyListRef state, const char* key)
{
    // The dictionary keeps ownership of the returned value, so callers must not release it, nor
    // use it after releasing the state unless they retain it.
    return CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFStringMakeConstantString(key));
}

SInt32 NumberOf(CFPropertyListRef state, const char* key)
{
    SInt32 value = 0;
    // CFNumberGetValue returns false when the conversion loses information, so a number too large
    // for 32 bits fails here instead of being cut short.
    EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(Value(state, key)), kCFNumberSInt32Type, &value)) << key;
    return value;
}

TEST_F(AUBaseTest, ClassInfoCarriesTheStandardKeysAndRestoresParameterValues)
{
    ASSERT_EQ(host.SetParameter(GainTest::kGain, 0.75f), noErr);
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(host.SaveState(state), noErr);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(CFGetTypeID(state), CFDictionaryGetTypeID());
    EXPECT_EQ(NumberOf(state, "version"), 0x00010203);
    // Four-character codes are stored as signed 32-bit numbers, so they are cast back to the
    // unsigned OSType before comparing.
    EXPECT_EQ(static_cast<OSType>(NumberOf(state, "type")), kAudioUnitType_MusicEffect);
    EXPECT_EQ(static_cast<OSType>(NumberOf(state, "subtype")), GainTest::kSubtype);
    EXPECT_EQ(static_cast<OSType>(NumberOf(state, "manufacturer")), GainTest::kManufacturer);
    EXPECT_EQ(CFGetTypeID(Value(state, "data")), CFDataGetTypeID());
    EXPECT_TRUE(CFEqual(Value(state, "name"), CFSTR("Untitled")));

    // Moving the gain away from the saved 0.75 makes the restore observable, because otherwise a
    // restore that did nothing would pass.
    ASSERT_EQ(host.SetParameter(GainTest::kGain, 0.1f), noErr);
    ASSERT_EQ(host.ListenToProperty(kAudioUnitProperty_PresentPreset), noErr);
    EXPECT_EQ(host.RestoreState(state), noErr);
    AudioUnitParameterValue gain = 0;
    EXPECT_EQ(host.GetParameter(GainTest::kGain, gain), noErr);
    EXPECT_EQ(gain, 0.75f);
    // Restoring a state also changes the current preset, which listeners hear once.
    EXPECT_EQ(host.TakePropertyChanges().size(), 1u);
    // SaveState hands the dictionary to the caller, who has to release it.
    CFRelease(state);
}

TEST_F(AUBaseTest, ClassInfoOfAnotherComponentOrWithDamagedDataChangesNothing)
{
    CFPropertyListRef saved = nullptr;
    ASSERT_EQ(host.SaveState(saved), noErr);
    // The saved state carries the gain from before this line, so any part of a refused state that
    // is applied would move the gain away from 0.3.
    ASSERT_EQ(host.SetParameter(GainTest::kGain, 0.3f), noErr);

    // Copies the six keys of the saved state and then replaces one, so each state is wrong in a
    // single place. The type callbacks retain the values, which lets one number serve in two
    // copies. The caller releases the returned dictionary.
    const auto copyWith = [&](const char* key, CFTypeRef value) {
        CFMutableDictionaryRef copy = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
        for (const char* name : {"version", "type", "subtype", "manufacturer", "data", "name"})
            CFDictionarySetValue(copy, CFStringMakeConstantString(name), Value(saved, name));
        CFDictionarySetValue(copy, CFStringMakeConstantString(key), value);
        return copy;
    };
    const SInt32 otherSubtype = MakeFourCharCode("othr");
    CFNumberRef subtype = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &otherSubtype);
    // One global element claiming one parameter, whose id and value are missing.
    const UInt8 truncated[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    CFDataRef damaged = CFDataCreate(kCFAllocatorDefault, truncated, sizeof(truncated));
    // The last copy has a number where the name string belongs while its parameter data is intact,
    // so the name must be checked before the data is applied.
    CFMutableDictionaryRef states[] = {copyWith("subtype", subtype), copyWith("data", damaged),
                                       copyWith("name", subtype)};
    for (CFMutableDictionaryRef state : states)
    {
        EXPECT_EQ(host.RestoreState(state), kAudioUnitErr_InvalidPropertyValue);
        AudioUnitParameterValue gain = 0;
        EXPECT_EQ(host.GetParameter(GainTest::kGain, gain), noErr);
        EXPECT_EQ(gain, 0.3f);
        CFRelease(state);
    }
    // A value that is not a dictionary must be recognized by its type before any key is looked up.
    EXPECT_EQ(host.RestoreState(CFSTR("not a dictionary")), kAudioUnitErr_InvalidPropertyValue);
    CFRelease(damaged);
    CFRelease(subtype);
    CFRelease(saved);
}

TEST_F(AUBaseTest, HostCallbacksReachTheUnitDuringRender)
{
    Prepare(false);
    Host::Transport transport;
    transport.tempo = 96;
    ASSERT_EQ(host.InstallHostCallbacks(transport), noErr);
    ASSERT_EQ(host.Render(4, 0.0), noErr);
    // The unit asks for the tempo while rendering. One rendered block gives one recorded tempo and
    // one callback, so the value arrived through the host's function.
    EXPECT_EQ(Record::Get().tempos, std::vector<Float64>{96});
    EXPECT_EQ(host.GetTransportCalls().beatAndTempo, 1);
}

TEST_F(AUBaseTest, FactoryPresetsAreListedAndLoadedAsTheCurrentPreset)
{
    CFArrayRef presets = nullptr;
    UInt32 size = sizeof(presets);
    ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0,
                                   &presets, &size),
              noErr);
    ASSERT_EQ(CFArrayGetCount(presets), 2);
    // This pointer refers to an entry of the array, so it is used to choose the preset before the
    // array is released.
    const auto* half = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, 0));
    EXPECT_EQ(half->presetNumber, 0);
    EXPECT_TRUE(CFEqual(half->presetName, CFSTR("Half")));

    ASSERT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, half,
                                   sizeof(AUPreset)),
              noErr);
    CFRelease(presets);
    AudioUnitParameterValue gain = 0;
    EXPECT_EQ(host.GetParameter(GainTest::kGain, gain), noErr);
    EXPECT_EQ(gain, 0.5f);
    AUPreset current{};
    size = sizeof(current);
    ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                                   &current, &size),
              noErr);
    // Choosing a factory preset does two things: it applies the gain of 0.5 and becomes the preset
    // that is reported back.
    EXPECT_EQ(current.presetNumber, 0);
    EXPECT_TRUE(CFEqual(current.presetName, CFSTR("Half")));
    // The name inside a preset returned by this property belongs to the caller, separately from
    // the array released above.
    CFRelease(current.presetName);

    // Presets are numbered from 0 and two are listed, so 2 is the first number past the end.
    const AUPreset missing{2, CFSTR("Missing")};
    EXPECT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                                   &missing, sizeof(missing)),
              kAudioUnitErr_InvalidPropertyValue);
    // A user's preset (number -1) only names the state.
    const AUPreset mine{-1, CFSTR("Mine")};
    ASSERT_EQ(AudioUnitSetProperty(host.GetUnit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &mine,
                                   sizeof(mine)),
              noErr);
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(host.SaveState(state), noErr);
    // The chosen name replaces the "Untitled" that a new unit writes into its saved state.
    EXPECT_TRUE(CFEqual(Value(state, "name"), CFSTR("Mine")));
    CFRelease(state);
}

TEST_F(AUBaseTest, AnInputConnectedToAnotherUnitPullsItsOutput)
{
    Prepare(false);
    ASSERT_EQ(host.SetParameter(GainTest::kGain, 0.5f), noErr);
    Host destination;
    ASSERT_EQ(destination.Open(GainTest::Description(kAudioUnitType_Effect), GainTest::Factory), noErr);
    // Names the source unit, its output bus and the input bus it feeds. The destination gets no
    // input of its own, so its samples can only come through this connection.
    const AudioUnitConnection connection{host.GetUnit(), 0, 0};
    ASSERT_EQ(AudioUnitSetProperty(destination.GetUnit(), kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0,
                                   &connection, sizeof(connection)),
              noErr);
    ASSERT_EQ(destination.SetFormat(kAudioUnitScope_Input, 0, 48000, 2, false), noErr);
    ASSERT_EQ(destination.SetFormat(kAudioUnitScope_Output, 0, 48000, 2, false), noErr);
    ASSERT_EQ(destination.Initialize(), noErr);
    // A gain of 4 is above the listed maximum of 2, and the expected samples show that it is
    // applied without clamping.
    ASSERT_EQ(destination.SetParameter(GainTest::kGain, 4.0f), noErr);
    ASSERT_EQ(destination.Render(2, 0.0), noErr);
    // Samples 1 and 2 pass through both gains: 1 * 0.5 * 4 = 2 and 2 * 0.5 * 4 = 4.
    const std::vector<std::vector<Float32>> expected = {{2, 4}, {-2, -4}};
    EXPECT_EQ(destination.GetOutput(), expected);
    // Rendering the destination once renders the source once, which in turn pulls its own input a
    // single time.
    EXPECT_EQ(host.GetInputPullCount(0), 1);
}

// NeedsToRender answers and also remembers the time it was asked about, so a repeated question for
// the same time gives false. This keeps a unit with several buses from rendering one block twice.
// The suite has its own name because gtest does not allow TEST and TEST_F to share one.
TEST(AUBaseRenderTimeTest, ABusNeedsRenderingOncePerTimeStampUntilReset)
{
    GainTest::Record::Get().Reset();
    GainTest::GainUnit unit(nullptr);
    AudioTimeStamp timeStamp{};
    // Zero is a valid first time, so a new unit must not start out as if time 0 were already
    // rendered.
    timeStamp.mSampleTime = 0;
    EXPECT_TRUE(unit.NeedsToRender(timeStamp));
    EXPECT_FALSE(unit.NeedsToRender(timeStamp));
    timeStamp.mSampleTime = 64;
    EXPECT_TRUE(unit.NeedsToRender(timeStamp));
    EXPECT_EQ(unit.CurrentRenderTime().mSampleTime, 64);
    // After a reset the host may start its time line again.
    EXPECT_EQ(unit.DispatchReset(kAudioUnitScope_Global, 0), noErr);
    // The time is still 64, which was already rendered, so only the reset can make this true.
    EXPECT_TRUE(unit.NeedsToRender(timeStamp));
}

} // namespace

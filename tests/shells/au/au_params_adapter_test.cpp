/*
 * Checks the adapters that stand between a plug-in's parameters, held in their own units, and the
 * audio unit's parameters, held as 0 to 1. The fixture puts a parameter set in place and opens a
 * unit that builds its adapters from it. Tests then work from both ends: SetValue, PublishValue
 * and the capture calls on the adapter, and SetParameter on the host, which reaches the adapter
 * through the unit. They compare the adapter's value, the unit's stored value, the events the host
 * received and the listener counts. The parameter set must be there before the unit opens and stay
 * until it closes, because the adapters go on reading its settings.
 */
#include "shells/au/au_params_adapter.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "audio/midi/midi_cc_setting.h"
#include "core/text/string_functions.h"
#include "platform/audiounit/host/au_host.h"
#include "platform/audiounit/sdk/au_midi_effect_base.h"
#include "platform/audiounit/sdk/au_plugin_dispatch.h"

namespace {

using namespace OrrinExt::AUPlugin;
using Orrin::Audio::Plugin::CInputMIDICCSetting;
using Orrin::Audio::Plugin::CMIDICCSetting;
using Orrin::Audio::Plugin::IMIDICCSetting;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::DataModel::Objects::kParamTypeBoolean;
using Orrin::DataModel::Objects::kParamTypeContinuous;
using StandIn::AUHost;

using CInfos = Orrin::CoreUtilities::TDynamicCollection<CParamInfo, IConstParamInfo>;
// Inputs and outputs use different setting classes, and both collections present them through the
// one interface.
template <typename Setting>
using TSettings = Orrin::CoreUtilities::TDynamicCollection<Setting, IMIDICCSetting>;

// What the internals would hand the instance: "Bypass", then the filter's
// inputs ("Gain" 0-10 dB, default 5), and one output ("Level" 0-1), each
// with its MIDI CC setting over the full range.
struct Parameters
{
    CInfos inputs;
    CInfos outputs;
    TSettings<CInputMIDICCSetting> inputMappings;
    TSettings<CMIDICCSetting> outputMappings;

    Parameters()
    {
        // The collection must be sized before its vector is indexed.
        inputs.Resize(2);
        inputs.GetVector()[0] = CParamInfo(kParamTypeBoolean, "Bypass", nullptr, nullptr, nullptr, 0.0, 1.0, 0.0);
        inputs.GetVector()[1] = CParamInfo(kParamTypeContinuous, "Gain", "dB", nullptr, nullptr, 0.0, 10.0, 5.0);
        outputs.Resize(1);
        outputs.GetVector()[0] = CParamInfo(kParamTypeContinuous, "Level", nullptr, nullptr, nullptr, 0.0, 1.0, 0.0);
        inputMappings.Resize(2);
        for (int i = 0; i < 2; ++i)
        {
            // Each setting takes its parameter's own range, so Gain's 0 to 10 lies over the unit's
            // 0 to 1 and 7.5 is stored as 0.75.
            inputMappings.GetVector()[i].SetMin(inputs.GetItem(i).GetMin());
            inputMappings.GetVector()[i].SetMax(inputs.GetItem(i).GetMax());
        }
        outputMappings.Resize(1);
        outputMappings.GetVector()[0].SetMin(0.0);
        outputMappings.GetVector()[0].SetMax(1.0);
    }
};

// The entry point constructs the unit from nothing but its component instance, so the parameter
// set reaches the constructor through this pointer.
Parameters* g_parameters = nullptr;

// An instance that holds adapters as the plug-in's does: its SetParameter
// stores through the SDK, then hands the value to the adapters.
class AdapterUnit : public AUMIDIEffectBase
{
public:
    explicit AdapterUnit(AudioComponentInstance instance) : AUMIDIEffectBase(instance)
    {
        // The global element must exist before Globals is used below.
        CreateElements();
        const int n = g_parameters->inputs.GetCount();
        // Two inputs and one output take the ids 0 to 2. Outputs start at n, right behind the
        // inputs, and the lookup by id relies on there being no gap.
        Globals()->UseIndexedParameters(static_cast<UInt32>(n + g_parameters->outputs.GetCount()));
        BuildParamAdapters(inputs, instance, kAudioUnitScope_Global, 0, g_parameters->inputs,
                           g_parameters->inputMappings, 0);
        BuildParamAdapters(outputs, instance, kAudioUnitScope_Global, 0, g_parameters->outputs,
                           g_parameters->outputMappings, static_cast<AudioUnitParameterID>(n));
    }

    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 offset) override
    {
        // The base class goes first, so a value it refuses never reaches an adapter and the unit
        // and its adapters cannot drift apart on an error.
        const OSStatus status = AUMIDIEffectBase::SetParameter(id, scope, element, value, offset);
        if (status == noErr)
            PassHostValueToAdapter(inputs, outputs, scope, id, value);
        return status;
    }

    CAUParamsAdapter inputs;
    CConstAUParamsAdapter outputs;
};

OSStatus Entry(ComponentParameters* parameters, AdapterUnit* unit)
{
    return ComponentEntryPoint<AdapterUnit>::Dispatch(parameters, unit);
}

class Counter : public Orrin::Core::INotify
{
public:
    void Notify() override { ++count; }
    int count = 0;
};

class AUParamsAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_parameters = &parameters;
        ASSERT_EQ(host.OpenEntry(AudioComponentDescription{kAudioUnitType_Effect, MakeFourCharCode("adpt"),
                                                           MakeFourCharCode("Test"), 0, 0},
                                 Entry),
                  noErr);
        // The instance storage holds the unit that the entry point made, which lets the tests
        // reach the adapters behind the host's handle.
        unit = reinterpret_cast<AdapterUnit*>(GetComponentInstanceStorage(host.GetUnit()));
        ASSERT_NE(unit, nullptr);
        for (AudioUnitParameterID id = 0; id < 3; ++id)
            ASSERT_EQ(host.ListenToParameter(id), noErr);
        // Counts changes of Gain only; the other two parameters have no listener here.
        gain().GetValueChangedEvent().AddListener(&changes);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, and then there may be no unit for gain to look
        // into. The listener is taken off before Close because the adapter belongs to the unit.
        if (unit)
            gain().GetValueChangedEvent().RemoveListener(&changes);
        host.Close();
        g_parameters = nullptr;
    }

    CAUParamAdapter& gain() { return unit->inputs.GetAdapter(1); }
    AudioUnitParameterValue hostValue(AudioUnitParameterID id)
    {
        // Starts at a value outside 0 to 1, so a read that writes nothing cannot pass for a real
        // result.
        AudioUnitParameterValue value = -1;
        EXPECT_EQ(host.GetParameter(id, value), noErr);
        return value;
    }

    // Declared before the host and therefore destroyed after it, so the settings outlast the unit
    // that reads them.
    Parameters parameters;
    AUHost host;
    AdapterUnit* unit = nullptr;
    Counter changes;
};

TEST_F(AUParamsAdapterTest, InputsTakeTheFirstIdsFromBypassOnAndOutputsFollow)
{
    ASSERT_EQ(unit->inputs.GetCount(), 2);
    ASSERT_EQ(unit->outputs.GetCount(), 1);
    EXPECT_EQ(unit->inputs.GetAdapter(0).GetParameterID(), 0u);
    EXPECT_STREQ(unit->inputs.GetItem(0).GetInfo().GetName(), "Bypass");
    EXPECT_EQ(gain().GetParameterID(), 1u);
    // A fresh adapter starts at the default of its info.
    EXPECT_EQ(gain().GetValue(), 5.0);
    EXPECT_EQ(unit->outputs.GetAdapter(0).GetParameterID(), 2u);
    EXPECT_STREQ(unit->outputs.GetItem(0).GetInfo().GetName(), "Level");

    // The text is an array that the caller owns.
    std::unique_ptr<char[]> text(gain().GetValueAsText());
    EXPECT_STREQ(text.get(), "5.00 dB");

    // A new build replaces every adapter by a fresh one.
    CInfos one;
    one.Resize(1);
    one.GetVector()[0] = CParamInfo(kParamTypeContinuous, "Only", nullptr, nullptr, nullptr, 0.0, 1.0, 0.25);
    CAUParamsAdapter rebuilt;
    BuildParamAdapters(rebuilt, host.GetUnit(), kAudioUnitScope_Global, 0, parameters.inputs,
                       parameters.inputMappings, 0);
    rebuilt.GetAdapter(1).BeginCapture();
    // The settings still hold two entries while the infos hold one; the count follows the infos.
    // The first id is 4, so the only adapter gets 4.
    BuildParamAdapters(rebuilt, host.GetUnit(), kAudioUnitScope_Global, 0, one, parameters.inputMappings, 4);
    ASSERT_EQ(rebuilt.GetCount(), 1);
    EXPECT_STREQ(rebuilt.GetItem(0).GetInfo().GetName(), "Only");
    EXPECT_EQ(rebuilt.GetAdapter(0).GetParameterID(), 4u);
    EXPECT_EQ(rebuilt.GetItem(0).GetValue(), 0.25);
    EXPECT_FALSE(rebuilt.GetItem(0).IsCapturing());
    // Throws away what the capture above told the host, which is not under test here.
    host.TakeParameterEvents();
}

TEST_F(AUParamsAdapterTest, SetValueOutsideAGestureSetsTheAudioUnitParameterWithoutAHostEvent)
{
    gain().SetValue(7.5);
    EXPECT_EQ(gain().GetValue(), 7.5);
    // 7.5 in a range of 0 to 10 is 0.75, which a float holds exactly, so no tolerance is needed.
    EXPECT_EQ(hostValue(1), 0.75f);
    EXPECT_TRUE(host.TakeParameterEvents().empty());
    EXPECT_EQ(changes.count, 1);

    // The same value again changes nothing and tells nobody.
    gain().SetValue(7.5);
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(host.TakeParameterEvents().empty());

    // Output parameters are published the same way.
    unit->outputs.GetAdapter(0).PublishValue(0.5);
    EXPECT_EQ(hostValue(2), 0.5f);
    EXPECT_TRUE(host.TakeParameterEvents().empty());
}

TEST_F(AUParamsAdapterTest, AGestureTellsTheHostItsBeginEveryValueSetAndItsEndOnce)
{
    Counter begins;
    Counter ends;
    gain().GetBeginCaptureEvent().AddListener(&begins);
    gain().GetEndCaptureEvent().AddListener(&ends);

    // The second BeginCapture and the second EndCapture have no effect: captures are not counted,
    // and the first end closes the gesture.
    gain().BeginCapture();
    gain().BeginCapture();
    EXPECT_TRUE(gain().IsCapturing());
    gain().SetValue(2.5);
    gain().SetValue(2.5);
    gain().EndCapture();
    gain().EndCapture();
    EXPECT_FALSE(gain().IsCapturing());

    const auto events = host.TakeParameterEvents();
    // One begin, two values and one end. The repeated 2.5 is sent to the host again inside a
    // gesture, while the adapter's own listeners hear of it once, as the change count below shows.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(events[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(events[1].value, 0.25f);
    EXPECT_EQ(events[2].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(events[3].type, kAudioUnitEvent_EndParameterChangeGesture);
    for (const auto& event : events)
        EXPECT_EQ(event.id, 1u);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(changes.count, 1);

    // Without host notification the gesture's values stay quiet.
    gain().SetHostNotification(false);
    // With notification off the host still gets the begin and the end, but not the 3.0 between
    // them.
    gain().BeginCapture();
    gain().SetValue(3.0);
    gain().EndCapture();
    const auto quiet = host.TakeParameterEvents();
    ASSERT_EQ(quiet.size(), 2u);
    EXPECT_EQ(quiet[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(quiet[1].type, kAudioUnitEvent_EndParameterChangeGesture);

    // Both counters are locals that go away before the adapter does, so they must be taken off
    // first.
    gain().GetBeginCaptureEvent().RemoveListener(&begins);
    gain().GetEndCaptureEvent().RemoveListener(&ends);
}

TEST_F(AUParamsAdapterTest, TheHostsValueReachesItsAdapterThroughSetParameter)
{
    ASSERT_EQ(host.SetParameter(1, 0.2f), noErr);
    // 0.2 has no exact float, so the value comes out only close to 2.0.
    EXPECT_NEAR(gain().GetValue(), 2.0, 1e-6);
    EXPECT_EQ(changes.count, 1);
    // A value that came from the host is not sent back to it as an event.
    EXPECT_TRUE(host.TakeParameterEvents().empty());

    // Equal as a float: nothing is raised.
    gain().SetValue(3.0000000001);
    // 3.0000000001 over 10 rounds to the same float as 0.3, so the host's write counts as no
    // change. Without this rule, a host writing back what it had read would wear away the digits a
    // float cannot hold.
    changes.count = 0;
    ASSERT_EQ(host.SetParameter(1, 0.3f), noErr);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(gain().GetValue(), 3.0000000001);

    // Id n and beyond: output adapter id - n.
    ASSERT_EQ(host.SetParameter(2, 0.625f), noErr);
    // Id 2 less the two inputs is output 0. 0.625 is exact in binary, so plain equality holds.
    EXPECT_EQ(unit->outputs.GetItem(0).GetValue(), 0.625);

    // Another scope, an unknown id: nothing reaches the adapters.
    PassHostValueToAdapter(unit->inputs, unit->outputs, kAudioUnitScope_Input, 1, 0.9f);
    // Id 3 less the two inputs is 1, past the single output, so there is no adapter to take the
    // value.
    PassHostValueToAdapter(unit->inputs, unit->outputs, kAudioUnitScope_Global, 3, 0.9f);
    EXPECT_EQ(gain().GetValue(), 3.0000000001);
    EXPECT_EQ(FindParamAdapter(unit->inputs, unit->outputs, 3), nullptr);
}

TEST_F(AUParamsAdapterTest, HostValuesAreMappedThroughTheSettingAndKeptInsideItsRange)
{
    // The setting covers only the upper half of the range.
    parameters.inputMappings.GetVector()[1].SetMin(5.0);
    // The setting was changed after the adapters were built and still counts: 5 + 0.5 * (10 - 5) =
    // 7.5. ToNormalized goes the other way, (7.5 - 5) / 5 = 0.5.
    ASSERT_EQ(host.SetParameter(1, 0.5f), noErr);
    EXPECT_DOUBLE_EQ(gain().GetValue(), 7.5);
    EXPECT_DOUBLE_EQ(gain().ToNormalized(7.5), 0.5);

    // 1.5 would map to 12.5 and is held at the upper end, 10.
    ASSERT_EQ(host.SetParameter(1, 1.5f), noErr);
    EXPECT_DOUBLE_EQ(gain().GetValue(), 10.0);
    const int before = changes.count;
    // Not a number is dropped: the value stays and no listener is called.
    gain().SetValueFromHost(std::nanf(""));
    EXPECT_DOUBLE_EQ(gain().GetValue(), 10.0);
    EXPECT_EQ(changes.count, before);

    // Text goes through the info: parsed, clamped to the range, then set.
    gain().SetValueFromText("12");
    EXPECT_EQ(gain().GetValue(), 10.0);
    gain().SetValueFromText("6");
    EXPECT_EQ(gain().GetValue(), 6.0);
    // The unit's value follows the narrowed setting, (6 - 5) / 5 = 0.2; over the full range it
    // would be 0.6.
    EXPECT_FLOAT_EQ(hostValue(1), 0.2f);
}

// The host sets values from its render thread, which must not wait for a
// thread that runs or changes the value's listeners: each of 100,000 sets
// returns while another thread is inside a pass, and the listeners hear of
// the last value once that pass is over.
TEST_F(AUParamsAdapterTest, AHostValueSetDuringAnotherThreadsPassNeverWaitsAndIsHeardAfter)
{
    class CBlocking : public Orrin::Core::INotify
    {
    public:
        void Notify() override
        {
            std::unique_lock lock(mutex);
            // Only the first pass blocks. Later ones are counted and return at once, so the
            // follow-up pass can finish.
            if (passes++ > 0)
                return;
            inside = true;
            changed.notify_all();
            // Waiting gives up the mutex, so the test thread can see inside and set released. The
            // 20 seconds turn a deadlock into a failure: if a host set waited for this pass, the
            // wait would run out and gaveUp would become true.
            gaveUp = !changed.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
        }
        std::mutex mutex;
        std::condition_variable changed;
        int passes = 0;
        bool inside = false;
        bool released = false;
        bool gaveUp = false;
    } blocking;
    gain().GetValueChangedEvent().AddListener(&blocking);
    // 0.9 maps to about 9, away from the default of 5, so this set is a change and starts a pass.
    std::thread other([&] { gain().SetValueFromHost(0.9f); });
    {
        // The sets below must not begin until the other thread is inside its pass. The condition
        // is checked under the lock, so a notification sent before this wait is not lost.
        std::unique_lock lock(blocking.mutex);
        blocking.changed.wait(lock, [&] { return blocking.inside; });
    }
    const int before = changes.count;
    // The two values alternate, so each set differs from the one before it. The last index, 99999,
    // is odd, which leaves 0.25 and thus 2.5 in the adapter.
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(host.SetParameter(1, (i % 2) ? 0.25f : 0.5f), noErr);
    {
        std::lock_guard lock(blocking.mutex);
        blocking.released = true;
        blocking.changed.notify_all();
    }
    // Joining also waits for the passes the other thread still runs, and lets passes and gaveUp be
    // read below without the lock.
    other.join();
    EXPECT_FALSE(blocking.gaveUp) << "a set waited for the other thread's pass";
    EXPECT_DOUBLE_EQ(gain().GetValue(), 2.5);
    // At least one more, not 100,000: sets made during a pass may be merged, and listeners are
    // owed only the last value.
    EXPECT_GE(changes.count, before + 1) << "the sets made during the pass were heard after it";
    EXPECT_GE(blocking.passes, 2);
    gain().GetValueChangedEvent().RemoveListener(&blocking);
}

TEST(AUParamAdapterTest, ADefaultAdapterIsAContinuousParameterAtZeroWithoutAUnit)
{
    CAUParamAdapter adapter;
    EXPECT_EQ(adapter.GetInfo().GetType(), kParamTypeContinuous);
    EXPECT_EQ(adapter.GetValue(), 0.0);
    EXPECT_EQ(adapter.GetParameterID(), 0u);
    EXPECT_FALSE(adapter.IsCapturing());
    // No unit to write to: the value is still kept, held to the info's range,
    // which is empty (0 to 0) until Setup gives one.
    adapter.PublishValue(0.0);
    adapter.SetValue(1.0);
    EXPECT_EQ(adapter.GetValue(), 0.0);
    const CParamInfo info(kParamTypeContinuous, "Gain", nullptr, nullptr, nullptr, 0.0, 10.0, 2.0);
    // There is still no unit and no setting; the info alone widens the range to 0 to 10, so 7.0 is
    // now kept as it is.
    adapter.Setup(nullptr, 3, kAudioUnitScope_Global, 0, info, nullptr);
    adapter.SetValue(7.0);
    EXPECT_EQ(adapter.GetValue(), 7.0);
}

} // namespace

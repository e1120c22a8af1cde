/*
 * Checks how MIDI requests for programs, preset steps and bank steps are turned into preset
 * changes, and when a plug-in is given a value that hosts itself. The request tests write the
 * request fields as the audio side would and then let a timer, a direct call or the GUI tick carry
 * them out. Five small preset files stand behind them, and a counter of state reads shows how many
 * presets were really loaded. The last test installs a creator function and looks at the custom
 * property values that come out after Connect.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/plugin/audio_plugin_core_wrapper.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/builtin_plugin_property_value_creator.h"
#include "audio/plugin/custom_plugin_gui.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/core/system/loop_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using System::Testing::CManualClock;
using System::Testing::WaitUntil;
using Testing::CInputHostParams;
using Testing::COutputHostParams;

// Counts the states the instance reads: one per preset loaded.
class CLoadCountingGUI : public ICustomPluginGUI
{
public:
    // The counter belongs to the fixture, so it outlives the instance that owns this object. It is
    // atomic because a preset can be loaded on the message loop's thread while the test reads the
    // count.
    explicit CLoadCountingGUI(std::atomic<int>& loads) : m_loads(loads) {}
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    // Reports success without reading the stream, so the content of the preset files doesn't
    // matter.
    bool DeSerialize(const Serialization::IReadDataStream&) override
    {
        ++m_loads;
        return true;
    }
    void Connect(const IPluginGUIConnections*) override {}
    void BeginStateLoading() override {}
    void EndStateLoading() override {}

private:
    std::atomic<int>& m_loads;
};

class AudioPluginMIDIRequestsTest : public Testing::CInternalsTest
{
protected:
    void SetUp() override
    {
        // Two factory presets and three user presets share one index: A and B are 0 and 1, and C,
        // D and E are 2 to 4. The factory folder is bank 0 and the user folder is bank 1.
        const std::string factory = temp.MakeDirectory("factory");
        const std::string user = temp.MakeDirectory("user");
        for (const char* name : {"factory/A.preset", "factory/B.preset", "user/C.preset", "user/D.preset",
                                 "user/E.preset"})
            temp.WriteFile(name, "<Preset/>");
        settings.GetPaths().SetPresetFolders(factory.c_str(), user.c_str());
    }

    // Lets the message loop run its due timers.
    void Tick(CAudioPluginInternalsBase& internals)
    {
        // The clock moves only when told to, so it has to pass the timer's period first. The empty
        // command then gives the loop a reason to run and look at its timers.
        CManualClock::Advance(CAudioPluginInternalsBase::kMIDIPresetTimerPeriod);
        auto& loop = dynamic_cast<System::IThreadInvoker&>(internals.GetTimerProvider());
        System::Testing::CLambdaCommand nothing([] {});
        loop.Invoke(&nothing, false);
    }

    CManualClock clock;
    Orrin::Testing::CScopedTempDirectory temp;
    std::atomic<int> loads{0};
};

TEST_F(AudioPluginMIDIRequestsTest, OfTwoProgramChangesBeforeATickOnlyTheLastIsCarriedOut)
{
    auto internals = Make(Testing::SFilterShape(), CAudioPluginOptions(), "AU", new CLoadCountingGUI(loads));
    auto& requests = internals->GetMIDIRequests();
    for (int program : {0, 1})
    {
        // Program 0 of bank 1 would be index 2 and program 1 is index 3. The pending flag is set
        // last, when the other fields already hold the complete request.
        requests.currentBank = 1;
        requests.program = program;
        requests.programChannel = 1;
        requests.programChangeHandled = 0;
        requests.programChangePending = 1;
    }
    Tick(*internals);
    // The timer runs on the loop's thread, so the test has to wait for the handled flag before it
    // looks at the result.
    ASSERT_TRUE(WaitUntil([&] { return requests.programChangeHandled.load() == 1; }));
    EXPECT_EQ(internals->GetCurrentPresetIndex(), 3);
    EXPECT_EQ(loads.load(), 1);
    EXPECT_EQ(requests.programChangePending.load(), 0);
}

TEST_F(AudioPluginMIDIRequestsTest, ThreeNextPresetTriggersStepThreeAtOnce)
{
    auto internals = Make(Testing::SFilterShape(), CAudioPluginOptions(), "AU", new CLoadCountingGUI(loads));
    // Gives the steps a known start and already reads one state, which is why the count is 2 at
    // the end.
    internals->SelectPreset(0);
    ASSERT_EQ(loads.load(), 1);
    auto& requests = internals->GetMIDIRequests();
    for (int i = 0; i < 3; ++i)
        requests.presetSteps.fetch_add(1);
    // Steps add up until they are processed: the two bank steps cancel out, and the three preset
    // steps lead from 0 to 3 with a single load and not three.
    requests.bankSteps.fetch_add(-1);
    requests.bankSteps.fetch_add(1);
    internals->ProcessMIDIPresetRequests();
    EXPECT_EQ(internals->GetCurrentPresetIndex(), 3);
    EXPECT_EQ(loads.load(), 2);
    EXPECT_EQ(requests.presetSteps.load(), 0);
}

TEST_F(AudioPluginMIDIRequestsTest, OnTheMainThreadOptionTheGUITickCarriesThemOutOnceTheInvokerIsGone)
{
    CAudioPluginOptions options;
    options.midiPresetRequestsOnMainThread = true;
    auto internals = Make(Testing::SFilterShape(), options, "AU", new CLoadCountingGUI(loads));
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    Core::ICommand* tick = internals->GetGUIConnections().GetTickCommand();
    ASSERT_NE(tick, nullptr);
    // Stays pending through the first tick, so that the second one has something to carry out.
    internals->GetMIDIRequests().bankSteps.fetch_add(1);
    // While the main-thread invoker exists, the tick leaves the work to it.
    tick->Execute();
    EXPECT_EQ(internals->GetCurrentPresetIndex(), -1);
    // Takes away the main-thread invoker, and from then on the tick does the work itself. The
    // object can still be used after this call.
    internals->Shutdown();
    // From no preset the next bank is the factory bank.
    tick->Execute();
    EXPECT_EQ(internals->GetCurrentPresetIndex(), 0);
    // The filter is gone: the preset's state is not read.
    EXPECT_EQ(loads.load(), 0);
}

// What the hosting side would make: a value that owns the plug-in it hosts.
class CFakeBuiltInValue : public DataModel::Objects::CEmptyDynamicPropertyValue
{
public:
    static constexpr const char* kClassGUID = "{0B7E40F1-2C5D-4E8A-9F36-1A2B3C4D5E6F}";
    explicit CFakeBuiltInValue(std::shared_ptr<IAudioPlugin> plugin, std::string extra)
        : plugin(std::move(plugin)), extra(std::move(extra))
    {
    }
    const void* GetConstMember(const char*) const override { return nullptr; }
    void* GetMember(const char*) override { return nullptr; }
    const char* GetTypeGUID() const override { return kClassGUID; }
    // A copy shares the plug-in through the shared pointer, so the plug-in lives until the last
    // copy is gone.
    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CFakeBuiltInValue(*this); }
    bool IsEqual(const DataModel::Objects::IDynamicPropertyValue&) const override { return false; }

    std::shared_ptr<IAudioPlugin> plugin;
    std::string extra;
};

// Has the signature the creator hook expects. The value takes over the plug-in pointer, and a null
// extra becomes an empty text, since a std::string can't be made from null.
DataModel::Objects::IDynamicPropertyValue* MakeFakeBuiltIn(IAudioPlugin* plugin, const char* extra)
{
    return new CFakeBuiltInValue(std::shared_ptr<IAudioPlugin>(plugin), extra ? extra : "");
}

TEST_F(AudioPluginMIDIRequestsTest, ConnectGivesPropertiesMarkedSelfPluginAValueHostingThisPlugin)
{
    DataModel::Objects::CParamInfo flagInfo(DataModel::Objects::kParamTypeBoolean, "self_plugin", nullptr, nullptr,
                                            nullptr, 0.0, 1.0, 0.0);
    // Both metadata objects contain the self_plugin parameter, but only this one sets it to 1. The
    // other keeps the default of 0, so the value decides and not the mere presence.
    DataModel::Objects::CMTSharedMetadata selfPlugin;
    selfPlugin.AddConstParam("self_plugin", flagInfo)->SetValue(1.0);
    DataModel::Objects::CMTSharedMetadata otherPlugin;
    otherPlugin.AddConstParam("self_plugin", flagInfo);
    // Captures the metadata by reference, so both objects must stay alive for as long as filters
    // are made.
    prepare = [&](Testing::CScriptableFilter& f) {
        f.SetInputCustomPropertyMetadata(0, selfPlugin);
        f.SetInputCustomPropertyMetadata(1, otherPlugin);
    };
    Testing::SFilterShape shape;
    shape.inputCustomProperties = 2;
    CAudioPluginOptions options;
    options.extra = "extra text";

    // Without a creator nothing changes.
    for (bool installed : {false, true})
    {
        // The creator is shared by the whole process. It is set before Connect, and the last line
        // of the test removes it so that later tests start without one.
        SetBuiltInPluginPropertyValueCreator(installed ? &MakeFakeBuiltIn : nullptr);
        // Declared before internals but filled after it: they need its parameter infos, yet must
        // be destroyed later than the instance they are connected to, also when an assertion
        // leaves the loop early.
        std::unique_ptr<CInputHostParams> inputs;
        std::unique_ptr<COutputHostParams> outputs;
        auto internals = Make(shape, options);
        inputs = std::make_unique<CInputHostParams>(internals->GetInputParamsInfos());
        outputs = std::make_unique<COutputHostParams>(internals->GetOutputParamsInfos());
        internals->Connect(inputs.get(), outputs.get(), nullptr, nullptr);
        auto& factories = internals->GetInputCustomProperties();
        std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> hosting(factories.GetVector()[0].CreateValue());
        std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> other(factories.GetVector()[1].CreateValue());
        EXPECT_EQ(dynamic_cast<CFakeBuiltInValue*>(other.get()), nullptr);
        auto* builtIn = dynamic_cast<CFakeBuiltInValue*>(hosting.get());
        // Covers both rounds: without a creator the marked property must get an ordinary value,
        // and with one it must get the hosting value.
        ASSERT_EQ(builtIn != nullptr, installed);
        if (builtIn)
        {
            EXPECT_EQ(builtIn->extra, "extra text");
            // The hosted plug-in must lead back to this very instance and not to a new one. The
            // cast gives the address of the interface part, which is what the getter returns.
            EXPECT_EQ(builtIn->plugin->GetPresetsManager(), static_cast<IPresetsManager*>(internals.get()));
        }
        // The value owns a plug-in that refers to internals, so it is released first.
        hosting.reset();
        internals.reset();
    }
    SetBuiltInPluginPropertyValueCreator(nullptr);
}

} // namespace
} // namespace Orrin::Audio::Plugin

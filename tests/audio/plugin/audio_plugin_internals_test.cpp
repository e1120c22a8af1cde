/*
 * Tests the layer between a plugin host and a DSP filter, with a scriptable filter in the place of
 * the DSP. The fixture's Make builds the internals from a filter shape, options and a format name;
 * settings and the prepare hook have to be filled before that call, and calls and filter show
 * afterwards what reached the filter. Tests that move values follow the host's order: Connect with
 * the host's parameter lists, SetupProcessing, then BeginProcessing, UpdateInputs and
 * EndProcessing for each block. The lock tests hold a lock through CLockHolder to show that
 * processing puts work off instead of waiting for it.
 */
#include "audio/plugin/audio_plugin_internals.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "audio/plugin/custom_plugin_gui.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/core/system/loop_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using System::Testing::CLambdaCommand;
using System::Testing::CManualClock;
using System::Testing::WaitUntil;
using Testing::CFakeStaticSettings;
using Testing::CInputHostParams;
using Testing::COutputHostParams;
using Testing::CScriptableFilter;
using Testing::SFilterShape;

// The converter hands over a heap string that the caller frees with delete[], so the text is
// copied first. A pointer left null gives an empty result, and delete[] on null does nothing.
std::string Text(const DataModel::Objects::IConstParamInfo& info, double value)
{
    char* text = nullptr;
    info.GetValueToText().ValueToText(text, value);
    std::string result = text ? text : "";
    delete[] text;
    return result;
}

// A GUI that records what the internals tell it.
class CRecordingGUI : public ICustomPluginGUI
{
public:
    // Both arguments are the test's own locals, kept by reference, so the records can still be
    // read after the GUI is destroyed.
    explicit CRecordingGUI(std::vector<const IPluginGUIConnections*>& connects, int& destroyed)
        : m_connects(connects), m_destroyed(destroyed)
    {
    }
    ~CRecordingGUI() override { ++m_destroyed; }
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
    // Null is recorded like any other pointer, because the shutdown test expects it as the sign
    // that the connections were withdrawn.
    void Connect(const IPluginGUIConnections* connections) override { m_connects.push_back(connections); }
    void BeginStateLoading() override {}
    void EndStateLoading() override {}

private:
    std::vector<const IPluginGUIConnections*>& m_connects;
    int& m_destroyed;
};

using AudioPluginInternalsTest = Testing::CInternalsTest;

// The bypass takes host index 0, so filter parameter i stands at host index i + 1: p0 at 1 and p1
// at 2. Other tests rely on this shift when they set host values.
TEST_F(AudioPluginInternalsTest, TwoFilterParametersGiveThreeHostEntriesHeadedByALockedBypass)
{
    auto internals = Make();
    const auto& list = internals->GetInputParamsInfos();
    ASSERT_EQ(3, list.GetCount());
    const auto& bypass = list.GetItem(0);
    EXPECT_STREQ("Bypass", bypass.GetName());
    EXPECT_EQ(0u, bypass.GetType());
    EXPECT_EQ(0.0, bypass.GetMin());
    EXPECT_EQ(1.0, bypass.GetMax());
    EXPECT_EQ(0.0, bypass.GetDefault());
    EXPECT_EQ("Off", Text(bypass, 0.0));
    EXPECT_EQ("On", Text(bypass, 1.0));
    EXPECT_STREQ("p0", list.GetItem(1).GetName());
    EXPECT_STREQ("p1", list.GetItem(2).GetName());

    // "locked" is read-only and always on, so presets never move the bypass.
    const Runtime::IClonableNamedObjectsFactory* metadata = bypass.GetObjectsFactory();
    ASSERT_NE(nullptr, metadata);
    // An object created by name has to go back to the factory it came from, through
    // ReleaseNamedObject.
    auto* locked = Runtime::CreateNamedObject<DataModel::IConstCaptureParam>(*metadata, "locked");
    ASSERT_NE(nullptr, locked);
    EXPECT_EQ(1.0, locked->GetValue());
    Runtime::ReleaseNamedObject(*metadata, locked);
    // Asking for the writable interface under the same name gives null, which is how the read-only
    // state shows. There is nothing to release in that case.
    EXPECT_EQ(nullptr, Runtime::CreateNamedObject<DataModel::ICaptureParam>(*metadata, "locked"));

    // The controller's own lock is writable and off.
    EXPECT_STREQ("MIDIController", internals->GetMIDIControllerInfo().GetName());
    auto* controllerLock = Runtime::CreateNamedObject<DataModel::ICaptureParam>(
        *internals->GetMIDIControllerInfo().GetObjectsFactory(), "locked");
    ASSERT_NE(nullptr, controllerLock);
    EXPECT_EQ(0.0, controllerLock->GetValue());
    Runtime::ReleaseNamedObject(*internals->GetMIDIControllerInfo().GetObjectsFactory(), controllerLock);

    // Three again, as many as there are host entries with the bypass counted in.
    EXPECT_EQ(3, internals->GetMIDIController().GetInputCCSettings().GetCount());
    EXPECT_EQ(1, settings.initCount);
}

TEST_F(AudioPluginInternalsTest, OnlySelfBuiltinKeepsTheProgramChangeChannelOff)
{
    // Set before Make, so that the internals find channel 5 in the default settings when they are
    // built.
    settings.GetDefaultSettings().SetProgramChangeChannel(5);
    const struct
    {
        const char* format;
        // The expected channel: "SelfBuiltin" starts at -1 despite the default of 5, while "AU"
        // and a null format take the 5 over.
        int channel;
    } cases[] = {{"SelfBuiltin", -1}, {"AU", 5}, {nullptr, 5}};
    for (const auto& c : cases)
    {
        auto internals = Make(SFilterShape(), CAudioPluginOptions(), c.format);
        EXPECT_EQ(c.channel, internals->GetProgramChangeChannel().GetValue()) << (c.format ? c.format : "null");
        // A null format reads back as an empty string, not as null.
        EXPECT_STREQ(c.format ? c.format : "", internals->GetFormatName());
    }
}

TEST_F(AudioPluginInternalsTest, FormatNameKeeps255Characters)
{
    // A name that is too long is cut, not refused: 300 characters go in and 255 come back.
    const std::string name(300, 'x');
    auto internals = Make(SFilterShape(), CAudioPluginOptions(), name.c_str());
    EXPECT_EQ(std::string(255, 'x'), internals->GetFormatName());
}

TEST_F(AudioPluginInternalsTest, ADisplayNameChangeIsReportedOnce)
{
    DataModel::Objects::CMTSharedMetadata metadata;
    ASSERT_NE(nullptr,
              metadata.AddString("display_name", DataModel::Objects::CStringInfo("display_name", nullptr, "Gain")));
    // The metadata goes to filter parameter 1, the one named p1, before the internals look at the
    // filter's parameters.
    prepare = [&](CScriptableFilter& f) { f.SetInputParamMetadata(1, metadata); };
    auto internals = Make();
    // The info holds a copy of the metadata: change the name through it.
    const Runtime::IClonableNamedObjectsFactory& held = *filter->GetInputParamsInfos().GetItem(1).GetObjectsFactory();
    auto* displayName = Runtime::CreateNamedObject<DataModel::ICaptureString>(held, "display_name");
    ASSERT_NE(nullptr, displayName);
    // Attaching the metadata and creating the name object must not count as a change, otherwise
    // the report below would prove nothing.
    EXPECT_FALSE(internals->TakeParamsInfoChanged());
    displayName->SetValue("Level");
    // The report may arrive a little later, hence the wait. The call that returns true also takes
    // the report away, so the next one has to give false.
    EXPECT_TRUE(WaitUntil([&] { return internals->TakeParamsInfoChanged(); }));
    EXPECT_FALSE(internals->TakeParamsInfoChanged());
    Runtime::ReleaseNamedObject(held, displayName);
}

TEST_F(AudioPluginInternalsTest, ReleaseTimerOnlyWithNonParameterInputs)
{
    // The default shape has parameters only and needs no timer; a single input string is enough to
    // need one.
    EXPECT_FALSE(Make()->HasReleaseTimer());
    SFilterShape shape;
    shape.inputStrings = 1;
    EXPECT_TRUE(Make(shape)->HasReleaseTimer());
}

TEST_F(AudioPluginInternalsTest, ShutdownRunsOnceAndTheDestructorAfterItLeavesTheFilterAlone)
{
    std::vector<const IPluginGUIConnections*> connects;
    int guiDestroyed = 0;
    // The internals take ownership of the GUI: the test never deletes it and expects exactly one
    // destruction at the end.
    auto internals = Make(SFilterShape(), CAudioPluginOptions(), "AU", new CRecordingGUI(connects, guiDestroyed));
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    ASSERT_EQ(1u, connects.size());
    // The GUI gets the address of the internals' own connections, not of a copy.
    EXPECT_EQ(&internals->GetGUIConnections(), connects[0]);

    internals->Shutdown();
    // Shutdown itself destroys the filter, without waiting for the destructor, and sends the GUI a
    // null connection.
    EXPECT_EQ(1, calls->destroyed);
    EXPECT_EQ(nullptr, internals->GetFilter());
    ASSERT_EQ(2u, connects.size());
    EXPECT_EQ(nullptr, connects[1]);
    // With the filter gone the product info is the empty one.
    EXPECT_EQ(DSP::kUndefinedCategory, internals->GetProductInfo().GetKind());
    EXPECT_STREQ("", internals->GetProductInfo().GetName());

    // Neither a second Shutdown nor the destructor may repeat the work. The filter count stays at
    // 1 and the GUI hears of no third connection; only the GUI's own destruction is left for the
    // destructor.
    internals->Shutdown();
    internals.reset();
    EXPECT_EQ(1, calls->destroyed);
    EXPECT_EQ(2u, connects.size());
    EXPECT_EQ(1, guiDestroyed);
}

TEST_F(AudioPluginInternalsTest, SetupTakesHalfASecondPlusOneBlockForGestures)
{
    auto internals = Make();
    internals->SetupProcessing(Setup(512), 48000.0);
    // Half a second at 48000 Hz is 24000 frames, and the block of 512 brings it to 24512.
    EXPECT_EQ(24512, internals->GetGestureLength());
    EXPECT_EQ(48000.0, internals->GetSampleRate().GetValue());
    EXPECT_EQ(512.0, internals->GetMaxBlockSize().GetValue());
    EXPECT_EQ(2, internals->GetConnectedInputs().GetValue());
    EXPECT_EQ(2, internals->GetConnectedOutputs().GetValue());
    EXPECT_TRUE(internals->IsSetUp());
    EXPECT_EQ(1, calls->setups);

    // A negative block size counts as 0.
    internals->SetupProcessing(Setup(-5), 1000.0);
    // 1000 / 2 + 0 = 500. Taking the -5 as it is would give 495.
    EXPECT_EQ(500, internals->GetGestureLength());
    EXPECT_EQ(0.0, internals->GetMaxBlockSize().GetValue());
}

TEST_F(AudioPluginInternalsTest, SelectedIOConfigurationSetsUpTheFilterWhileTheStoredSetupKeepsTheHosts)
{
    CAudioPluginOptions options;
    options.selectableIOConfiguration = true;
    auto internals = Make(SFilterShape(), options);
    // A choice made before the first SetupProcessing must not set up the filter, as there is no
    // host setup to apply yet.
    internals->GetIOConfiguration().SetValue(1);
    EXPECT_EQ(0, calls->setups);

    // The host asks for configuration 0 with 2 inputs and 2 outputs, but the selected
    // configuration 1 gives the filter one of each. The stored setup keeps the host's index 0, so
    // the host's request is still there when the selection is withdrawn.
    internals->SetupProcessing(Setup(64, 0, 2, 2), 44100.0);
    EXPECT_EQ(1, calls->lastSetupIndex);
    EXPECT_EQ(1, calls->lastSetupInputs);
    EXPECT_EQ(1, calls->lastSetupOutputs);
    EXPECT_EQ(1, internals->GetConnectedInputs().GetValue());
    EXPECT_EQ(0, internals->GetStoredSetup().ioConfigurationIndex);

    int changes = 0;
    CLambdaCommand count([&changes] { ++changes; });
    Core::TCommandListener<Core::TCommand<CLambdaCommand>> listener(&CLambdaCommand::Execute, &count);
    internals->GetIOConfigurationChangedEvent().AddListener(&listener);
    // The value -1 withdraws the selection. Without another SetupProcessing call the filter is set
    // up again, now with the host's configuration 0 and its 2 inputs, and the event fires once.
    internals->GetIOConfiguration().SetValue(-1);
    EXPECT_EQ(1, changes);
    EXPECT_EQ(0, calls->lastSetupIndex);
    EXPECT_EQ(2, calls->lastSetupInputs);
    EXPECT_EQ(2, internals->GetConnectedInputs().GetValue());
    // The listener is a local that is destroyed before the internals, so it has to be taken off
    // the event first.
    internals->GetIOConfigurationChangedEvent().RemoveListener(&listener);
}

TEST_F(AudioPluginInternalsTest, WithoutTheOptionTheIOConfigurationValueIsIgnored)
{
    // The options keep their defaults here, so the value 1 set below changes nothing and the
    // filter gets the host's index 0 with 2 inputs.
    auto internals = Make();
    internals->GetIOConfiguration().SetValue(1);
    internals->SetupProcessing(Setup(64, 0, 2, 2), 44100.0);
    EXPECT_EQ(0, calls->lastSetupIndex);
    EXPECT_EQ(2, calls->lastSetupInputs);
}

TEST_F(AudioPluginInternalsTest, SlopeLimitsAreMagnitudesPerSample)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The rise comes from max_slope and the fall from min_slope, each as a magnitude divided by
    // the sample rate: -20 at 48000 gives a fall of 20 / 48000. A missing min_slope borrows the
    // magnitude of max_slope, as in the first row, but a missing max_slope leaves the rise at 0.
    // Zero and infinite slopes also give 0.
    const struct
    {
        double maxSlope; // NaN: absent
        double minSlope;
        double rise;
        double fall;
    } cases[] = {
        {10.0, NAN, 10.0 / 48000, 10.0 / 48000},
        {10.0, -20.0, 10.0 / 48000, 20.0 / 48000},
        // Signs of the wrong way round would drive the ramp away for ever.
        {-10.0, 20.0, 10.0 / 48000, 20.0 / 48000},
        {NAN, -20.0, 0.0, 20.0 / 48000},
        {0.0, 0.0, 0.0, 0.0},
        {inf, -inf, 0.0, 0.0},
        {NAN, NAN, 0.0, 0.0},
    };
    const int count = static_cast<int>(std::size(cases));
    std::vector<std::unique_ptr<DataModel::Objects::CMTSharedMetadata>> metadata;
    // The range is open at both ends, so that none of the slopes in the table, the infinite ones
    // included, lies outside it.
    DataModel::Objects::CParamInfo slopeInfo(DataModel::Objects::kParamTypeContinuous, "slope", nullptr, nullptr,
                                             nullptr, -inf, inf, 0.0);
    for (const auto& c : cases)
    {
        auto set = std::make_unique<DataModel::Objects::CMTSharedMetadata>();
        // NaN only marks an absent entry, so nothing is added for it; the NaN itself never reaches
        // the metadata.
        if (!std::isnan(c.maxSlope))
            set->AddConstParam("max_slope", slopeInfo)->SetValue(c.maxSlope);
        if (!std::isnan(c.minSlope))
            set->AddConstParam("min_slope", slopeInfo)->SetValue(c.minSlope);
        metadata.push_back(std::move(set));
    }
    prepare = [&](CScriptableFilter& f) {
        for (int i = 0; i < count; ++i)
            f.SetInputParamMetadata(i, *metadata[static_cast<size_t>(i)]);
    };
    SFilterShape shape;
    // One filter parameter per case, so that i means the same row in the table, the metadata and
    // the limits. The limits are counted without the bypass.
    shape.inputParams = count;
    auto internals = Make(shape);
    internals->SetupProcessing(Setup(64), 48000.0);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_DOUBLE_EQ(cases[i].rise, internals->GetRiseLimits().GetValue(i)) << i;
        EXPECT_DOUBLE_EQ(cases[i].fall, internals->GetFallLimits().GetValue(i)) << i;
    }

    // A sample rate of 0 leaves every limit 0.
    internals->SetupProcessing(Setup(64), 0.0);
    // The first setup left nonzero limits behind, so zeros here show that each setup computes them
    // afresh and that a rate of 0 is not divided by.
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(0.0, internals->GetRiseLimits().GetValue(i));
        EXPECT_EQ(0.0, internals->GetFallLimits().GetValue(i));
    }
}

using Testing::CLockHolder;

TEST_F(AudioPluginInternalsTest, BusyInputObjectsLockDefersInputChangesToTheNextBlock)
{
    auto internals = Make();
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    internals->SetupProcessing(Setup(64), 44100.0);
    // Host entry 1 is filter parameter 0, so the 7 is expected at index 0 in the changes.
    inputs.At(1).SetValue(7.0);

    {
        CLockHolder holder(internals->GetInputObjectsLock());
        internals->BeginProcessing();
        // With the lock taken, UpdateInputs returns null, the same answer as for no changes, and
        // the block runs on the old values.
        EXPECT_EQ(nullptr, internals->UpdateInputs(64));
        internals->EndProcessing(64);
    }

    internals->BeginProcessing();
    // Nothing was set in between, so the 7 seen here is the change that the skipped block left
    // pending. In a block with frames the new value stands in GetNext, with its dirty flag set.
    const DSP::IConstFilterPropertiesVariations* changes = internals->UpdateInputs(64);
    ASSERT_NE(nullptr, changes);
    EXPECT_EQ(7.0, changes->GetNext().GetParamsValues().GetValue(0));
    EXPECT_TRUE(changes->GetNext().GetDirtyFlags(DSP::kParamsKind).GetItem(0).IsDirty());
    internals->EndProcessing(64);

    // Nothing new: no changes.
    internals->BeginProcessing();
    EXPECT_EQ(nullptr, internals->UpdateInputs(64));
    internals->EndProcessing(64);
}

TEST_F(AudioPluginInternalsTest, HostValuesReplaceTheAdaptersAndNullEntriesKeepThePendingValue)
{
    auto internals = Make();
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    internals->SetupProcessing(Setup(64), 44100.0);
    inputs.At(1).SetValue(7.0);
    const double second = 3.0;
    // One pointer for each filter parameter, without the bypass. When this array is passed the
    // adapters are not read: the 7 set above does not arrive, the null leaves parameter 0 at 1.0,
    // and parameter 1 takes the 3.
    const double* hostValues[] = {nullptr, &second};
    internals->BeginProcessing();
    const DSP::IConstFilterPropertiesVariations* changes = internals->UpdateInputs(0, hostValues);
    ASSERT_NE(nullptr, changes);
    // Before a block with frames the changes apply at once.
    EXPECT_EQ(1.0, changes->GetCurrent().GetParamsValues().GetValue(0));
    EXPECT_EQ(3.0, changes->GetCurrent().GetParamsValues().GetValue(1));
    internals->EndProcessing(0);
}

TEST_F(AudioPluginInternalsTest, BusyOutputObjectsLockMakesPublishingFailWhileMetersStillMove)
{
    SFilterShape shape;
    shape.outputStrings = 1;
    shape.meterParams = 1;
    auto internals = Make(shape);
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    internals->SetupProcessing(Setup(64), 44100.0);
    // The setup may already have published, so the later checks count from here and not from 0.
    const int published = calls->updateOutputObjects;
    filter->m_meterLevel = 42.0;
    // The level is set on the filter first and computed into its output data after that, ready for
    // publishing.
    filter->ComputeOutputData();
    {
        CLockHolder holder(internals->GetOutputObjectsLock());
        // The string output needs the lock, so publishing reports false and the filter is not
        // asked to update its output objects. The meter value goes out all the same, as the 42
        // below shows.
        EXPECT_FALSE(internals->PublishOutputs(false));
    }
    EXPECT_EQ(published, calls->updateOutputObjects);
    const IOutputParams* meters = internals->GetGUIConnections().GetPrivateOutputParams();
    ASSERT_NE(nullptr, meters);
    ASSERT_EQ(1, meters->GetCount());
    EXPECT_EQ(42.0, meters->GetItem(0).GetValue());
    // With the lock free the same call succeeds and makes the one update that was held back.
    EXPECT_TRUE(internals->PublishOutputs(false));
    EXPECT_EQ(published + 1, calls->updateOutputObjects);
}

TEST_F(AudioPluginInternalsTest, WithoutOutputObjectsPublishingNeverWaits)
{
    auto internals = Make();
    internals->SetupProcessing(Setup(64), 44100.0);
    // The default shape has no output strings, so there is nothing to publish under this lock and
    // holding it must not make the call fail.
    CLockHolder holder(internals->GetOutputObjectsLock());
    EXPECT_TRUE(internals->PublishOutputs(false));
}

} // namespace
} // namespace Orrin::Audio::Plugin

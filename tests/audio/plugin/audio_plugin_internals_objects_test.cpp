/*
 * Checks the strings and custom properties that the internals expose as factories for the filter's
 * inputs and outputs. An input value set on a factory reaches the filter as a variation from
 * UpdateInputs, called between BeginProcessing and EndProcessing; an output set on the filter
 * reaches its factory, and that factory's listeners, through PublishOutputs. Both calls give up
 * for the moment when the objects' lock is held, and a later call delivers the change. Further
 * tests cover the dirty target, resetting to defaults, what factories return after Shutdown, and
 * the thread on which replaced custom property values are destroyed.
 */
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "audio/plugin/audio_plugin_internals.h"
#include "datamodel/objects/common_properties.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/core/system/loop_test_support.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using System::Testing::CLambdaCommand;
using Testing::CInputHostParams;
using Testing::COutputHostParams;
using Testing::SFilterShape;

using AudioPluginInternalsObjectsTest = Testing::CInternalsTest;

// CreateValue returns a new character array that the caller must free, hence the unique_ptr. A
// null value becomes "(null)", because a std::string cannot be built from a null pointer and the
// tests need to tell null from empty text.
std::string CurrentText(const CAudioPluginInternalsBase::CInputStrings::Factory& factory)
{
    std::unique_ptr<char[]> text(factory.CreateValue());
    return text ? text.get() : "(null)";
}

// The same for factories of the const char* capture type, whose CreateValue also gives the caller
// an array to free.
std::string CurrentText(const DataModel::TIConstCaptureObjectFactory<const char*, DataModel::Objects::IConstStringInfo>&
                            factory)
{
    std::unique_ptr<char[]> text(factory.CreateValue());
    return text ? text.get() : "(null)";
}

TEST_F(AudioPluginInternalsObjectsTest, InputAndOutputObjectsMirrorTheFiltersAndFillTheRecord)
{
    SFilterShape shape;
    shape.inputStrings = 2;
    shape.outputStrings = 1;
    auto internals = Make(shape);
    ASSERT_EQ(2, internals->GetInputStrings().GetCount());
    // The factory starts with the filter's own default and needs no Connect for it.
    EXPECT_EQ("default", CurrentText(internals->GetInputStrings().GetVector()[0]));
    ASSERT_EQ(1, internals->GetOutputStrings().GetCount());
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    const CGUIConnections& record = internals->GetGUIConnections();
    EXPECT_EQ(2, record.GetInputStrings()->GetCount());
    // A kind the filter has none of still gets a list in the record, with a count of 0, so a
    // reader need not test for null.
    EXPECT_EQ(0, record.GetInputCurves()->GetCount());
    EXPECT_EQ(1, record.GetOutputStrings()->GetCount());
    EXPECT_STREQ("text", record.GetInputStrings()->GetItem(1).GetInfo().GetName());
}

TEST_F(AudioPluginInternalsObjectsTest, InputStringChangesReachTheFilterWithTheNextBlock)
{
    SFilterShape shape;
    shape.inputStrings = 1;
    auto internals = Make(shape);
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    // Processing must be set up before the Begin, Update and End calls below.
    internals->SetupProcessing(Setup(64), 44100.0);
    internals->GetInputStrings().GetVector()[0].SetValue("new");
    {
        Testing::CLockHolder holder(internals->GetInputObjectsLock());
        internals->BeginProcessing();
        // With the lock held elsewhere the block goes on without changes and does not wait for it.
        // The new text must not be lost: it stays due for the next block.
        EXPECT_EQ(nullptr, internals->UpdateInputs(64));
        internals->EndProcessing(64);
    }
    internals->BeginProcessing();
    const DSP::IConstFilterPropertiesVariations* changes = internals->UpdateInputs(64);
    ASSERT_NE(nullptr, changes);
    // The variation marks what changed by kind and index, so the filter can tell that string 0 is
    // new before it reads the value.
    EXPECT_TRUE(changes->GetNext().GetDirtyFlags(DSP::kStringsKind).GetItem(0).IsDirty());
    EXPECT_STREQ("new", changes->GetNext().GetStringsValues().GetValue(0).GetValue());
    internals->EndProcessing(64);
}

TEST_F(AudioPluginInternalsObjectsTest, DirtyTargetRunsOnlyForSavedInputObjects)
{
    // The second string is kept out of saved data.
    DataModel::Objects::CMTSharedMetadata notSaved;
    // False marks the object as not persistent. The second string gets this metadata, while the
    // first keeps that of the filter and counts as saved.
    DataModel::Objects::AddPersistentProperty(notSaved, false);
    // The hook has to be set before Make, because the metadata must be on the filter when the
    // internals build their factories from it. It captures notSaved by reference and serves both
    // instances made below.
    prepare = [&](Testing::CScriptableFilter& f) { f.SetInputStringMetadata(1, notSaved); };
    SFilterShape shape;
    shape.inputStrings = 2;
    int runs = 0;
    CLambdaCommand target([&runs] { ++runs; });
    {
        // The first instance is connected without a target, so a change to a saved string must
        // cope with having nothing to run.
        auto internals = Make(shape);
        CInputHostParams inputs(internals->GetInputParamsInfos());
        COutputHostParams outputs(internals->GetOutputParamsInfos());
        internals->Connect(&inputs, &outputs, nullptr, nullptr);
        internals->GetInputStrings().GetVector()[0].SetValue("a");
        EXPECT_EQ(0, runs);
    }
    auto internals = Make(shape);
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    // The third argument is the command that runs when saved data changes.
    internals->Connect(&inputs, &outputs, &target, nullptr);
    internals->GetInputStrings().GetVector()[0].SetValue("a");
    EXPECT_EQ(1, runs);
    internals->GetInputStrings().GetVector()[1].SetValue("b");
    // Still 1: the second string is not part of the saved data, so changing it leaves nothing to
    // save.
    EXPECT_EQ(1, runs);
    // After Shutdown the callbacks are gone.
    internals->Shutdown();
    internals->GetInputStrings().GetVector()[0].SetValue("c");
    // The factory still takes a value after Shutdown, but the change no longer reaches the target,
    // which may then be destroyed.
    EXPECT_EQ(1, runs);
}

TEST_F(AudioPluginInternalsObjectsTest, OutputsArePublishedAndOutliveTheFilter)
{
    SFilterShape shape;
    shape.outputStrings = 1;
    auto internals = Make(shape);
    // Publishing outputs needs no Connect; a setup is enough here.
    internals->SetupProcessing(Setup(64), 44100.0);
    auto& factory = internals->GetOutputStrings().GetVector()[0];
    int events = 0;
    CLambdaCommand count([&events] { ++events; });
    Core::TCommandListener<Core::TCommand<CLambdaCommand>> listener(&CLambdaCommand::Execute, &count);
    factory.GetValueChangedEvent().AddListener(&listener);

    filter->SetOutputString(0, "level 3");
    {
        Testing::CLockHolder holder(internals->GetOutputObjectsLock());
        // False says that the lock was not available and nothing was published. The text stays
        // pending and the next call delivers it.
        EXPECT_FALSE(internals->PublishOutputs(false));
    }
    EXPECT_EQ(0, events);
    // True means that the pass was carried out, not that something changed: the call after this
    // one returns true without raising an event.
    EXPECT_TRUE(internals->PublishOutputs(false));
    EXPECT_EQ(1, events);
    EXPECT_EQ("level 3", CurrentText(factory));
    // Nothing new: no event.
    EXPECT_TRUE(internals->PublishOutputs(false));
    EXPECT_EQ(1, events);

    // The filter and its texts go; the factory keeps a value of its own.
    internals->Shutdown();
    // After Shutdown an output string reads as null rather than as a pointer into the text of the
    // filter.
    EXPECT_EQ("(null)", CurrentText(factory));
    // The listener is a local declared after internals and is destroyed first, so the event has to
    // let go of it before the test ends.
    factory.GetValueChangedEvent().RemoveListener(&listener);
}

TEST_F(AudioPluginInternalsObjectsTest, ResetToDefaultsResetsParametersAndInputObjects)
{
    SFilterShape shape;
    shape.inputStrings = 1;
    auto internals = Make(shape);
    internals->GetInputStrings().GetVector()[0].SetValue("changed");
    // Before Connect there are no parameters to reset.
    internals->ResetToDefaults();
    EXPECT_EQ("default", CurrentText(internals->GetInputStrings().GetVector()[0]));

    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    // Both values are moved away from their defaults, 0 and 1, so that the reset is visible.
    inputs.At(0).SetValue(1.0);
    inputs.At(2).SetValue(9.0);
    internals->ResetToDefaults();
    EXPECT_EQ(0.0, inputs.At(0).GetValue());
    EXPECT_EQ(1.0, inputs.At(2).GetValue());
}

TEST_F(AudioPluginInternalsObjectsTest, ResetToDefaultsSparesPropertiesThatHostThisPlugin)
{
    // The first property hosts this plug-in, the second does not.
    DataModel::Objects::CParamInfo flagInfo(DataModel::Objects::kParamTypeBoolean, "self_plugin", nullptr, nullptr,
                                            nullptr, 0.0, 1.0, 0.0);
    DataModel::Objects::CMTSharedMetadata selfPlugin;
    // The value 1 is what marks the property as hosting this plugin.
    selfPlugin.AddConstParam("self_plugin", flagInfo)->SetValue(1.0);
    DataModel::Objects::CMTSharedMetadata otherPlugin;
    // Here the parameter exists but keeps its default of 0, which shows that the value decides and
    // not the mere presence of the parameter.
    otherPlugin.AddConstParam("self_plugin", flagInfo);
    prepare = [&](Testing::CScriptableFilter& f) {
        f.SetInputCustomPropertyMetadata(0, selfPlugin);
        f.SetInputCustomPropertyMetadata(1, otherPlugin);
    };
    SFilterShape shape;
    shape.inputCustomProperties = 2;
    auto internals = Make(shape);
    auto stats = std::make_shared<Testing::CContextValue::SStats>();
    auto& factories = internals->GetInputCustomProperties();
    // Both factories get a value of the test's own type, so the casts below can tell a kept value
    // from one that was reset to the default.
    for (int i = 0; i < 2; ++i)
        factories.GetVector()[i].SetValue(Testing::CContextValue(stats));
    internals->ResetToDefaults();
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> kept(factories.GetVector()[0].CreateValue());
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> reset(factories.GetVector()[1].CreateValue());
    EXPECT_NE(nullptr, dynamic_cast<Testing::CContextValue*>(kept.get()));
    EXPECT_EQ(nullptr, dynamic_cast<Testing::CContextValue*>(reset.get()));
}

TEST_F(AudioPluginInternalsObjectsTest, CustomPropertiesGetAnInitializerAndAnEmptyValueAtShutdown)
{
    SFilterShape shape;
    shape.inputCustomProperties = 1;
    auto internals = Make(shape);
    // Having a custom property is enough for a release timer here, even with default options.
    EXPECT_TRUE(internals->HasReleaseTimer());
    auto& factory = internals->GetInputCustomProperties().GetVector()[0];
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> before(factory.CreateValue());
    ASSERT_NE(nullptr, before);
    internals->Shutdown();
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> after(factory.CreateValue());
    ASSERT_NE(nullptr, after);
    // A custom property ends up with an empty value and not with null, unlike the output strings
    // above, so a caller can still use what it gets.
    EXPECT_TRUE(after->IsEqual(DataModel::Objects::CEmptyDynamicPropertyValue()));
}

TEST_F(AudioPluginInternalsObjectsTest, SetupHandsCustomPropertiesTheProcessingContext)
{
    auto stats = std::make_shared<Testing::CContextValue::SStats>();
    // The shape refers to this value by pointer, so it is declared before the shape and the
    // internals.
    const Testing::CContextValue initial(stats);
    SFilterShape shape;
    shape.inputCustomProperties = 1;
    shape.customPropertyDefault = &initial;
    auto internals = Make(shape);
    // Uses a rate and block size unlike those of the other tests, so the figures read back below
    // can only come from this call.
    internals->SetupProcessing(Setup(256), 48000.0);
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(
        internals->GetInputCustomProperties().GetVector()[0].CreateValue());
    // The cast only borrows from value, which owns the copy and must stay alive while context is
    // used.
    auto* context = dynamic_cast<Testing::CContextValue*>(value.get());
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(48000.0, context->GetSampleRate());
    // The rate was passed as an argument of its own and must turn up in the setup record too.
    EXPECT_EQ(48000.0, context->GetSetup().sampleRate);
    EXPECT_EQ(256, context->GetSetup().maxBlockSize);
    EXPECT_EQ(2, context->GetSetup().connectedInputs);
}

TEST_F(AudioPluginInternalsObjectsTest, WithTheOptionCustomPropertyValuesDieOnTheMainThread)
{
    // Declared first, so the manual clock is in place before the internals start their timer and
    // remains until they are gone.
    System::Testing::CManualClock clock;
    auto stats = std::make_shared<Testing::CContextValue::SStats>();
    const Testing::CContextValue initial(stats);
    SFilterShape shape;
    shape.inputCustomProperties = 1;
    shape.customPropertyDefault = &initial;
    CAudioPluginOptions options;
    options.customPropertiesOnMainThread = true;
    auto internals = Make(shape, options);
    auto& factory = internals->GetInputCustomProperties().GetVector()[0];

    // Replaced on another thread, the old value waits for the main thread.
    std::thread writer([&] { factory.SetValue(Testing::CContextValue(stats)); });
    // Joining makes sure that the replacement has happened before the count is read.
    writer.join();
    // Values destroyed on the main thread up to now are not of interest. Taking the count here
    // means that only a later release can satisfy the check.
    const int destroyedOnMain = stats->destroyedOnMain;
    // Moving the clock by one full period makes the release timer due; pumping the loop then lets
    // it run on this thread.
    System::Testing::CManualClock::Advance(CAudioPluginInternalsBase::kReleaseTimerPeriod);
    EXPECT_TRUE(Orrin::Testing::PumpUntil([&] { return stats->destroyedOnMain > destroyedOnMain; }));
}

} // namespace
} // namespace Orrin::Audio::Plugin

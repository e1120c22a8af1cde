// The five skin actions on a hosted plug-in: learn and assign modes over a
// plug-in with parameters "P0".. in a built-in value, with events handed
// through a test-pumped invoker; the preset loader; the position/text
// converters; the factories and their registration.
#include "hosting/plugin_parameter_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/containers/named_attributes.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/values/model_object_context.h"
#include "datamodel/values/model_objects.h"
#include "datamodel/values/param_value_to_text.h"
#include "hosting/params_mapping_table.h"
#include "plugin_gui/hosting_action_factories.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"
#include "tests/hosting/hosting_action_test_support.h"
#include "tests/plugin_gui/plugin_gui_test_support.h"

namespace Orrin::Audio::PluginHost {
namespace {

using namespace ActionTesting;
using DataModel::Objects::CCaptureCustomProperty;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureString;

// Counts the skin's gesture depth through "gui.BeginCapture"/"gui.EndCapture".
struct SSkinGesture
{
    // Adds a fixed step to a counter it holds by reference, so the begin action (+1) and the end
    // action (-1) work on the same depth. A balanced pair brings it back to where it was.
    struct SStep : Core::ICommand
    {
        SStep(int& depth, int step) : depth(depth), step(step) {}
        void Execute() override { depth += step; }
        int& depth;
        int step;
    };
    // Above 0 while a skin gesture is open and 0 again once each begin has had its end. Tests
    // compare it with 0 at the end to catch a gesture left open.
    int depth = 0;
};

// A plug-in with a presets manager.
class CPresetsPlugin : public CParamsPlugin
{
public:
    // The base gets a single parameter. What sets this class apart is that GetPresetsManager hands
    // out a member, so the manager lives exactly as long as the plug-in.
    CPresetsPlugin() : CParamsPlugin("Own", 1) {}
    Plugin::IPresetsManager* GetPresetsManager() override { return &presets; }
    Plugin::Testing::CFakePresetsManager presets;
};

// Holds the objects a skin would own and registers each in the model under the id that the action
// attributes name. Host puts a plug-in into the property, Make builds and connects an action, Move
// plays a user's edit on a hosted parameter, and model.invoker.Pump() delivers the events that
// edit queued. Without the pump a learner's result does not show.
class PluginParameterActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Add("plugin", DataModel::MakeConstCustomPropertyObject(context, property, false));
        Add("map", DataModel::MakeCustomPropertyObject(context, mapping, false));
        Add("gui.BeginCapture", DataModel::MakeActionObject(context, beginAction, false));
        Add("gui.EndCapture", DataModel::MakeActionObject(context, endAction, false));
        // Without clipping the tests can store -1 as a "nothing written yet" mark and indices such
        // as 5, whatever range the parameters start with.
        for (auto* p : {&status, &pluginIndex, &paramIndex, &position})
            p->SetClipValue(false);
        // A range other than 0 to 1 shows that the toggles write the parameter's own limits: an
        // action writing plain 1 and 0 would fail against 3 and -2.
        status.GetWritableInfo().SetMin(-2.0);
        status.GetWritableInfo().SetMax(3.0);
        position.GetWritableInfo().SetMax(1.0);
        // The position is the exception to the loop above: it is a normalized value, so it clips
        // again once its maximum is set.
        position.SetClipValue(true);
        AddParam("status", status);
        AddParam("pluginIndex", pluginIndex);
        AddParam("paramIndex", paramIndex);
        AddParam("position", position);
        Add("text", DataModel::MakeStringObject(context, text, false));
        Add("path", DataModel::MakeStringObject(context, path, false));
        // Records whether the index parameters change inside a skin gesture.
        pluginIndex.GetValueChangedEvent().AddListener(&inGesture);
        // Notify follows this pointer without a null check, so it has to be set before the first
        // change of pluginIndex.
        inGesture.gesture = &gesture;
    }

    // The model entry takes over the object. Adding an id a second time replaces what was there,
    // and a test may add an id late to make an earlier Connect fail.
    void Add(const char* id, Runtime::IDynamicObject* object) { model.objects[id].reset(object); }
    void AddParam(const char* id, CCaptureParam& param)
    {
        Add(id, DataModel::MakeParamObject(context, param, false));
    }
    // Replaces whatever plug-in the property held. The returned pointer is for reaching the
    // parameters while the property holds this plug-in: tests neither delete it nor use it after
    // hosting another one.
    CParamsPlugin* Host(int params)
    {
        auto* plugin = new CParamsPlugin("Synth", params);
        property.SetValue(HostingValue(plugin));
        return plugin;
    }
    // Builds the attributes from name and value pairs, as a skin file would give them, then
    // constructs and connects the action. Pass false for connected when the ids are not all in the
    // model yet; the action is still returned, so the test can call Connect on it again.
    template <typename Action>
    std::unique_ptr<Action> Make(const std::vector<std::pair<const char*, const char*>>& values, bool connected = true)
    {
        Containers::CNamedAttributes attributes;
        for (const auto& [name, value] : values)
            attributes.SetValue(name, value);
        auto action = std::make_unique<Action>(attributes);
        // The log goes in before Connect, so messages from connecting reach it too.
        action->SetLog(&log);
        EXPECT_EQ(connected, action->Connect(model));
        return action;
    }
    // Reads one slot of the mapping table as (plug-in index, parameter index) pairs in stored
    // order. The result is empty when the value holds no table or i is at or past the count; i
    // must not be negative, since that is not checked.
    std::vector<std::pair<int, int>> Slot(int i) const
    {
        std::vector<std::pair<int, int>> entries;
        const auto* table =
            static_cast<const CParamsMappingTable*>(mapping.GetValue().GetConstMember(CParamsMappingTable::kClassGUID));
        if (table && i < table->GetCount())
            for (int e = 0; e < table->GetItem(i).GetCount(); ++e)
                entries.emplace_back(table->GetItem(i).GetItem(e).pluginPropIndex,
                                     table->GetItem(i).GetItem(e).paramIndex);
        return entries;
    }
    // A value without a table counts as 0 slots, so a missing table and an empty one look the same
    // here.
    int SlotCount() const
    {
        const auto* table =
            static_cast<const CParamsMappingTable*>(mapping.GetValue().GetConstMember(CParamsMappingTable::kClassGUID));
        return table ? table->GetCount() : 0;
    }
    // Plays a complete edit, begin, change and end, on the calling thread. Listeners on the hosted
    // parameter therefore see a whole gesture, as from a plug-in's editor.
    static void Move(DataModel::ICaptureParam& hosted, double value)
    {
        hosted.BeginCapture();
        hosted.SetValue(value);
        hosted.EndCapture();
    }

    // Samples the gesture depth at the moment pluginIndex changes. Looking afterwards would be
    // useless, because the gesture has closed by then and the depth is 0 either way. It is
    // declared before pluginIndex and so destroyed after it, which is why the listener needs no
    // removal.
    struct SInGesture : Core::INotify
    {
        void Notify() override { seen.push_back(gesture->depth > 0); }
        SSkinGesture* gesture = nullptr;
        std::vector<bool> seen;
    } inGesture;
    // Must stay above the two actions: their initializers bind a reference to gesture.depth, and
    // members are built in declaration order.
    SSkinGesture gesture;
    DataModel::Objects::CAction beginAction{new SSkinGesture::SStep(gesture.depth, 1)};
    DataModel::Objects::CAction endAction{new SSkinGesture::SStep(gesture.depth, -1)};
    DataModel::CModelObjectContext context;
    CCaptureCustomProperty property;
    CCaptureCustomProperty mapping;
    CCaptureParam status;
    CCaptureParam pluginIndex;
    CCaptureParam paramIndex;
    CCaptureParam position;
    CCaptureString text;
    CCaptureString path;
    Testing::CRecordingLog log;
    // Declared last so that it is destroyed first, while the fields whose wrappers it holds still
    // exist.
    CFakeModel model;
};

TEST_F(PluginParameterActionsTest, TogglesPutTheStatusAtItsMaximumOrMinimumInOneGesture)
{
    // Counts opened gestures on the status. The final value alone could not tell one gesture per
    // toggle from several.
    struct SCount : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } begins;
    status.GetBeginCaptureEvent().AddListener(&begins);
    Host(2);
    auto learn = Make<CLearnPluginParameterAction>({{"plugin_property_id", "dsp.input_property1"},
                                                    {"param_index_param_id", "paramIndex"},
                                                    {"plugin_index_param_id", "pluginIndex"},
                                                    {"learning_status_param_id", "status"}},
                                                   false);
    auto assign = Make<CAssignPluginParametersAction>({{"plugin_property_id", "plugin"},
                                                       {"param_mapping_property_id", "map"},
                                                       {"mapped_parameter_index", "0"},
                                                       {"plugin_param_mapping_index", "4"},
                                                       {"learning_status_param_id", "status"}});
    // "dsp.input_property1" does not exist: the learn action alone fails.
    Add("dsp.input_property1", DataModel::MakeConstCustomPropertyObject(context, property, false));
    // The same object connects on a second try, so a failed Connect must leave the action fit for
    // another one.
    EXPECT_TRUE(learn->Connect(model));
    // The casts give the list one element type, the base shared by both modes. The two actions
    // also share the status parameter, so each round has to leave it at the minimum before the
    // next begins.
    for (CPluginParamLearnModeAction* action : {static_cast<CPluginParamLearnModeAction*>(learn.get()),
                                                static_cast<CPluginParamLearnModeAction*>(assign.get())})
    {
        // The counter runs on across both actions, so each round compares with its own starting
        // point: one gesture for switching on and one for switching off make before + 2.
        const int before = begins.count;
        action->Execute();
        EXPECT_TRUE(action->IsModeOn());
        EXPECT_EQ(3.0, status.GetValue());
        // One learner for each of the two parameters made by Host(2).
        EXPECT_EQ(2u, action->GetLearners().size());
        action->Execute();
        EXPECT_FALSE(action->IsModeOn());
        EXPECT_EQ(-2.0, status.GetValue());
        EXPECT_TRUE(action->GetLearners().empty());
        EXPECT_EQ(before + 2, begins.count);
        // Counting begins says nothing about ends, so this checks that the last gesture was
        // closed.
        EXPECT_FALSE(status.IsCapturing());
    }
    // The listener is a local while status belongs to the fixture, so it has to leave the event
    // before the test returns.
    status.GetBeginCaptureEvent().RemoveListener(&begins);
    model.invoker.Pump();
}

TEST_F(PluginParameterActionsTest, TheLearnActionWritesTheMappingIndexAndTheTouchedParameter)
{
    // Without an explicit index the number comes from the end of the property id:
    // "dsp.input_property2" gives 2. With "plugin_param_mapping_index" set to 5 the same id gives
    // 5, so the attribute wins.
    const struct
    {
        const char* propertyID;
        const char* explicitIndex;
        double expected;
    } cases[] = {{"dsp.input_property2", nullptr, 2.0}, {"dsp.input_property2", "5", 5.0}};
    CParamsPlugin* plugin = Host(4);
    Add("dsp.input_property2", DataModel::MakeConstCustomPropertyObject(context, property, false));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        std::vector<std::pair<const char*, const char*>> values = {
            {"plugin_property_id", c.propertyID},
            {"param_index_param_id", "paramIndex"},
            {"plugin_index_param_id", "pluginIndex"}};
        if (c.explicitIndex)
            values.emplace_back("plugin_param_mapping_index", c.explicitIndex);
        auto learn = Make<CLearnPluginParameterAction>(values);
        learn->Execute();
        // A value that no case expects, so a later 2 or 5 must come from the learner.
        pluginIndex.SetValue(-1.0);
        // Has to follow the write of -1, which the listener also records, and outside a gesture;
        // left in, it would spoil the comparison below.
        inGesture.seen.clear();
        Move(plugin->Param(3), 0.5);
        // Nothing before the invoker runs the learner.
        EXPECT_EQ(-1.0, pluginIndex.GetValue());
        model.invoker.Pump();
        EXPECT_EQ(c.expected, pluginIndex.GetValue());
        EXPECT_EQ(3.0, paramIndex.GetValue());
        // Written inside a skin gesture (the gesture's later events write the
        // same values again).
        EXPECT_EQ(std::vector<bool>(1, true), inGesture.seen);
        EXPECT_EQ(0, gesture.depth);
        // The action goes first and the pump second, so that what it left in the queue is used up
        // before the next case attaches to the same plug-in.
        learn.reset();
        model.invoker.Pump();
    }
}

TEST_F(PluginParameterActionsTest, AssigningATouchedParameterTwiceAddsOneEntryAndGrowsTheTable)
{
    CParamsPlugin* plugin = Host(3);
    // Starts with a single slot, while the action below targets slot 3. Adding an entry there
    // means growing the table to 3 + 1 = 4 slots, with the slots before it left empty.
    mapping.SetValue(CParamsMappingTable(1));
    auto assign = Make<CAssignPluginParametersAction>({{"plugin_property_id", "plugin"},
                                                       {"param_mapping_property_id", "map"},
                                                       {"plugin_param_mapping_index", "7"},
                                                       {"mapped_parameter_index", "3"}});
    assign->Execute();
    Move(plugin->Param(1), 0.2);
    model.invoker.Pump();
    EXPECT_EQ(4, SlotCount());
    // The pair is the action's mapping index, 7, and the index of the touched parameter, 1.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 1}}), Slot(3));
    EXPECT_TRUE(Slot(0).empty());
    // Parameter 1 is already in the slot as {7, 1}, so this second touch adds nothing, whereas
    // parameter 2 is appended behind it as {7, 2}.
    Move(plugin->Param(1), 0.4);
    Move(plugin->Param(2), 0.4);
    model.invoker.Pump();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 1}, {7, 2}}), Slot(3));
    EXPECT_EQ(0, gesture.depth);
    // Neither the skin gesture nor the capture on the mapping value may stay open after the
    // learners have run.
    EXPECT_FALSE(mapping.IsCapturing());
}

TEST_F(PluginParameterActionsTest, TheAssignFactoryRefusesAnIndexThatSizesNoTable)
{
    // Accepted numbers run from 0 to 65535, and 65536 is the first one refused. A missing
    // attribute, a negative number, trailing characters as in "2x" and a number too large for 32
    // bits are refused as well, while the word "true" is taken.
    const struct
    {
        const char* index;
        bool created;
    } cases[] = {{nullptr, false}, {"-1", false}, {"0", true},      {"2x", false},
                 {"true", true},   {"65535", true}, {"65536", false}, {"99999999999", false}};
    CAssignPluginParametersActionFactory factory;
    Testing::CRecordingLog factoryLog;
    factory.SetLog(&factoryLog);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index ? c.index : "absent");
        factoryLog.messages.clear();
        Containers::CNamedAttributes attributes;
        attributes.SetValue("plugin_property_id", "plugin");
        if (c.index)
            attributes.SetValue("mapped_parameter_index", c.index);
        // Refusal shows as a null pointer at creation, before any model is involved, and leaves
        // exactly one message. A created action leaves none.
        std::unique_ptr<AppEngine::ICustomAction> action(factory.CreateAction(attributes));
        EXPECT_EQ(c.created, action != nullptr);
        if (c.created)
            EXPECT_TRUE(factoryLog.messages.empty());
        else
            EXPECT_EQ(std::vector<std::string>{CAssignPluginParametersActionFactory::kBadIndexMessage},
                      factoryLog.messages);
    }
}

TEST_F(PluginParameterActionsTest, MacroParametersOfTheOwnPluginGetNoLearner)
{
    DataModel::Objects::CParamInfo flagInfo(DataModel::Objects::kParamTypeBoolean, "flag", nullptr, nullptr, nullptr,
                                            0.0, 1.0, 0.0);
    // Two flags work together: "self_plugin" on the property and "is_macro" on a parameter. A
    // parameter goes without a learner when both are set; the second case keeps the macro flag but
    // drops the first one, and gets all three learners.
    DataModel::Objects::CMTSharedMetadata propertyMetadata;
    propertyMetadata.AddConstParam("self_plugin", flagInfo)->SetValue(1.0);
    DataModel::Objects::CMTSharedMetadata macroMetadata;
    macroMetadata.AddConstParam("is_macro", flagInfo)->SetValue(1.0);
    const struct
    {
        bool selfPlugin;
        // A skipped parameter leaves a null entry instead of shortening the list, so positions
        // still match parameter indices. Code walking GetLearners() has to expect nulls.
        std::vector<bool> learners;
    } cases[] = {{true, {true, false, true}}, {false, {true, true, true}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.selfPlugin);
        property.GetWritableInfo().AttachObjectsFactory(c.selfPlugin ? &propertyMetadata : nullptr, false);
        CParamsPlugin* plugin = Host(3);
        plugin->Param(1).GetWritableInfo().AttachObjectsFactory(&macroMetadata, false);
        auto learn = Make<CLearnPluginParameterAction>(
            {{"plugin_property_id", "plugin"}, {"param_index_param_id", "paramIndex"}, {"plugin_param_mapping_index", "0"}});
        learn->Execute();
        std::vector<bool> made;
        for (CParameterListener* learner : learn->GetLearners())
            made.push_back(learner != nullptr);
        EXPECT_EQ(c.learners, made);
        // Checks the effect as well as the list: touching parameter 1 leaves -1 when it has no
        // learner and writes 1 when it has one.
        paramIndex.SetValue(-1.0);
        Move(plugin->Param(1), 0.5);
        model.invoker.Pump();
        EXPECT_EQ(c.selfPlugin ? -1.0 : 1.0, paramIndex.GetValue());
        learn.reset();
        model.invoker.Pump();
    }
    // The property belongs to the fixture and outlives the local metadata, so the link is cut
    // before those locals go.
    property.GetWritableInfo().AttachObjectsFactory(nullptr, false);
}

TEST_F(PluginParameterActionsTest, LearnersStoppedQuicklyGoAfterTheirQueuedEventsWhichDoNothing)
{
    CParamsPlugin* plugin = Host(2);
    auto learn = Make<CLearnPluginParameterAction>(
        {{"plugin_property_id", "plugin"}, {"param_index_param_id", "paramIndex"}, {"plugin_param_mapping_index", "0"}});
    paramIndex.SetValue(-1.0);
    // Each round switches the mode on, edits parameter 0 or 1 in turn from another thread, and
    // switches the mode off before anything is pumped. Events of twenty sets of stopped learners
    // thus pile up in the queue.
    for (int round = 0; round < 20; ++round)
    {
        learn->Execute();
        std::thread editor([&] { Move(plugin->Param(round % 2), 0.1 * (round % 10)); });
        // Joining before the mode goes off makes sure the edit is queued while the learners still
        // exist; it also keeps the captured loop variable valid.
        editor.join();
        learn->Execute();
    }
    // Guards the next check: with an empty queue, paramIndex would stay at -1 without proving
    // anything about stopped learners.
    EXPECT_GT(model.invoker.Pending(), 0u);
    model.invoker.Pump();
    EXPECT_EQ(-1.0, paramIndex.GetValue());
    // A new plug-in while the mode is on gets learners of its own.
    learn->Execute();
    // Hosting alone is enough: the action notices the new value and makes five learners without
    // another Execute.
    CParamsPlugin* second = Host(5);
    EXPECT_EQ(5u, learn->GetLearners().size());
    Move(second->Param(4), 0.3);
    model.invoker.Pump();
    EXPECT_EQ(4.0, paramIndex.GetValue());
}

TEST_F(PluginParameterActionsTest, TheIndexIsTheNearestIntegerHalvesAwayFromZero)
{
    // The second argument is a parameter count of 4, so valid results are 0 to 3. 2.5 rounds to 3
    // and is valid; 3.5 rounds to 4 and becomes -1, the mark for no parameter. -0.5 rounds to -1,
    // which means the same. Huge values and NaN must be caught before the conversion to int, which
    // C++ leaves undefined for them.
    const struct
    {
        double value;
        int expected;
    } cases[] = {{-0.4, 0}, {-0.5, -1}, {0.49, 0}, {0.5, 1}, {2.5, 3}, {3.5, -1}, {1e300, -1}, {std::nan(""), -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CPluginParameterConverterAction::SelectIndex(c.value, 4)) << c.value;
}

TEST_F(PluginParameterActionsTest, PositionToStringFollowsItsInputsOnlyWithSync)
{
    CParamsPlugin* plugin = Host(2);
    plugin->Param(1).GetWritableInfo().SetUnit("dB");
    // With a range of 0 to 10 the position 0.25 reads as 2.50 and 0.5 as 5.00, so the texts below
    // show that position was scaled and not printed as it is.
    plugin->Param(1).GetWritableInfo().SetMax(10.0);
    for (bool sync : {false, true})
    {
        SCOPED_TRACE(sync);
        // The text, index and position are set before the action exists, because with sync
        // connecting already writes the text. "old" staying in place proves that without sync it
        // does not.
        text.SetValue("old");
        paramIndex.SetValue(1.0);
        position.SetValue(0.25);
        auto action = Make<CPluginParameterValueToStringAction>({{"plugin_property_id", "plugin"},
                                                                 {"param_index_param_id", "paramIndex"},
                                                                 {"param_position_param_id", "position"},
                                                                 {"param_value_string_id", "text"},
                                                                 {"sync", sync ? "true" : "false"}});
        EXPECT_STREQ(sync ? "2.50 dB" : "old", text.GetValue());
        position.SetValue(0.5);
        EXPECT_STREQ(sync ? "5.00 dB" : "old", text.GetValue());
        // An explicit Execute converts whether or not sync is set.
        action->Execute();
        EXPECT_STREQ("5.00 dB", text.GetValue());
        // -0.4 rounds to parameter 0, which has neither the unit nor the wider range, so the same
        // position 0.5 now reads "0.50".
        paramIndex.SetValue(-0.4);
        EXPECT_STREQ(sync ? "0.50" : "5.00 dB", text.GetValue());
        // -0.5 rounds to -1, so no parameter is selected and there is no value to show.
        paramIndex.SetValue(-0.5);
        action->Execute();
        EXPECT_STREQ("", text.GetValue());
    }
}

TEST_F(PluginParameterActionsTest, StringToPositionParsesAndWithSyncRewritesTheText)
{
    CParamsPlugin* plugin = Host(1);
    plugin->Param(0).GetWritableInfo().SetMax(10.0);
    // Both inputs are set before connecting, since with sync the action fills the text from them
    // at once: 0.3 of a range of 10 gives "3.00".
    paramIndex.SetValue(0.0);
    position.SetValue(0.3);
    auto action = Make<CPluginParameterStringToValueAction>({{"plugin_property_id", "plugin"},
                                                             {"param_index_param_id", "paramIndex"},
                                                             {"param_position_param_id", "position"},
                                                             {"param_value_string_id", "text"},
                                                             {"sync", "1"}});
    EXPECT_STREQ("3.00", text.GetValue());
    struct SCount : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } positionGestures;
    // Added after Make, so the count covers the edits below and not what connecting did.
    position.GetBeginCaptureEvent().AddListener(&positionGestures);
    text.BeginCapture();
    // Typing 7 gives the position 7 / 10 = 0.7, and the text is then rewritten in the parameter's
    // own format. That rewrite must not start another conversion: the position sees one gesture
    // for the whole edit.
    text.SetValue("7");
    text.EndCapture();
    EXPECT_DOUBLE_EQ(0.7, position.GetValue());
    EXPECT_STREQ("7.00", text.GetValue());
    EXPECT_EQ(1, positionGestures.count);
    // Text that does not parse leaves the position alone, and the text is restored from it.
    text.SetValue("abc");
    EXPECT_DOUBLE_EQ(0.7, position.GetValue());
    EXPECT_STREQ("7.00", text.GetValue());
    position.GetBeginCaptureEvent().RemoveListener(&positionGestures);
}

TEST_F(PluginParameterActionsTest, LoadPresetLoadsThePathIntoAPresetsManagerOnly)
{
    auto* own = new CPresetsPlugin();
    property.SetValue(HostingValue(own));
    auto action = Make<CLoadPluginPresetAction>(
        {{"plugin_property_id", "plugin"}, {"preset_path_string_id", "path"}, {"sync_path", "true"}});
    path.SetValue("");
    action->Execute();
    EXPECT_TRUE(own->presets.loads.empty());
    path.SetValue("/p/A.preset");
    action->Execute();
    // One entry in total, so the first Execute, made before a path was set, loaded nothing.
    EXPECT_EQ(std::vector<std::string>{"/p/A.preset|<null>"}, own->presets.loads);

    // With "sync_path" the string follows the manager's preset changes,
    // through the invoker.
    own->presets.path = "/p/B.preset";
    // The change is reported from another thread, as an audio thread might do it. The new path is
    // stored before the thread starts, and the string keeps the old one until the invoker is
    // pumped.
    std::thread audio([&] { own->presets.changed.Notify(); });
    audio.join();
    EXPECT_STREQ("/p/A.preset", path.GetValue());
    model.invoker.Pump();
    EXPECT_STREQ("/p/B.preset", path.GetValue());

    // A plug-in without a presets manager (the VST ones) takes no part.
    Host(1);
    // There is no manager to load into, so this passes by simply returning. The replaced plug-in
    // is not looked at again.
    action->Execute();
    // A change queued before disconnection never writes.
    auto* other = new CPresetsPlugin();
    property.SetValue(HostingValue(other));
    other->presets.path = "/p/C.preset";
    // Queued while connected but pumped after Disconnect, so the queued call itself has to find
    // that the action is no longer connected. The path therefore stays at B instead of becoming C.
    other->presets.changed.Notify();
    action->Disconnect();
    model.invoker.Pump();
    EXPECT_STREQ("/p/B.preset", path.GetValue());
}

TEST_F(PluginParameterActionsTest, TheFiveTypesAreInTheHostingTable)
{
    for (const char* type : {"PluginHost::LoadPluginPreset", "PluginHost::TogglePluginParamLearn",
                             "PluginHost::TogglePluginParamsAssign", "PluginHost::PluginParameterPositionToString",
                             "PluginHost::PluginParameterStringToPosition"})
    {
        SCOPED_TRACE(type);
        Plugin::HostingActionFactoryCreator creator = Plugin::GetHostingActionFactoryCreator(type);
        // An assertion and not an expectation, because the next line calls through the pointer.
        ASSERT_NE(nullptr, creator);
        std::unique_ptr<AppEngine::ICustomActionFactory> factory(creator(nullptr, nullptr));
        Containers::CNamedAttributes attributes;
        // Set for every type because the assign factory refuses to create an action without it.
        // The ids of properties and parameters can be left out here, as they are not needed until
        // Connect.
        attributes.SetValue("mapped_parameter_index", "0");
        std::unique_ptr<AppEngine::ICustomAction> action(factory->CreateAction(attributes));
        EXPECT_NE(nullptr, action);
    }
}

} // namespace
} // namespace Orrin::Audio::PluginHost

// The plug-in slot action's parameter mapping: hosted parameters assigned to
// three mapping controls through the table of a mapping property shared with
// another slot (index 5), controls following their hosted parameters through
// a test-pumped model invoker, learning, and the boxes and messages of
// failures.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/containers/named_attributes.h"
#include "core/system/message_box.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/values/model_object_context.h"
#include "datamodel/values/model_objects.h"
#include "hosting/load_audio_plugin_action.h"
#include "hosting/params_mapping_table.h"
#include "hosting/plugin_parameter_mapping.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/hosting/hosting_action_test_support.h"

namespace Orrin::Audio::PluginHost {
namespace {

using namespace ActionTesting;
using DataModel::Objects::CCaptureCustomProperty;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureString;
using Entry = CParamsMappingTable::PluginParamIndex;

// Besides sizing the arrays, this is the limit up to which the action may lengthen the table: with
// three slots and none free, a further assignment fails.
constexpr int kControls = 3;
constexpr int kMine = 2;  // this slot's mapping index
constexpr int kOther = 5; // another slot sharing the table

// Each test hosts a plug-in, stores a table, connects the action and then compares the stored
// table, the controls and the messages. The action finds its objects in the model by the
// identifiers in the attributes, so a test changes attributes or objects before calling Connect.
// The action is declared last and therefore destroyed before the model and the parameters it works
// on.
class LoadAudioPluginActionMappingTest : public GUI::Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(widget, content, 0, 0, 200, 100));
        // Clipping goes off before the value is set, so that 44100 is stored whatever range the
        // parameter has.
        sampleRate.SetClipValue(false);
        sampleRate.SetValue(44100.0);
        // The clipping setting is left alone here, so the range has to reach 1 before the value is
        // set.
        alive.GetWritableInfo().SetMax(1.0);
        alive.SetValue(1.0);
        Add("plugin", DataModel::MakeCustomPropertyObject(context, property, false));
        Add("map", DataModel::MakeCustomPropertyObject(context, mapping, false));
        Add("dsp.sample_rate", DataModel::MakeConstParamObject(context, sampleRate, false));
        Add("alive", DataModel::MakeConstParamObject(context, alive, false));
        Add("orrinUI.widget", new CWidgetObject(&widget));
        Add("msg", DataModel::MakeStringObject(context, message, false));
        // The loop builds "c0;c1;c2", "n0;n1;n2" and "e0;e1;e2". The position in each list ties a
        // control, its name string and its enabled flag to the table slot of the same index.
        std::string controlIDs, nameIDs, enableIDs;
        for (int i = 0; i < kControls; ++i)
        {
            const std::string n = std::to_string(i);
            controls[i].GetWritableInfo().SetName(("Knob " + n).c_str());
            // A range of 0 to 10 tells a scaled value from a copied one: a hosted 0.25 has to
            // arrive as 2.5.
            controls[i].GetWritableInfo().SetMax(10.0);
            names[i].GetWritableInfo().SetDefaultValue("Unassigned");
            names[i].SetValue("Unassigned");
            enabled[i].GetWritableInfo().SetMax(1.0);
            Add(("c" + n).c_str(), DataModel::MakeParamObject(context, controls[i], false));
            Add(("n" + n).c_str(), DataModel::MakeStringObject(context, names[i], false));
            Add(("e" + n).c_str(), DataModel::MakeParamObject(context, enabled[i], false));
            controlIDs += (i ? ";c" : "c") + n;
            nameIDs += (i ? ";n" : "n") + n;
            enableIDs += (i ? ";e" : "e") + n;
        }
        attributes.SetValue("plugin_property_id", "plugin");
        attributes.SetValue("param_mapping_property_id", "map");
        attributes.SetValue("plugin_param_mapping_index", std::to_string(kMine).c_str());
        attributes.SetValue("mapping_parameters_ids", controlIDs.c_str());
        attributes.SetValue("mapping_parameters_names_strings_ids", nameIDs.c_str());
        attributes.SetValue("mapping_enabled_param_ids", enableIDs.c_str());
        attributes.SetValue("message_string_id", "msg");
        // Takes away what was recorded earlier, because the tests compare exact numbers of boxes.
        GUI::TakeRecordedMessageBoxes();
    }
    // The action is disconnected and deleted first. The pump then runs what is still queued while
    // the parameters exist, and the native widget support goes last. A test may already have reset
    // the action, hence the null check.
    void TearDown() override
    {
        if (action)
            action->Disconnect();
        action.reset();
        model.invoker.Pump();
        NativeWidgetTest::TearDown();
    }

    // The model takes ownership of the object. Adding under an identifier already in use deletes
    // the earlier object.
    void Add(const char* id, Runtime::IDynamicObject* object) { model.objects[id].reset(object); }

    // The returned pointer is for access and must not be deleted by the test. The next call
    // replaces the property's value, so pointers from earlier calls should not be used after it.
    CParamsPlugin* Host(int params)
    {
        auto* plugin = new CParamsPlugin("Synth", params);
        property.SetValue(HostingValue(plugin));
        return plugin;
    }
    // Builds a new action, which sees the attributes as they are now, and runs whatever connecting
    // has posted. Tests therefore start with an empty queue.
    CLoadAudioPluginAction& Connect()
    {
        action = std::make_unique<CLoadAudioPluginAction>(&skinData, nullptr, attributes);
        action->SetLog(&log);
        action->Connect(model);
        model.invoker.Pump();
        return *action;
    }
    // The stored table: each slot as its (plug-in, parameter) pairs.
    std::vector<std::vector<std::pair<int, int>>> Table() const
    {
        std::vector<std::vector<std::pair<int, int>>> slots;
        const auto* table =
            static_cast<const CParamsMappingTable*>(mapping.GetValue().GetConstMember(CParamsMappingTable::kClassGUID));
        // A null table ends the loop at once, so a mapping property without a table reads the same
        // as a table without slots.
        for (int s = 0; table && s < table->GetCount(); ++s)
        {
            slots.emplace_back();
            for (int e = 0; e < table->GetItem(s).GetCount(); ++e)
                slots.back().emplace_back(table->GetItem(s).GetItem(e).pluginPropIndex,
                                          table->GetItem(s).GetItem(e).paramIndex);
        }
        return slots;
    }
    void SetTable(const std::vector<std::vector<Entry>>& slots)
    {
        CParamsMappingTable table(static_cast<int>(slots.size()));
        for (size_t s = 0; s < slots.size(); ++s)
            for (const Entry& entry : slots[s])
            {
                // AddMapping takes just the index pair. The range is written afterwards to the
                // entry it appended, which is the last one of the slot.
                table.GetItem(static_cast<int>(s)).AddMapping(entry.pluginPropIndex, entry.paramIndex);
                auto& added = table.GetItem(static_cast<int>(s));
                added.GetItem(added.GetCount() - 1).min = entry.min;
                added.GetItem(added.GetCount() - 1).max = entry.max;
            }
        mapping.SetValue(table);
        model.invoker.Pump();
    }
    static Entry E(int plugin, int param, double min = 0.0, double max = 1.0)
    {
        Entry entry(plugin, param);
        entry.min = min;
        entry.max = max;
        return entry;
    }
    // One gesture of the hosted parameter through the given values.
    void Move(DataModel::ICaptureParam& hosted, const std::vector<double>& values)
    {
        // Move with one value gives three events (begin, change, end) and with two values four,
        // which is the number the learner test below expects in the queue.
        hosted.BeginCapture();
        for (double value : values)
            hosted.SetValue(value);
        hosted.EndCapture();
    }

    GUI::Testing::CPlainWidget widget;
    AppEngine::CGUISkinData skinData{nullptr, nullptr, nullptr, nullptr, nullptr};
    DataModel::CModelObjectContext context;
    CCaptureCustomProperty property;
    CCaptureCustomProperty mapping;
    CCaptureParam sampleRate;
    CCaptureParam alive;
    CCaptureParam controls[kControls];
    CCaptureString names[kControls];
    CCaptureParam enabled[kControls];
    CCaptureString message;
    Containers::CNamedAttributes attributes;
    Testing::CRecordingLog log;
    CFakeModel model;
    std::unique_ptr<CLoadAudioPluginAction> action;
};

using Slots = std::vector<std::vector<std::pair<int, int>>>;

TEST_F(LoadAudioPluginActionMappingTest, AnEntryChosenTwiceTakesTheFirstFreeSlotThenFreesIt)
{
    CParamsPlugin* plugin = Host(4);
    // Set before the assignment, since a newly mapped control takes over the parameter's present
    // value: 0.25 of the range 0 to 10 gives 2.5.
    plugin->Param(1).SetValue(0.25);
    SetTable({{E(kOther, 0)}, {}, {}});
    Connect();

    action->AssignParameter(1);
    model.invoker.Pump();
    // Slot 0 belongs to the other slot action and is never free.
    EXPECT_EQ(Table(), (Slots{{{kOther, 0}}, {{kMine, 1}}, {}}));
    EXPECT_STREQ("P1", names[1].GetValue());
    EXPECT_EQ(1.0, enabled[1].GetValue());
    EXPECT_DOUBLE_EQ(2.5, controls[1].GetValue());
    EXPECT_STREQ("P1 mapped to Knob 1", message.GetValue());
    EXPECT_EQ(1u, action->GetMappedParameters().size());

    // Choosing a mapped parameter again removes its entry. The slot itself stays in the table,
    // empty, so the table keeps its three slots.
    action->AssignParameter(1);
    model.invoker.Pump();
    EXPECT_EQ(Table(), (Slots{{{kOther, 0}}, {}, {}}));
    EXPECT_STREQ("Unassigned", names[1].GetValue());
    EXPECT_EQ(0.0, enabled[1].GetValue());
    EXPECT_TRUE(action->GetMappedParameters().empty());
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
}

TEST_F(LoadAudioPluginActionMappingTest, AShortTableGrowsBySlotUntilEveryControlIsUsed)
{
    Host(6);
    // One slot for three controls, and that slot is taken by the other action. Each assignment
    // therefore has to append a slot, until the table is as long as the list of controls.
    SetTable({{E(kOther, 0)}});
    Connect();
    action->AssignParameter(3);
    // Compared without pumping: the assignment writes the table before it returns.
    EXPECT_EQ(Table(), (Slots{{{kOther, 0}}, {{kMine, 3}}}));
    action->AssignParameter(4);
    EXPECT_EQ(Table(), (Slots{{{kOther, 0}}, {{kMine, 3}}, {{kMine, 4}}}));

    // Every slot used and as many slots as controls.
    action->AssignParameter(5);
    EXPECT_EQ(Table(), (Slots{{{kOther, 0}}, {{kMine, 3}}, {{kMine, 4}}}));
    // A failed direct assignment shows a box even though a message string is configured. The
    // learning test below gets the message string and no box.
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(GUI::EMessageBoxKind::kError, boxes[0].kind);
    EXPECT_EQ("Parameter Mapping Failed", boxes[0].title);
    EXPECT_EQ("Could not map parameter: all controls are already assigned.", boxes[0].text);

    // "Reset All Assignments" spares the other slot action's entries.
    action->AssignParameter(-1);
    // Resetting empties this action's slots but does not shorten the table, so the two slots added
    // above remain.
    EXPECT_EQ(Table(), (Slots{{{kOther, 0}}, {}, {}}));
    EXPECT_STREQ("Unassigned", names[2].GetValue());
}

TEST_F(LoadAudioPluginActionMappingTest, MapAllKeepsWhatItMappedAndReports)
{
    const struct
    {
        bool messageString;
        const char* expectedMessage;
        size_t boxes;
    } cases[] = {{true, "Not enough controls for all parameters.", 0}, {false, "", 1}};
    // The case with a message string has to come first, because the second pass blanks the
    // attribute and nothing restores it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.messageString);
        if (!c.messageString)
            attributes.SetValue("message_string_id", "");
        message.SetValue("");
        Host(5);
        // Slot 0 is free, slot 1 is taken and a third slot can still be added. P0 goes to slot 0,
        // P1 to the new slot 2, and P2 to P4 find no control. The two assignments made before
        // running out are kept.
        SetTable({{}, {E(kOther, 0)}});
        Connect();
        action->MapAllParameters();
        model.invoker.Pump();
        EXPECT_EQ(Table(), (Slots{{{kMine, 0}}, {{kOther, 0}}, {{kMine, 1}}}));
        EXPECT_STREQ(c.expectedMessage, message.GetValue());
        const auto boxes = GUI::TakeRecordedMessageBoxes();
        ASSERT_EQ(c.boxes, boxes.size());
        if (c.boxes)
        {
            EXPECT_EQ(GUI::EMessageBoxKind::kWarning, boxes[0].kind);
            EXPECT_EQ("Not Enough Controls for All Parameters", boxes[0].title);
            EXPECT_EQ("All parameters could not be mapped: not enough controls available.", boxes[0].text);
        }
        // The old action is gone before the next pass hosts another plug-in and stores another
        // table, so it cannot react to either.
        action->Disconnect();
        action.reset();
        model.invoker.Pump();
    }
}

TEST_F(LoadAudioPluginActionMappingTest, AControlFollowsItsParameterOnlyDuringTheParametersGestures)
{
    const struct
    {
        // The entry's range is stretched over the control's: with 0.2 to 0.6, a hosted 0.4 is (0.4
        // - 0.2) / 0.4 = 0.5 of the way and gives 5. A hosted 0.9 gives 1.75 and is held at 10,
        // and 0.1 gives -0.25 and is held at 0. Equal ends would divide by zero, so the control
        // takes min itself, 0.3 giving 3.
        double min, max;
        double moveTo;
        double expected; // control value (range 0..10)
    } cases[] = {
        {0.0, 1.0, 0.3, 3.0},   {0.2, 0.6, 0.4, 5.0}, {0.2, 0.6, 0.9, 10.0},
        {0.2, 0.6, 0.1, 0.0},   {0.3, 0.3, 0.9, 3.0}, // min equal to max holds the control at min
        {1.4, 1.4, 0.5, 10.0},  // clamped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.min);
        CParamsPlugin* plugin = Host(2);
        SetTable({{E(kMine, 1, c.min, c.max)}});
        Connect();
        // Set after Connect and to a value no case expects, so an unwanted update would show.
        controls[0].SetValue(7.0);
        plugin->Param(1).SetValue(c.moveTo); // outside a gesture: not followed
        model.invoker.Pump();
        EXPECT_EQ(7.0, controls[0].GetValue());

        plugin->Param(1).BeginCapture();
        // The parameter already holds moveTo from the move above. It goes to another value first,
        // so that setting moveTo within the gesture is a real change.
        plugin->Param(1).SetValue(c.moveTo == 0.0 ? 0.5 : 0.0);
        plugin->Param(1).SetValue(c.moveTo);
        // Nothing happens before the invoker runs.
        EXPECT_FALSE(controls[0].IsCapturing());
        model.invoker.Pump();
        EXPECT_TRUE(controls[0].IsCapturing());
        EXPECT_DOUBLE_EQ(c.expected, controls[0].GetValue());
        plugin->Param(1).EndCapture();
        model.invoker.Pump();
        EXPECT_FALSE(controls[0].IsCapturing());
        action->Disconnect();
        action.reset();
        model.invoker.Pump();
    }
}

TEST_F(LoadAudioPluginActionMappingTest, AsleepNothingFollowsUntilAliveTurnsOne)
{
    CParamsPlugin* plugin = Host(2);
    SetTable({{E(kMine, 0)}});
    alive.SetValue(0.0);
    Connect();
    // While asleep the action maps nothing, although the table holds an entry for it.
    EXPECT_TRUE(action->GetMappedParameters().empty());
    Move(plugin->Param(0), {0.6});
    model.invoker.Pump();
    EXPECT_EQ(0.0, controls[0].GetValue());

    alive.SetValue(1.0);
    // Waking takes effect inside SetValue, without a pump.
    ASSERT_EQ(1u, action->GetMappedParameters().size());
    Move(plugin->Param(0), {0.4});
    model.invoker.Pump();
    EXPECT_DOUBLE_EQ(4.0, controls[0].GetValue());

    // Falling asleep again stops the following at once.
    alive.SetValue(0.0);
    Move(plugin->Param(0), {0.8});
    model.invoker.Pump();
    EXPECT_DOUBLE_EQ(4.0, controls[0].GetValue());
}

TEST_F(LoadAudioPluginActionMappingTest, LearningAssignsAtTheFirstEventOfAGesture)
{
    CParamsPlugin* plugin = Host(5);
    // With two of three slots taken, exactly one more parameter can be learned: P2 gets the
    // appended slot and P3 then finds the table full.
    SetTable({{E(kMine, 4)}, {E(kOther, 0)}});
    Connect();
    action->ToggleLearnMode();
    ASSERT_EQ(5u, action->GetLearners().size());
    // An assigned parameter starts not learnable.
    EXPECT_FALSE(action->GetLearners()[4]->IsLearnable());
    Move(plugin->Param(4), {0.5});
    model.invoker.Pump();
    EXPECT_EQ(Table(), (Slots{{{kMine, 4}}, {{kOther, 0}}}));

    // Three events of one gesture: one assignment, inside a skin gesture.
    struct SRecord : Core::INotify
    {
        void Notify() override { inSkinGesture.push_back(skin->IsCapturing()); }
        AppEngine::CGUISkinData* skin;
        std::vector<bool> inSkinGesture;
    } changes;
    changes.skin = &skinData;
    // Each change of the table adds one element to the record, so a vector holding a single true
    // proves both one write and an open skin gesture.
    mapping.GetValueChangedEvent().AddListener(&changes);
    Move(plugin->Param(2), {0.5});
    model.invoker.Pump();
    EXPECT_EQ(Table(), (Slots{{{kMine, 4}}, {{kOther, 0}}, {{kMine, 2}}}));
    EXPECT_EQ(std::vector<bool>{true}, changes.inSkinGesture);
    EXPECT_FALSE(action->GetLearners()[2]->IsLearnable());

    // Full: every event of the gesture tries again and reports.
    Move(plugin->Param(3), {0.5});
    model.invoker.Pump();
    EXPECT_EQ(Table(), (Slots{{{kMine, 4}}, {{kOther, 0}}, {{kMine, 2}}}));
    EXPECT_STREQ("Mapping failed: no control available.", message.GetValue());
    EXPECT_TRUE(action->GetLearners()[3]->IsLearnable());
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
    // The listener is a local object and the property belongs to the fixture, so it has to be
    // removed before the test body ends.
    mapping.GetValueChangedEvent().RemoveListener(&changes);

    action->ToggleLearnMode();
    EXPECT_TRUE(action->GetLearners().empty());
}

TEST_F(LoadAudioPluginActionMappingTest, LearnersStoppedWithEventsQueuedAreDeletedAfterThemAndDoNothing)
{
    CParamsPlugin* plugin = Host(3);
    SetTable({});
    Connect();
    action->ToggleLearnMode();
    // Events from the plug-in's own thread, queued before learning stops.
    std::thread editor([&] { Move(plugin->Param(1), {0.2, 0.3}); });
    editor.join();
    // Begin, two changes and end make four. It is a lower bound, as other posts may be queued as
    // well.
    EXPECT_GE(model.invoker.Pending(), 4u);
    action->ToggleLearnMode();
    // Runs the four events after learning has stopped. Had one been acted on, P1 would have been
    // given a slot.
    model.invoker.Pump();
    EXPECT_EQ(Table(), Slots{});
    // A new plug-in while learning stays off gets no learners.
    Host(2);
    EXPECT_TRUE(action->GetLearners().empty());
}

TEST_F(LoadAudioPluginActionMappingTest, ControlsFollowAParameterMovedOnAnotherThread)
{
    CParamsPlugin* plugin = Host(2);
    SetTable({{E(kMine, 0)}, {E(kMine, 1)}});
    Connect();
    std::atomic<bool> done{false};
    // Odd passes move P1 and even ones P0. The last values are 0.49 from pass 49 and 0.5 from pass
    // 50, so the controls must end at 4.9 and 5.0.
    std::thread editor([&] {
        for (int i = 1; i <= 50; ++i)
            Move(plugin->Param(i % 2), {i / 100.0});
        done = true;
    });
    // Pumped while the other thread posts.
    while (!done)
        model.invoker.Pump();
    // The flag can be seen set before the last posts have run, so one more pump is needed after
    // the join.
    editor.join();
    model.invoker.Pump();
    EXPECT_DOUBLE_EQ(5.0, controls[0].GetValue());
    EXPECT_DOUBLE_EQ(4.9, controls[1].GetValue());
    EXPECT_FALSE(controls[0].IsCapturing());
}

TEST_F(LoadAudioPluginActionMappingTest, WithoutAnInvokerEventsAreIgnored)
{
    // Cleared before Connect, so that the action gets no invoker from the model.
    model.withInvoker = false;
    CParamsPlugin* plugin = Host(2);
    SetTable({{E(kMine, 0)}});
    Connect();
    // The table is still read without an invoker. It is the hosted events, for following and for
    // learning, that have no effect.
    ASSERT_EQ(1u, action->GetMappedParameters().size());
    Move(plugin->Param(0), {0.7});
    EXPECT_EQ(0.0, controls[0].GetValue());
    action->ToggleLearnMode();
    Move(plugin->Param(1), {0.7});
    EXPECT_EQ(Table(), (Slots{{{kMine, 0}}}));
    action->ToggleLearnMode();
    EXPECT_TRUE(action->GetLearners().empty());
}

} // namespace
} // namespace Orrin::Audio::PluginHost

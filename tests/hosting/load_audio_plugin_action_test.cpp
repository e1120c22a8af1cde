// The plug-in slot action over the application kit stand-in: it follows a
// custom property holding hosted plug-in values (a recording plug-in with
// parameters, presets, an editor and a bypass event), publishes names and
// flags, keeps bypass in step, turns hosted gestures into skin undo steps
// through a test-pumped model invoker, places the editor window and builds
// the plug-in menu the driver records.
#include "hosting/load_audio_plugin_action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/midi/midi_routing_table.h"
#include "core/containers/named_attributes.h"
#include "core/events/event_provider.h"
#include "core/events/mt_event_provider.h"
#include "core/system/message_box.h"
#include "datamodel/objects/app_model_connect.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/delayed_loading.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/values/model_object_context.h"
#include "datamodel/values/model_objects.h"
#include "gui/widget.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "hosting/builtin_plugin_property_value.h"
#include "hosting/hosted_plugin_skin_gui.h"
#include "hosting/params_mapping_table.h"
#include "hosting/plugin_editor_window.h"
#include "platform/cocoa/driver.h"
#include "plugin_gui/hosting_action_factories.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/hosting/fake_hosted_plugin.h"
#include "tests/hosting/hosting_action_test_support.h"

namespace Orrin::Audio::PluginHost {
namespace {

using DataModel::Objects::CCaptureCustomProperty;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureString;
using StandIn::Cocoa::MenuItemRecord;

using ActionTesting::CFakeModel;
using ActionTesting::CPumpedInvoker;
using ActionTesting::CWidgetObject;

// An editor that opens at a fixed size without drawing anything. The two counters let tests tell a
// window that was reopened from one that was left alone.
class CEditor : public Plugin::IPluginEditor
{
public:
    Core::C2DSize GetSize() const override { return {200, 100}; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
    bool Open(void*) override
    {
        ++opens;
        return true;
    }
    void Close() override { ++closes; }
    bool SetZoomFactor(double) override { return false; }
    void Idle() override {}
    int opens = 0;
    int closes = 0;

private:
    Core::CEventProvider m_sizeChanged;
};

// Both ways of loading succeed and end in the same counter, as the path is ignored.
class CPreset : public Plugin::IPreset
{
public:
    explicit CPreset(std::string name) : m_name(std::move(name)) {}
    const char* GetName() const override { return m_name.c_str(); }
    bool Load() override
    {
        ++loads;
        return true;
    }
    bool Load(const char*) override { return Load(); }
    int loads = 0;

private:
    std::string m_name;
};

// Owns its items as the concrete type T while handing them out as I. Tests can thus fill and reach
// the concrete objects, and the plug-in interface sees just the interface type. The index is not
// checked, so callers stay below GetCount().
template <typename I, typename T>
class COwningVector : public Containers::IVector<I>
{
public:
    int GetCount() const override { return static_cast<int>(items.size()); }
    const I& GetItem(int index) const override { return *items[static_cast<size_t>(index)]; }
    I& GetItem(int index) override { return *items[static_cast<size_t>(index)]; }
    std::vector<std::unique_ptr<T>> items;
};

// A hosted plug-in with parameters "P0", "P1"..., presets, an editor and,
// when asked, a bypass event.
class CTestPlugin : public Testing::CFakePlugin
{
public:
    // A processor that reports bypass changes by an event or, with bypassEvent false, offers no
    // event, which makes the action poll it.
    class CProcessor : public Testing::CFakeProcessor
    {
    public:
        CProcessor() : CFakeProcessor(2, 2) {}
        void SetBypass(bool bypass) override
        {
            // The comparison comes before the store and the notification after it, so a listener
            // that asks for the state gets the new one. Setting the same value again notifies
            // nobody, which keeps a parameter and a processor that follow each other from calling
            // back and forth.
            const bool changed = bypass != bypassed;
            bypassed = bypass;
            if (changed && bypassEvent)
                m_bypassChanged.Notify();
        }
        Core::IEventProvider* GetBypassChangedEventProvider() override
        {
            return bypassEvent ? &m_bypassChanged : nullptr;
        }
        bool bypassEvent = true;

    private:
        // The multithreaded provider is used because tests set the bypass from other threads too.
        System::CMTEventProvider m_bypassChanged;
    };

    // Parameters are numbered from 0 ("P0") and presets from 1 ("Preset 1"). The deleted flag goes
    // to the base class and tells a test when the plug-in has been let go.
    CTestPlugin(const char* name, int paramCount, int presetCount, bool* deleted = nullptr)
        : CFakePlugin(2, 2, deleted, name)
    {
        for (int i = 0; i < paramCount; ++i)
        {
            params.items.push_back(std::make_unique<CCaptureParam>());
            // Without clipping a parameter keeps exactly the value a test gives it.
            params.items.back()->SetClipValue(false);
            params.items.back()->GetWritableInfo().SetName(("P" + std::to_string(i)).c_str());
        }
        for (int i = 0; i < presetCount; ++i)
            presets.items.push_back(std::make_unique<CPreset>("Preset " + std::to_string(i + 1)));
        testProcessor.params = &params;
    }
    Plugin::IAudioProcessor& GetAudioProcessor() override { return testProcessor; }
    // A null editor is how the plug-in says it has none; the action then turns to the generic skin
    // editor, if a skin path is given.
    Plugin::IPluginEditor* GetEditor() override { return hasEditor ? &editor : nullptr; }
    Containers::IVector<Plugin::IPreset>& GetPresets() override { return presets; }

    CCaptureParam& Param(int i) { return *params.items[static_cast<size_t>(i)]; }

    CProcessor testProcessor;
    COwningVector<DataModel::ICaptureParam, CCaptureParam> params;
    COwningVector<Plugin::IPreset, CPreset> presets;
    CEditor editor;
    bool hasEditor = true;
};

// A value whose plug-in is still loading.
class CLoadingValue : public CBuiltInPluginPropertyValue, public DataModel::Objects::IDelayedLoading
{
public:
    CLoadingValue() = default;
    // Copying the base is enough, as the loading interface has no state of its own here.
    CLoadingValue(const CLoadingValue& other) : CBuiltInPluginPropertyValue(other) {}
    const void* GetConstMember(const char* name) const override
    {
        // The identifiers are strings and are compared by content. The cast to the interface has
        // to come before the conversion to a void pointer, because with two base classes the
        // interface lies at another address than the object.
        if (std::strcmp(name, Runtime::GetInterfaceGUID<DataModel::Objects::IDelayedLoading>()) == 0)
            return static_cast<const DataModel::Objects::IDelayedLoading*>(this);
        return CBuiltInPluginPropertyValue::GetConstMember(name);
    }
    void* GetMember(const char* name) override
    {
        if (std::strcmp(name, Runtime::GetInterfaceGUID<DataModel::Objects::IDelayedLoading>()) == 0)
            return static_cast<DataModel::Objects::IDelayedLoading*>(this);
        return CBuiltInPluginPropertyValue::GetMember(name);
    }
    // A copy has to be of this class too, or it would no longer answer for the loading interface.
    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CLoadingValue(*this); }
    DataModel::Objects::IDelayedLoadConnection* ConnectDelayLoadHandler(
        Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>*) override
    {
        // No connection is handed out and the handler is dropped, so the load never completes and
        // the value stays pending.
        return nullptr;
    }
    bool IsLoadPending() const override { return true; }
};

// Counts both as an event listener and as a command. As the state-changed command it also notes
// whether the skin was in a gesture at that moment: true marks a notification made as part of an
// undo step, false a plain one. Without skin data it just counts.
struct SCounter : Core::INotify, Core::ICommand
{
    void Notify() override { ++count; }
    void Execute() override
    {
        ++count;
        if (skinData)
            inSkinGesture.push_back(skinData->IsCapturing());
    }
    int count = 0;
    AppEngine::CGUISkinData* skinData = nullptr;
    std::vector<bool> inSkinGesture;
};

// Runs the action against a model of capture objects registered by identifier. A test usually
// hosts a value, connects, moves hosted parameters or shared ones, pumps the invoker and then
// reads the published parameters, the window and the counters. The action is declared last, so it
// is destroyed before everything it refers to.
class LoadAudioPluginActionTest : public GUI::Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(widget, content, 0, 0, 200, 100));
        // Each beginning of a skin gesture counts as one, which is how the tests count undo steps.
        skinData.GetBeginCaptureEvent().AddListener(&skinGestures);
        stateChanged.skinData = &skinData;
        sampleRate.SetClipValue(false);
        sampleRate.SetValue(44100.0);
        // Clipping is off so that window positions such as 300, and kNoPosition, are stored as
        // given.
        for (CCaptureParam* p : {&alive, &bypass, &showEditor, &hPosition, &vPosition, &error, &loaded, &undo})
            p->SetClipValue(false);
        alive.SetValue(1.0);
        undo.SetValue(1.0);
        AddProperty("plugin", property, true);
        Add("dsp.sample_rate", DataModel::MakeConstParamObject(context, sampleRate, false));
        Add("alive", DataModel::MakeConstParamObject(context, alive, false));
        Add("orrinUI.widget", new CWidgetObject(&widget));
        AddParam("bypass", bypass);
        AddParam("show", showEditor);
        AddParam("h", hPosition);
        AddParam("v", vPosition);
        AddParam("error", error);
        AddParam("loaded", loaded);
        AddParam("undo", undo);
        Add("name", DataModel::MakeStringObject(context, name, false));
        Add("custom", DataModel::MakeStringObject(context, customName, false));
        attributes.SetValue("plugin_property_id", "plugin");
        attributes.SetValue("plugin_name_string_id", "name");
        attributes.SetValue("plugin_custom_name_string_id", "custom");
        attributes.SetValue("plugin_error_param_id", "error");
        attributes.SetValue("plugin_loaded_param_id", "loaded");
        attributes.SetValue("plugin_bypass_param_id", "bypass");
        attributes.SetValue("plugin_show_editor_param_id", "show");
        attributes.SetValue("plugin_editor_h_position_param_id", "h");
        attributes.SetValue("plugin_editor_v_position_param_id", "v");
        attributes.SetValue("track_plugin_undo_param_id", "undo");
        GUI::TakeRecordedMessageBoxes();
    }
    // Deletes the action first and then empties the queue while the model's objects are still
    // there, so leftover commands run against a living fixture.
    void TearDown() override
    {
        if (action)
            action->Disconnect();
        action.reset();
        model.invoker.Pump();
        NativeWidgetTest::TearDown();
    }

    void Add(const char* id, Runtime::IDynamicObject* object) { model.objects[id].reset(object); }
    void AddParam(const char* id, CCaptureParam& param)
    {
        Add(id, DataModel::MakeParamObject(context, param, false));
    }
    // The identifier decides which view the action finds: adding the read-only view under "plugin"
    // replaces the writable one from SetUp.
    void AddProperty(const char* id, CCaptureCustomProperty& target, bool writable)
    {
        Add(id, writable ? DataModel::MakeCustomPropertyObject(context, target, false)
                         : DataModel::MakeConstCustomPropertyObject(context, target, false));
    }

    // Does not pump, so anything posted while connecting waits for the test. If an action is
    // already there, it is destroyed once the new one has been constructed and before the new one
    // connects.
    CLoadAudioPluginAction& Connect(bool expected = true)
    {
        action = std::make_unique<CLoadAudioPluginAction>(&skinData, &stateChanged, attributes);
        action->SetLog(&log);
        EXPECT_EQ(action->Connect(model), expected);
        return *action;
    }

    // Hosts a new plug-in in the property; the holder owns it.
    CTestPlugin* Host(const char* pluginName = "Synth", int params = 2, int presets = 0, bool* deleted = nullptr,
                      bool bypassEvent = true)
    {
        auto* plugin = new CTestPlugin(pluginName, params, presets, deleted);
        // Both settings are made before the value is stored, since a connected action looks at the
        // plug-in as soon as the property changes.
        plugin->testProcessor.bypassEvent = bypassEvent;
        plugin->hasEditor = hostWithEditor;
        CBuiltInPluginPropertyValue value;
        value.SetPluginInstance(plugin, "test");
        property.SetValue(value);
        return plugin;
    }
    // A value without a plug-in instance counts as a plug-in that could not be loaded, not as an
    // empty slot.
    void SetMissing() { property.SetValue(CBuiltInPluginPropertyValue()); }

    std::vector<MenuItemRecord> Menu()
    {
        // The dismissal is queued first because Execute runs the menu to its end. The record may
        // hold earlier menus as well, so the last one is returned.
        StandIn::Cocoa::QueueMenuDismissal();
        action->Execute();
        const auto menus = StandIn::Cocoa::GetTrackedMenus();
        return menus.empty() ? std::vector<MenuItemRecord>() : menus.back();
    }
    static std::vector<std::string> Titles(const std::vector<MenuItemRecord>& items)
    {
        std::vector<std::string> titles;
        for (const MenuItemRecord& item : items)
            titles.push_back(item.separator ? "-" : item.title);
        return titles;
    }
    // Searches one level and gives the first match or null. The pointer leads into the list passed
    // in, so that list has to be kept, and the item looked up again once the list is assigned
    // anew.
    static const MenuItemRecord* Item(const std::vector<MenuItemRecord>& items, const std::string& title)
    {
        for (const MenuItemRecord& item : items)
            if (!item.separator && item.title == title)
                return &item;
        return nullptr;
    }

    // Set when a hosted plug-in is deleted; plug-ins may outlive a test's
    // body in the property.
    bool deleted = false;
    // A second flag, for tests that replace one plug-in by another and need to know about the
    // first.
    bool deletedA = false;
    bool hostWithEditor = true;
    GUI::Testing::CPlainWidget widget;
    AppEngine::CGUISkinData skinData{nullptr, nullptr, nullptr, nullptr, nullptr};
    SCounter skinGestures;
    SCounter stateChanged;
    DataModel::CModelObjectContext context;
    CCaptureCustomProperty property;
    CCaptureParam sampleRate;
    CCaptureParam alive;
    CCaptureParam bypass;
    CCaptureParam showEditor;
    CCaptureParam hPosition;
    CCaptureParam vPosition;
    CCaptureParam error;
    CCaptureParam loaded;
    CCaptureParam undo;
    CCaptureString name;
    CCaptureString customName;
    Containers::CNamedAttributes attributes;
    Testing::CRecordingLog log;
    CFakeModel model;
    std::unique_ptr<CLoadAudioPluginAction> action;
};

TEST_F(LoadAudioPluginActionTest, TheMappingIndexComesFromTheIdentifierUnlessGiven)
{
    const struct
    {
        // Without an explicit index, the number at the end of the property identifier counts, with
        // all its digits: "dsp.input_property12" gives 12. No number gives -1. An explicit
        // attribute wins over it, and "true" there reads as 1.
        const char* propertyID;
        const char* explicitIndex;
        int expected;
    } cases[] = {
        {"dsp.input_property3", nullptr, 3}, {"dsp.input_property", nullptr, -1}, {"dsp.input_property3", "5", 5},
        {"dsp.input_property12", nullptr, 12}, {"plugin", nullptr, -1}, {"dsp.input_property3", "true", 1},
    };
    for (const auto& c : cases)
    {
        Containers::CNamedAttributes a;
        a.SetValue("plugin_property_id", c.propertyID);
        // The attribute is left out altogether for the null cases, as an absent one and not an
        // empty one is meant.
        if (c.explicitIndex)
            a.SetValue("plugin_param_mapping_index", c.explicitIndex);
        CLoadAudioPluginAction slot(&skinData, &stateChanged, a);
        slot.Connect(model);
        EXPECT_EQ(slot.GetMappingIndex(), c.expected) << c.propertyID << " " << (c.explicitIndex ? c.explicitIndex : "");
        slot.Disconnect();
    }
}

TEST_F(LoadAudioPluginActionTest, LookupsReportMissingAndMistypedObjectsButNotEmptyIdentifiers)
{
    // An empty identifier does not mean the same everywhere: here it selects the default name,
    // while for the loaded parameter below it means that none is wanted and nothing is logged.
    attributes.SetValue("sample_rate_param_id", "");
    attributes.SetValue("plugin_name_string_id", "nowhere");
    attributes.SetValue("plugin_error_param_id", "name"); // a string, not a parameter
    attributes.SetValue("plugin_loaded_param_id", "");
    // Connecting still succeeds, because the name string and the error parameter are optional; the
    // failed lookups are just logged.
    Connect(true);
    const auto& m = log.messages;
    auto has = [&](const std::string& text) { return std::find(m.begin(), m.end(), text) != m.end(); };
    EXPECT_TRUE(has("nowhere: Unknown identifier (object does not exist)."));
    EXPECT_TRUE(has("name: Unknown object identifier (wrong object type)."));
    EXPECT_FALSE(has(": Unknown identifier (object does not exist)."));
    // An empty sample-rate identifier is "dsp.sample_rate", which exists.
    EXPECT_FALSE(has("dsp.sample_rate: Unknown identifier (object does not exist)."));
    for (int type : log.types)
        EXPECT_EQ(type, 0);
}

TEST_F(LoadAudioPluginActionTest, ConnectNeedsTheReadOnlyPropertySampleRateAndAlive)
{
    for (const char* missing : {"plugin", "dsp.sample_rate", "alive"})
    {
        // The object is set aside, not destroyed, and put back at the end of the pass, so each
        // pass lacks exactly one object.
        auto saved = std::move(model.objects[missing]);
        model.objects.erase(missing);
        Connect(false);
        action->Disconnect();
        model.objects[missing] = std::move(saved);
    }
    // A read-only view alone is enough.
    AddProperty("plugin", property, false);
    Connect(true);
}

TEST_F(LoadAudioPluginActionTest, PublishedNameErrorAndLoadedFollowTheValue)
{
    attributes.SetValue("no_plugin_string", "Empty Slot");
    Connect();
    struct SCase
    {
        // The steps run in order against one connected action, so each begins with what the one
        // before left. The custom name "Lead" therefore has to be cleared before the loading value
        // is set.
        std::function<void()> set;
        const char* name;
        double error;
        double loaded;
    };
    // A custom name replaces the name of a loaded plug-in. A value still loading counts neither as
    // loaded nor as an error, and a missing plug-in is the single case that sets the error flag.
    const SCase cases[] = {
        {[&] { property.SetValue(MIDI::CMIDIRoutingTable()); }, "Empty Slot", 0, 0},
        {[&] { Host("Synth"); }, "Synth", 0, 1},
        {[&] {
             customName.SetValue("Lead");
             Host("Synth");
         },
         "Lead", 0, 1},
        {[&] {
             customName.SetValue("");
             property.SetValue(CLoadingValue());
         },
         "Loading...", 0, 0},
        {[&] { SetMissing(); }, "Plug-In Missing!", 1, 0},
    };
    for (const SCase& c : cases)
    {
        c.set();
        EXPECT_STREQ(name.GetValue(), c.name);
        EXPECT_EQ(error.GetValue(), c.error) << c.name;
        EXPECT_EQ(loaded.GetValue(), c.loaded) << c.name;
    }
    // Without the attribute the other kind reads "No Plug-in".
    attributes.RemoveValue("no_plugin_string");
    property.SetValue(MIDI::CMIDIRoutingTable());
    // A new action is needed here, since the one above was created with the attribute still
    // present.
    Connect();
    EXPECT_STREQ(name.GetValue(), "No Plug-in");
}

TEST_F(LoadAudioPluginActionTest, ACopySharingTheHolderChangesNothing)
{
    CTestPlugin* plugin = Host("Synth", 2, 0, &deleted);
    showEditor.SetValue(1.0);
    Connect();
    ASSERT_NE(action->GetEditorWindow(), nullptr);
    EXPECT_EQ(plugin->editor.opens, 1);
    // The clone refers to the same plug-in as the value in the property. Storing it raises a
    // change although the plug-in is the same, and the action has to notice that and leave the
    // open editor alone.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> copy(property.GetValue().Clone());
    property.SetValue(*copy);
    // Dropped before the checks, so that the local copy is not what keeps the plug-in alive.
    copy.reset();
    EXPECT_EQ(plugin->editor.opens, 1);
    EXPECT_EQ(plugin->editor.closes, 0);
    EXPECT_EQ(action->GetHostedPlugin(), plugin);
    EXPECT_FALSE(deleted);
}

TEST_F(LoadAudioPluginActionTest, ReplacingWhileShownReopensTheWindowWithTheNewEditor)
{
    Host("A", 2, 0, &deletedA);
    showEditor.SetValue(1.0);
    Connect();
    CPluginEditorWindow* window = action->GetEditorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsCreated());
    // The window is showing A's editor at this point, and A is deleted during the call. The action
    // has to take that editor out of the window before it lets go of A.
    CTestPlugin* b = Host("B");
    EXPECT_TRUE(deletedA) << "the action let go of A";
    EXPECT_EQ(action->GetEditorWindow(), window) << "the same window";
    EXPECT_EQ(b->editor.opens, 1);
    EXPECT_EQ(window->GetEditor(), &b->editor);
    EXPECT_TRUE(window->IsCreated());
    EXPECT_EQ(StandIn::Cocoa::GetWindowTitle(window->GetNativeHandle()), "B");
}

TEST_F(LoadAudioPluginActionTest, RemovingThePluginDestroysTheWindowAndResetsItsParametersInOneSkinGesture)
{
    Host("A");
    showEditor.SetValue(1.0);
    hPosition.SetValue(300);
    vPosition.SetValue(200);
    Connect();
    ASSERT_NE(action->GetEditorWindow(), nullptr);
    // Connecting and showing may already have made gestures, so the test compares with the count
    // at this point.
    const int gestures = skinGestures.count;
    SetMissing();
    EXPECT_EQ(action->GetEditorWindow(), nullptr);
    EXPECT_EQ(hPosition.GetValue(), CLoadAudioPluginAction::kNoPosition);
    EXPECT_EQ(vPosition.GetValue(), CLoadAudioPluginAction::kNoPosition);
    EXPECT_EQ(showEditor.GetValue(), 0.0);
    // Both positions and the show flag are reset inside a single gesture, so one undo step brings
    // all three back.
    EXPECT_EQ(skinGestures.count, gestures + 1);
    EXPECT_FALSE(skinData.IsCapturing());
}

TEST_F(LoadAudioPluginActionTest, APluginWithoutEditorShowsTheGenericSkinEditorMadeOncePerPlugin)
{
    Orrin::Testing::CScopedTempDirectory folder;
    const std::string skin = folder.WriteFile("generic.xml", "<SKIN><REQUIRED_OBJECTS object_ids='*'/></SKIN>");
    attributes.SetValue("generic_editor_skin_path", skin.c_str());
    CCaptureParam zoom;
    zoom.SetClipValue(false);
    // The parameter is a percentage: 150 has to reach the skin as a factor of 1.5.
    zoom.SetValue(150.0);
    Add("gui.zoom", DataModel::MakeConstParamObject(context, zoom, false));
    hostWithEditor = false;
    CTestPlugin* a = Host("A", 2, 0, &deletedA);
    showEditor.SetValue(1.0);
    Connect();
    CPluginEditorWindow* window = action->GetEditorWindow();
    CHostedPluginSkinGUI* generic = action->GetGenericEditor();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetPlugin(), a);
    EXPECT_EQ(window->GetEditor(), &generic->GetEditor());
    EXPECT_TRUE(generic->GetSkinWidget().IsCreated()) << "opened in the editor window";
    EXPECT_TRUE(generic->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.5)) << "at \"gui.zoom\"";

    // An edit in the generic editor is an edit of the hosted plug-in, and so
    // one undo step of the skin.
    AppEngine::ISkinModel& genericModel = generic->GetSkinWidget().GetSkinData().GetSkinModel();
    // The generic editor's skin has its own model, in which "dsp.input0" stands for the hosted
    // plug-in's first parameter. A value written there arrives at Param(0).
    auto* first = AppEngine::FindTypedObject<DataModel::ICaptureParam>(*genericModel.GetAllObjects(), "dsp.input0",
                                                                       false);
    ASSERT_NE(first, nullptr);
    const int gestures = skinGestures.count;
    first->BeginCapture();
    first->SetValue(0.5);
    first->EndCapture();
    // The undo step is posted when the gesture ends and is recorded once the queue runs.
    model.invoker.Pump();
    EXPECT_EQ(a->Param(0).GetValue(), 0.5);
    EXPECT_EQ(skinGestures.count, gestures + 1);
    ASSERT_FALSE(stateChanged.inSkinGesture.empty());
    EXPECT_TRUE(stateChanged.inSkinGesture.back());

    showEditor.SetValue(0.0);
    showEditor.SetValue(1.0);
    EXPECT_EQ(action->GetGenericEditor(), generic) << "made once per plug-in";
    EXPECT_TRUE(generic->GetSkinWidget().IsCreated());

    // The window object survives the exchange, so its pointer can still be used. The generic
    // editor belongs to one plug-in and is replaced, so it has to be asked for again.
    CTestPlugin* b = Host("B");
    EXPECT_TRUE(deletedA);
    ASSERT_NE(action->GetGenericEditor(), nullptr);
    EXPECT_EQ(action->GetGenericEditor()->GetPlugin(), b);
    EXPECT_EQ(window->GetEditor(), &action->GetGenericEditor()->GetEditor());
    EXPECT_TRUE(window->IsCreated());

    SetMissing();
    EXPECT_EQ(action->GetGenericEditor(), nullptr);
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
}

TEST_F(LoadAudioPluginActionTest, TheEditorIsThePluginsOwnElseAGenericOneWhenASkinPathIsGiven)
{
    Orrin::Testing::CScopedTempDirectory folder;
    const std::string skin = folder.WriteFile("generic.xml", "<SKIN><REQUIRED_OBJECTS object_ids='*'/></SKIN>");
    enum EEditor
    {
        kOwn,
        kGeneric,
        kNone
    };
    const struct
    {
        bool withEditor;
        const char* path;
        EEditor expected;
    } cases[] = {
        {true, skin.c_str(), kOwn},
        {false, skin.c_str(), kGeneric},
        {false, "", kNone},
        {false, nullptr, kNone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path ? c.path : "<absent>");
        // An empty path and an absent one are separate cases with the same result: no generic
        // editor.
        if (c.path)
            attributes.SetValue("generic_editor_skin_path", c.path);
        else
            attributes.RemoveValue("generic_editor_skin_path");
        hostWithEditor = c.withEditor;
        CTestPlugin* plugin = Host("A");
        // Set before Connect, so it is connecting that opens the window.
        showEditor.SetValue(1.0);
        Connect();
        CPluginEditorWindow* window = action->GetEditorWindow();
        // The window object is made even when there is nothing to show; it is the native window
        // that is then missing.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->IsCreated(), c.expected != kNone) << "the window has nothing to show";
        CHostedPluginSkinGUI* generic = action->GetGenericEditor();
        switch (c.expected)
        {
        case kOwn:
            EXPECT_EQ(window->GetEditor(), &plugin->editor);
            EXPECT_EQ(generic, nullptr);
            break;
        case kGeneric:
            ASSERT_NE(generic, nullptr);
            EXPECT_EQ(window->GetEditor(), &generic->GetEditor());
            EXPECT_TRUE(generic->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0)) << "without \"gui.zoom\"";
            break;
        case kNone:
            EXPECT_EQ(window->GetEditor(), nullptr);
            EXPECT_EQ(generic, nullptr);
            break;
        }
        // The action goes first, so clearing the property and the show flag reaches no listener
        // and the next case starts from the same state.
        action->Disconnect();
        action.reset();
        SetMissing();
        showEditor.SetValue(0.0);
    }
}

TEST_F(LoadAudioPluginActionTest, PositionParametersPlaceTheWindowAndMovesWriteThemBack)
{
    // A fixed screen 1000 wide puts the centre at 500, independent of the machine running the
    // test.
    StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1000, 800), 1.0);
    Host("A");
    hPosition.SetValue(CLoadAudioPluginAction::kNoPosition);
    vPosition.SetValue(CLoadAudioPluginAction::kNoPosition);
    showEditor.SetValue(1.0);
    Connect();
    CPluginEditorWindow* window = action->GetEditorWindow();
    ASSERT_NE(window, nullptr);
    // Centred: the frame's centre at the screen's.
    const NSRect centred = StandIn::Cocoa::GetWindowFrameTopLeft(window->GetNativeHandle());
    // One unit of tolerance allows for rounding when the width is halved.
    EXPECT_NEAR(centred.origin.x + centred.size.width / 2, 500, 1);

    hPosition.SetValue(120);
    vPosition.SetValue(80);
    EXPECT_EQ(window->GetPosition().x, 120);
    EXPECT_EQ(window->GetPosition().y, 80);

    // The user moves it: both parameters follow, the window stays where
    // the user put it.
    StandIn::Cocoa::MoveWindowAsUser(window->GetNativeHandle(), NSMakePoint(250, 150));
    // Read from the window instead of being expected as 250 and 150, because the native point and
    // GetPosition need not count from the same corner.
    const Core::C2DPoint moved = window->GetPosition();
    EXPECT_NE(moved.x, 120);
    EXPECT_EQ(hPosition.GetValue(), moved.x);
    EXPECT_EQ(vPosition.GetValue(), moved.y);
    // Writing the parameters back raises their change events, which normally move the window. The
    // position must be the same afterwards, or a user's drag would be disturbed by its own echo.
    EXPECT_EQ(window->GetPosition().x, moved.x);
    EXPECT_EQ(window->GetPosition().y, moved.y);
}

TEST_F(LoadAudioPluginActionTest, TheShowEditorParameterOpensAndClosesTheWindowAndTheUsersCloseResetsIt)
{
    CTestPlugin* plugin = Host("A");
    Connect();
    EXPECT_EQ(action->GetEditorWindow(), nullptr) << "no window before the first showing";
    showEditor.SetValue(1.0);
    CPluginEditorWindow* window = action->GetEditorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsCreated());
    EXPECT_EQ(plugin->editor.opens, 1);
    // Hiding closes the native window and the plug-in's editor but keeps the window object, so
    // showing it again uses the same one.
    showEditor.SetValue(0.0);
    EXPECT_EQ(action->GetEditorWindow(), window) << "the window object stays";
    EXPECT_FALSE(window->IsCreated());
    EXPECT_EQ(plugin->editor.closes, 1);

    showEditor.SetValue(1.0);
    ASSERT_TRUE(window->IsCreated());
    // Counted just before the close: the user's closing sets the show parameter in a skin gesture
    // of its own and can therefore be undone.
    const int gestures = skinGestures.count;
    StandIn::Cocoa::CloseWindowAsUser(window->GetNativeHandle());
    EXPECT_EQ(showEditor.GetValue(), 0.0);
    EXPECT_EQ(skinGestures.count, gestures + 1);
    EXPECT_EQ(action->GetEditorWindow(), window);
}

TEST_F(LoadAudioPluginActionTest, TheSkinWidgetGoingAwayClosesTheEditor)
{
    CTestPlugin* plugin = Host("A");
    showEditor.SetValue(1.0);
    Connect();
    ASSERT_NE(action->GetEditorWindow(), nullptr);
    ASSERT_TRUE(action->GetEditorWindow()->IsCreated());
    widget.Destroy();
    EXPECT_FALSE(action->GetEditorWindow()->IsCreated());
    EXPECT_EQ(plugin->editor.closes, 1);
    EXPECT_EQ(showEditor.GetValue(), 1.0) << "still meant to be shown when the skin comes back";
}

TEST_F(LoadAudioPluginActionTest, AnActionStillConnectedIsDisconnectedByItsDestructor)
{
    Host("A", 1, 0, &deleted);
    showEditor.SetValue(1.0);
    Connect();
    // A value of another kind makes the property and the action both let go of the plug-in, which
    // the flag confirms.
    property.SetValue(MIDI::CMIDIRoutingTable());
    EXPECT_TRUE(deleted);
    Host("B", 1, 0, &deleted);
    // The flag still holds true from A and has to be cleared before it can tell about B.
    deleted = false;
    // Deleted without Disconnect. If the destructor left its listener on the property, the next
    // SetValue would call into a deleted object; if it left a hold on the plug-in, B would not be
    // deleted.
    action.reset();
    property.SetValue(MIDI::CMIDIRoutingTable()); // no listener left behind
    EXPECT_TRUE(deleted);
}

TEST_F(LoadAudioPluginActionTest, BypassParameterAndProcessorFollowEachOther)
{
    CTestPlugin* plugin = Host("A");
    Connect();
    bypass.SetValue(1.0);
    EXPECT_TRUE(plugin->testProcessor.IsBypassed());
    plugin->testProcessor.SetBypass(false); // main thread: at once
    EXPECT_EQ(bypass.GetValue(), 0.0);

    // From another thread only through the invoker.
    std::thread([&] { plugin->testProcessor.SetBypass(true); }).join();
    // The thread has been joined, so the processor has already changed. The parameter stays behind
    // until the queued command runs on the main thread.
    EXPECT_EQ(bypass.GetValue(), 0.0);
    EXPECT_GE(model.invoker.Pump(), 1);
    EXPECT_EQ(bypass.GetValue(), 1.0);

    // Asleep: no update.
    alive.SetValue(0.0);
    std::thread([&] { plugin->testProcessor.SetBypass(false); }).join();
    model.invoker.Pump();
    // The processor is no longer bypassed but the parameter still says 1: the update was dropped,
    // not delayed.
    EXPECT_EQ(bypass.GetValue(), 1.0);
}

TEST_F(LoadAudioPluginActionTest, AProcessorWithoutBypassEventIsPolledEvery100MillisecondsAlsoAsleep)
{
    // The last argument takes the bypass event away, which is what makes the action poll.
    CTestPlugin* plugin = Host("A", 2, 0, nullptr, false);
    Connect();
    EXPECT_TRUE(action->IsBypassPolled());
    alive.SetValue(0.0);
    plugin->testProcessor.SetBypass(true);
    // 99 milliseconds must not be enough, and the one that follows completes the interval of 100.
    StandIn::Cocoa::AdvanceTime(0.099);
    EXPECT_EQ(bypass.GetValue(), 0.0);
    StandIn::Cocoa::AdvanceTime(0.001);
    EXPECT_EQ(bypass.GetValue(), 1.0);
    SetMissing();
    EXPECT_FALSE(action->IsBypassPolled());
}

TEST_F(LoadAudioPluginActionTest, OverlappingHostedGesturesGiveOneUndoStepWhenTheLastEnds)
{
    CTestPlugin* plugin = Host("A", 2);
    Connect();
    const int gestures = skinGestures.count;
    // The events come from another thread and are queued, so the pump sees them in one go. P1's
    // gesture stays open on purpose.
    std::thread([&] {
        plugin->Param(0).BeginCapture();
        plugin->Param(1).BeginCapture();
        plugin->Param(0).SetValue(0.5);
        plugin->Param(1).SetValue(0.25);
        plugin->Param(0).EndCapture();
    }).join();
    model.invoker.Pump();
    // Two parameters changed and one notification came. Further changes stay quiet until the
    // pending ones have been reported by an undo step.
    ASSERT_EQ(stateChanged.count, 1) << "one notification for the first change";
    EXPECT_EQ(skinGestures.count, gestures);
    std::thread([&] {
        plugin->Param(1).SetValue(0.75);
        plugin->Param(1).EndCapture();
    }).join();
    model.invoker.Pump();
    EXPECT_EQ(skinGestures.count, gestures + 1);
    ASSERT_EQ(stateChanged.count, 2);
    // The first entry is the plain notification of the first change, the second the one made
    // inside the skin gesture of the undo step. P1's move to 0.75 added none of its own.
    EXPECT_EQ(stateChanged.inSkinGesture, (std::vector<bool>{false, true}));

    // The next change notifies again, and so does every change without a
    // gesture (automation) once the one before has been reported.
    for (int i = 0; i < 5; ++i)
    {
        // The values run from 0.1 to 0.5 and each differs from the one before, beginning with the
        // 0.5 set above, so every pass is a real change.
        std::thread([&] { plugin->Param(0).SetValue(0.1 + 0.1 * i); }).join();
        model.invoker.Pump();
    }
    EXPECT_EQ(stateChanged.count, 2 + 5);

    // With undo tracking off no step reports the changes: each gesture's
    // notification does.
    undo.SetValue(0.0);
    for (int i = 0; i < 2; ++i)
    {
        std::thread([&] {
            plugin->Param(1).BeginCapture();
            // 0.5 and then 0.4, after the 0.75 from above, so both gestures contain a change.
            plugin->Param(1).SetValue(0.5 - 0.1 * i);
            plugin->Param(1).EndCapture();
        }).join();
        model.invoker.Pump();
    }
    // Two from the overlapping gestures, five from the changes without a gesture and two from
    // these: nine in all, while the count of skin gestures stands still.
    EXPECT_EQ(stateChanged.count, 2 + 5 + 2);
    EXPECT_EQ(skinGestures.count, gestures + 1);
}

TEST_F(LoadAudioPluginActionTest, AGestureBeginningBeforeTheStepIsRecordedKeepsItsChanges)
{
    CTestPlugin* plugin = Host("A", 2);
    Connect();
    const int gestures = skinGestures.count;
    std::thread([&] {
        plugin->Param(0).BeginCapture();
        plugin->Param(0).SetValue(0.5);
        plugin->Param(0).EndCapture(); // the step is posted
        plugin->Param(1).BeginCapture(); // and a new gesture starts before it runs
        plugin->Param(1).SetValue(0.5);
    }).join();
    // The queued step runs while P1's gesture is open. It has to hold back and keep P0's change,
    // so that the step at the end of P1's gesture covers both.
    model.invoker.Pump();
    EXPECT_EQ(skinGestures.count, gestures) << "no step while a gesture is open";
    std::thread([&] { plugin->Param(1).EndCapture(); }).join();
    model.invoker.Pump();
    EXPECT_EQ(skinGestures.count, gestures + 1) << "both gestures' changes make the step";
}

TEST_F(LoadAudioPluginActionTest, AParameterThatIsNotPersistentNotifiesAndRecordsNothing)
{
    CTestPlugin* plugin = Host("A", 1);
    DataModel::Objects::CMTSharedMetadata metadata;
    metadata.AddConstParam("persistent", DataModel::Objects::CParamInfo(2, "persistent", "", "", nullptr, -1, 1, 0));
    // Attached before Connect, so the parameter already counts as not persistent when the action
    // starts to listen to it.
    plugin->Param(0).GetWritableInfo().SetObjectsFactory(&metadata);
    Connect();
    const int gestures = skinGestures.count;
    plugin->Param(0).BeginCapture();
    plugin->Param(0).SetValue(0.5);
    plugin->Param(0).EndCapture();
    model.invoker.Pump();
    EXPECT_EQ(stateChanged.count, 0);
    EXPECT_EQ(skinGestures.count, gestures);
}

TEST_F(LoadAudioPluginActionTest, HandOversQueuedBeforeDisconnectOrDestructionNeverRun)
{
    // One pass disconnects and keeps the action, the other deletes it while it is connected.
    // Queued commands have to be harmless in both cases.
    for (bool destroy : {false, true})
    {
        CTestPlugin* plugin = Host("A", 1);
        Connect();
        std::thread([&] {
            plugin->Param(0).BeginCapture();
            plugin->Param(0).SetValue(0.5);
            plugin->Param(0).EndCapture();
            plugin->testProcessor.SetBypass(true);
        }).join();
        // Without something in the queue, the pump below would prove nothing.
        ASSERT_GT(model.invoker.Pending(), 0u);
        const int before = stateChanged.count;
        if (destroy)
            action.reset();
        else
            action->Disconnect();
        model.invoker.Pump();
        EXPECT_EQ(stateChanged.count, before);
        // The processor was set to bypass on the other thread, so a command that still ran would
        // have set this parameter to 1.
        EXPECT_EQ(bypass.GetValue(), 0.0);
    }
}

TEST_F(LoadAudioPluginActionTest, MenuEntriesForAnEmptyValueAMissingPluginAndALoadedOne)
{
    Connect();
    // Nothing has been stored in the property yet, so the menu offers loading and pasting but no
    // entry that needs a plug-in.
    EXPECT_EQ(Titles(Menu()), (std::vector<std::string>{"Load VST...", "Load VST3...", "Load AU...", "Paste",
                                                         "-", "Track Undo"}));
    SetMissing();
    EXPECT_EQ(Titles(Menu()),
              (std::vector<std::string>{"More Info", "Bypass", "-", "Load VST...", "Load VST3...", "Load AU...",
                                        "Paste", "Remove Plug-in", "-", "Track Undo"}));
    // The list is kept in a variable because Item returns a pointer into it.
    const std::vector<MenuItemRecord> missing = Menu();
    EXPECT_FALSE(Item(missing, "Bypass")->enabled);
    // The one preset is there so that the "Presets" entry appears in the full menu.
    Host("A", 2, 1);
    const std::vector<MenuItemRecord> menu = Menu();
    EXPECT_EQ(Titles(menu), (std::vector<std::string>{"Show Editor", "Bypass", "Presets", "Cut", "Copy",
                                                      "Center Editor", "-", "Load VST...", "Load VST3...",
                                                      "Load AU...", "Paste", "Remove Plug-in", "-", "Audio I/O...",
                                                      "Oversampling", "Suspend On Silence", "-", "Rename...", "Track Undo"}));
    EXPECT_EQ(Item(menu, "Track Undo")->state, 1);
    EXPECT_EQ(Item(menu, "Bypass")->state, 0);
    EXPECT_TRUE(Item(menu, "Bypass")->enabled);
}

TEST_F(LoadAudioPluginActionTest, HideEditorClosesTheShownEditor)
{
    CTestPlugin* plugin = Host("A");
    showEditor.SetValue(1.0);
    Connect();
    ASSERT_TRUE(action->GetEditorWindow()->IsCreated());
    // The choice is queued by its title before Execute, which shows the menu and carries out the
    // choice before it returns.
    StandIn::Cocoa::QueueMenuChoice({"Hide Editor"});
    action->Execute();
    EXPECT_FALSE(action->GetEditorWindow()->IsCreated());
    EXPECT_EQ(showEditor.GetValue(), 0.0);
    EXPECT_EQ(plugin->editor.closes, 1);
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty()) << "no box with a plug-in";
}

TEST_F(LoadAudioPluginActionTest, AnAsleepModelKeepsTheWindowHiddenUntilItWakes)
{
    Host("A");
    alive.SetValue(0.0);
    showEditor.SetValue(1.0);
    Connect();
    CPluginEditorWindow* window = action->GetEditorWindow();
    // The window object exists although the model sleeps; it is kept invisible until alive becomes
    // 1.
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsVisible());
    alive.SetValue(1.0);
    EXPECT_TRUE(window->IsVisible());
    alive.SetValue(0.0);
    EXPECT_TRUE(window->IsVisible()) << "falling asleep changes nothing on the window";
}

TEST_F(LoadAudioPluginActionTest, MoreInfoShowsTheLoadErrorBox)
{
    Connect();
    SetMissing();
    StandIn::Cocoa::QueueMenuChoice({"More Info"});
    action->Execute();
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The expected name comes from a value without a plug-in, the same kind SetMissing stores, so
    // the test does not fix the wording used for such a value.
    const std::string pluginName = CBuiltInPluginPropertyValue().GetPluginName().GetString();
    EXPECT_EQ(boxes[0].title, "Error Loading " + pluginName);
    EXPECT_EQ(boxes[0].text, "Could not load the following plug-in:\n" + pluginName +
                                 "\n\nPlease check that your plug-in is properly installed and 64-bit Intel "
                                 "compatible.\n");
    EXPECT_EQ(boxes[0].kind, GUI::EMessageBoxKind::kInformation);
}

// A VST 2 value as the load error box sees it.
class CVST2Value : public CBuiltInPluginPropertyValue, public IPluginFileLocation
{
public:
    CVST2Value() = default;
    CVST2Value(const CVST2Value& other) : CBuiltInPluginPropertyValue(other) {}
    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CVST2Value(*this); }
    // This identifier is what makes the action treat the value as VST 2, with the "Relocate..."
    // entry and the longer error text.
    const char* GetTypeGUID() const override { return CLoadAudioPluginAction::kVST2ValueGUID; }
    Core::CCharString GetSavedPluginPath() const override { return "/Plugins/Old.vst"; }
};

TEST_F(LoadAudioPluginActionTest, AVST2LoadErrorNamesTheSavedPathAndOffersRelocation)
{
    Connect();
    property.SetValue(CVST2Value());
    const std::vector<MenuItemRecord> menu = Menu();
    // "Relocate..." comes right after "More Info", in the place that "Bypass" has for a missing
    // plug-in of another kind.
    EXPECT_EQ(Titles(menu)[1], "Relocate...");
    StandIn::Cocoa::QueueMenuChoice({"More Info"});
    action->Execute();
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The saved path stands where other kinds show the plug-in's name, and the hint about the
    // plug-ins directory is added at the end.
    EXPECT_EQ(boxes[0].text, "Could not load the following plug-in:\n/Plugins/Old.vst\n\nPlease check that your VST "
                             "plug-in is properly installed and 64-bit Intel compatible.\n\nYou may also want to "
                             "verify your VST plug-ins directory in the preferences.");
}

TEST_F(LoadAudioPluginActionTest, PresetsAreGroupedByTwentyAboveTwenty)
{
    Connect();
    // 25 presets make one group of 20 and one of 5. Each group is named after its first preset,
    // hence "Preset 1 ..." and "Preset 21 ...".
    Host("A", 0, 25);
    std::vector<MenuItemRecord> menu = Menu();
    const MenuItemRecord* presets = Item(menu, "Presets");
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->submenu.size(), 2u);
    EXPECT_EQ(presets->submenu[0].title, "Preset 1 ...");
    EXPECT_EQ(presets->submenu[1].title, "Preset 21 ...");
    EXPECT_EQ(presets->submenu[0].submenu.size(), 20u);
    EXPECT_EQ(presets->submenu[1].submenu.size(), 5u);

    // Exactly 20 is still a flat list; grouping begins with the 21st.
    Host("A", 0, 20);
    menu = Menu();
    // Looked up again because assigning the new menu invalidated the earlier pointer.
    presets = Item(menu, "Presets");
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->submenu.size(), 20u);
    EXPECT_EQ(presets->submenu[19].title, "Preset 20");
    EXPECT_TRUE(presets->submenu[19].submenu.empty());
}

TEST_F(LoadAudioPluginActionTest, ParamsMapListsAssignmentsAndCutsLongLists)
{
    CCaptureCustomProperty mapping;
    // Four table slots but one configured control. The first number of each mapping is 3, this
    // action's mapping index, so both entries are its own.
    CParamsMappingTable table(4);
    table.GetItem(0).AddMapping(3, 1); // slot 0, a configured control
    table.GetItem(3).AddMapping(3, 0); // slot 3, beyond the controls
    mapping.SetValue(table);
    AddProperty("map", mapping, true);
    CCaptureParam control;
    AddParam("ctl0", control);
    CCaptureString controlName("Knob A");
    Add("ctl0.name", DataModel::MakeStringObject(context, controlName, false));
    attributes.SetValue("param_mapping_property_id", "map");
    attributes.SetValue("plugin_param_mapping_index", "3");
    attributes.SetValue("mapping_parameters_ids", "ctl0");
    attributes.SetValue("mapping_parameters_names_strings_ids", "ctl0.name");
    Host("A", 2);
    Connect();
    std::vector<MenuItemRecord> menu = Menu();
    const MenuItemRecord* map = Item(menu, "Params Map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->state, 1);
    // Slot 0 has a control, so P1 is shown with its name "Knob A". Slot 3 has none, so P0 is shown
    // with the slot number. The parameters begin after four fixed entries, at index 4.
    EXPECT_EQ(Titles(map->submenu), (std::vector<std::string>{"Map All Params", "Learn Mode (Off)",
                                                               "Reset All Assignments", "-", "P0 (Assign # 3)",
                                                               "P1 (Knob A)"}));
    EXPECT_EQ(map->submenu[4].state, 1);

    // One parameter more than the menu lists. The 8000 listed ones make 400 groups of 20, and with
    // the four fixed entries and the closing notice the submenu has 405.
    Host("Big", CLoadAudioPluginAction::kMaxMenuEntries + 1);
    menu = Menu();
    map = Item(menu, "Params Map");
    ASSERT_NE(map, nullptr);
    const MenuItemRecord& last = map->submenu.back();
    EXPECT_EQ(last.title, "More Params Available... Use learn!");
    EXPECT_FALSE(last.enabled);
    EXPECT_EQ(map->submenu.size(), 4u + 8000u / 20u + 1u) << "400 groups of 20";
    EXPECT_EQ(map->submenu[4].title, "P0 (Assign # 3) ...");
    EXPECT_EQ(map->submenu[4].state, 1) << "a group is marked with its entry";
    // The mapping, the control and its name are locals that are gone by the time TearDown runs, so
    // the action listening to them is deleted here.
    action.reset();
}

TEST_F(LoadAudioPluginActionTest, MIDIInputPortsAndChannelsAreMarkedFromTheRoutingTable)
{
    CCaptureCustomProperty routing;
    MIDI::CMIDIRoutingTable table;
    // The plug-in number 2 here matches the mapping index given below. The second connection leads
    // to plug-in 7, so its port, "In A", must stay unmarked.
    table.AddConnection({0, 1, 1, 2, 5}); // port 1 to plug-in 2, channel 5
    table.AddConnection({0, 0, 1, 7, 0}); // another plug-in
    table.AddConnection({1, 2, 0, 0, 0}); // plug-in 2 to output 0
    routing.SetValue(table);
    AddProperty("routing", routing, true);
    attributes.SetValue("midi_routing_property_id", "routing");
    attributes.SetValue("plugin_param_mapping_index", "2");
    // The position in the list is the port number, so "In B" is port 1, the one connected on
    // channel 5.
    attributes.SetValue("midi_input_ports", "In A;In B");
    attributes.SetValue("midi_output_ports", "Out A");
    Host("A");
    Connect();
    const std::vector<MenuItemRecord> menu = Menu();
    const MenuItemRecord* input = Item(menu, "MIDI Input");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->state, 1);
    EXPECT_EQ(Titles(input->submenu), (std::vector<std::string>{"None", "All Inputs", "-", "In A", "In B"}));
    EXPECT_EQ(input->submenu[0].state, 0);
    EXPECT_EQ(input->submenu[1].state, 0);
    EXPECT_EQ(input->submenu[3].state, 0);
    const MenuItemRecord& portB = input->submenu[4];
    EXPECT_EQ(portB.state, 1);
    // "None", "All Channels" and a separator come before the sixteen channels, so channel c is at
    // index 2 + c and channel 5 at index 7.
    ASSERT_EQ(portB.submenu.size(), 3u + 16u);
    EXPECT_EQ(portB.submenu[0].title, "None");
    EXPECT_EQ(portB.submenu[0].state, 0);
    EXPECT_EQ(portB.submenu[1].title, "All Channels");
    EXPECT_EQ(portB.submenu[1].state, 0);
    for (int c = 1; c <= 16; ++c)
    {
        EXPECT_EQ(portB.submenu[2 + c].title, "Channel " + std::to_string(c));
        EXPECT_EQ(portB.submenu[2 + c].state, c == 5 ? 1 : 0);
    }
    EXPECT_EQ(input->submenu[3].submenu[0].state, 1) << "port A: None marked";
    const MenuItemRecord* output = Item(menu, "MIDI Output");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(Titles(output->submenu), (std::vector<std::string>{"None", "All Outputs", "-", "Out A"}));
    // The one output port is connected, so "All Outputs" is marked as well as the port. On the
    // input side one of two ports is connected, and "All Inputs" is not marked.
    EXPECT_EQ(output->submenu[1].state, 1);
    EXPECT_EQ(output->submenu[3].state, 1);
    // Deleted while the local routing property still exists, as the action is connected to it.
    action.reset();
}

TEST_F(LoadAudioPluginActionTest, OversamplingEntriesShowTheRatesAndMarkTheValuesChoices)
{
    auto* plugin = new CTestPlugin("A", 0, 0);
    CBuiltInPluginPropertyValue value;
    // Factor 4 has to mark "4x" at index 2, and quality 2 the third quality entry, "Best Quality",
    // at index 8.
    value.SetOversampling(4.0, 2);
    value.SetPluginInstance(plugin, "test");
    property.SetValue(value);
    Connect();
    const std::vector<MenuItemRecord> menu = Menu();
    const MenuItemRecord* over = Item(menu, "Oversampling");
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->state, 1);
    // The rates are multiples of the fixture's sample rate: 4 times 44100 is 176400.
    EXPECT_EQ(Titles(over->submenu),
              (std::vector<std::string>{"None (44100 Hz)", "2x (88200 Hz)", "4x (176400 Hz)", "8x (352800 Hz)",
                                        "16x (705600 Hz)", "-", "Fast Oversampling", "Normal Quality",
                                        "Best Quality"}));
    const int marks[] = {0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < over->submenu.size(); ++i)
        EXPECT_EQ(over->submenu[i].state, marks[i]) << over->submenu[i].title;
}

TEST_F(LoadAudioPluginActionTest, WithoutTheWritableViewThereIsNoRemoveLoadOrPaste)
{
    // Replaces the writable view before Connect, leaving the action a property it can read but not
    // change.
    AddProperty("plugin", property, false);
    Host("A");
    Connect();
    const std::vector<std::string> titles = Titles(Menu());
    for (const char* absent : {"Remove Plug-in", "Load VST...", "Paste", "Cut", "Show Editor"})
        EXPECT_EQ(std::find(titles.begin(), titles.end(), absent), titles.end()) << absent;
}

TEST_F(LoadAudioPluginActionTest, TheMenuRunsInsideOneSkinGesture)
{
    Host("A");
    Connect();
    bool inGesture = false;
    const int before = skinGestures.count;
    StandIn::Cocoa::QueueMenuChoice({"Show Editor"});
    struct SProbe : Core::INotify
    {
        // Notes the state at the moment the show parameter changes, which lies inside Execute;
        // after it returns the gesture is closed and could not be seen.
        void Notify() override { *flag = data->IsCapturing(); }
        bool* flag;
        AppEngine::CGUISkinData* data;
    } probe;
    probe.flag = &inGesture;
    probe.data = &skinData;
    showEditor.GetValueChangedEvent().AddListener(&probe);
    action->Execute();
    // The probe is a local object, so it is taken off the parameter before the test body ends.
    showEditor.GetValueChangedEvent().RemoveListener(&probe);
    EXPECT_TRUE(inGesture);
    EXPECT_EQ(showEditor.GetValue(), 1.0);
    // The menu opens a single gesture and the chosen entry's change happens within it, so the
    // whole choice is one undo step.
    EXPECT_EQ(skinGestures.count, before + 1);
    ASSERT_NE(action->GetEditorWindow(), nullptr);
    EXPECT_TRUE(action->GetEditorWindow()->IsCreated());
}

TEST_F(LoadAudioPluginActionTest, ActionsWithTheSameLoadSaveAttributesShareOneDirectoryMenu)
{
    // The count is shared by all actions in the process, so the test compares with the value found
    // at the start.
    const int before = CLoadAudioPluginAction::GetSharedDirectoryMenuCount();
    Containers::CNamedAttributes a;
    a.SetValue("plugin_property_id", "plugin");
    a.SetValue("load_save_object_id", "plugin");
    a.SetValue("load_save_directories", "/tmp/orrin_h4_presets");
    a.SetValue("load_save_file_types", "*.preset");
    Containers::CNamedAttributes other = a;
    other.SetValue("load_save_directories", "/tmp/orrin_h4_other");
    // The actions are not connected: the directory menu is chosen from the attributes at
    // construction.
    auto first = std::make_unique<CLoadAudioPluginAction>(&skinData, &stateChanged, a);
    auto second = std::make_unique<CLoadAudioPluginAction>(&skinData, &stateChanged, a);
    auto third = std::make_unique<CLoadAudioPluginAction>(&skinData, &stateChanged, other);
    EXPECT_EQ(first->GetDirectoryMenuBuilder(), second->GetDirectoryMenuBuilder());
    EXPECT_NE(first->GetDirectoryMenuBuilder(), third->GetDirectoryMenuBuilder());
    // Three actions need two menus, because the first two have the same attributes and the third
    // differs in its directories.
    EXPECT_EQ(CLoadAudioPluginAction::GetSharedDirectoryMenuCount(), before + 2);
    first.reset();
    // The second action still uses the shared menu, so deleting the first changes nothing. The
    // menu goes with its last user.
    EXPECT_EQ(CLoadAudioPluginAction::GetSharedDirectoryMenuCount(), before + 2);
    second.reset();
    EXPECT_EQ(CLoadAudioPluginAction::GetSharedDirectoryMenuCount(), before + 1);
    third.reset();
    EXPECT_EQ(CLoadAudioPluginAction::GetSharedDirectoryMenuCount(), before);
}

TEST_F(LoadAudioPluginActionTest, TheFactoryIsInstalledUnderBothNames)
{
    for (const char* type : {"load_plugin_action", "PluginHost::ShowPluginMenu"})
    {
        Plugin::HostingActionFactoryCreator creator = Plugin::GetHostingActionFactoryCreator(type);
        ASSERT_NE(creator, nullptr) << type;
        std::unique_ptr<AppEngine::ICustomActionFactory> factory(creator(&skinData, &stateChanged));
        // The action is made by the clone, so the clone has to carry everything the original
        // factory was given.
        std::unique_ptr<AppEngine::ICustomActionFactory> clone(factory->Clone());
        std::unique_ptr<AppEngine::ICustomAction> made(clone->CreateAction(attributes));
        ASSERT_NE(dynamic_cast<CLoadAudioPluginAction*>(made.get()), nullptr);
        EXPECT_EQ(made->GetEndEventProvider(), nullptr);
    }
}

} // namespace
} // namespace Orrin::Audio::PluginHost

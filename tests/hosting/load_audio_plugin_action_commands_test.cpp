// The plug-in slot action's menu commands over the application kit stand-in:
// answers queued at its file and colour panels and modal windows, its
// in-memory pasteboard and recorded message boxes; plug-in values made by
// loaders that the property's metadata offers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <fstream>
#include <functional>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/midi/midi_routing_table.h"
#include "audio/plugin/audio_processing_options.h"
#include "core/containers/named_attributes.h"
#include "core/files/file_functions.h"
#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "core/system/message_box.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/delayed_loading.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"
#include "datamodel/values/model_object_context.h"
#include "datamodel/values/model_objects.h"
#include "gui/macos/clipboard.h"
#include "hosting/load_audio_plugin_action.h"
#include "hosting/params_mapping_table.h"
#include "hosting/plugin_color_selection.h"
#include "hosting/plugin_editor_scaling.h"
#include "hosting/plugin_editor_window.h"
#include "hosting/plugin_folders.h"
#include "hosting/plugin_params_list.h"
#include "hosting/vst/vst_plugin_property_value.h"
#include "hosting/vst3/vst3_plugin_property_value.h"
#include "platform/cocoa/driver.h"
#include "skin/object_clipboard.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/hosting/hosting_action_test_support.h"
#include "tests/hosting/plugin_files_test_support.h"
#include "tests/hosting/vst/vst2_test_host.h"

namespace Orrin::Audio::PluginHost {
namespace {

using namespace ActionTesting;
using DataModel::Objects::CCaptureCustomProperty;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureString;
using MIDI::CMIDIRoutingTable;
using Route = CMIDIRoutingTable::MIDIConnection;

// The action gets this number as "plugin_param_mapping_index", so it marks the entries that belong
// to the slot under test: the first number of a mapping pair and the slot number in a MIDI route.
// Entries with other numbers (3, 4, 7) stand for other slots, and the commands must leave them
// alone.
constexpr int kMine = 1;
// Pasted built-in values make their plug-in again by this identifier.
constexpr const char* kRestorableID = "h12.restorable.plugin";
// Pasteboard type under which the custom name travels, apart from the plug-in value. The copy test
// reads it back directly and the paste test writes raw bytes under it, so this text must stay
// equal to the type the action uses.
const std::string kPluginNameType = "_QuenloAudio_-[PluginName]-{A4DF3AE3-ED5B-4804-9290-FDBC9350A708}";

// Counts events of an event provider.
struct SCount : Core::INotify
{
    void Notify() override { ++count; }
    // Connect() zeroes the fixture's three counters, and SetRoutes() zeroes the route counter
    // again, so a test counts from that point and not from the preparation of its data.
    int count = 0;
};

// A value whose plug-in is still loading; clones share the load.
struct SDelayedLoad
{
    struct CConnection : DataModel::Objects::IDelayedLoadConnection
    {
        // Ends the connection without deleting anything, because the connection is a member of the
        // load it points to. Clearing the handler is also what turns IsLoadPending() false for the
        // values sharing this load.
        void Release() override
        {
            load->handler = nullptr;
            ++load->released;
        }
        SDelayedLoad* load = nullptr;
    };
    // The connection keeps a raw pointer back to this object, so the load has to stay at one
    // address. The atomic member already rules out copying, and the tests hold the load through a
    // shared_ptr.
    SDelayedLoad() { connection.load = this; }
    // Stored when a handler connects or the connection is released, and read by the loader thread
    // of the delayed load test, hence the atomic. A non-null handler is what counts as "still
    // loading".
    std::atomic<Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>*> handler{nullptr};
    int released = 0;
    CConnection connection;
};

// Stands for a value whose plug-in has not arrived: its built-in part gets no plug-in instance,
// and the load state lives in the shared SDelayedLoad. The finished value is a separate object
// that the test hands to the connected handler.
class CDelayedValue : public CBuiltInPluginPropertyValue, public DataModel::Objects::IDelayedLoading
{
public:
    explicit CDelayedValue(std::shared_ptr<SDelayedLoad> load) : m_load(std::move(load)) {}
    // Hands the load on along with the built-in part, so a handler connected through a clone is
    // the one the test's loader thread finds.
    CDelayedValue(const CDelayedValue& other) : CBuiltInPluginPropertyValue(other), m_load(other.m_load) {}
    // Adds the delayed loading interface to what the built-in value answers. The cast to the
    // interface before the pointer becomes void* matters: with two base classes the interface sits
    // at another address than the object, and callers cast the void* straight back to the
    // interface they asked for.
    const void* GetConstMember(const char* name) const override
    {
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
    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CDelayedValue(*this); }
    // Keeps a single handler per load, so a second connect replaces the first. The caller gets a
    // pointer to a member of the load and ends the connection with Release(), not with delete.
    DataModel::Objects::IDelayedLoadConnection* ConnectDelayLoadHandler(
        Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* handler) override
    {
        m_load->handler = handler;
        return &m_load->connection;
    }
    // False until a handler connects and false again after Release(). Running the handler does not
    // change it; whoever connected has to release the connection.
    bool IsLoadPending() const override { return m_load->handler != nullptr; }

private:
    std::shared_ptr<SDelayedLoad> m_load;
};

// Offers file loaders by name; each makes a built-in value hosting a plug-in
// named after the file, and records what it was asked.
class CLoaders : public Runtime::IClonableNamedObjectsFactory
{
public:
    class CLoader : public DataModel::Objects::IDynamicPropertyValueLoader
    {
    public:
        // Keeps a reference to the factory that made it, both to read its switches at load time
        // and to record into its list. The factory must therefore outlive the loader.
        CLoader(const CLoaders& owner, std::string name) : m_owner(owner), m_name(std::move(name)) {}
        // Checks in a fixed order: the request is recorded first, so even a refused load can be
        // seen in `loads`; then `makeValues` can refuse it; then `delayed` gives a value without a
        // plug-in; otherwise a plug-in is hosted at once. The caller owns the returned value.
        DataModel::Objects::IDynamicPropertyValue* Load(const char* path) override
        {
            m_owner.loads.push_back(m_name + ":" + path);
            if (!m_owner.makeValues)
                return nullptr;
            if (m_owner.delayed)
                return new CDelayedValue(m_owner.delayed);
            std::string file = path;
            // Cuts the path down to its last part: for "/x/Kit.VST3" the last slash is at 2, so
            // the text from 3 on is "Kit.VST3". Without a slash, rfind gives npos, npos + 1 wraps
            // to 0, and the whole path is kept.
            file = file.substr(file.rfind('/') + 1);
            auto* value = new CBuiltInPluginPropertyValue();
            // The name ends at the first dot, so "Kit.VST3" hosts a plug-in called "Kit", which
            // HostedName() then reports. The three parameters are "P0" to "P2", and an editor is
            // included because a load is expected to open one.
            value->SetPluginInstance(new CEditorPlugin(file.substr(0, file.find('.')).c_str(), 3), "test");
            return value;
        }

    private:
        const CLoaders& m_owner;
        std::string m_name;
    };

    // Answers for the loader interface alone and compares names exactly, case included. A path
    // ending in ".VST3" therefore reaches "vst3_file_loader" only if the action lowers the
    // extension first. The caller receives a new loader.
    void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker*) const override
    {
        if (std::strcmp(interfaceGUID, Runtime::GetInterfaceGUID<DataModel::Objects::IDynamicPropertyValueLoader>()))
            return nullptr;
        for (const std::string& offered : names)
            if (offered == name)
                return static_cast<DataModel::Objects::IDynamicPropertyValueLoader*>(new CLoader(*this, name));
        return nullptr;
    }
    bool DeleteObject(void*, const char*) const override { return false; }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }
    // A clone copies the names, the switches and the loads so far, but shares the delayed load.
    // Loaders made by the clone record into the clone's own list, not into this one.
    IClonableNamedObjectsFactory* Clone() const override { return new CLoaders(*this); }

    // Loader names on offer. It is empty at the start, so a test that wants a load to succeed has
    // to fill it first.
    std::vector<std::string> names;
    bool makeValues = true;
    // When set, loads give a CDelayedValue tied to this object, whatever the path. The test keeps
    // access through it to the handler that the action connects.
    std::shared_ptr<SDelayedLoad> delayed;
    // Entries read "loader name:path". Mutable because CreateObject() is const and the loaders
    // hold the factory by const reference.
    mutable std::vector<std::string> loads;
};

// Acts as preset loader and saver in one and just records the paths. Nothing is written to disk,
// so a test that needs a saved preset to exist must create the file itself.
class CPresetFiles : public DataModel::IFileLoader, public DataModel::IFileSaver
{
public:
    bool Load(const char* path) override
    {
        loaded.push_back(path);
        return true;
    }
    bool Save(const char* path) override
    {
        saved.push_back(path);
        return true;
    }
    // The open panel is expected to offer both types in this order, and a file name typed without
    // an extension gets the first one: "Lead" is saved as "Lead.fxp".
    const char* GetFileTypes() const override { return "*.fxp;*.fxb"; }
    const char* GetDefaultFolder() const override { return "/Presets/Synth"; }
    std::vector<std::string> loaded;
    std::vector<std::string> saved;
};

// Takes no constructor arguments, so it does not fit the fixture's Host(), which passes a name and
// a parameter count; its test puts it into the property directly. `files` lives inside the plug-in
// and can be read as long as the value holding the plug-in keeps it.
class CPresetPlugin : public CEditorPlugin
{
public:
    CPresetPlugin() : CEditorPlugin("Synth", 2) {}
    DataModel::IFileLoader* GetPresetLoader() override { return &files; }
    DataModel::IFileSaver* GetPresetSaver() override { return &files; }
    CPresetFiles files;
};

class CRestorableFactory : public Runtime::IObjectFactory
{
public:
    void* CreateObject(const char*, const char* interfaceGUID) const override
    {
        if (std::strcmp(interfaceGUID, Runtime::GetInterfaceGUID<Plugin::IAudioPlugin>()))
            return nullptr;
        // The name differs from those the tests host themselves, so "Restored" in HostedName()
        // proves that the plug-in was made again through this factory and is not an earlier
        // instance still in place.
        return static_cast<Plugin::IAudioPlugin*>(new CEditorPlugin("Restored", 3));
    }
};
// Registered by pointer, so it has static storage and is defined before the registration below:
// objects in one source file are initialized in the order of their definitions.
CRestorableFactory restorableFactory;
// The registration runs as this constant is initialized, before the tests start. The paste test
// asserts the result first, since without the registration a pasted value could not make its
// plug-in.
const bool kRestorable =
    Runtime::RegisterObjectFactory(kRestorableID, Runtime::GetInterfaceGUID<Plugin::IAudioPlugin>(), &restorableFactory);

// Builds a model of named parameters, strings and properties plus the attributes that tell the
// action which names to use. A test usually hosts a plug-in, calls Connect(), queues the answers a
// dialog or menu will need, runs a command and then checks the properties. Answers must be queued
// before the command, because the command consumes them while it runs.
class LoadAudioPluginActionCommandsTest : public GUI::Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(widget, content, 0, 0, 200, 100));
        for (CCaptureParam* p : {&sampleRate, &alive, &bypass, &show, &inputs})
            p->SetClipValue(false);
        sampleRate.SetValue(44100.0);
        alive.SetValue(1.0);
        inputs.SetValue(2.0);
        // Together with "plugin_color_id" set to "color", these suffixes give the names "color.r",
        // "color.g" and "color.b" under which the action finds the three channels.
        const char* channels[3] = {"r", "g", "b"};
        for (int i = 0; i < 3; ++i)
        {
            colors[i].GetWritableInfo().SetMax(1.0);
            // The value that loading and removing a plug-in are expected to bring the colours back
            // to. The tests first move them elsewhere, to 0.9 or 0.1, so that a return to 0.5
            // shows.
            colors[i].GetWritableInfo().SetDefault(0.5);
            colors[i].SetValue(0.5);
            Add((std::string("color.") + channels[i]).c_str(), DataModel::MakeParamObject(context, colors[i], false));
        }
        for (int i = 0; i < 2; ++i)
        {
            controls[i].GetWritableInfo().SetMax(1.0);
            controls[i].GetWritableInfo().SetName(i ? "Knob B" : "Knob A");
            Add(i ? "c1" : "c0", DataModel::MakeParamObject(context, controls[i], false));
        }
        // The loaders are offered through the property's metadata. The factory is a member of the
        // fixture, so TearDown() detaches it again before the fixture goes.
        property.GetWritableInfo().AttachObjectsFactory(&loaders, false);
        Add("plugin", DataModel::MakeCustomPropertyObject(context, property, false));
        Add("map", DataModel::MakeCustomPropertyObject(context, mapping, false));
        Add("midi", DataModel::MakeCustomPropertyObject(context, routes, false));
        Add("dsp.sample_rate", DataModel::MakeConstParamObject(context, sampleRate, false));
        Add("dsp.connected_inputs_count", DataModel::MakeConstParamObject(context, inputs, false));
        Add("alive", DataModel::MakeConstParamObject(context, alive, false));
        Add("orrinUI.widget", new CWidgetObject(&widget));
        Add("bypass", DataModel::MakeParamObject(context, bypass, false));
        Add("show", DataModel::MakeParamObject(context, show, false));
        Add("name", DataModel::MakeStringObject(context, name, false));
        Add("custom", DataModel::MakeStringObject(context, customName, false));
        Add("vstpath", DataModel::MakeStringObject(context, vstPath, false));
        Add("msg", DataModel::MakeStringObject(context, message, false));
        // The attribute values from here on are names of objects added to the model above. A name
        // changed in one place has to change in the other, or the action will not find the object.
        attributes.SetValue("plugin_property_id", "plugin");
        attributes.SetValue("plugin_name_string_id", "name");
        attributes.SetValue("plugin_custom_name_string_id", "custom");
        attributes.SetValue("plugin_bypass_param_id", "bypass");
        attributes.SetValue("plugin_show_editor_param_id", "show");
        attributes.SetValue("plugin_color_id", "color");
        attributes.SetValue("param_mapping_property_id", "map");
        attributes.SetValue("plugin_param_mapping_index", std::to_string(kMine).c_str());
        // Two controls, so the mapping table can grow to two slots. The test for controls running
        // out depends on this number.
        attributes.SetValue("mapping_parameters_ids", "c0;c1");
        attributes.SetValue("message_string_id", "msg");
        attributes.SetValue("midi_routing_property_id", "midi");
        // The position in the list is the port number seen in the routes: "In A" is 0 and "In B"
        // is 1. The single output "Out A" is 0.
        attributes.SetValue("midi_input_ports", "In A;In B");
        attributes.SetValue("midi_output_ports", "Out A");
        routes.SetValue(CMIDIRoutingTable());
        // Message boxes and the clipboard are shared by the whole process. Emptying both here
        // keeps what an earlier test left behind out of this test's counts and pastes.
        GUI::TakeRecordedMessageBoxes();
        System::CClipboard::GetInstance().Clear();
        property.GetBeginCaptureEvent().AddListener(&propertyGestures);
        property.GetValueChangedEvent().AddListener(&propertyChanges);
        routes.GetValueChangedEvent().AddListener(&routeChanges);
    }
    // The order matters: the listeners go first so that the teardown is not counted, then the
    // action is disconnected and destroyed, then the queue is run, and the loaders are detached
    // last, before the base class takes down the widgets. Some tests have already disconnected or
    // destroyed the action, so a second Disconnect() has to be harmless.
    void TearDown() override
    {
        property.GetBeginCaptureEvent().RemoveListener(&propertyGestures);
        property.GetValueChangedEvent().RemoveListener(&propertyChanges);
        routes.GetValueChangedEvent().RemoveListener(&routeChanges);
        if (action)
            action->Disconnect();
        action.reset();
        // Runs commands that are still queued although the action is already gone. A command the
        // action posts must therefore cope with running after the action's destruction.
        model.invoker.Pump();
        property.GetWritableInfo().AttachObjectsFactory(nullptr, false);
        NativeWidgetTest::TearDown();
    }

    // The model takes ownership of the object, and an object already registered under the same
    // name is destroyed.
    void Add(const char* id, Runtime::IDynamicObject* object) { model.objects[id].reset(object); }
    // P must be constructible from a name and a parameter count; it gets three parameters, "P0" to
    // "P2". The returned pointer belongs to the hosted value, so it must not be deleted or used
    // once the property lets go of that plug-in. The identifier is the registered one, which lets
    // copied values be made again on paste.
    template <typename P = CEditorPlugin>
    P* Host(const char* pluginName = "Synth")
    {
        auto* plugin = new P(pluginName, 3);
        property.SetValue(HostingValue(plugin, kRestorableID));
        return plugin;
    }
    // Makes a new action from the current attributes, so a test that changes an attribute does so
    // before calling this. The pump runs what connecting has posted, and the counters are zeroed
    // afterwards, so the changes made by connecting itself do not count against the command under
    // test.
    CLoadAudioPluginAction& Connect()
    {
        action = std::make_unique<CLoadAudioPluginAction>(&skinData, nullptr, attributes);
        action->SetLog(&log);
        action->Connect(model);
        model.invoker.Pump();
        propertyGestures.count = propertyChanges.count = routeChanges.count = 0;
        return *action;
    }
    std::string HostedName() const
    {
        const auto* value = static_cast<const IAudioPluginPropertyValue*>(
            property.GetValue().GetConstMember(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>()));
        return value ? value->GetPluginName().GetString() : "<none>";
    }
    // The (plug-in, parameter) pairs of each slot.
    std::vector<std::vector<std::pair<int, int>>> Table() const
    {
        std::vector<std::vector<std::pair<int, int>>> slots;
        const auto* table =
            static_cast<const CParamsMappingTable*>(mapping.GetValue().GetConstMember(CParamsMappingTable::kClassGUID));
        // A property without a mapping table gives no slots at all, while an empty slot in a table
        // stays as an empty inner list. {} and {{}} are therefore different results: no slots, or
        // one slot with nothing assigned.
        for (int s = 0; table && s < table->GetCount(); ++s)
        {
            slots.emplace_back();
            for (int e = 0; e < table->GetItem(s).GetCount(); ++e)
                slots.back().emplace_back(table->GetItem(s).GetItem(e).pluginPropIndex,
                                          table->GetItem(s).GetItem(e).paramIndex);
        }
        return slots;
    }
    // Replaces the whole table. The outer list sets the number of slots: {{{1, 0}}, {{4, 1}}}
    // makes two slots with one pair each, and {} makes a table without slots.
    void SetTable(const std::vector<std::vector<std::pair<int, int>>>& slots)
    {
        CParamsMappingTable table(static_cast<int>(slots.size()));
        for (size_t s = 0; s < slots.size(); ++s)
            for (const auto& [plugin, param] : slots[s])
                table.GetItem(static_cast<int>(s)).AddMapping(plugin, param);
        mapping.SetValue(table);
    }
    std::vector<Route> Routes() const
    {
        const auto* table = static_cast<const CMIDIRoutingTable*>(routes.GetValue().GetConstMember(CMIDIRoutingTable::kClassGUID));
        return table ? std::vector<Route>(table->GetConnections().begin(), table->GetConnections().end())
                     : std::vector<Route>();
    }
    // Setting the property notifies the route counter, so it is zeroed afterwards and a following
    // count of 1 belongs to the command alone.
    void SetRoutes(const std::vector<Route>& list)
    {
        CMIDIRoutingTable table;
        for (const Route& route : list)
            table.AddConnection(route);
        routes.SetValue(table);
        routeChanges.count = 0;
    }
    // The newest of the panels shown so far, or an empty record if there was none; the checks then
    // fail on the empty fields instead of reading past the list.
    StandIn::Cocoa::PanelRecord LastPanel() const
    {
        const auto panels = StandIn::Cocoa::GetShownPanels();
        return panels.empty() ? StandIn::Cocoa::PanelRecord() : panels.back();
    }

    GUI::Testing::CPlainWidget widget;
    AppEngine::CGUISkinData skinData{nullptr, nullptr, nullptr, nullptr, nullptr};
    DataModel::CModelObjectContext context;
    CLoaders loaders;
    CCaptureCustomProperty property;
    CCaptureCustomProperty mapping;
    CCaptureCustomProperty routes;
    CCaptureParam sampleRate;
    CCaptureParam alive;
    CCaptureParam bypass;
    CCaptureParam show;
    CCaptureParam inputs;
    CCaptureParam colors[3];
    CCaptureParam controls[2];
    CCaptureString name;
    CCaptureString customName;
    CCaptureString vstPath;
    CCaptureString message;
    Containers::CNamedAttributes attributes;
    Testing::CRecordingLog log;
    // Declared after the parameters, strings and properties because members are destroyed in
    // reverse order: the model's objects, made from references to those, go first.
    CFakeModel model;
    SCount propertyGestures;
    SCount propertyChanges;
    SCount routeChanges;
    // Last member, so it is destroyed before the model, the log and the attributes it was given,
    // even when TearDown() did not get to reset it.
    std::unique_ptr<CLoadAudioPluginAction> action;
};

TEST_F(LoadAudioPluginActionCommandsTest, TheLoadDialogsStartInTheFormatsFolders)
{
    // Covers where each dialog starts. The VST folder list " /Plugs/VST ;/Other" gives its first
    // entry with the spaces trimmed; an empty list gives no folder; without a list the format's
    // standard folder is used. VST3 and Audio Unit dialogs ignore the VST list, which the "vst3"
    // case shows by filling it.
    const struct
    {
        const char* label;
        bool vstPathString;
        const char* vstPathText;
        void (CLoadAudioPluginAction::*command)();
        std::string title;
        std::string directory;
        std::vector<std::string> types;
    } cases[] = {
        {"list", true, " /Plugs/VST ;/Other", &CLoadAudioPluginAction::LoadVSTPlugin, "Open VST (64-bit)", "/Plugs/VST",
         {"vst"}},
        {"empty", true, "", &CLoadAudioPluginAction::LoadVSTPlugin, "Open VST (64-bit)", "", {"vst"}},
        {"no string", false, "", &CLoadAudioPluginAction::LoadVSTPlugin, "Open VST (64-bit)",
         "/Library/Audio/Plug-ins/VST", {"vst"}},
        {"vst3", true, "/Plugs/VST", &CLoadAudioPluginAction::LoadVST3Plugin, "Open VST3 (64-bit)",
         "/Library/Audio/Plug-Ins/VST3", {"vst3"}},
        {"au", true, "", &CLoadAudioPluginAction::LoadAUPlugin, "Open Audio Unit (64-bit)",
         "/Library/Audio/Plug-ins/Components", {"component"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // An empty name leaves the action without a path string, which is a different case from a
        // string that exists and is empty.
        attributes.SetValue("vst_path_string_id", c.vstPathString ? "vstpath" : "");
        vstPath.SetValue(c.vstPathText);
        Connect();
        StandIn::Cocoa::QueuePanelCancel();
        (action.get()->*c.command)();
        const StandIn::Cocoa::PanelRecord panel = LastPanel();
        EXPECT_EQ("open panel", panel.kind);
        EXPECT_EQ(c.title, panel.title);
        EXPECT_EQ(c.directory, panel.directory);
        EXPECT_EQ(c.types, panel.allowedTypes);
        EXPECT_FALSE(panel.treatsPackagesAsDirectories);
        EXPECT_EQ(0, propertyChanges.count);
    }
}

TEST_F(LoadAudioPluginActionCommandsTest, TheLoaderIsNamedAfterTheExtension)
{
    // A loader named after the lowered extension wins over "ANY_file_loader", which serves as the
    // fallback. The last two paths have no extension: the dot in "/x.d/Kit" belongs to the folder,
    // and nothing follows the dot in "/x/Kit.". Even the fallback must not be asked then.
    const struct
    {
        std::vector<std::string> offered;
        std::string path;
        std::string expectedLoad; // empty: nothing loaded
    } cases[] = {
        {{"vst3_file_loader", "ANY_file_loader"}, "/x/Kit.VST3", "vst3_file_loader:/x/Kit.VST3"},
        {{"ANY_file_loader"}, "/x/Kit.vst3", "ANY_file_loader:/x/Kit.vst3"},
        {{"vst_file_loader"}, "/x/Kit.vst3", ""},
        {{"ANY_file_loader"}, "/x.d/Kit", ""},
        {{"ANY_file_loader"}, "/x/Kit.", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        loaders.names = c.offered;
        loaders.loads.clear();
        Host("Old");
        Connect();
        StandIn::Cocoa::QueuePanelPath(c.path);
        action->LoadVST3Plugin();
        EXPECT_EQ(c.expectedLoad.empty() ? std::vector<std::string>() : std::vector<std::string>{c.expectedLoad},
                  loaders.loads);
        EXPECT_EQ(c.expectedLoad.empty() ? "Old" : "Kit", HostedName());
    }
    // "Load AU..." without a loader for its files changes nothing.
    loaders.names = {"vst3_file_loader"};
    // No loader is offered for "component" and the fallback is missing too. The empty `loads`
    // checked below relies on the last case of the loop having cleared the list and loaded
    // nothing.
    StandIn::Cocoa::QueuePanelPath("/Library/Audio/Plug-ins/Components/Kit.component");
    action->LoadAUPlugin();
    EXPECT_EQ("Old", HostedName());
    EXPECT_TRUE(loaders.loads.empty());
}

// Loads over a used slot, once with "alive" at 1 and once at 0. Custom name, colours and the
// slot's own mapping are reset in both passes, while the bypass parameter is reset only when
// awake.
TEST_F(LoadAudioPluginActionCommandsTest, ALoadResetsTheSlotAndOpensTheEditor)
{
    for (bool awake : {true, false})
    {
        SCOPED_TRACE(awake);
        loaders.names = {"ANY_file_loader"};
        Host("Old");
        // One entry of this slot and one of slot 4. After the load the first table slot is
        // expected to be empty but still there, and the entry of slot 4 untouched.
        SetTable({{{kMine, 0}}, {{4, 1}}});
        alive.SetValue(awake ? 1.0 : 0.0);
        Connect();
        customName.SetValue("Lead");
        bypass.SetValue(1.0);
        for (CCaptureParam& color : colors)
            color.SetValue(0.9);
        // Both counters live for one pass of the loop, so they are removed from the events at its
        // end, before they are destroyed.
        SCount bypassGestures, colorGestures;
        bypass.GetBeginCaptureEvent().AddListener(&bypassGestures);
        colors[1].GetBeginCaptureEvent().AddListener(&colorGestures);

        StandIn::Cocoa::QueuePanelPath("/x/New.vst");
        action->LoadVSTPlugin();
        EXPECT_EQ("New", HostedName());
        EXPECT_EQ(1, propertyGestures.count);
        EXPECT_STREQ("", customName.GetValue());
        EXPECT_EQ((std::vector<std::vector<std::pair<int, int>>>{{}, {{4, 1}}}), Table());
        EXPECT_EQ(awake ? 0.0 : 1.0, bypass.GetValue());
        // The load's gesture, then the slot's following the new processor.
        EXPECT_EQ(awake ? 2 : 0, bypassGestures.count);
        for (CCaptureParam& color : colors)
            EXPECT_EQ(0.5, color.GetValue());
        EXPECT_EQ(1, colorGestures.count);
        ASSERT_NE(nullptr, action->GetEditorWindow());
        EXPECT_TRUE(action->GetEditorWindow()->IsCreated());
        EXPECT_EQ(1.0, show.GetValue());
        bypass.GetBeginCaptureEvent().RemoveListener(&bypassGestures);
        colors[1].GetBeginCaptureEvent().RemoveListener(&colorGestures);
        action->Disconnect();
    }
}

// A plug-in file that loads but holds another plug-in must be refused with a message, the question
// asked again and the property left alone; the right file then replaces the value in one gesture.
TEST_F(LoadAudioPluginActionCommandsTest, RelocatingToAnotherPluginReportsAndAsksAgain)
{
    VST2TestPlugin::Testing::CTestBundle gain("Gain");
    VST2TestPlugin::Testing::CTestBundle twin("Twin");
    ASSERT_TRUE(gain.IsValid());
    // The two bundles report different identifiers, 42 and 43. That makes "Twin" a loadable
    // plug-in that is still the wrong one for a value saved from "Gain".
    gain.Control().uniqueID = 42;
    twin.Control().uniqueID = 43;
    PluginFilesTesting::CTempFolder folder;
    SetVSTPluginsFolderForTesting(folder.Path().c_str());
    // A value whose plug-in file is gone.
    {
        // Builds the broken value by way of its saved form: "Gain" is loaded and serialized, the
        // path is pointed at a file that does not exist, and the result is read back. It then has
        // no plug-in but still carries what was saved about "Gain". With the saved name removed,
        // the dialogs fall back to the last part of the path, "Missing Gain".
        VSTHost::CVSTPluginPropertyValue loaded;
        ASSERT_TRUE(loaded.LoadPlugin(VST2TestPlugin::Testing::BundlePath("Gain").c_str(), 0));
        Serialization::CMemDataObject saved;
        loaded.Serialize(saved);
        saved.WriteString("path", "Gone/Missing Gain");
        saved.RemoveValue("pluginName");
        VSTHost::CVSTPluginPropertyValue missing;
        missing.DeSerialize(saved);
        ASSERT_EQ(nullptr, missing.GetPlugin());
        property.SetValue(missing);
    }
    // Copied into a string of its own, since the value that holds the path belongs to the property
    // and could be replaced by the commands below.
    const std::string missingPath = static_cast<const VSTHost::CVSTPluginPropertyValue*>(
                                        property.GetValue().GetConstMember(VSTHost::CVSTPluginPropertyValue::kClassGUID))
                                        ->GetPath()
                                        .GetString();
    Connect();
    // Two answers for one command: the wrong file is refused and the panel comes up again, where
    // the cancel ends the loop. Without the second answer the repeated question would have nothing
    // to consume.
    StandIn::Cocoa::QueuePanelPath(VST2TestPlugin::Testing::BundlePath("Twin"));
    StandIn::Cocoa::QueuePanelCancel();
    action->RelocateVSTPlugin();
    const auto panels = StandIn::Cocoa::GetShownPanels();
    ASSERT_EQ(2u, panels.size());
    EXPECT_EQ("Locate Missing Gain (64-bit)", panels[0].title);
    EXPECT_EQ(folder.Path(), panels[0].directory);
    EXPECT_EQ(std::vector<std::string>{"vst"}, panels[0].allowedTypes);
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(GUI::EMessageBoxKind::kError, boxes[0].kind);
    EXPECT_EQ("Error Relocating the Plug-In", boxes[0].title);
    EXPECT_EQ("Could not reload \"Missing Gain (64-bit)\" from this file.\n\nPlease select a compatible plug-in.",
              boxes[0].text);
    EXPECT_EQ(0, propertyChanges.count);
    const auto* value = static_cast<const VSTHost::CVSTPluginPropertyValue*>(
        property.GetValue().GetConstMember(VSTHost::CVSTPluginPropertyValue::kClassGUID));
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(missingPath, std::string(value->GetPath()));

    // The right file: the property gets the relocated copy in one gesture.
    StandIn::Cocoa::QueuePanelPath(VST2TestPlugin::Testing::BundlePath("Gain"));
    action->RelocateVSTPlugin();
    EXPECT_EQ(1, propertyGestures.count);
    EXPECT_NE(nullptr, action->GetHostedPlugin());
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
    action->Disconnect();
    // The property outlives this test's local bundles, so the plug-in loaded from one of them is
    // dropped here, after the action has been disconnected from it.
    property.SetValue(DataModel::Objects::CEmptyDynamicPropertyValue());
    SetVSTPluginsFolderForTesting(nullptr);
}

TEST_F(LoadAudioPluginActionCommandsTest, RelocatingAVST3PluginNeedsAFileWithItsClass)
{
    const std::string kit = PluginFilesTesting::kVST3Bundles + "/Kit.vst3";
    PluginFilesTesting::CTempFolder folder;
    SetVST3PluginsFolderForTesting(folder.Path().c_str());
    {
        OrrinVST3::TUID bytes;
        // The identifier of the class to load from "Kit.vst3", with every byte set to 1.
        // Relocating looks for this class in the chosen bundle, so a file without it is refused.
        std::memset(bytes, 1, sizeof(bytes));
        VST3Host::CVST3PluginPropertyValue loaded;
        ASSERT_TRUE(loaded.LoadPlugin(kit.c_str(), VST3Host::FUID(bytes)));
        Serialization::CMemDataObject saved;
        loaded.Serialize(saved);
        saved.WriteString("path", "Gone/Missing");
        saved.RemoveValue("pluginName");
        VST3Host::CVST3PluginPropertyValue missing;
        missing.DeSerialize(saved);
        ASSERT_EQ(nullptr, missing.GetPlugin());
        property.SetValue(missing);
    }
    Connect();
    // A bundle the class cannot be loaded from, followed by a cancel for the second panel that the
    // refusal brings up.
    StandIn::Cocoa::QueuePanelPath(PluginFilesTesting::kVST3Bundles + "/NoFactory.vst3");
    StandIn::Cocoa::QueuePanelCancel();
    action->RelocateVST3Plugin();
    const auto panels = StandIn::Cocoa::GetShownPanels();
    ASSERT_EQ(2u, panels.size());
    EXPECT_EQ("Locate Missing (64-bit)", panels[0].title);
    EXPECT_EQ(folder.Path(), panels[0].directory);
    EXPECT_EQ(std::vector<std::string>{"vst3"}, panels[0].allowedTypes);
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Could not reload \"Missing (64-bit)\" from this file.\n\nPlease select a compatible plug-in.",
              boxes[0].text);
    EXPECT_EQ(0, propertyChanges.count);

    // Any bundle holding the class, whatever its name.
    StandIn::Cocoa::QueuePanelPath(folder.Copy("Kit.vst3", "Renamed.vst3"));
    action->RelocateVST3Plugin();
    EXPECT_EQ(1, propertyGestures.count);
    EXPECT_NE(nullptr, action->GetHostedPlugin());
    action->Disconnect();
    property.SetValue(DataModel::Objects::CEmptyDynamicPropertyValue());
    SetVST3PluginsFolderForTesting(nullptr);
}

TEST_F(LoadAudioPluginActionCommandsTest, AnOversamplingChangeThatCannotReloadKeepsTheRunningPluginAndSaysWhy)
{
    PluginFilesTesting::CTempFolder folder;
    // Works on a copy in a temporary folder, because the test deletes the bundle later.
    const std::string bundle = folder.Copy("Gain.vst", "Moved/Gain.vst");
    {
        VSTHost::CVSTPluginPropertyValue loaded;
        ASSERT_TRUE(loaded.LoadPlugin(bundle.c_str(), 0));
        property.SetValue(loaded);
    }
    Connect();
    Plugin::IAudioPlugin* running = action->GetHostedPlugin();
    ASSERT_NE(nullptr, running);
    // The user deletes the bundle while its plug-in runs.
    std::filesystem::remove_all(folder / "Moved");
    // Changing the ratio loads the plug-in again from its file, which is gone by now. The running
    // instance must survive the failure, so the checks below compare the plug-in pointer and
    // expect no change of the property.
    action->SetOversamplingRatio(2);
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error Reloading the Plug-In", boxes[0].title);
    EXPECT_NE(std::string::npos, boxes[0].text.find("Could not reload \"Gain\" to change its oversampling."))
        << boxes[0].text;
    EXPECT_NE(std::string::npos, boxes[0].text.find("it may have been moved or deleted")) << boxes[0].text;
    EXPECT_EQ(running, action->GetHostedPlugin());
    EXPECT_EQ(0, propertyChanges.count);
    action->Disconnect();
    property.SetValue(DataModel::Objects::CEmptyDynamicPropertyValue());
}

TEST_F(LoadAudioPluginActionCommandsTest, AnOversamplingChangeOntoAFileNowHoldingAnotherPluginKeepsTheRunningOne)
{
    PluginFilesTesting::CTempFolder folder;
    folder.Copy("Gain.vst", "A/Gain.vst");
    folder.Copy("Twin.vst", "B/Twin.vst");
    // The plug-in is loaded through a link the user later points elsewhere.
    const std::string link = folder / "Effect.vst";
    // A directory link, because the bundle it points to is a folder. Removing the link later
    // leaves "A/Gain.vst" itself in place.
    std::filesystem::create_directory_symlink(folder / "A/Gain.vst", link);
    {
        VSTHost::CVSTPluginPropertyValue loaded;
        ASSERT_TRUE(loaded.LoadPlugin(link.c_str(), 0));
        property.SetValue(loaded);
    }
    Connect();
    Plugin::IAudioPlugin* running = action->GetHostedPlugin();
    ASSERT_NE(nullptr, running);
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(folder / "B/Twin.vst", link);
    // The path can still be loaded, but now leads to "Twin". A successful load is therefore not
    // enough: the plug-in found must be the one that was running, or the change is dropped and the
    // old instance stays.
    action->SetOversamplingRatio(2);
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error Reloading the Plug-In", boxes[0].title);
    EXPECT_NE(std::string::npos, boxes[0].text.find("now holds another plug-in")) << boxes[0].text;
    EXPECT_NE(std::string::npos, boxes[0].text.find("The plug-in keeps running as it was.")) << boxes[0].text;
    EXPECT_EQ(running, action->GetHostedPlugin());
    EXPECT_STREQ("Gain", action->GetHostedPlugin()->GetProductInfo().GetName());
    EXPECT_EQ(0, propertyChanges.count);
    action->Disconnect();
    property.SetValue(DataModel::Objects::CEmptyDynamicPropertyValue());
}

TEST_F(LoadAudioPluginActionCommandsTest, PresetDialogsStartOnTheLastFileAndProposeTheExtension)
{
    PluginFilesTesting::CTempFolder folder;
    auto* plugin = new CPresetPlugin();
    // The value owns the plug-in from here on; `plugin` remains usable for reading its recorded
    // paths because the property keeps the value for the whole test.
    property.SetValue(HostingValue(plugin));
    Connect();

    StandIn::Cocoa::QueuePanelPath(folder / "Bass.fxp");
    action->OpenPresetFile();
    StandIn::Cocoa::PanelRecord panel = LastPanel();
    EXPECT_EQ("Open Preset File", panel.title);
    EXPECT_EQ("/Presets/Synth", panel.directory);
    EXPECT_EQ((std::vector<std::string>{"fxp", "fxb"}), panel.allowedTypes);
    EXPECT_TRUE(panel.treatsPackagesAsDirectories);
    EXPECT_EQ(std::vector<std::string>{folder / "Bass.fxp"}, plugin->files.loaded);

    // The last file does not exist: the loader's folder again.
    StandIn::Cocoa::QueuePanelCancel();
    action->OpenPresetFile();
    EXPECT_EQ("/Presets/Synth", LastPanel().directory);

    // Saved without extension: "fxp" is added; the file now exists.
    StandIn::Cocoa::QueuePanelPath(folder / "Lead");
    action->SavePresetFileAs();
    panel = LastPanel();
    EXPECT_EQ("save panel", panel.kind);
    EXPECT_EQ("Save Preset File", panel.title);
    EXPECT_FALSE(panel.treatsPackagesAsDirectories);
    // "Lead" has no extension, so the saver is asked for "Lead.fxp", and that completed path is
    // also the one remembered for the next dialog.
    ASSERT_EQ(std::vector<std::string>{folder / "Lead.fxp"}, plugin->files.saved);
    EXPECT_EQ(folder / "Lead.fxp", std::string(action->GetLastPresetPath().GetString()));
    // The recording saver writes nothing, so the file is made by hand. Once the remembered file
    // exists, the next open panel starts in its folder with "Lead.fxp" selected, instead of in the
    // loader's default folder.
    std::ofstream(folder / "Lead.fxp") << "x";
    StandIn::Cocoa::QueuePanelCancel();
    action->OpenPresetFile();
    panel = LastPanel();
    EXPECT_EQ(folder.Path() + "/", panel.directory);
    EXPECT_EQ("Lead.fxp", panel.file);
    EXPECT_EQ(1u, plugin->files.loaded.size());
}

TEST_F(LoadAudioPluginActionCommandsTest, CopyPutsTheValueTheNameAndTheAssignedParameters)
{
    Host("Synth");
    // The pairs of slot 1 are parameter 2 on the first control and parameter 0 on the second; {4,
    // 0} belongs to another slot. The copied list should therefore hold two items, 2 and then 0,
    // in the order of the controls.
    SetTable({{{kMine, 2}, {4, 0}}, {{kMine, 0}}});
    Connect();
    customName.SetValue("Lead");
    action->CopyPlugin();

    std::unique_ptr<Core::IConstBuffer> nameData(System::CClipboard::GetInstance().GetData(kPluginNameType.c_str()));
    ASSERT_NE(nullptr, nameData);
    // The name is stored with its closing NUL, so "Lead" takes five bytes; building the expected
    // string with length 5 includes that NUL in the comparison.
    EXPECT_EQ(std::string("Lead", 5), std::string(static_cast<const char*>(nameData->GetData()), nameData->GetSize()));
    const Serialization::CObjectClipboard clipboard(&System::CClipboard::GetInstance());
    EXPECT_TRUE(clipboard.HasObject("{1CB9A905-C305-400d-8779-1D74B17255AB}", nullptr));
    Serialization::CMemDataObject list;
    // Copies the keys of interest out of the clipboard's stream, which is handed over just for the
    // duration of the call. Missing keys are skipped without an error; the reads after the paste
    // are what detects them.
    struct SRead : Serialization::IDeSerialize
    {
        explicit SRead(Serialization::CMemDataObject& into) : into(into) {}
        bool DeSerialize(const Serialization::IReadDataStream& stream) override
        {
            int32_t value = 0;
            for (const char* key : {"itemCount", "item0", "item1"})
                if (stream.ReadInt32(key, value))
                    into.WriteInt32(key, value);
            return true;
        }
        Serialization::CMemDataObject& into;
    } read(list);
    ASSERT_TRUE(clipboard.PasteObject(read, "", "PluginParamsMap"));
    // Starts at -1, a number the expected list does not contain, so a key that was not read cannot
    // pass as a parameter index.
    int32_t count = -1, item0 = -1, item1 = -1;
    EXPECT_TRUE(list.ReadInt32("itemCount", count));
    EXPECT_TRUE(list.ReadInt32("item0", item0));
    EXPECT_TRUE(list.ReadInt32("item1", item1));
    EXPECT_EQ(2, count);
    EXPECT_EQ(2, item0);
    EXPECT_EQ(0, item1);
}

TEST_F(LoadAudioPluginActionCommandsTest, PasteReadsTheNameAtMostToItsSizeAndSetsThePropertyPlainly)
{
    // The name ends at the first NUL or at the end of the data, whichever comes first: five bytes
    // "AB", NUL, "CD" give "AB", and "XYZ" without a NUL gives three characters and no read beyond
    // them. The explicit lengths are needed because a plain literal would be cut at the inner NUL.
    const struct
    {
        const char* label;
        std::string bytes; // none when empty
        const char* expected;
    } cases[] = {
        {"absent", "", ""},
        {"with NUL", std::string("Pad\0", 4), "Pad"},
        {"NUL inside", std::string("AB\0CD", 5), "AB"},
        {"no NUL", "XYZ", "XYZ"},
    };
    ASSERT_TRUE(kRestorable);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Only the value, then the name as the case puts it.
        Host("Copied");
        {
            Serialization::CObjectClipboard clipboard(&System::CClipboard::GetInstance());
            // Removes the name left by the previous case; otherwise the "absent" style of
            // clipboard could still carry one.
            clipboard.Clear();
            const auto* copied = static_cast<const IAudioPluginPropertyValue*>(
                property.GetValue().GetConstMember(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>()));
            ASSERT_TRUE(clipboard.CopyTypedObject(*copied, "{1CB9A905-C305-400d-8779-1D74B17255AB}", nullptr));
        }
        // Replaces the copied plug-in, so the paste has to work from the clipboard's data and a
        // paste that did nothing would show as "Current".
        Host("Current");
        Connect();
        System::IClipboard& system = System::CClipboard::GetInstance();
        if (!c.bytes.empty())
            system.SetData(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), kPluginNameType.c_str());
        customName.SetValue("Before");
        // Asleep, the slot leaves the bypass parameter to the paste.
        alive.SetValue(0.0);
        bypass.SetValue(1.0);
        colors[0].SetValue(0.25);
        // The preparation above may itself notify, so both counters start again right before the
        // paste. A paste is expected to change the property once but without a gesture, unlike
        // loading and removing, which use one gesture.
        propertyGestures.count = propertyChanges.count = 0;
        action->PastePlugin();
        EXPECT_EQ("Restored", HostedName());
        EXPECT_STREQ(c.expected, customName.GetValue());
        EXPECT_EQ(1, propertyChanges.count);
        EXPECT_EQ(0, propertyGestures.count);
        // Bypass and colour keep their values here, whereas a load or a removal resets the
        // colours. An empty or missing name on the clipboard does clear the custom name, though.
        EXPECT_EQ(1.0, bypass.GetValue());
        EXPECT_EQ(0.25, colors[0].GetValue());
        alive.SetValue(1.0);
    }
}

TEST_F(LoadAudioPluginActionCommandsTest, UnreadableClipboardDataChangesNothing)
{
    Host("Current");
    Connect();
    customName.SetValue("Kept");
    // The type under which the value itself is looked up, so the paste finds data there and has to
    // fail while reading it, not for lack of data.
    const std::string format = "_QuenloAudio_-[]-{1CB9A905-C305-400d-8779-1D74B17255AB}";
    const char garbage[] = "<ClipboardData><Data";
    System::CClipboard::GetInstance().SetData(garbage, sizeof garbage, format.c_str());
    // Both paste commands read the same value, and neither may touch the plug-in, the name or the
    // property once reading fails.
    action->PastePlugin();
    action->PastePluginWithMap();
    EXPECT_EQ("Current", HostedName());
    EXPECT_STREQ("Kept", customName.GetValue());
    EXPECT_EQ(0, propertyChanges.count);
}

TEST_F(LoadAudioPluginActionCommandsTest, RemoveSetsTheEmptyValueInOneGesture)
{
    Host("Current");
    SetTable({{{kMine, 0}}});
    Connect();
    customName.SetValue("Lead");
    colors[2].SetValue(0.1);
    action->RemovePlugin();
    // The property ends up with the explicit empty value, which is recognised by its class
    // identifier.
    EXPECT_NE(nullptr, property.GetValue().GetConstMember(DataModel::Objects::CEmptyDynamicPropertyValue::kClassGUID));
    EXPECT_EQ(1, propertyGestures.count);
    EXPECT_STREQ("", customName.GetValue());
    EXPECT_EQ(0.5, colors[2].GetValue());
    // The pair is taken out but its table slot stays, so one empty slot remains instead of a table
    // without slots.
    EXPECT_EQ((std::vector<std::vector<std::pair<int, int>>>{{}}), Table());
}

TEST_F(LoadAudioPluginActionCommandsTest, PasteWithMapMapsTheListInOrderAndReportsWhenControlsRunOut)
{
    // The copied list holds one item per assignment and is replayed in order, each item toggling a
    // mapping. With {2, 2} the first item assigns parameter 2 and the second takes it off again,
    // leaving one empty slot; {1, 0} assigns two parameters to two controls.
    const struct
    {
        const char* label;
        std::vector<std::vector<std::pair<int, int>>> copied;
        std::vector<std::vector<std::pair<int, int>>> expected;
        size_t boxes;
    } cases[] = {
        // One parameter on two controls: mapped by its first item, unmapped
        // by its second.
        {"twice", {{{kMine, 2}}, {{kMine, 2}}}, {{}}, 0},
        {"fits", {{{kMine, 1}}, {{kMine, 0}}}, {{{kMine, 1}}, {{kMine, 0}}}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Host("Copied");
        SetTable(c.copied);
        Connect();
        action->CopyPlugin();
        // Starts the paste from a table without slots, so the expected slots can only come from
        // the pasted list.
        SetTable({});
        action->PastePluginWithMap();
        EXPECT_EQ("Restored", HostedName());
        EXPECT_EQ(c.expected, Table());
        EXPECT_EQ(c.boxes, GUI::TakeRecordedMessageBoxes().size());
    }
    // Another slot holds one control: the second parameter finds none.
    Host("Copied");
    SetTable({{{kMine, 1}}, {{kMine, 0}}});
    Connect();
    action->CopyPlugin();
    // The first of the two controls is taken by slot 7. The copied list is 1, 0: parameter 1 gets
    // the second control and parameter 0 finds none left. What could be mapped stays mapped, and
    // one message reports the rest.
    SetTable({{{7, 0}}});
    action->PastePluginWithMap();
    EXPECT_EQ((std::vector<std::vector<std::pair<int, int>>>{{{7, 0}}, {{kMine, 1}}}), Table());
    const auto boxes = GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(GUI::EMessageBoxKind::kError, boxes[0].kind);
    EXPECT_EQ("Incomplete Parameter Mapping", boxes[0].title);
    EXPECT_EQ("Could not map all parameters: all controls are already assigned.", boxes[0].text);
}

TEST_F(LoadAudioPluginActionCommandsTest, AColourCancelledAfterPicksGoesBackToTheStartIn255Steps)
{
    class CPicks : public IColorChooser
    {
    public:
        // Plays a user who picks two colours before closing the dialog. The return value tells
        // whether the last pick is confirmed or the start colour has to come back.
        bool Choose(const Core::CColor& initial, GUI::Dialogs::IColorDialogCallback& callback) override
        {
            start = initial;
            callback.OnColorChange(Core::CColor(10, 20, 30));
            callback.OnColorChange(Core::CColor(200, 100, 0));
            return confirm;
        }
        Core::CColor start;
        bool confirm = false;
    };
    for (bool confirm : {false, true})
    {
        SCOPED_TRACE(confirm);
        // 0.3 is 76.5 steps of 255 and is handed to the dialog as 77. Cancelling writes that step
        // back, so the parameter ends at 77 / 255, about 0.302, and not at exactly 0.3. In the
        // same way 1.7 comes back as 1.0.
        colors[0].SetValue(0.3);
        colors[1].SetValue(1.7); // beyond the range: taken as 255
        colors[2].SetValue(0.0);
        SCount gestures;
        colors[2].GetBeginCaptureEvent().AddListener(&gestures);
        CPicks picks;
        picks.confirm = confirm;
        DataModel::ICaptureParam* params[3] = {&colors[0], &colors[1], &colors[2]};
        SelectPluginColor(params, picks);
        EXPECT_EQ(77, picks.start.r);
        EXPECT_NEAR(confirm ? 200 / 255.0 : 77 / 255.0, colors[0].GetValue(), 1e-6);
        EXPECT_NEAR(confirm ? 100 / 255.0 : 1.0, colors[1].GetValue(), 1e-6);
        EXPECT_EQ(0.0, colors[2].GetValue());
        // The picks and the final return to the start colour share one gesture, which must also be
        // closed again when the call returns.
        EXPECT_EQ(1, gestures.count);
        EXPECT_FALSE(colors[2].IsCapturing());
        colors[2].GetBeginCaptureEvent().RemoveListener(&gestures);
    }
    // Through the menu command and the colour panel.
    Host("Synth");
    Connect();
    colors[0].SetValue(0.0);
    // One answer of pure red at the real colour panel; red starts at 0 so that the change to 1 is
    // visible.
    StandIn::Cocoa::QueueColorAnswer({{1.0, 0.0, 0.0, 1.0}});
    action->SelectColor();
    EXPECT_EQ("colour panel", LastPanel().kind);
    EXPECT_NEAR(1.0, colors[0].GetValue(), 1e-6);
    EXPECT_NEAR(0.0, colors[1].GetValue(), 1e-6);
}

TEST_F(LoadAudioPluginActionCommandsTest, MIDIRoutesChangeOnlyThisSlotsRoutes)
{
    Host("Synth");
    Connect();
    // A route reads source kind and number, target kind and number, then channel. As used here,
    // kind 0 goes with a port number and kind 1 with a plug-in slot, so {0, 1, 1, kMine, 3} leads
    // from port 1 to this slot on channel 3. Channel 0 stands for all channels, and port -1 in a
    // command for all ports.
    const struct
    {
        const char* label;
        std::vector<Route> before;
        std::function<void(CLoadAudioPluginAction&)> command;
        std::vector<Route> after;
    } cases[] = {
        {"all inputs", {}, [](auto& a) { a.EnableMIDIInput(-1, 0); },
         {{0, 0, 1, kMine, 0}, {0, 1, 1, kMine, 0}}},
        {"channel 3 replaces all channels", {{0, 1, 1, kMine, 0}}, [](auto& a) { a.EnableMIDIInput(1, 3); },
         {{0, 1, 1, kMine, 3}}},
        {"none", {{0, 0, 1, kMine, 5}, {0, 1, 1, kMine, 0}, {0, 1, 1, 3, 0}, {1, kMine, 0, 0, 0}},
         [](auto& a) { a.DisableMIDIInput(-1, 0); }, {{0, 1, 1, 3, 0}, {1, kMine, 0, 0, 0}}},
        {"one channel off", {{0, 0, 1, kMine, 5}, {0, 0, 1, kMine, 6}}, [](auto& a) { a.DisableMIDIInput(0, 6); },
         {{0, 0, 1, kMine, 5}}},
        {"all outputs", {}, [](auto& a) { a.EnableMIDIOutput(-1); }, {{1, kMine, 0, 0, 0}}},
        {"output off", {{1, kMine, 0, 0, 0}, {1, 3, 0, 0, 0}}, [](auto& a) { a.DisableMIDIOutput(0); },
         {{1, 3, 0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        SetRoutes(c.before);
        c.command(*action);
        EXPECT_EQ(c.after, Routes());
        // One change even when a command adds or removes several routes: the table is edited as a
        // whole and set once.
        EXPECT_EQ(1, routeChanges.count);
    }
    // Without ports "All Inputs" changes nothing and sets nothing.
    attributes.SetValue("midi_input_ports", "");
    Connect();
    SetRoutes({});
    action->EnableMIDIInput(-1, 0);
    EXPECT_EQ(0, routeChanges.count);
    action->EnableMIDIInput(0, 0);
    EXPECT_EQ(1, routeChanges.count);
}

TEST_F(LoadAudioPluginActionCommandsTest, RenameTypesTheCustomNameInAModalPanel)
{
    Host("Synth");
    Connect();
    customName.SetValue("Lead");
    SCount begins;
    SCount ends;
    customName.GetBeginCaptureEvent().AddListener(&begins);
    customName.GetEndCaptureEvent().AddListener(&ends);
    // Queued in advance because RenamePlugin() does not return until its modal window closes; the
    // responder acts inside that window. The typed text is expected to replace the old name,
    // giving "Bass" and not "LeadBass".
    StandIn::Cocoa::QueueModalResponder([](id) {
        StandIn::Cocoa::TypeText("Bass");
        StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    });
    action->RenamePlugin();
    // Proves that a modal window really opened and consumed the responder.
    EXPECT_EQ(0u, StandIn::Cocoa::GetQueuedModalResponderCount());
    EXPECT_STREQ("Bass", customName.GetValue());
    EXPECT_EQ(1, begins.count);
    EXPECT_EQ(1, ends.count);
    customName.GetBeginCaptureEvent().RemoveListener(&begins);
    customName.GetEndCaptureEvent().RemoveListener(&ends);
}

TEST_F(LoadAudioPluginActionCommandsTest, AudioIOConfirmedUnchangedRecreatesNothing)
{
    Host("Synth");
    Connect();
    // The title is checked inside the responder, while the window is open. The check counts only
    // if the responder ran, which the empty queue afterwards confirms. Confirming without edits
    // must not set the property.
    StandIn::Cocoa::QueueModalResponder([](id window) {
        EXPECT_EQ("Synth Audio I/O", StandIn::Cocoa::GetWindowTitle(window));
        StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    });
    action->EditAudioIO();
    EXPECT_EQ(0u, StandIn::Cocoa::GetQueuedModalResponderCount());
    EXPECT_EQ(0, propertyChanges.count);
}

TEST_F(LoadAudioPluginActionCommandsTest, SwitchesWorkOnACopyInOneGesture)
{
    CEditorPlugin* plugin = Host("Synth");
    Connect();
    // Looks the value up anew on each call, since every switch replaces the property's value and a
    // kept pointer would refer to the old one.
    const auto options = [this] {
        return static_cast<const IAudioPluginPropertyValue*>(
            property.GetValue().GetConstMember(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>()));
    };
    action->SetOversamplingRatio(4);
    EXPECT_EQ(4.0, options()->GetOversamplingRatio());
    action->SetOversamplingQuality(2);
    // Setting the quality must carry the ratio of 4 over, which shows that the copy starts from
    // the current value and not from defaults.
    EXPECT_EQ(4.0, options()->GetOversamplingRatio());
    EXPECT_EQ(2, options()->GetOversamplingQuality());
    EXPECT_EQ(2, propertyGestures.count);

    action->ToggleBypass();
    EXPECT_EQ(1.0, bypass.GetValue());
    (void)plugin;
    // Asks the action for the plug-in it hosts now instead of using the pointer from before the
    // oversampling changes. The check shows that the bypass parameter reaches the processor.
    EXPECT_TRUE(action->GetHostedPlugin()->GetAudioProcessor().IsBypassed());
    action->ToggleBypass();
    EXPECT_EQ(0.0, bypass.GetValue());

    EXPECT_TRUE(action->IsTrackingUndo());
    action->ToggleTrackUndo();
    EXPECT_FALSE(action->IsTrackingUndo());

    // "Suspend On Silence" flips the infinite tail of a copy, in one gesture.
    const auto tail = [this] {
        return static_cast<const Plugin::IAudioProcessingOptions*>(
                   property.GetValue().GetConstMember(Runtime::GetInterfaceGUID<Plugin::IAudioProcessingOptions>()))
            ->GetInfiniteTail();
    };
    propertyGestures.count = 0;
    EXPECT_FALSE(tail());
    action->ToggleSuspendOnSilence();
    EXPECT_TRUE(tail());
    action->ToggleSuspendOnSilence();
    EXPECT_FALSE(tail());
    EXPECT_EQ(2, propertyGestures.count);
}

TEST_F(LoadAudioPluginActionCommandsTest, MenuEntriesRunTheirCommands)
{
    Host("Synth");
    Connect();
    // A menu choice is the path of labels from the top menu down. Here the entry opens a panel in
    // turn, so the answer for that panel is queued as well before Execute() runs both.
    StandIn::Cocoa::QueueMenuChoice({"Load VST3..."});
    StandIn::Cocoa::QueuePanelCancel();
    action->Execute();
    EXPECT_EQ("Open VST3 (64-bit)", LastPanel().title);
    // The entries are the plug-in's parameter names, and "P1" has index 1, which gives the pair
    // {kMine, 1} on the first control.
    StandIn::Cocoa::QueueMenuChoice({"Params Map", "P1"});
    action->Execute();
    EXPECT_EQ((std::vector<std::vector<std::pair<int, int>>>{{{kMine, 1}}}), Table());
    // "In B" is port 1 and "Channel 2" is channel 2, so the route becomes {0, 1, 1, kMine, 2}.
    StandIn::Cocoa::QueueMenuChoice({"MIDI Input", "In B", "Channel 2"});
    action->Execute();
    EXPECT_EQ((std::vector<Route>{{0, 1, 1, kMine, 2}}), Routes());
}

// The slot's "load_save_" attributes make its save dialog and the load of its
// directory menu: a remembered file path string never overrides the file the
// user chose in either.
TEST_F(LoadAudioPluginActionCommandsTest, SaveAsAndTheDirectoryMenuUseTheChosenFileOverTheRememberedOne)
{
    PluginFilesTesting::CTempFolder folder;
    // A relative path, so a save that wrongly went to the remembered file would land in the
    // working directory. It is removed first so that a leftover cannot be mistaken for such a
    // save.
    const char* const stray = "remembered.preset";
    std::remove(stray);
    CCaptureString remembered;
    remembered.SetValue(stray);
    Add("remembered", DataModel::MakeStringObject(context, remembered, false));
    attributes.SetValue("load_save_object_id", "plugin");
    attributes.SetValue("load_save_file_path_string_id", "remembered");
    attributes.SetValue("load_save_directories", folder.Path().c_str());
    Host("Synth");
    Connect();
    const std::string chosen = folder / "chosen.preset";
    StandIn::Cocoa::QueueMenuChoice({"Save As..."});
    StandIn::Cocoa::QueuePanelPath(chosen);
    action->Execute();
    EXPECT_TRUE(System::FileExists(chosen.c_str()));

    // Another plug-in takes the slot, so the load from the directory menu has a visible effect.
    // The menu lists the saved file without its extension, as "chosen".
    Host("Other");
    StandIn::Cocoa::QueueMenuChoice({"Select", "chosen"});
    action->Execute();
    // The saved plug-in, made again by its identifier.
    EXPECT_EQ("Restored", HostedName());
    EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
    EXPECT_FALSE(System::FileExists(stray)) << "written in the working directory";
    std::remove(stray);
    action->Disconnect();
    // The action is destroyed here because the `remembered` string is local to this test and would
    // otherwise be gone before TearDown() gets to the action.
    action.reset();
}

TEST_F(LoadAudioPluginActionCommandsTest, CenterEditorShowsAHiddenEditor)
{
    Host("Synth");
    Connect();
    // Connecting alone opens no editor, so the window found after the command was made by it, and
    // the "show" parameter follows to 1.
    EXPECT_EQ(nullptr, action->GetEditorWindow());
    action->CenterEditor();
    ASSERT_NE(nullptr, action->GetEditorWindow());
    EXPECT_TRUE(action->GetEditorWindow()->IsCreated());
    EXPECT_EQ(1.0, show.GetValue());
}

TEST_F(LoadAudioPluginActionCommandsTest, AutoScaleRecreatesTheValueThroughItsSavedForm)
{
    VST2TestPlugin::Testing::CTestBundle gain("Gain");
    ASSERT_TRUE(gain.IsValid());
    {
        VSTHost::CVSTPluginPropertyValue loaded;
        ASSERT_TRUE(loaded.LoadPlugin(VST2TestPlugin::Testing::BundlePath("Gain").c_str(), 0));
        property.SetValue(loaded);
    }
    Connect();
    Plugin::IAudioPlugin* before = action->GetHostedPlugin();
    const auto scaling = [this] {
        return static_cast<const IPluginEditorScaling*>(
                   property.GetValue().GetConstMember(Runtime::GetInterfaceGUID<IPluginEditorScaling>()))
            ->GetAutoScaleEditor();
    };
    // The starting state is read and not assumed, so the test holds whichever way the option is
    // set by default.
    const bool start = scaling();
    action->ToggleAutoScaleEditor();
    EXPECT_NE(start, scaling());
    EXPECT_EQ(1, propertyGestures.count);
    // A new instance made from the saved form.
    EXPECT_NE(nullptr, action->GetHostedPlugin());
    EXPECT_NE(before, action->GetHostedPlugin());
    // The action lets go first, then the property drops the plug-in, both before the local bundle
    // is destroyed at the end of the test.
    action->Disconnect();
    property.SetValue(DataModel::Objects::CEmptyDynamicPropertyValue());
}

// Runs the load twice: once left connected, where the finished value must be installed, and once
// disconnected while loading, where it must be dropped.
TEST_F(LoadAudioPluginActionCommandsTest, ADelayedLoadInstallsTheFinishedValueOnTheModelThread)
{
    for (bool disconnected : {false, true})
    {
        SCOPED_TRACE(disconnected);
        loaders.names = {"ANY_file_loader"};
        // A fresh load for each pass, so no handler from the first pass is seen in the second.
        loaders.delayed = std::make_shared<SDelayedLoad>();
        Host("Old");
        Connect();
        StandIn::Cocoa::QueuePanelPath("/x/Later.vst3");
        action->LoadVST3Plugin();
        EXPECT_TRUE(action->IsDelayedLoadPending());
        EXPECT_STREQ("Loading...", name.GetValue());
        // Neither the editor nor the load error while it loads.
        EXPECT_TRUE(action->GetEditorWindow() == nullptr || !action->GetEditorWindow()->IsCreated());
        EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty());
        if (disconnected)
            action->Disconnect();
        propertyChanges.count = propertyGestures.count = 0;

        // The plug-in's loader thread finishes.
        std::thread loader([load = loaders.delayed] {
            auto* done = new CBuiltInPluginPropertyValue();
            done->SetPluginInstance(new CEditorPlugin("Done", 2), kRestorableID);
            load->handler.load()->Execute(done);
        });
        loader.join();
        // The loader thread has ended by now, yet the value is installed only through a command
        // that the test's own thread runs here. This keeps the property from being set on the
        // loader thread.
        model.invoker.Pump();
        if (disconnected)
        {
            EXPECT_EQ(0, propertyChanges.count);
            continue;
        }
        EXPECT_EQ("Done", HostedName());
        EXPECT_EQ(1, propertyChanges.count);
        // Finishing the load changes the property without a gesture of its own. The editor, held
        // back while loading, opens at this point.
        EXPECT_EQ(0, propertyGestures.count);
        EXPECT_FALSE(action->IsDelayedLoadPending());
        ASSERT_NE(nullptr, action->GetEditorWindow());
        EXPECT_TRUE(action->GetEditorWindow()->IsCreated());
    }
}

TEST(PluginParamsListTest, ReadsOnlyACompleteListOfABoundedCount)
{
    // A list is taken whole or not at all. The target starts as {9}, so a refused stream must
    // leave {9} behind, while a complete one replaces it, even with nothing when the count is 0. A
    // negative count and 65537 are refused before they could drive a loop.
    const struct
    {
        const char* label;
        std::vector<std::pair<std::string, int32_t>> keys;
        bool read;
        std::vector<int32_t> items;
    } cases[] = {
        {"two", {{"itemCount", 2}, {"item0", 5}, {"item1", 3}}, true, {5, 3}},
        {"empty", {{"itemCount", 0}}, true, {}},
        {"no count", {{"item0", 5}}, false, {9}},
        {"missing item", {{"itemCount", 2}, {"item0", 5}}, false, {9}},
        {"negative", {{"itemCount", -1}}, false, {9}},
        {"beyond the bound", {{"itemCount", 65537}}, false, {9}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Serialization::CMemDataObject stream;
        for (const auto& [key, value] : c.keys)
            stream.WriteInt32(key.c_str(), value);
        CPluginParamsList list;
        list.items = {9};
        EXPECT_EQ(c.read, list.DeSerialize(stream));
        EXPECT_EQ(c.items, list.items);
    }
    // Writes {4, 0} and reads it back, which shows that both directions agree on the keys and that
    // the order and a zero index survive.
    CPluginParamsList written;
    written.items = {4, 0};
    Serialization::CMemDataObject stream;
    ASSERT_TRUE(written.Serialize(stream));
    CPluginParamsList read;
    ASSERT_TRUE(read.DeSerialize(stream));
    EXPECT_EQ(written.items, read.items);
}

} // namespace
} // namespace Orrin::Audio::PluginHost

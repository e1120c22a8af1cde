/*
 * Runs the pop-up menu and the editor window of one plug-in slot in a skin. Connect looks up the
 * slot's property and parameters by the identifiers read from the attributes; OnPluginChanged then
 * takes a reference to the plug-in in the property, hooks its parameters and reopens its editor.
 * Execute builds the menu from the current state, and its entries call back into the action.
 * Changes made inside the plug-in can arrive on other threads: they touch only state guarded by
 * m_lock and reach the model through RunOnModelThread. Disconnect undoes Connect and releases the
 * plug-in.
 */
#include "hosting/load_audio_plugin_action.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "actions/gui/object_data_provider.h"
#include "actions/gui/object_data_receiver.h"
#include "actions/gui/object_file_actions.h"
#include "actions/menus/directory_menu_builder.h"
#include "audio/midi/midi_routing_table.h"
#include "audio/plugin/audio_plugin.h"
#include "audio/plugin/audio_plugin_property_value.h"
#include "audio/plugin/audio_processing_options.h"
#include "core/command.h"
#include "core/containers/named_attribute_functions.h"
#include "core/containers/named_attributes.h"
#include "core/ref_count.h"
#include "core/system/message_box.h"
#include "core/text/char_string_tokenizer.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/delayed_loading.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "datamodel/values/object_metadata.h"
#include "datamodel/wrappers/action_wrapper.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "gui/input_state.h"
#include "gui/macos/clipboard.h"
#include "gui/macos/menu.h"
#include "gui/macos/popup_menu.h"
#include "gui/widget.h"
#include "hosting/hosted_plugin_skin_gui.h"
#include "hosting/params_mapping_table.h"
#include "hosting/plugin_editor_window.h"
#include "plugin_gui/hosting_action_factories.h"
#include "skin/object_clipboard.h"
#include "skin_ui/gui_skin_data.h"

namespace Orrin::Audio::PluginHost {

namespace {

constexpr const char* kKindWord = "object";
constexpr const char* kInputPropertyPrefix = "dsp.input_property";
constexpr const char* kLoadSavePrefix = "load_save_";
constexpr const char* kExtraDataType = "AudioPluginExtraData";
constexpr const char* kParamsMapCategory = "PluginParamsMap";

// The fallback stands in only for an absent attribute. One that is present but empty stays empty,
// so an empty "no_plugin_string" shows no text rather than "No Plug-in".
Core::CCharString Attribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                            const char* fallback = "")
{
    const char* value = attributes.GetValue(name);
    return Core::CCharString(value ? value : fallback);
}

// Items split at ";", empty ones kept, in the order written.
std::vector<Core::CCharString> SplitList(const Containers::IConstNamedAttributes& attributes, const char* name)
{
    // Empty items matter because the position in the list is the slot number: "a;;c" has to leave
    // slot 1 unused and keep "c" at slot 2.
    std::vector<Core::CCharString> items;
    const Core::CCharString text = Attribute(attributes, name);
    Core::CCharStringTokenizer tokens(text, ';');
    for (tokens.First(); !tokens.IsEnd(); tokens.Next())
        items.push_back(tokens.GetToken());
    return items;
}

// Nearest integer, halves away from zero; the no-position mark for what is
// not a number in range.
int ToPosition(double value)
{
    // Written as a negated "less than" so that NaN, which fails every comparison, takes this
    // branch together with infinities and large values. The limit lies below the largest int,
    // 2147483647, so the cast below cannot overflow. 2.5 gives 3 and -2.5 gives -3.
    if (!(std::fabs(value) < 2.0e9))
        return CLoadAudioPluginAction::kNoPosition;
    return static_cast<int>(std::lround(value));
}

std::string Format(const char* pattern, double value)
{
    // The pattern must hold exactly one floating-point conversion. Text longer than 127 characters
    // is cut by snprintf, not written past the end.
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A menu entry running a member with a bound argument.
template <typename... A>
class CBoundCommand : public Core::ICommand
{
public:
    using Method = void (CLoadAudioPluginAction::*)(A...);
    // The arguments are copied into the tuple, so the entry does not depend on the loop variables
    // and locals of the function that built the menu. The target is held as a bare pointer and
    // must outlive the entry.
    CBoundCommand(CLoadAudioPluginAction* target, Method method, A... arguments)
        : m_target(target), m_method(method), m_arguments(arguments...)
    {
    }
    void Execute() override { Call(std::index_sequence_for<A...>{}); }

private:
    template <size_t... I>
    void Call(std::index_sequence<I...>)
    {
        (m_target->*m_method)(std::get<I>(m_arguments)...);
    }

    CLoadAudioPluginAction* m_target;
    Method m_method;
    std::tuple<A...> m_arguments;
};

DataModel::Objects::CAction* NewEntry(const char* label, Core::ICommand* command, bool enabled = true)
{
    auto* action = new DataModel::Objects::CAction(command, true);
    action->GetWritableInfo().SetName(label);
    action->SetEnabled(enabled);
    return action;
}

// A is deduced both from the method and from the arguments, so the two must agree exactly: a
// method taking int needs an int argument, not a size_t or a bool.
template <typename... A>
DataModel::Objects::CAction* NewEntry(const char* label, CLoadAudioPluginAction* target,
                                      void (CLoadAudioPluginAction::*method)(A...), A... arguments)
{
    return NewEntry(label, new CBoundCommand<A...>(target, method, arguments...));
}

// Adds the entry, or to a sub-menu of 20 entries when there are more than
// 20: each group is titled with its first entry's label and " ...", and is
// marked when one of its entries is.
class CGroupedMenu
{
public:
    // The total decides once whether entries are grouped, so it has to be the number of entries
    // that will really be added, after any cap on the list.
    CGroupedMenu(GUI::IMenu& menu, int total) : m_menu(menu), m_grouped(total > CLoadAudioPluginAction::kMenuGroupSize)
    {
    }

    // Indexes must start at 0 and rise by one: index 0 creates the first group, and without it a
    // grouped entry would have no menu to go to. With 45 entries, groups start at 0, 20 and 40 and
    // hold 20, 20 and 5 entries.
    void Add(int index, const char* label, DataModel::Objects::CAction* action, bool checked)
    {
        GUI::IMenu* target = &m_menu;
        if (m_grouped)
        {
            if (index % CLoadAudioPluginAction::kMenuGroupSize == 0)
            {
                m_group = new GUI::CMenu((std::string(label) + " ...").c_str());
                m_groupIndex = m_menu.AddSubMenu(m_group, true);
            }
            target = m_group;
        }
        const int item = target->AddAction(action, true, nullptr);
        if (checked)
        {
            // The group's own item is marked too, so that a checked entry can be found without
            // opening every group.
            target->SetItemChecked(item, true);
            if (m_grouped)
                m_menu.SetItemChecked(m_groupIndex, true);
        }
    }

private:
    GUI::IMenu& m_menu;
    bool m_grouped;
    GUI::IMenu* m_group = nullptr;
    int m_groupIndex = -1;
};

} // namespace

// A directory menu shared by the actions whose load/save attributes give the
// same key.
class CLoadAudioPluginAction::CSharedDirectoryMenu
{
public:
    // The menu is declared before the builder, which is given its address: it is constructed first
    // and destroyed last.
    GUI::CMenu menu{"Select"};
    AppEngine::CDirectoryMenuBuilder builder{&menu};
};

namespace {

// The table holds the menus as shared_ptr<void>, which still destroys them as the type they were
// made with; ReadAttributes casts an entry back to CSharedDirectoryMenu. The lock covers both the
// table and the decision to drop an entry.
struct SDirectoryMenus
{
    std::mutex lock;
    std::map<std::string, std::shared_ptr<void>> table;
};

SDirectoryMenus& DirectoryMenus()
{
    // A function-local static is constructed at its first use, so the table exists whenever the
    // first action asks for it, whatever the order of static initialization.
    static SDirectoryMenus menus;
    return menus;
}

} // namespace

int CLoadAudioPluginAction::GetSharedDirectoryMenuCount()
{
    std::lock_guard<std::mutex> guard(DirectoryMenus().lock);
    return static_cast<int>(DirectoryMenus().table.size());
}

// Only reads the attributes; no model object is looked up before Connect. The load-completed
// listener is the exception to the Connect and Disconnect pairing: it stays for the whole life of
// the action, and Disconnect silences the handler by binding it to null instead.
CLoadAudioPluginAction::CLoadAudioPluginAction(AppEngine::CGUISkinData* skinData, Core::ICommand* stateChanged,
                                               const Containers::IConstNamedAttributes& attributes)
    : m_skinData(skinData), m_stateChanged(stateChanged)
{
    ReadAttributes(attributes);
    m_delayLoadHandler.GetLoadCompletedEvent().AddListener(&m_delayLoadListener);
}

CLoadAudioPluginAction::~CLoadAudioPluginAction()
{
    // Disconnect releases the plug-in, the window and the model listeners while the members they
    // use are still there.
    if (m_connected)
        Disconnect();
    if (m_relay)
        m_relay->Detach();
    m_delayLoadHandler.GetLoadCompletedEvent().RemoveListener(&m_delayLoadListener);
    m_saveDialogAction.reset();
    if (m_directoryMenu)
    {
        // ReadAttributes takes its reference under the same lock, so no other action can pick up
        // the entry between the count and the erase. The action's own reference is dropped before
        // the lock is released, which keeps the count right for the next action being destroyed.
        std::lock_guard<std::mutex> guard(DirectoryMenus().lock);
        // Only the table and this action hold it: nobody else uses the menu.
        if (m_directoryMenu.use_count() == 2)
            DirectoryMenus().table.erase(m_directoryMenuKey.GetString());
        m_directoryMenu.reset();
    }
    m_loadAction.reset();
}

// Turns the attributes into identifiers and lists, which Connect later resolves against a model.
// An attribute that is absent gives an empty identifier, and Find treats that as a feature not in
// use. The sub-actions and the shared directory menu are created here as well, so they survive a
// Disconnect and a new Connect.
void CLoadAudioPluginAction::ReadAttributes(const Containers::IConstNamedAttributes& attributes)
{
    m_pluginPropertyID = Attribute(attributes, "plugin_property_id");
    m_sampleRateID = Attribute(attributes, "sample_rate_param_id");
    // Tested after the read rather than given as a fallback, so that an attribute written as an
    // empty string gets the default too.
    if (m_sampleRateID.IsEmpty())
        m_sampleRateID = "dsp.sample_rate";
    m_blockSizeID = Attribute(attributes, "max_block_size_param_id");
    if (m_blockSizeID.IsEmpty())
        m_blockSizeID = "dsp.max_block_size";
    // -1 means not given: Connect then tries to take the index from the property identifier.
    m_mappingIndex = Containers::GetIntAttribute(attributes, "plugin_param_mapping_index", -1);
    m_nameStringID = Attribute(attributes, "plugin_name_string_id");
    m_customNameStringID = Attribute(attributes, "plugin_custom_name_string_id");
    m_errorParamID = Attribute(attributes, "plugin_error_param_id");
    m_bypassParamID = Attribute(attributes, "plugin_bypass_param_id");
    m_showEditorParamID = Attribute(attributes, "plugin_show_editor_param_id");
    m_hPositionParamID = Attribute(attributes, "plugin_editor_h_position_param_id");
    m_vPositionParamID = Attribute(attributes, "plugin_editor_v_position_param_id");
    m_loadedParamID = Attribute(attributes, "plugin_loaded_param_id");
    m_undoParamID = Attribute(attributes, "track_plugin_undo_param_id");
    m_colorID = Attribute(attributes, "plugin_color_id");
    m_alwaysOnTopParamID = Attribute(attributes, "always_on_top_param_id");
    m_vstPathStringID = Attribute(attributes, "vst_path_string_id");
    m_messageStringID = Attribute(attributes, "message_string_id");
    m_mappingPropertyID = Attribute(attributes, "param_mapping_property_id");
    m_midiRoutingPropertyID = Attribute(attributes, "midi_routing_property_id");
    m_displayPrefix = Attribute(attributes, "display_prefix");
    m_genericEditorSkinPath = Attribute(attributes, "generic_editor_skin_path");
    // Copy and paste are on unless the attribute is explicitly false; leaving it out keeps them.
    m_copyPasteEnabled = !Containers::IsAttributeFalse(attributes, "enable_copy_paste");
    m_copyPasteExtraObjectID = Attribute(attributes, "copy_paste_extra_object_id");
    m_noPluginString = Attribute(attributes, "no_plugin_string", "No Plug-in");
    // The three mapping lists are parallel: item n of each belongs to mapping slot n, which is
    // also item n of the mapping table.
    m_mappingParamIDs = SplitList(attributes, "mapping_parameters_ids");
    m_mappingNameStringIDs = SplitList(attributes, "mapping_parameters_names_strings_ids");
    m_mappingEnabledParamIDs = SplitList(attributes, "mapping_enabled_param_ids");
    m_midiInputPorts = SplitList(attributes, "midi_input_ports");
    m_midiOutputPorts = SplitList(attributes, "midi_output_ports");

    // Without an object to load and save there is no save dialog, no load action and no directory
    // menu. Their pointers stay null, and the rest of the class tests for that.
    if (!attributes.GetValue("load_save_object_id"))
        return;
    Containers::CNamedAttributes loadSave;
    Containers::CopyPrefixedAttributes(attributes, loadSave, kLoadSavePrefix);
    m_saveDialogAction.reset(AppEngine::GUIActions::CLaunchObjectSaveDialogActionFactory().CreateTypedAction(loadSave));
    m_loadAction.reset(AppEngine::GUIActions::CLoadObjectActionFactory().CreateTypedAction(loadSave));

    m_directoryMenuKey = AppEngine::CDirectoryMenuBuilder::MakeKey(loadSave);
    std::lock_guard<std::mutex> guard(DirectoryMenus().lock);
    // Indexing the map creates a null entry for a key not seen before. The first action with a key
    // builds the menu from its attributes; later ones with the same key share that menu as it is.
    std::shared_ptr<void>& entry = DirectoryMenus().table[m_directoryMenuKey.GetString()];
    if (!entry)
    {
        auto menu = std::make_shared<CSharedDirectoryMenu>();
        menu->builder.ReadAttributes(loadSave);
        entry = menu;
    }
    m_directoryMenu = std::static_pointer_cast<CSharedDirectoryMenu>(entry);
}

// Null when the attributes gave no "load_save_object_id". The builder may be shared with other
// actions, so a change to it shows in their menus too.
AppEngine::CDirectoryMenuBuilder* CLoadAudioPluginAction::GetDirectoryMenuBuilder() const
{
    return m_directoryMenu ? &m_directoryMenu->builder : nullptr;
}

// Returns the log used before, so that a caller can put it back. The save and load actions get the
// new log at once, while the impulse capture is given m_log in Connect.
Core::IMessageLog* CLoadAudioPluginAction::SetLog(Core::IMessageLog* log)
{
    Core::IMessageLog* previous = m_log;
    m_log = log;
    if (m_saveDialogAction)
        m_saveDialogAction->SetLog(log);
    if (m_loadAction)
        m_loadAction->SetLog(log);
    return previous;
}

template <typename Interface>
Interface* CLoadAudioPluginAction::Find(AppEngine::IAppModelConnect& model, const Core::CCharString& identifier)
{
    // An empty identifier means the skin does not use the feature, so it gives null without a
    // search and without a message. An identifier that is given is searched for with m_log.
    if (identifier.IsEmpty())
        return nullptr;
    return AppEngine::FindTypedObject<Interface>(model, identifier.GetString(), m_log, kKindWord);
}

// Looks up the model objects, takes up the plug-in already in the property, and only then listens
// to the parameters that the action writes itself. False means that the plug-in property, the
// sample rate, "alive", a sub-action or the impulse capture is not available; what was found stays
// connected even then, and Disconnect is still needed.
bool CLoadAudioPluginAction::Connect(AppEngine::IAppModelConnect& model)
{
    // A second Connect must start from nothing: the mapping lists below are filled with push_back,
    // and listeners left from the first model would stay attached to it.
    Disconnect();
    m_connected = true;
    {
        // The plug-in's threads read the invoker and the relay in RunOnModelThread, so the two are
        // set together under the lock.
        System::CScopedLock scope(m_lock);
        m_invoker = model.GetThreadInvoker();
        m_relay = std::make_shared<System::CPostedRelay>(std::initializer_list<Core::ICommand*>{
            &m_updateBypassCommand, &m_notifyStateCommand, &m_recordUndoCommand});
    }

    // The writable view is optional and never reported.
    if (!m_pluginPropertyID.IsEmpty())
        m_property = AppEngine::FindTypedObject<DataModel::ICaptureCustomProperty>(model, m_pluginPropertyID.GetString(),
                                                                                   nullptr, kKindWord);
    // The read-only view is what the action needs to work. With it but without m_property, the
    // menu leaves out the entries that load, cut, paste or remove a plug-in.
    m_constProperty = Find<DataModel::IConstCaptureCustomProperty>(model, m_pluginPropertyID);
    m_delayLoadHandler.Bind(m_property, m_invoker);

    // Takes the index from the property identifier when no attribute gave one:
    // "dsp.input_property3" becomes "3" and the index 3. Text left over that is not an integer
    // keeps -1, and the parameter map and MIDI menus are then not offered.
    if (m_mappingIndex == -1)
    {
        std::string text = m_pluginPropertyID.GetString();
        const std::string prefix = kInputPropertyPrefix;
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
            text.erase(at, prefix.size());
        const Core::CCharString rest(text.c_str());
        int index = -1;
        if (rest.ToInt(index))
            m_mappingIndex = index;
    }

    m_sampleRate = Find<DataModel::IConstCaptureParam>(model, m_sampleRateID);
    m_blockSize = Find<DataModel::IConstCaptureParam>(model, m_blockSizeID);
    m_connectedInputs = Find<DataModel::IConstCaptureParam>(model, "dsp.connected_inputs_count");
    m_connectedOutputs = Find<DataModel::IConstCaptureParam>(model, "dsp.connected_outputs_count");
    m_inputBusses = Find<DataModel::IConstCaptureParam>(model, "dsp.input_busses_count");
    m_outputBusses = Find<DataModel::IConstCaptureParam>(model, "dsp.output_busses_count");
    m_alive = Find<DataModel::IConstCaptureParam>(model, "alive");
    m_widget = Find<GUI::IWidget>(model, "orrinUI.widget");
    m_global = Find<Runtime::INamedObjectsFactory>(model, "global");
    // Searched for without a log because the zoom is optional: GetPluginEditor uses a scale of 1
    // when it is missing.
    m_zoom = AppEngine::FindTypedObject<DataModel::IConstCaptureParam>(model, "gui.zoom", nullptr, kKindWord);

    m_nameString = Find<DataModel::ICaptureString>(model, m_nameStringID);
    m_customNameString = Find<DataModel::ICaptureString>(model, m_customNameStringID);
    m_errorParam = Find<DataModel::ICaptureParam>(model, m_errorParamID);
    m_loadedParam = Find<DataModel::ICaptureParam>(model, m_loadedParamID);
    m_bypassParam = Find<DataModel::ICaptureParam>(model, m_bypassParamID);
    m_showEditorParam = Find<DataModel::ICaptureParam>(model, m_showEditorParamID);
    m_hPositionParam = Find<DataModel::ICaptureParam>(model, m_hPositionParamID);
    m_vPositionParam = Find<DataModel::ICaptureParam>(model, m_vPositionParamID);
    m_undoParam = Find<DataModel::ICaptureParam>(model, m_undoParamID);
    if (!m_colorID.IsEmpty())
    {
        // One identifier stands for three parameters: "color" gives "color.r", "color.g" and
        // "color.b". The menu offers the color choice only when all three were found.
        const char* suffixes[3] = {".r", ".g", ".b"};
        for (int i = 0; i < 3; ++i)
            m_colorParams[i] = Find<DataModel::ICaptureParam>(model, (std::string(m_colorID.GetString()) + suffixes[i]).c_str());
    }
    m_alwaysOnTopParam = Find<DataModel::IConstCaptureParam>(model, m_alwaysOnTopParamID);
    m_vstPathString = Find<DataModel::ICaptureString>(model, m_vstPathStringID);
    m_mappingProperty = Find<DataModel::ICaptureCustomProperty>(model, m_mappingPropertyID);
    m_midiRoutingProperty = Find<DataModel::ICaptureCustomProperty>(model, m_midiRoutingPropertyID);
    m_messageString = Find<DataModel::ICaptureString>(model, m_messageStringID);
    // A parameter that is not found is still pushed, as null. Leaving it out would shift the later
    // ones to the wrong slot, so users of these lists have to test each item.
    for (const Core::CCharString& id : m_mappingParamIDs)
        m_mappingParams.push_back(Find<DataModel::ICaptureParam>(model, id));
    for (const Core::CCharString& id : m_mappingNameStringIDs)
        m_mappingNameStrings.push_back(Find<DataModel::ICaptureString>(model, id));
    for (const Core::CCharString& id : m_mappingEnabledParamIDs)
        m_mappingEnabledParams.push_back(Find<DataModel::ICaptureParam>(model, id));

    if (m_constProperty)
    {
        // The event tells only of later changes, so the plug-in already in the property is taken
        // up by a direct call. It comes after the lookups above, because OnPluginChanged writes
        // the name, error, loaded and bypass values, and before the bypass and show-editor
        // listeners are added, so those first writes do not come back through them.
        m_constProperty->GetValueChangedEvent().AddListener(&m_pluginChangedListener);
        OnPluginChanged();
    }
    if (m_mappingProperty)
    {
        m_mappingProperty->GetValueChangedEvent().AddListener(&m_mappingListener);
        // While the skin is asleep the mapping is only marked as waiting, and OnAliveChanged
        // connects it on waking. OnPluginChanged follows the same rule.
        if (IsAwake())
        {
            ConnectMappedParameters();
        }
        else
        {
            DisconnectMappedParameters();
            m_mappingDeferred = true;
        }
    }
    if (m_customNameString)
    {
        m_customNameString->GetValueChangedEvent().AddListener(&m_customNameListener);
        UpdatePluginName();
    }
    if (m_alive)
        m_alive->GetValueChangedEvent().AddListener(&m_aliveListener);
    if (m_undoParam)
        m_undoParam->GetValueChangedEvent().AddListener(&m_trackUndoListener);
    if (m_bypassParam)
        m_bypassParam->GetValueChangedEvent().AddListener(&m_bypassParamListener);
    if (m_showEditorParam)
        m_showEditorParam->GetValueChangedEvent().AddListener(&m_showEditorListener);
    if (m_hPositionParam)
        m_hPositionParam->GetValueChangedEvent().AddListener(&m_positionListener);
    if (m_vPositionParam)
        m_vPositionParam->GetValueChangedEvent().AddListener(&m_positionListener);
    if (m_widget)
    {
        m_widget->GetWindowChangedEventProvider().AddListener(&m_widgetShownListener);
        m_widget->GetCreatedEventProvider().AddListener(&m_widgetRefreshListener);
        m_widget->GetDestroyedEventProvider().AddListener(&m_widgetClosingListener);
    }

    // Connect stands on the left of each &&, so both sub-actions are connected even when the first
    // one fails; with the operands swapped, a failure would skip the next call.
    bool subActions = true;
    if (m_saveDialogAction)
        subActions = m_saveDialogAction->Connect(model) && subActions;
    if (m_loadAction)
        subActions = m_loadAction->Connect(model) && subActions;

    // An extra object can travel with the plug-in in copy and paste. Provider and receiver are
    // made with the same type name and set to the same object; when the object is not found
    // neither exists.
    if (!m_copyPasteExtraObjectID.IsEmpty())
    {
        if (Runtime::IDynamicObject* extra = model.FindObject(m_copyPasteExtraObjectID.GetString()))
        {
            m_extraDataProvider = std::make_unique<AppEngine::CObjectDataProvider>(kExtraDataType, "");
            m_extraDataProvider->SetObject(extra);
            m_extraDataReceiver = std::make_unique<AppEngine::GUIActions::CObjectDataReceiver>(kExtraDataType, "");
            m_extraDataReceiver->SetObject(extra);
        }
    }

    // The capture looks for its own objects in the model, so the log and the three identifiers
    // have to be set before its Connect.
    m_impulseCapture.SetLog(m_log);
    m_impulseCapture.SetPluginPropertyID(m_pluginPropertyID.GetString());
    m_impulseCapture.SetSampleRateParamID(m_sampleRateID.GetString());
    m_impulseCapture.SetBlockSizeParamID(m_blockSizeID.GetString());
    const bool captureConnected = m_impulseCapture.Connect(model);

    return m_constProperty && m_sampleRate && m_alive && subActions && captureConnected;
}

void CLoadAudioPluginAction::Disconnect()
{
    // Posts still queued find the relay detached and do nothing.
    std::shared_ptr<System::CPostedRelay> relay;
    {
        // Moving the relay out under the lock means that RunOnModelThread finds none from here on
        // and posts nothing more. Detach then runs with the lock released.
        System::CScopedLock scope(m_lock);
        relay = std::move(m_relay);
    }
    if (relay)
        relay->Detach();

    // The widget's events go first: they can open the editor window again, which must not happen
    // during the teardown below.
    if (m_widget)
    {
        m_widget->GetWindowChangedEventProvider().RemoveListener(&m_widgetShownListener);
        m_widget->GetCreatedEventProvider().RemoveListener(&m_widgetRefreshListener);
        m_widget->GetDestroyedEventProvider().RemoveListener(&m_widgetClosingListener);
    }
    if (m_saveDialogAction)
        m_saveDialogAction->Disconnect();
    if (m_loadAction)
        m_loadAction->Disconnect();
    m_impulseCapture.Disconnect();
    m_extraDataProvider.reset();
    m_extraDataReceiver.reset();

    if (m_constProperty)
        m_constProperty->GetValueChangedEvent().RemoveListener(&m_pluginChangedListener);
    if (m_mappingProperty)
        m_mappingProperty->GetValueChangedEvent().RemoveListener(&m_mappingListener);
    if (m_customNameString)
        m_customNameString->GetValueChangedEvent().RemoveListener(&m_customNameListener);
    if (m_undoParam)
        m_undoParam->GetValueChangedEvent().RemoveListener(&m_trackUndoListener);
    if (m_bypassParam)
        m_bypassParam->GetValueChangedEvent().RemoveListener(&m_bypassParamListener);
    if (m_showEditorParam)
        m_showEditorParam->GetValueChangedEvent().RemoveListener(&m_showEditorListener);
    if (m_hPositionParam)
        m_hPositionParam->GetValueChangedEvent().RemoveListener(&m_positionListener);
    if (m_vPositionParam)
        m_vPositionParam->GetValueChangedEvent().RemoveListener(&m_positionListener);
    if (m_alive)
        m_alive->GetValueChangedEvent().RemoveListener(&m_aliveListener);

    // A load that completes later must not write into a property that may
    // be gone with its model.
    m_delayLoadHandler.Bind(nullptr, nullptr);
    // With the property and the output parameters null, the steps below cannot write to the old
    // model: UpdatePluginName, SetInGesture and the bypass updates all do nothing for null.
    m_property = nullptr;
    m_constProperty = nullptr;
    m_sampleRate = m_blockSize = nullptr;
    m_connectedInputs = m_connectedOutputs = m_inputBusses = m_outputBusses = nullptr;
    m_errorParam = m_loadedParam = m_bypassParam = m_showEditorParam = nullptr;
    m_hPositionParam = m_vPositionParam = m_undoParam = nullptr;
    m_colorParams[0] = m_colorParams[1] = m_colorParams[2] = nullptr;
    m_alwaysOnTopParam = nullptr;
    m_zoom = nullptr;
    m_alive = nullptr;
    m_mappingProperty = m_midiRoutingProperty = nullptr;
    m_global = nullptr;

    // The window goes before ReleasePlugin because it shows an editor that belongs to the plug-in
    // or to the generic skin GUI, and both end there.
    DestroyEditorWindow();
    m_renameDialog.reset();
    m_renameControl.reset();

    // The listeners' deletion goes through the invoker, after the events
    // they queued.
    m_learnMode = false;
    StopLearning();
    DisconnectMappedParameters();
    {
        // Cleared only after learning has stopped and the mapped parameters are disconnected,
        // since those steps still need the invoker.
        System::CScopedLock scope(m_lock);
        m_invoker = nullptr;
    }
    ReleasePlugin();

    m_vstPathString = m_messageString = nullptr;
    m_widget = nullptr;
    m_nameString = m_customNameString = nullptr;
    // The lists are emptied after the mapped parameters have been disconnected, and have to be
    // empty before a new Connect appends to them.
    m_mappingParams.clear();
    m_mappingNameStrings.clear();
    m_mappingEnabledParams.clear();
    m_connected = false;
}

// A model without an "alive" parameter counts as awake, so the editor and the mapping still work
// there.
bool CLoadAudioPluginAction::IsAwake() const
{
    return !m_alive || m_alive->GetValue() != 0.0;
}

// Asks the property's value for the plug-in interface and gives null when there is no property.
// The pointer belongs to the value, which changes with the property, so callers fetch it again
// each time and do not store it.
IAudioPluginPropertyValue* CLoadAudioPluginAction::GetPluginValue() const
{
    if (!m_constProperty)
        return nullptr;
    const DataModel::Objects::IDynamicPropertyValue& value = m_constProperty->GetValue();
    return static_cast<IAudioPluginPropertyValue*>(const_cast<void*>(
        value.GetConstMember(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>())));
}

// Tells a plug-in that is still to come from one that failed. A value that does not offer delayed
// loading is never pending.
bool CLoadAudioPluginAction::IsLoadPending() const
{
    if (!m_constProperty)
        return false;
    const DataModel::Objects::IDynamicPropertyValue& value = m_constProperty->GetValue();
    const auto* loading = static_cast<const DataModel::Objects::IDelayedLoading*>(
        value.GetConstMember(Runtime::GetInterfaceGUID<DataModel::Objects::IDelayedLoading>()));
    return loading && loading->IsLoadPending();
}

// Two things can be missing: the holder, and the plug-in inside it. A held reference alone
// therefore does not mean that a plug-in is loaded, and callers test this result instead of
// m_pluginHolder.
Plugin::IAudioPlugin* CLoadAudioPluginAction::Plugin() const
{
    return m_pluginHolder ? m_pluginHolder->GetValue() : nullptr;
}

Plugin::IAudioPlugin* CLoadAudioPluginAction::GetHostedPlugin() const
{
    return Plugin();
}

// Wraps a single write in its own begin and end, as a user's edit would be. Null is accepted, so
// callers need not check whether the skin has the parameter.
void CLoadAudioPluginAction::SetInGesture(DataModel::ICaptureParam* param, double value)
{
    if (!param)
        return;
    param->BeginCapture();
    param->SetValue(value);
    param->EndCapture();
}

// Groups the parameter writes made up to EndSkinGesture into one undo step of the skin. Every path
// that begins a gesture has to reach the matching end.
void CLoadAudioPluginAction::BeginSkinGesture()
{
    if (m_skinData)
        m_skinData->BeginCapture();
}

void CLoadAudioPluginAction::EndSkinGesture()
{
    if (m_skinData)
        m_skinData->EndCapture();
}

// Writes the show parameter without the action reacting to its own write: OnShowEditorParamChanged
// returns at once while the flag is false. The former flag is put back, not simply true, so a call
// made inside another one does not switch the reaction on too early.
void CLoadAudioPluginAction::SetShowEditorParam(double value, bool inSkinGesture)
{
    if (!m_showEditorParam)
        return;
    const bool reaction = m_showEditorReaction;
    m_showEditorReaction = false;
    if (inSkinGesture)
        BeginSkinGesture();
    SetInGesture(m_showEditorParam, value);
    if (inSkinGesture)
        EndSkinGesture();
    m_showEditorReaction = reaction;
}

// Brings everything in step with the property's value: lets go of the former plug-in, takes a
// reference to the new one, hooks its events, and updates the name, the status parameters and the
// editor. It serves a first connect, a swap, a removal and a load that finished later.
void CLoadAudioPluginAction::OnPluginChanged()
{
    // Read before anything changes, because the removal path below sets the show parameter to 0.
    const bool wasShown = IsEditorShown();
    IAudioPluginPropertyValue* value = GetPluginValue();
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = value ? value->GetPlugin() : nullptr;
    // The property can report a change while it still holds the same plug-in. Going on would close
    // the editor and hook all parameters again for nothing.
    if (value && m_pluginHolder && holder == m_pluginHolder)
        return;
    // True only when no plug-in comes after the former one: the value is gone or has no holder.
    // Swapping one plug-in for another gives false, and the window then keeps its place.
    const bool replaced = m_constProperty && (!value || !holder);

    // The path belonged to the former plug-in's presets.
    m_lastPresetPath = "";
    if (m_pluginHolder)
    {
        if (m_editorWindow)
        {
            if (replaced)
            {
                // One undo step of the skin puts the window's place and
                // visibility back to their defaults.
                DestroyEditorWindow();
                BeginSkinGesture();
                SetInGesture(m_hPositionParam, kNoPosition);
                SetInGesture(m_vPositionParam, kNoPosition);
                SetShowEditorParam(0.0, false);
                EndSkinGesture();
            }
            else
            {
                // The window object stays for the next plug-in and only lets go of the editor,
                // which must not be used once the plug-in is released.
                m_editorWindow->SetEditor(nullptr, nullptr, static_cast<void*>(nullptr));
            }
        }
        ReleasePlugin();
    }
    if (value && holder)
    {
        // Balanced by the Release in ReleasePlugin. The reference keeps the plug-in alive while
        // the property changes, until this method has unhooked its listeners from it.
        holder->AddRef();
        m_pluginHolder = holder;
    }

    if (Plugin::IAudioPlugin* plugin = Plugin())
    {
        Plugin::IAudioProcessor& processor = plugin->GetAudioProcessor();
        AttachHostedParams();
        if (m_errorParam)
            m_errorParam->SetValue(0.0);
        // A new plug-in brings its own bypass state, so here the parameter follows the processor.
        // Afterwards OnBypassParamChanged carries edits the other way.
        if (m_bypassParam && IsAwake())
            SetInGesture(m_bypassParam, processor.IsBypassed() ? 1.0 : 0.0);
        // The provider is remembered so that ReleasePlugin removes the listener from the very
        // object it was added to. A processor without such an event is polled on the widget's
        // timer instead, if there is a parameter to show the result.
        if (Core::IEventProvider* bypassEvent = processor.GetBypassChangedEventProvider())
        {
            bypassEvent->AddListener(&m_processorBypassListener);
            m_hookedBypassEvent = bypassEvent;
        }
        else if (m_widget && m_bypassParam && !m_pollCommand)
        {
            m_pollCommand = new Core::TCommand<CLoadAudioPluginAction>(&CLoadAudioPluginAction::PollBypass, this);
            m_pollTimerProvider = &m_widget->GetTimerProvider();
            m_pollTimerProvider->AddTimer(kBypassPollMilliseconds, m_pollCommand);
        }
        if (m_learnMode)
            StartLearning();
        if (IsAwake())
        {
            ConnectMappedParameters();
        }
        else
        {
            DisconnectMappedParameters();
            m_mappingDeferred = true;
        }
    }
    else if (m_constProperty && m_errorParam)
    {
        // An error is a value that has no plug-in and is not waiting for one. An empty slot and a
        // load still under way both give 0.
        m_errorParam->SetValue(value && !IsLoadPending() ? 1.0 : 0.0);
    }

    UpdatePluginName();
    if (m_loadedParam)
        m_loadedParam->SetValue(Plugin() ? 1.0 : 0.0);
    if (Plugin())
    {
        // An editor that was showing comes back for the new plug-in. Otherwise a native window
        // left open from before is closed, as the parameter says that nothing is shown.
        if (wasShown && m_widget)
            OpenEditorWindow();
        else
            CloseNativeEditorWindow();
    }
}

// Gestures are followed on each parameter, values only on persistent ones, since a value that is
// not saved does not change the plug-in's state. The persistent flag is stored with the parameter
// so that DetachHostedParams removes exactly what was added, even if the metadata changes in
// between.
void CLoadAudioPluginAction::AttachHostedParams()
{
    Plugin::IAudioProcessor::IParams& params = Plugin()->GetAudioProcessor().GetParams();
    for (int i = 0; i < params.GetCount(); ++i)
    {
        DataModel::ICaptureParam& param = params.GetItem(i);
        param.GetBeginCaptureEvent().AddListener(&m_paramBeginListener);
        const bool persistent = DataModel::IsObjectPersistent(param.GetObjectInfo());
        if (persistent)
            param.GetValueChangedEvent().AddListener(&m_paramValueListener);
        param.GetEndCaptureEvent().AddListener(&m_paramEndListener);
        m_hookedParams.emplace_back(&param, persistent);
    }
}

// Walks the stored list and not the processor's parameters, whose number may no longer be the
// same. It has to run while the plug-in is still held, because the list has bare pointers into it.
void CLoadAudioPluginAction::DetachHostedParams()
{
    for (auto& [param, persistent] : m_hookedParams)
    {
        param->GetBeginCaptureEvent().RemoveListener(&m_paramBeginListener);
        if (persistent)
            param->GetValueChangedEvent().RemoveListener(&m_paramValueListener);
        param->GetEndCaptureEvent().RemoveListener(&m_paramEndListener);
    }
    m_hookedParams.clear();
}

// Undoes what OnPluginChanged set up, with the reference given back last: the editor, the
// parameter listeners and the bypass listener all point into the plug-in. It may be called with no
// plug-in held.
void CLoadAudioPluginAction::ReleasePlugin()
{
    m_learnMode = false;
    StopLearning();
    DisconnectMappedParameters();
    // The window must not keep an editor that goes with the plug-in.
    if (m_genericEditor && m_editorWindow && m_editorWindow->GetEditor() == &m_genericEditor->GetEditor())
        m_editorWindow->SetEditor(nullptr, nullptr, static_cast<void*>(nullptr));
    m_genericEditor.reset();
    if (Plugin())
    {
        DetachHostedParams();
        if (m_hookedBypassEvent)
            m_hookedBypassEvent->RemoveListener(&m_processorBypassListener);
    }
    m_hookedBypassEvent = nullptr;
    if (m_pollCommand)
    {
        // The timer is taken from the provider it was added to, remembered in m_pollTimerProvider.
        // Clearing m_pollCommand afterwards lets the next plug-in start a poll of its own.
        Core::ICommand* command = m_pollCommand;
        m_pollTimerProvider->RemoveTimer(command, true);
        m_pollCommand = nullptr;
        m_pollTimerProvider = nullptr;
    }
    if (m_pluginHolder)
    {
        m_pluginHolder->Release();
        m_pluginHolder = nullptr;
    }
    // An open gesture of the released plug-in will never report its end. Left above zero, the
    // count would hold back every undo step of the next plug-in.
    System::CScopedLock scope(m_lock);
    m_gestureCount = 0;
    m_stateChangedFlag = false;
}

// Writes the name shown in the skin and the prefix of the window title, or a status text when no
// plug-in is there. Without a name string it does nothing, not even for the title.
void CLoadAudioPluginAction::UpdatePluginName()
{
    if (!m_nameString)
        return;
    if (Plugin::IAudioPlugin* plugin = Plugin())
    {
        Core::CCharString prefix = m_displayPrefix;
        Core::CCharString name = plugin->GetProductInfo().GetName();
        const char* custom = m_customNameString ? m_customNameString->GetValue() : nullptr;
        // An empty custom name counts as none. With the display prefix "FX " and the custom name
        // "Lead", the title prefix becomes "FX Lead / " and the name shown is "Lead" instead of
        // the product name.
        if (custom && *custom)
        {
            prefix = (std::string(m_displayPrefix.GetString()) + custom + " / ").c_str();
            name = custom;
        }
        m_nameString->SetValue(name.GetString());
        if (m_editorWindow)
            m_editorWindow->SetTitlePrefix(prefix.GetString());
        return;
    }
    if (!m_constProperty)
        return;
    // The order separates three cases: no value is an empty slot, a pending value is still
    // loading, and whatever remains was saved with a plug-in that is not available.
    if (!GetPluginValue())
        m_nameString->SetValue(m_noPluginString.GetString());
    else if (IsLoadPending())
        m_nameString->SetValue("Loading...");
    else
        m_nameString->SetValue("Plug-In Missing!");
}

// Bypass.

void CLoadAudioPluginAction::OnBypassParamChanged()
{
    // Any value other than 0 means bypassed. The parameter needs no test, as the listener is added
    // only when it exists.
    if (Plugin::IAudioPlugin* plugin = Plugin())
        plugin->GetAudioProcessor().SetBypass(m_bypassParam->GetValue() != 0.0);
}

void CLoadAudioPluginAction::OnProcessorBypassChanged()
{
    // The processor can raise this on one of its own threads, where the model's parameters must
    // not be written.
    RunOnModelThread(kPostUpdateBypass);
}

void CLoadAudioPluginAction::UpdateBypassParam()
{
    // Everything is tested again because this may run from the invoker's queue, when the plug-in
    // or the parameter can already be gone. The state is read now and not carried with the post,
    // so a late run still writes the current one.
    if (m_bypassParam && Plugin() && IsAwake())
        m_bypassParam->SetValue(Plugin()->GetAudioProcessor().IsBypassed() ? 1.0 : 0.0);
}

void CLoadAudioPluginAction::PollBypass()
{
    if (m_bypassParam && Plugin())
        m_bypassParam->SetValue(Plugin()->GetAudioProcessor().IsBypassed() ? 1.0 : 0.0);
}

// Runs one of the three updates on the model's thread: directly when already there, otherwise
// through the relay. After Disconnect there is no invoker or relay, and the request is dropped.
// The updates take no arguments and read the state when they run, so merging several posts of one
// kind loses nothing.
void CLoadAudioPluginAction::RunOnModelThread(EPost post)
{
    System::IThreadInvoker* invoker = nullptr;
    {
        System::CScopedLock scope(m_lock);
        invoker = m_invoker;
        if (!invoker || !m_relay)
            return;
        if (!invoker->IsInvokerThread())
        {
            // Posted while the lock is held, so that Disconnect cannot take the relay away or
            // clear the invoker between the test and the post.
            System::CPostedRelay::PostMerged(m_relay, *invoker, post);
            return;
        }
    }
    // Reached only on the model's thread and after the lock's scope has ended: NotifyStateChanged
    // and RecordUndoStep take the lock themselves and run a command of the owner.
    switch (post)
    {
    case kPostUpdateBypass:
        UpdateBypassParam();
        break;
    case kPostNotifyStateChanged:
        NotifyStateChanged();
        break;
    case kPostRecordUndoStep:
        RecordUndoStep();
        break;
    }
}

// Undo tracking of the plug-in's own edits.

void CLoadAudioPluginAction::OnHostedParamBeginCapture()
{
    // Counts open gestures over all parameters, as two controls can be held at once. The undo step
    // waits until the last one is let go.
    System::CScopedLock scope(m_lock);
    ++m_gestureCount;
}

void CLoadAudioPluginAction::OnHostedParamValueChanged()
{
    {
        // The flag lets one report through until it is cleared: a sweep of a hundred values inside
        // a tracked gesture sends one notification. It is set before the lock is released, so two
        // threads cannot both see it false.
        System::CScopedLock scope(m_lock);
        if (m_stateChangedFlag)
            return;
        m_stateChangedFlag = true;
    }
    RunOnModelThread(kPostNotifyStateChanged);
}

void CLoadAudioPluginAction::OnHostedParamEndCapture()
{
    EPost post = kPostRecordUndoStep;
    {
        System::CScopedLock scope(m_lock);
        // An end without a counted beginning can come from a gesture that started before the
        // parameters were hooked. The max keeps the count from going negative: 0 and 1 both give
        // 0, and 2 gives 1.
        m_gestureCount = std::max(m_gestureCount, 1) - 1;
        if (m_gestureCount != 0)
            return;
        if (!m_trackUndo)
        {
            // No step will report the gesture's changes (tracking was turned
            // off while it ran): report them here.
            if (!m_stateChangedFlag)
                return;
            post = kPostNotifyStateChanged;
        }
    }
    // Called outside the lock, since it takes the lock itself and may run the update right away.
    RunOnModelThread(post);
}

void CLoadAudioPluginAction::NotifyStateChanged()
{
    {
        // Once reported, the next change is reported again. Only a gesture
        // whose undo step will report its changes keeps the flag until then.
        System::CScopedLock scope(m_lock);
        // With tracking on and a gesture open, the flag stays set: the owner hears of the change
        // now, and RecordUndoStep still finds it when the gesture ends. In the other cases no step
        // will come for it, so it is cleared here.
        if (m_gestureCount == 0 || !m_trackUndo)
            m_stateChangedFlag = false;
    }
    // Run without the lock, so the owner's command may come back into this class.
    if (m_stateChanged)
        m_stateChanged->Execute();
}

// Turns the changes of a finished gesture into one undo step. For one knob turn the count goes to
// 1, the first value sets the flag, and the end brings the count back to 0 and leads here; the
// flag is taken, and the state command runs inside a skin gesture. A gesture that changed no
// persistent value leaves no step.
void CLoadAudioPluginAction::RecordUndoStep()
{
    bool changed = false;
    {
        System::CScopedLock scope(m_lock);
        if (!m_trackUndo)
            return;
        // A gesture that began before this ran keeps the changes: the step
        // comes when the last gesture ends.
        if (m_gestureCount != 0)
            return;
        // Read and cleared under one lock, so that a value arriving right after it sets the flag
        // again and is reported as a new change.
        changed = m_stateChangedFlag;
        m_stateChangedFlag = false;
    }
    if (!changed)
        return;
    BeginSkinGesture();
    if (m_stateChanged)
        m_stateChanged->Execute();
    EndSkinGesture();
}

void CLoadAudioPluginAction::OnTrackUndoChanged()
{
    // The hosted parameters' callbacks read m_trackUndo on other threads, so it changes only under
    // the lock.
    System::CScopedLock scope(m_lock);
    m_trackUndo = m_undoParam->GetValue() != 0.0;
}

// The editor window.

bool CLoadAudioPluginAction::IsEditorWindowOpen() const
{
    // The window object outlives its native window, which can be closed and opened again, so
    // having the object is not enough.
    return m_editorWindow && m_editorWindow->IsCreated();
}

bool CLoadAudioPluginAction::IsEditorShown() const
{
    // When the skin has a show parameter its value decides, even if the native window is in
    // another state; the window is asked only without one.
    return m_showEditorParam ? m_showEditorParam->GetValue() != 0.0 : IsEditorWindowOpen();
}

// Wider than IsEditorShown: an open window counts even when the show parameter is 0. It is used
// when the skin's widget appears or is rebuilt, where either sign is reason enough to restore the
// editor.
bool CLoadAudioPluginAction::IsEditorMeantToBeShown() const
{
    if (m_showEditorParam && m_showEditorParam->GetValue() != 0.0)
        return true;
    return IsEditorWindowOpen();
}

// Closes only the native window. The object keeps its listeners and can be opened again by
// OpenEditorWindow.
void CLoadAudioPluginAction::CloseNativeEditorWindow()
{
    if (m_editorWindow && m_editorWindow->IsCreated())
        m_editorWindow->Close();
}

void CLoadAudioPluginAction::DestroyEditorWindow()
{
    if (!m_editorWindow)
        return;
    // The listeners go first. Otherwise closing the window here would look like the user closing
    // it, and OnEditorWindowClosed would write 0 to the show parameter.
    m_editorWindow->GetMovedEventProvider().RemoveListener(&m_windowMovedListener);
    m_editorWindow->GetClosedEventProvider().RemoveListener(&m_windowClosedListener);
    CloseNativeEditorWindow();
    m_editorWindow.reset();
}

void CLoadAudioPluginAction::BringEditorToFront()
{
    // The window stays at its owner's level; "always on top" floats it above
    // the other windows of the application.
    m_editorWindow->BringToFront();
    if (m_alwaysOnTopParam && m_alwaysOnTopParam->GetValue() != 0.0)
        m_editorWindow->ShowOnTop();
}

// The plug-in's own editor wins. Without one, a generic skin GUI is made at the first request,
// provided the attributes name a skin, and is kept until ReleasePlugin. Null means that there is
// nothing to show.
Plugin::IPluginEditor* CLoadAudioPluginAction::GetPluginEditor()
{
    Plugin::IAudioPlugin* plugin = Plugin();
    if (!plugin)
        return nullptr;
    if (Plugin::IPluginEditor* own = plugin->GetEditor())
        return own;
    if (m_genericEditorSkinPath.IsEmpty())
        return nullptr;
    if (!m_genericEditor)
    {
        // The zoom is a percentage: 150 gives a scale of 1.5. It is read when the generic editor
        // is created, and an existing one keeps its scale.
        const double zoom = m_zoom ? m_zoom->GetValue() * 0.01 : 1.0;
        m_genericEditor = std::make_unique<CHostedPluginSkinGUI>(plugin, zoom);
        m_genericEditor->LoadSkin(m_genericEditorSkinPath.GetString());
    }
    return &m_genericEditor->GetEditor();
}

// Puts the current plug-in's editor into the window, creating the window object on first use. It
// is also called with the window already open, to swap or rebuild the editor, and does nothing
// without a plug-in.
void CLoadAudioPluginAction::OpenEditorWindow()
{
    Plugin::IAudioPlugin* plugin = Plugin();
    if (!plugin)
        return;
    if (!m_editorWindow)
    {
        m_editorWindow = std::make_unique<CPluginEditorWindow>(m_widget);
        m_editorWindow->GetClosedEventProvider().AddListener(&m_windowClosedListener);
        m_editorWindow->GetMovedEventProvider().AddListener(&m_windowMovedListener);
        m_editorWindow->SetTitlePrefix(m_displayPrefix.GetString());
    }
    // Hidden while the editor is changed and the window placed, so that it does not show at the
    // wrong position first.
    m_editorWindow->SetVisible(false);
    // Setting the editor and raising the window can move it. With the listener attached, that move
    // would be saved as the user's and overwrite the position restored below.
    m_editorWindow->GetMovedEventProvider().RemoveListener(&m_windowMovedListener);
    m_editorWindow->SetEditor(GetPluginEditor(), &plugin->GetProductInfo(), m_widget);
    if (m_editorWindow->IsCreated())
        BringEditorToFront();
    m_editorWindow->GetMovedEventProvider().AddListener(&m_windowMovedListener);
    RestoreEditorPosition();
    const char* custom = m_customNameString ? m_customNameString->GetValue() : nullptr;
    if (custom && *custom)
        m_editorWindow->SetTitlePrefix((std::string(m_displayPrefix.GetString()) + custom + " / ").c_str());
    // An editor opened while the skin sleeps stays hidden, and OnAliveChanged shows it on waking.
    m_editorWindow->SetVisible(IsAwake());
}

// Moves the window to the saved position. A coordinate without a parameter keeps its current
// value, so a skin that stores only one of them moves the window along that axis alone.
void CLoadAudioPluginAction::RestoreEditorPosition()
{
    if (!m_editorWindow || !IsAwake())
        return;
    const Core::C2DPoint current = m_editorWindow->GetPosition();
    int x = static_cast<int>(std::lround(current.x));
    int y = static_cast<int>(std::lround(current.y));
    if (m_hPositionParam)
        x = ToPosition(m_hPositionParam->GetValue());
    if (m_vPositionParam)
        y = ToPosition(m_vPositionParam->GetValue());
    const Core::C2DPoint target(x, y);
    // Nothing is done when the window is already there. From (100, 80), saved values of 100 and 80
    // end here, while 100 and 90 move it down by ten.
    if (target.x == current.x && target.y == current.y)
        return;
    m_editorWindow->GetMovedEventProvider().RemoveListener(&m_windowMovedListener);
    // One coordinate without a usable value is enough to center the window, as half a position is
    // no place to put it. ToPosition gives that mark for NaN and for values out of range as well.
    if (x == kNoPosition || y == kNoPosition)
        GUI::CWindow::Center(m_editorWindow.get());
    else
        m_editorWindow->SetPosition(target);
    m_editorWindow->GetMovedEventProvider().AddListener(&m_windowMovedListener);
}

void CLoadAudioPluginAction::OnEditorWindowMoved()
{
    if (!m_editorWindow)
        return;
    const Core::C2DPoint position = m_editorWindow->GetPosition();
    // Set aside, so that writing them does not move the window back.
    if (m_hPositionParam)
        m_hPositionParam->GetValueChangedEvent().RemoveListener(&m_positionListener);
    if (m_vPositionParam)
        m_vPositionParam->GetValueChangedEvent().RemoveListener(&m_positionListener);
    // Stored as whole numbers, in the form RestoreEditorPosition reads back: 120.6 is saved as
    // 121. Each coordinate is a gesture of its own, and a missing parameter is skipped.
    SetInGesture(m_hPositionParam, std::round(position.x));
    SetInGesture(m_vPositionParam, std::round(position.y));
    if (m_hPositionParam)
        m_hPositionParam->GetValueChangedEvent().AddListener(&m_positionListener);
    if (m_vPositionParam)
        m_vPositionParam->GetValueChangedEvent().AddListener(&m_positionListener);
}

void CLoadAudioPluginAction::OnEditorWindowClosed()
{
    // Reached when the window is closed from its own side. The write forms a skin gesture, so it
    // can be undone, and the reaction is off, so it does not close the window a second time.
    SetShowEditorParam(0.0, true);
}

void CLoadAudioPluginAction::OnShowEditorParamChanged()
{
    // Ignores the writes that SetShowEditorParam makes. What is left comes from outside, such as
    // the skin, automation or an undo, and opens or closes the window to match.
    if (!m_showEditorReaction || !Plugin())
        return;
    if (m_showEditorParam->GetValue() != 0.0 && m_widget)
        OpenEditorWindow();
    else
        CloseNativeEditorWindow();
}

void CLoadAudioPluginAction::ShowEditor(bool show, bool updateParam)
{
    if (Plugin())
    {
        if (show && m_widget)
            OpenEditorWindow();
        else
            CloseNativeEditorWindow();
    }
    // The parameter records what really happened: asking to show an editor without a plug-in
    // writes 0. It is written after the window was opened or closed, and does not trigger that
    // again.
    if (m_showEditorParam && updateParam)
        SetShowEditorParam(show && Plugin() ? 1.0 : 0.0, false);
}

// On waking, restores what had to wait while the skin was asleep: the window's position and
// visibility, and a mapping put off by Connect or OnPluginChanged.
void CLoadAudioPluginAction::OnAliveChanged()
{
    const bool awake = IsAwake();
    SetMappedParametersActive(awake);
    if (m_editorWindow && awake)
    {
        RestoreEditorPosition();
        // A window whose show parameter is 0 stays hidden on waking. Without that parameter there
        // is nothing that says hidden, and the window is shown.
        const bool hidden = m_showEditorParam && m_showEditorReaction && m_showEditorParam->GetValue() == 0.0;
        m_editorWindow->SetVisible(!hidden);
    }
    if (m_mappingDeferred && awake)
    {
        // Cleared first, so that the mapping is connected once for each time it was put off.
        m_mappingDeferred = false;
        ConnectMappedParameters();
    }
}

// Called when the widget gets another window. An editor that should be visible but has no native
// window is opened; one already open is moved over to the widget's new owning window.
void CLoadAudioPluginAction::OnSkinWidgetShown()
{
    const bool meant = IsEditorMeantToBeShown();
    if (meant && !IsEditorWindowOpen())
    {
        ShowEditor(true, true);
        return;
    }
    if (!IsEditorWindowOpen() || !m_widget || !m_widget->GetOwningWindow())
        return;
    // Changing the parent and raising the window can move it, and that must not be saved as the
    // user's choice.
    m_editorWindow->GetMovedEventProvider().RemoveListener(&m_windowMovedListener);
    m_editorWindow->SetParentWindow(m_widget->GetOwningWindow(), true);
    BringEditorToFront();
    m_editorWindow->GetMovedEventProvider().AddListener(&m_windowMovedListener);
    RestoreEditorPosition();
    m_editorWindow->SetVisible(IsAwake());
}

void CLoadAudioPluginAction::OnSkinWidgetRefresh()
{
    // Only for a window object that already exists: the native window is set up again with its
    // editor. A first opening is left to OnSkinWidgetShown.
    if (m_editorWindow && m_widget && IsEditorMeantToBeShown())
        OpenEditorWindow();
}

void CLoadAudioPluginAction::OnSkinWidgetClosing()
{
    // The native window must not outlive the widget it was opened for. The show parameter is not
    // written here; while it is set, OnSkinWidgetShown opens the editor again.
    CloseNativeEditorWindow();
}

// Opens or closes the editor, and when no plug-in is there explains why. Nothing is said while a
// load is pending or for an empty slot, since neither is a failure.
void CLoadAudioPluginAction::ShowEditorOrLoadError(bool show, bool updateParam)
{
    ShowEditor(show, updateParam);
    if (IsLoadPending() || Plugin() || !m_constProperty || !m_widget)
        return;
    IAudioPluginPropertyValue* value = GetPluginValue();
    if (!value)
        return;
    const std::string name = value->GetPluginName().GetString();
    const std::string title = "Error Loading " + name;
    std::string text = "Could not load the following plug-in:\n";
    const char* type = value->GetTypeGUID();
    // For this type the message shows the saved file path, which helps to find a moved file; other
    // types show the plug-in's name. A value that cannot give a location leaves the path empty.
    if (type && std::string(type) == kVST2ValueGUID)
    {
        const auto* location = dynamic_cast<const IPluginFileLocation*>(value);
        text += location ? location->GetSavedPluginPath().GetString() : "";
        text += std::string("\n\nPlease check that your VST plug-in is properly installed and ") + "64-bit " +
                "Intel " + "compatible.\n\nYou may also want to verify your VST plug-ins directory in the preferences.";
    }
    else
    {
        text += name;
        text += std::string("\n\nPlease check that your plug-in is properly installed and ") + "64-bit " + "Intel " +
                "compatible.\n";
    }
    GUI::ShowInformationMessageBox(m_widget->GetOwningWindow(), text.c_str(), title.c_str());
}

void CLoadAudioPluginAction::OnDelayedLoadDone()
{
    // OnPluginChanged may have opened the window already if the editor was showing before. If not,
    // it is opened now, or the reason for the failed load is shown.
    if (!IsEditorWindowOpen())
        ShowEditorOrLoadError(true, true);
}

void CLoadAudioPluginAction::OnDirectoryMenuSelection()
{
    if (!m_directoryMenu || !m_loadAction)
        return;
    // Execute connected m_selectedFile to the menu's builder, so it holds the path of the chosen
    // item at this point.
    m_loadAction->SetFilePath(m_selectedFile.GetValue());
    m_loadAction->Execute();
    ChangeParameterMapping(-1);
    // A newly chosen plug-in starts active, even if the former one was bypassed.
    if (m_bypassParam && IsAwake())
        SetInGesture(m_bypassParam, 0.0);
    // A load that is still pending has no plug-in yet: the show parameter becomes 0 and no message
    // appears. OnDelayedLoadDone opens the editor when the load completes.
    if (!IsEditorWindowOpen())
        ShowEditorOrLoadError(true, true);
}

void CLoadAudioPluginAction::ToggleEditorOrShowLoadError()
{
    // With no plug-in loaded the same entry reads "More Info": opening fails, and the message box
    // tells why.
    ShowEditorOrLoadError(!IsEditorShown(), true);
}

// The menu.

void CLoadAudioPluginAction::Execute()
{
    // Builds the menu anew each time from the current state. The value, the loaded plug-in and the
    // writable property each unlock their own entries, since a value can exist without its plug-in
    // and a property can be read-only.
    if (!m_constProperty || !m_sampleRate)
        return;
    IAudioPluginPropertyValue* value = GetPluginValue();
    Plugin::IAudioPlugin* plugin = Plugin();
    const bool loaded = plugin != nullptr;
    using Wrapper = DataModel::Objects::TActionWrapper<CLoadAudioPluginAction>;
    // Makes an entry that calls a member without arguments. NewEntry is used instead where an
    // argument must be bound.
    auto entry = [this](const char* label, void (CLoadAudioPluginAction::*method)(), bool enabled = true) {
        auto* action = new Wrapper(this, method);
        action->GetWritableInfo().SetName(label);
        action->SetEnabled(enabled);
        return action;
    };

    auto menu = std::make_unique<GUI::CPopupMenu>();
    // Stays -1 when the entry is not added, and is tested before the check mark is set further
    // down.
    int bypassItem = -1;
    if (value && m_property)
    {
        // Without a loaded plug-in the entry leads to the load error text, so it is named for
        // that.
        const char* first = loaded ? (IsEditorShown() ? "Hide Editor" : "Show Editor") : "More Info";
        menu->AddAction(entry(first, &CLoadAudioPluginAction::ToggleEditorOrShowLoadError), true, nullptr);
        if (!loaded)
        {
            // Relocating makes sense only for the two types that are found by file, and only while
            // the plug-in is missing. A null type is turned into an empty string that matches
            // neither.
            const char* type = value->GetTypeGUID();
            const std::string typeGUID = type ? type : "";
            if (typeGUID == kVST2ValueGUID)
                menu->AddAction(entry("Relocate...", &CLoadAudioPluginAction::RelocateVSTPlugin), true, nullptr);
            else if (typeGUID == kVST3ValueGUID)
                menu->AddAction(entry("Relocate...", &CLoadAudioPluginAction::RelocateVST3Plugin), true, nullptr);
        }
        bypassItem = menu->AddAction(entry("Bypass", &CLoadAudioPluginAction::ToggleBypass, loaded), true, nullptr);
    }
    if (loaded)
    {
        if (value)
            AddPresetsMenu(*menu, *plugin);
        if (m_property)
            menu->AddAction(entry("Cut", &CLoadAudioPluginAction::CutPlugin), true, nullptr);
        if (m_copyPasteEnabled)
            menu->AddAction(entry("Copy", &CLoadAudioPluginAction::CopyPlugin), true, nullptr);
        if (m_saveDialogAction)
        {
            AppEngine::GUIActions::CLaunchObjectSaveDialogAction* save = m_saveDialogAction.get();
            menu->AddAction(NewEntry("Save As...", new Core::CFunctionCommand([save] { save->Execute(); })), true,
                            nullptr);
        }
        if (m_showEditorParam)
            menu->AddAction(entry("Center Editor", &CLoadAudioPluginAction::CenterEditor), true, nullptr);
    }
    if (m_property)
    {
        if (value)
            menu->AddSeparator();
        if (m_directoryMenu)
        {
            AppEngine::CDirectoryMenuBuilder& builder = m_directoryMenu->builder;
            // The folders are read again for each menu, so files added since the last time appear.
            // The builder then writes a chosen path to m_selectedFile.
            builder.Rebuild();
            builder.ConnectFilePathString(&m_selectedFile);
            // This menu belongs to m_directoryMenu and is used again next time, which is why it is
            // added with false, unlike the menus created with new below.
            const int item = menu->AddSubMenu(&m_directoryMenu->menu, false);
            menu->SetItemEnabled(item, m_directoryMenu->menu.GetItemsCount() > 0);
            m_directoryMenu->menu.GetItemSelectedEventProvider().AddListener(&m_directorySelectionListener);
        }
        menu->AddAction(entry("Load VST...", &CLoadAudioPluginAction::LoadVSTPlugin), true, nullptr);
        menu->AddAction(entry("Load VST3...", &CLoadAudioPluginAction::LoadVST3Plugin), true, nullptr);
        menu->AddAction(entry("Load AU...", &CLoadAudioPluginAction::LoadAUPlugin), true, nullptr);
        if (m_copyPasteEnabled)
        {
            // The clipboard is examined now, to gray out the entries that have nothing to paste.
            // "Paste with Map" needs both a plug-in and a parameter map on it.
            const Serialization::CObjectClipboard clipboard(&System::CClipboard::GetInstance());
            const bool hasPlugin =
                clipboard.HasObject(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>(), nullptr);
            menu->AddAction(entry("Paste", &CLoadAudioPluginAction::PastePlugin, hasPlugin), true, nullptr);
            if (m_mappingProperty)
            {
                const bool hasMap = hasPlugin && clipboard.HasObject(nullptr, kParamsMapCategory);
                menu->AddAction(entry("Paste with Map", &CLoadAudioPluginAction::PastePluginWithMap, hasMap), true,
                                nullptr);
            }
        }
        if (value)
            menu->AddAction(entry("Remove Plug-in", &CLoadAudioPluginAction::RemovePlugin), true, nullptr);
    }
    menu->AddSeparator();
    if (loaded)
    {
        // The map and MIDI tables refer to plug-ins by index, so without a known index there is
        // nothing to look up or change.
        if (m_mappingProperty && m_mappingIndex != -1 && value)
            AddParamsMapMenu(*menu, *plugin);
        if (m_midiRoutingProperty && m_mappingIndex != -1)
            AddMIDIMenus(*menu);
        if (m_property)
        {
            menu->AddAction(entry("Audio I/O...", &CLoadAudioPluginAction::EditAudioIO), true, nullptr);
            if (value)
                AddOversamplingMenu(*menu, *value);
            const auto* options = static_cast<const Plugin::IAudioProcessingOptions*>(
                m_constProperty->GetValue().GetConstMember(Runtime::GetInterfaceGUID<Plugin::IAudioProcessingOptions>()));
            if (options)
            {
                const int item = menu->AddAction(
                    entry("Suspend On Silence", &CLoadAudioPluginAction::ToggleSuspendOnSilence), true, nullptr);
                // The option stored is the opposite of the entry's text: an infinite tail means
                // that the plug-in keeps running on silence, so the mark shows when it is off.
                menu->SetItemChecked(item, !options->GetInfiniteTail());
            }
        }
        menu->AddSeparator();
        if (bypassItem >= 0)
            menu->SetItemChecked(bypassItem, plugin->GetAudioProcessor().IsBypassed());
        if (m_customNameString && m_nameString)
            menu->AddAction(entry("Rename...", &CLoadAudioPluginAction::RenamePlugin), true, nullptr);
        if (m_colorParams[0] && m_colorParams[1] && m_colorParams[2])
            menu->AddAction(entry("Select Color...", &CLoadAudioPluginAction::SelectColor), true, nullptr);
    }
    const int undoItem = menu->AddAction(entry("Track Undo", &CLoadAudioPluginAction::ToggleTrackUndo), true, nullptr);
    menu->SetItemChecked(undoItem, m_trackUndo);

    // Prepared and left out of the menu.
    std::unique_ptr<Wrapper> autoScale(entry("Auto Scale Plugin Window", &CLoadAudioPluginAction::ToggleAutoScaleEditor));
    std::unique_ptr<DataModel::Objects::CAction> capture(
        NewEntry("Capture As Impulse", new Core::CFunctionCommand([this] { m_impulseCapture.Execute(); })));

    if (m_widget)
    {
        m_menuPosition = GUI::GetMousePosition();
        // The gesture encloses the menu, so that what the chosen entry changes becomes one undo
        // step. This relies on the entry running before ShowForWidget returns, as does the
        // clean-up that follows.
        BeginSkinGesture();
        menu->ShowForWidget(*m_widget, m_menuPosition);
        EndSkinGesture();
    }
    if (m_directoryMenu)
    {
        // Other actions with the same key show this very menu. A listener left behind would load
        // their choice into this action's slot as well.
        m_directoryMenu->menu.GetItemSelectedEventProvider().RemoveListener(&m_directorySelectionListener);
        m_directoryMenu->builder.Disconnect();
    }
    menu->RemoveAllItems(false);
}

// Lists the entries for preset files, if the plug-in can load or save them, followed by its own
// presets.
void CLoadAudioPluginAction::AddPresetsMenu(GUI::IMenu& menu, Plugin::IAudioPlugin& plugin)
{
    auto* presets = new GUI::CMenu("Presets");
    bool fileEntry = false;
    if (plugin.GetPresetLoader())
    {
        presets->AddAction(NewEntry("Load Preset...", this, &CLoadAudioPluginAction::OpenPresetFile), true, nullptr);
        fileEntry = true;
    }
    if (plugin.GetPresetSaver())
    {
        presets->AddAction(NewEntry("Save Preset As...", this, &CLoadAudioPluginAction::SavePresetFileAs), true,
                           nullptr);
        fileEntry = true;
    }
    Containers::IVector<Plugin::IPreset>& list = plugin.GetPresets();
    // Capped before grouping, so that the group test and the loop use the same number.
    const int count = std::min(list.GetCount(), kMaxMenuEntries);
    if (fileEntry && count > 0)
        presets->AddSeparator();
    CGroupedMenu grouped(*presets, count);
    for (int i = 0; i < count; ++i)
    {
        // The entry keeps a pointer to the plug-in's own preset object, so the preset list must
        // not change while the menu is open.
        Plugin::IPreset* preset = &list.GetItem(i);
        const char* name = preset->GetName();
        grouped.Add(i, name ? name : "", NewEntry(name, new Core::CFunctionCommand([preset] { preset->Load(); })), false);
    }
    const int item = menu.AddSubMenu(presets, true);
    menu.SetItemEnabled(item, count > 0 || fileEntry);
}

// Shows which control drives each parameter of the plug-in. The table is stored the other way
// round, from slot to parameters, so it is first turned into one slot per parameter.
void CLoadAudioPluginAction::AddParamsMapMenu(GUI::IMenu& menu, Plugin::IAudioPlugin& plugin)
{
    const Plugin::IAudioProcessor::IParams& params = plugin.GetAudioProcessor().GetParams();
    const int total = params.GetCount();
    const auto* table = static_cast<const CParamsMappingTable*>(
        m_mappingProperty->GetValue().GetConstMember(CParamsMappingTable::kClassGUID));
    // One element per parameter, holding the slot that drives it or -1. With the mapping index 2,
    // a pair (plug-in 2, parameter 5) in table item 3 gives slots[5] = 3.
    std::vector<int> slots(static_cast<size_t>(std::max(total, 0)), -1);
    bool any = false;
    if (table)
    {
        for (int s = 0; s < table->GetCount(); ++s)
        {
            const CParamsMappingTable::PluginParamIndexes& entries = table->GetItem(s);
            for (int e = 0; e < entries.GetCount(); ++e)
            {
                const CParamsMappingTable::PluginParamIndex& pair = entries.GetItem(e);
                // Pairs of other plug-ins share the table. A parameter index out of range can come
                // from a map made for another plug-in, and would index past the end of slots.
                if (pair.pluginPropIndex != m_mappingIndex || pair.paramIndex < 0 || pair.paramIndex >= total)
                    continue;
                int& slot = slots[static_cast<size_t>(pair.paramIndex)];
                // When several slots drive one parameter, the first is shown.
                if (slot == -1)
                {
                    slot = s;
                    any = true;
                }
            }
        }
    }

    auto* sub = new GUI::CMenu("Params Map");
    sub->AddAction(NewEntry("Map All Params", this, &CLoadAudioPluginAction::MapAllParameters), true, nullptr);
    const int learnItem = sub->AddAction(NewEntry(m_learnMode ? "Learn Mode (On)" : "Learn Mode (Off)", this,
                                                  &CLoadAudioPluginAction::ToggleLearnMode),
                                         true, nullptr);
    sub->SetItemChecked(learnItem, m_learnMode);
    // The argument -1 stands for no parameter in particular; real entries pass their index from 0
    // up.
    sub->AddAction(NewEntry("Reset All Assignments", this, &CLoadAudioPluginAction::AssignParameter, -1), true,
                   nullptr);
    sub->AddSeparator();
    const int shown = std::min(total, kMaxMenuEntries);
    CGroupedMenu grouped(*sub, shown);
    for (int p = 0; p < shown; ++p)
    {
        const char* paramName = params.GetItem(p).GetObjectInfo().GetName();
        std::string label = paramName ? paramName : "";
        const int slot = slots[static_cast<size_t>(p)];
        if (slot != -1)
        {
            const char* controlName = nullptr;
            const size_t s = static_cast<size_t>(slot);
            // The table can name a slot that the skin lists no parameter for, so both the range
            // and the pointer are tested. The name string comes before the parameter's own name:
            // "Cutoff (Macro 1)", or "Cutoff (Assign # 3)" when no name is known.
            if (s < m_mappingParams.size() && m_mappingParams[s])
            {
                controlName = s < m_mappingNameStrings.size() && m_mappingNameStrings[s]
                                  ? m_mappingNameStrings[s]->GetValue()
                                  : m_mappingParams[s]->GetObjectInfo().GetName();
            }
            if (controlName)
                label += std::string(" (") + controlName + ")";
            else
                label += " (Assign # " + std::to_string(slot) + ")";
        }
        grouped.Add(p, label.c_str(),
                    NewEntry(label.c_str(), this, &CLoadAudioPluginAction::AssignParameter, p), slot != -1);
    }
    // A disabled entry that only tells that the list was cut; its command is empty. The remaining
    // parameters can still be assigned in learn mode.
    if (total > kMaxMenuEntries)
    {
        sub->AddAction(NewEntry("More Params Available... Use learn!", new Core::CFunctionCommand([] {}), false), true,
                       nullptr);
    }
    const int item = menu.AddSubMenu(sub, true);
    menu.SetItemEnabled(item, total > 0);
    menu.SetItemChecked(item, any);
}

// Collects the routes that concern this plug-in into flags, then builds both menus from them. In
// the table's routes, type 0 with an index is matched to a port of the lists and type 1 to a
// plug-in.
void CLoadAudioPluginAction::AddMIDIMenus(GUI::IMenu& menu)
{
    using MIDI::CMIDIRoutingTable;
    const auto* table = static_cast<const CMIDIRoutingTable*>(
        m_midiRoutingProperty->GetValue().GetConstMember(CMIDIRoutingTable::kClassGUID));
    const int m = m_mappingIndex;
    const int inputs = static_cast<int>(m_midiInputPorts.size());
    const int outputs = static_cast<int>(m_midiOutputPorts.size());
    std::vector<bool> inputRouted(static_cast<size_t>(inputs), false);
    // 17 flags per port: 0 stands for all channels, and 1 to 16 for the single ones.
    std::vector<std::vector<bool>> channels(static_cast<size_t>(inputs), std::vector<bool>(17, false));
    std::vector<bool> outputRouted(static_cast<size_t>(outputs), false);
    if (table)
    {
        for (const CMIDIRoutingTable::MIDIConnection& route : table->GetConnections())
        {
            // An input route runs from a port to this plug-in. For port 1 and channel 10 it sets
            // inputRouted[1] and channels[1][10]. The indexes are checked because the table may
            // name ports or channels that the flags have no place for.
            if (route.sourceType == 0 && route.destinationType == 1 && route.destinationIndex == m &&
                route.sourceIndex >= 0 && route.sourceIndex < inputs && route.channel >= 0 && route.channel <= 16)
            {
                inputRouted[static_cast<size_t>(route.sourceIndex)] = true;
                channels[static_cast<size_t>(route.sourceIndex)][static_cast<size_t>(route.channel)] = true;
            }
            if (route.sourceType == 1 && route.sourceIndex == m && route.destinationType == 0 &&
                route.destinationIndex >= 0 && route.destinationIndex < outputs)
                outputRouted[static_cast<size_t>(route.destinationIndex)] = true;
        }
    }
    auto count = [](const std::vector<bool>& flags) {
        return static_cast<int>(std::count(flags.begin(), flags.end(), true));
    };

    if (inputs > 0)
    {
        const int routed = count(inputRouted);
        auto* sub = new GUI::CMenu("MIDI Input");
        // Port -1 stands for every port, and channel 0 for every channel.
        int item = sub->AddAction(NewEntry("None", this, &CLoadAudioPluginAction::DisableMIDIInput, -1, 0), true,
                                  nullptr);
        sub->SetItemChecked(item, routed == 0);
        item = sub->AddAction(NewEntry("All Inputs", this, &CLoadAudioPluginAction::EnableMIDIInput, -1, 0), true,
                              nullptr);
        // A port counts as soon as one of its channels is routed, so this mark says that each port
        // is used, not that each channel is.
        sub->SetItemChecked(item, routed == inputs);
        sub->AddSeparator();
        for (int i = 0; i < inputs; ++i)
        {
            const size_t port = static_cast<size_t>(i);
            auto* portMenu = new GUI::CMenu(m_midiInputPorts[port].GetString());
            item = portMenu->AddAction(NewEntry("None", this, &CLoadAudioPluginAction::DisableMIDIInput, i, 0), true,
                                       nullptr);
            portMenu->SetItemChecked(item, !inputRouted[port]);
            item = portMenu->AddAction(NewEntry("All Channels", this, &CLoadAudioPluginAction::EnableMIDIInput, i, 0),
                                       true, nullptr);
            portMenu->SetItemChecked(item, channels[port][0]);
            portMenu->AddSeparator();
            for (int c = 1; c <= 16; ++c)
            {
                const bool on = channels[port][static_cast<size_t>(c)];
                const std::string label = "Channel " + std::to_string(c);
                // Each channel entry is a switch: the method bound to it is the opposite of the
                // state shown when the menu was built.
                item = portMenu->AddAction(NewEntry(label.c_str(), this,
                                                    on ? &CLoadAudioPluginAction::DisableMIDIInput
                                                       : &CLoadAudioPluginAction::EnableMIDIInput,
                                                    i, c),
                                           true, nullptr);
                portMenu->SetItemChecked(item, on);
            }
            item = sub->AddSubMenu(portMenu, true);
            sub->SetItemChecked(item, inputRouted[port]);
        }
        item = menu.AddSubMenu(sub, true);
        menu.SetItemChecked(item, routed > 0);
    }
    if (outputs > 0)
    {
        // Outputs have no choice of channel, so one flag per port is enough and the ports are
        // entries instead of sub-menus.
        const int routed = count(outputRouted);
        auto* sub = new GUI::CMenu("MIDI Output");
        int item =
            sub->AddAction(NewEntry("None", this, &CLoadAudioPluginAction::DisableMIDIOutput, -1), true, nullptr);
        sub->SetItemChecked(item, routed == 0);
        item = sub->AddAction(NewEntry("All Outputs", this, &CLoadAudioPluginAction::EnableMIDIOutput, -1), true,
                              nullptr);
        sub->SetItemChecked(item, routed == outputs);
        sub->AddSeparator();
        for (int j = 0; j < outputs; ++j)
        {
            const bool on = outputRouted[static_cast<size_t>(j)];
            item = sub->AddAction(NewEntry(m_midiOutputPorts[static_cast<size_t>(j)].GetString(), this,
                                           on ? &CLoadAudioPluginAction::DisableMIDIOutput
                                              : &CLoadAudioPluginAction::EnableMIDIOutput,
                                           j),
                                  true, nullptr);
            sub->SetItemChecked(item, on);
        }
        item = menu.AddSubMenu(sub, true);
        menu.SetItemChecked(item, routed > 0);
    }
}

void CLoadAudioPluginAction::AddOversamplingMenu(GUI::IMenu& menu, IAudioPluginPropertyValue& value)
{
    // Used only for the labels. At 48000 Hz the entry for 4 reads "4x (192000 Hz)"; without a
    // sample rate the labels show 0 Hz.
    const double sampleRate = m_sampleRate ? m_sampleRate->GetValue() : 0.0;
    const double ratio = value.GetOversamplingRatio();
    const int quality = value.GetOversamplingQuality();
    auto* sub = new GUI::CMenu("Oversampling");
    const struct
    {
        const char* pattern;
        int ratio;
    } ratios[] = {{"None (%.0f Hz)", 1}, {"2x (%.0f Hz)", 2}, {"4x (%.0f Hz)", 4}, {"8x (%.0f Hz)", 8},
                  {"16x (%.0f Hz)", 16}};
    for (const auto& choice : ratios)
    {
        const std::string label = Format(choice.pattern, sampleRate * choice.ratio);
        const int item = sub->AddAction(
            NewEntry(label.c_str(), this, &CLoadAudioPluginAction::SetOversamplingRatio, choice.ratio), true, nullptr);
        // An exact comparison works here, as 1, 2, 4, 8 and 16 are represented exactly in a
        // double. Any other ratio leaves all entries unmarked, while the sub-menu itself is still
        // marked.
        sub->SetItemChecked(item, ratio == choice.ratio);
    }
    sub->AddSeparator();
    const char* qualities[] = {"Fast Oversampling", "Normal Quality", "Best Quality"};
    // The position in the list is the quality value that is stored, so the order of the names must
    // not change.
    for (int q = 0; q < 3; ++q)
    {
        const int item = sub->AddAction(
            NewEntry(qualities[q], this, &CLoadAudioPluginAction::SetOversamplingQuality, q), true, nullptr);
        sub->SetItemChecked(item, quality == q);
    }
    const int item = menu.AddSubMenu(sub, true);
    menu.SetItemChecked(item, ratio != 1.0);
}

// Each call makes a new action; all actions of one factory share its skin data and its
// state-changed command.
AppEngine::ICustomAction* CLoadAudioPluginActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes)
{
    return new CLoadAudioPluginAction(m_skinData, m_stateChanged, attributes);
}

namespace {

// A plain function, because the registration below takes a function pointer and a constructor has
// no address.
AppEngine::ICustomActionFactory* NewLoadAudioPluginActionFactory(AppEngine::CGUISkinData* skinData,
                                                                 Core::ICommand* stateChanged)
{
    return new CLoadAudioPluginActionFactory(skinData, stateChanged);
}

// Initialized at program start, which registers the same creator under both names. The && skips
// the second name if the first registration returns false.
const bool kRegistered =
    Plugin::SetHostingActionFactoryCreator("load_plugin_action", &NewLoadAudioPluginActionFactory) &&
    Plugin::SetHostingActionFactoryCreator("PluginHost::ShowPluginMenu", &NewLoadAudioPluginActionFactory);

} // namespace

} // namespace Orrin::Audio::PluginHost

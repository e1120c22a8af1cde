/*
 * Binds a skin widget to the services of one plugin instance. Connect takes down what the previous
 * connection installed, copies the new connections and attaches listeners, timers, actions and
 * action types. Open puts the widget under a host view and loads the skin; Close destroys the view
 * but keeps the connections, so Open can follow again. The built-in actions are made once, and
 * their enabled state follows the preset paths kept here. Model changes and finished edits mark
 * the preset as modified unless a preset is being loaded.
 */
#include "plugin_gui/audio_plugin_skin_gui.h"

#include "audio/plugin/audio_engine_control.h"
#include "audio/plugin/audio_plugin_data_path.h"
#include "audio/plugin/audio_plugin_model.h"
#include "audio/plugin/connect_notify.h"
#include "audio/plugin/midi_controller.h"
#include "audio/plugin/presets_manager.h"
#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/serialization/history_manager.h"
#include "core/system/folder_paths.h"
#include "datamodel/objects/string_list.h"
#include "datamodel/wrappers/action_wrapper.h"
#include "gui/native_view.h"
#include "plugin_gui/hosting_action_factories.h"
#include "plugin_gui/list_plugin_parameters_action.h"
#include "plugin_gui/load_preset_action.h"
#include "plugin_gui/midi_setup_commands.h"

namespace Orrin::Audio::Plugin {

namespace {

using CAsyncAction = DataModel::Objects::TConstAsyncActionWrapper<CAudioPluginSkinGUI>;
using CPlainAction = DataModel::Objects::TActionWrapper<CAudioPluginSkinGUI>;
using CHistoryAction = DataModel::Objects::TConstAsyncActionWrapper<Serialization::IHistoryManager>;

// The labels of the built-in actions, in the order of EAction.
constexpr const char* kActionLabels[CAudioPluginSkinGUI::kActionCount] = {
    nullptr,
    "Presets",
    "Load...",
    "Next Preset",
    "Previous Preset",
    "About",
    "Revert",
    "Save",
    "Save As...",
    "Save As User Default",
    "Clear User Default",
    "User Manual",
    "Check for Updates",
    "Use Global Control Settings",
    "Save As Global Control Settings",
    "Legal Information",
    "Copy",
    "Paste",
    "Preset Settings...",
    "Global Settings...",
    "Reload Skin",
};

// The action types a connection registers in the skin widget's model
// factory, and removes again before the next.
constexpr const char* kRegisteredActionTypes[] = {
    "load_plugin_action",
    "PluginHost::ShowPluginMenu",
    "PluginHost::LoadPluginPreset",
    "PluginHost::ListPluginParameters",
    "PluginHost::PluginParameterPositionToString",
    "PluginHost::PluginParameterStringToPosition",
    "PluginHost::TogglePluginParamLearn",
    "PluginHost::TogglePluginParamsAssign",
    "LoadPresetFile",
};

constexpr unsigned kRefreshPeriod = 100;

// Takes over an array made with new[]: the text is copied and the array freed, so the caller must
// not use the pointer afterwards.
Core::CCharString TakeText(char* text)
{
    Core::CCharString result(text);
    delete[] text;
    return result;
}

} // namespace

CAudioPluginSkinGUI::CSkinWidget::CSkinWidget(CAudioPluginSkinGUI& owner)
    : m_target(owner, CGUISkinWidget::GetEventsHandler())
{
}

bool CAudioPluginSkinGUI::CSkinWidget::CTarget::OnCreate(const GUI::IWindowCreateEvent& event)
{
    // The base class goes first, so the owner hears of a native view only once its creation has
    // succeeded; a failed one is not reported.
    const bool created = CWidgetEventsTarget::OnCreate(event);
    if (created)
        m_owner.OnNativeViewCreated();
    return created;
}

void CAudioPluginSkinGUI::CSkinWidget::CTarget::OnDestroy(const GUI::IEvent& event)
{
    CWidgetEventsTarget::OnDestroy(event);
    m_owner.OnNativeViewDestroyed();
}

void CAudioPluginSkinGUI::CSkinWidget::CTarget::OnWindowChanged(const GUI::IEvent& event)
{
    CWidgetEventsTarget::OnWindowChanged(event);
    m_owner.OnParentChanged();
}

// m_presetInfoAdapter is given the widget's timer provider, so m_skinWidget must stay declared
// before it: members are built in declaration order, whatever this list says.
CAudioPluginSkinGUI::CAudioPluginSkinGUI()
    : m_skinWidget(*this), m_presetInfoAdapter(&m_skinWidget.GetTimerProvider(), &m_updatePresetInfo, false)
{
    m_connections.Reset();
    // The actions must exist before the end of the constructor, where the menu action is handed to
    // the widget as its right-click command.
    BuildActions();
    char* dataPath = nullptr;
    System::GetModuleDataPath(dataPath);
    m_moduleDataPath = TakeText(dataPath);
    m_skinWidget.GetStateChangedEvents().AddListener(&m_modelChangedListener);
    m_skinWidget.GetHistoryStepEvents().AddListener(&m_editFinishedListener);
    m_skinWidget.SetFallbackRightClickCommand(m_actions[kOpenMenuAction].get(), false);
}

CAudioPluginSkinGUI::~CAudioPluginSkinGUI()
{
    // These listeners go before Connect(nullptr), so that model or history changes caused by the
    // teardown no longer reach this object through them.
    m_skinWidget.GetStateChangedEvents().RemoveListener(&m_modelChangedListener);
    m_skinWidget.GetHistoryStepEvents().RemoveListener(&m_editFinishedListener);
    // The widget was given a bare pointer into m_actions, so it has to drop it while the action
    // still exists.
    m_skinWidget.SetFallbackRightClickCommand(nullptr, false);
    // Runs the teardown half of Connect, which detaches this object from the preset manager, the
    // plugin model and the tick timer.
    Connect(nullptr);
    if (m_listeningToSize)
        m_skinWidget.GetSizeChangedEventProvider().RemoveListener(&m_sizeListener);
    m_skinWidget.Destroy();
}

// Fills m_actions by EAction value, so the order of the tables is free. The naming loop at the end
// dereferences every slot, so a new EAction needs an entry in one of the tables or its own line,
// as well as a label.
void CAudioPluginSkinGUI::BuildActions()
{
    System::IThreadInvoker* invoker = &m_skinWidget.GetThreadInvoker();
    Core::ICapture* gesture = &m_skinWidget.GetSkinData();
    using G = CAudioPluginSkinGUI;
    // These actions also get the widget's thread invoker and the skin data as gesture capture,
    // while the plain ones below get just the object and the method. The array has a fixed size:
    // with fewer rows than kAsyncActionCount, the rest would be zeroed and carry a null method.
    const struct
    {
        EAction action;
        void (G::*method)();
    } asyncActions[kAsyncActionCount] = {
        {kOpenMenuAction, &G::OpenMenu},       {kPresetsAction, &G::OpenPresetsMenu},
        {kLoadAction, &G::LoadPresetFromDialog}, {kNextPresetAction, &G::NextPreset},
        {kPreviousPresetAction, &G::PreviousPreset}, {kAboutAction, &G::DisplayAbout},
        {kRevertAction, &G::RevertPreset},
    };
    for (const auto& entry : asyncActions)
        m_actions[entry.action] = std::make_unique<CAsyncAction>(this, entry.method, invoker, gesture);
    const struct
    {
        EAction action;
        void (G::*method)();
    } plainActions[] = {
        {kSaveAction, &G::SavePreset},
        {kSaveAsAction, &G::SavePresetAs},
        {kSaveAsUserDefaultAction, &G::SaveAsUserDefault},
        {kClearUserDefaultAction, &G::ClearUserDefault},
        {kUserManualAction, &G::OpenManual},
        {kCheckForUpdatesAction, &G::OpenWebsite},
        {kUseGlobalControlSettingsAction, &G::UseGlobalControlSettings},
        {kSaveAsGlobalControlSettingsAction, &G::SaveControlSettingsAsGlobal},
        {kLegalInformationAction, &G::OpenLegalInformation},
        {kCopyAction, &G::CopyPreset},
        {kPresetSettingsAction, &G::OpenPresetSettingsAtLastPage},
        {kGlobalSettingsAction, &G::OpenGlobalSettings},
        {kReloadSkinAction, &G::ForceReload},
    };
    for (const auto& entry : plainActions)
        m_actions[entry.action] = std::make_unique<CPlainAction>(this, entry.method);
    // Paste stands apart from the table because it takes a second method, which tells whether it
    // can run at the moment.
    m_actions[kPasteAction] = std::make_unique<CPlainAction>(this, &G::PastePreset, &G::CanPastePreset);
    for (int i = 0; i < kActionCount; ++i)
    {
        auto& info = const_cast<DataModel::Objects::IConstActionInfo&>(m_actions[i]->GetInfo());
        // An action without a label, or whose info is not a CActionInfo, keeps the name it was
        // built with.
        if (auto* writable = dynamic_cast<DataModel::Objects::CActionInfo*>(&info); writable && kActionLabels[i])
            writable->SetName(kActionLabels[i]);
    }
}

bool CAudioPluginSkinGUI::Serialize(Serialization::IWriteDataStream& stream) const
{
    System::CScopedLock lock(m_lock);
    WriteState(stream);
    return true;
}

// Undoes the AddListener calls of Connect. It finds the services through m_connections, so it must
// run before these are replaced; a listener added there but not removed here would go on being
// called by a service that is no longer connected.
void CAudioPluginSkinGUI::ReleaseServices()
{
    if (IPresetsManager* manager = m_connections.GetPresetsManager())
        manager->GetPresetChangedEvent().RemoveListener(&m_presetChangedRelay);
    if (IAudioPluginModel* model = m_connections.GetPluginModel())
    {
        model->GetDataChangedEventProvider().RemoveListener(&m_skinRefreshCommand);
        model->GetTrackedDataChangedEventProvider().RemoveListener(&m_changeCountCommand);
    }
}

// Replaces the connected services as a whole. Everything down to CopyFrom still works on the old
// connections, everything after it on the new ones. A null argument stops after the teardown of
// listeners, actions and timer, and leaves the object without those services. In either case the
// widget is destroyed and its skin unloaded.
void CAudioPluginSkinGUI::Connect(const IPluginGUIConnections* connections)
{
    System::CScopedLock lock(m_lock);
    ReleaseServices();
    // The widget and its skin go first, so that they are not left using the action types, actions
    // and published objects removed below.
    m_skinWidget.Destroy();
    m_skinWidget.UnloadSkin();
    AppEngine::CSkinModelFactory& factory = m_skinWidget.GetFactory().GetElementsHandler().GetModelFactory();
    for (const char* type : kRegisteredActionTypes)
        factory.RemoveCustomActionFactory(type);
    m_undoAction.reset();
    m_redoAction.reset();
    for (auto& action : m_navigationActions)
        action.reset();
    m_publishedObjects.clear();
    // The navigation commands hold a reference to this proxy, so it is freed after them. It in
    // turn reads from the old MIDI controller and must not outlast the connection.
    m_ccMessageProxy.reset();
    // The timer is known by its command, so it has to be removed while m_connections still returns
    // the old one.
    if (Core::ICommand* tick = m_connections.GetTickCommand())
        m_skinWidget.GetTimerProvider().RemoveTimer(tick, false);

    m_connections.CopyFrom(connections);
    Serialization::IHistoryManager* history = m_connections.GetHistoryManager();
    m_skinWidget.SetHistoryManager(history);
    m_skinWidget.SetPropertyValueFactory(m_connections.GetCustomPropertyInitFactory());

    if (connections)
    {
        if (IAudioPluginModel* model = m_connections.GetPluginModel())
        {
            model->GetDataChangedEventProvider().AddListener(&m_skinRefreshCommand);
            model->GetTrackedDataChangedEventProvider().AddListener(&m_changeCountCommand);
        }
        if (history)
        {
            System::IThreadInvoker* invoker = &m_skinWidget.GetThreadInvoker();
            Core::ICapture* gesture = &m_skinWidget.GetSkinData();
            using H = Serialization::IHistoryManager;
            // CanUndo and the undo state event are passed along so that the action can follow the
            // history without being updated from here. Redo below is built the same way.
            auto undo = std::make_unique<CHistoryAction>(history, &H::Undo, invoker, gesture, &H::CanUndo,
                                                          &H::GetUndoStateEvent);
            undo->GetWritableInfo().SetName("Undo");
            m_undoAction = std::move(undo);
            auto redo = std::make_unique<CHistoryAction>(history, &H::Redo, invoker, gesture, &H::CanRedo,
                                                          &H::GetRedoStateEvent);
            redo->GetWritableInfo().SetName("Redo");
            m_redoAction = std::move(redo);
        }
        if (IMIDIController* controller = m_connections.GetMIDIController())
        {
            // Has to exist before BuildNavigationActions, which dereferences it for each command.
            m_ccMessageProxy = std::make_unique<CConstMIDICCMessageTimerProxy>(
                controller->GetLastCCMessage(), &m_skinWidget.GetTimerProvider());
            BuildNavigationActions();
        }
        if (IPresetsManager* manager = m_connections.GetPresetsManager())
        {
            manager->GetPresetChangedEvent().AddListener(&m_presetChangedRelay);
            UpdatePresetInfo();
        }
        // Comes after UpdatePresetInfo because it decides from the preset paths that are set
        // there.
        UpdateEnabledStates();
        RegisterHostActionTypes();
        if (Core::ICommand* tick = m_connections.GetTickCommand())
            m_skinWidget.GetTimerProvider().AddTimer(kRefreshPeriod, tick);
        const IAudioPluginDataPath* paths = m_connections.GetFilePaths();
        const char* manual = paths ? paths->GetManualFilePath() : nullptr;
        // The manual action is enabled only if there is a path, it is not empty and the file is on
        // disk; the tests run in that order, so a null path is never dereferenced.
        m_actions[kUserManualAction]->SetEnabled(manual && *manual && System::FileExists(manual));
    }
    if (m_connections.GetDefaultSettings())
        TakeGlobalSkin();
}

// Needs a MIDI controller and m_ccMessageProxy, both of which Connect makes sure of. The commands
// refer to trigger settings of this controller, so they are rebuilt for each connection that has
// one.
void CAudioPluginSkinGUI::BuildNavigationActions()
{
    IMIDIController& controller = *m_connections.GetMIDIController();
    const struct
    {
        ENavigationAction action;
        IMIDIActionTriggerSetting& trigger;
        const char* name;
    } triggers[kNavigationActionCount] = {
        {kNextPresetMIDIAction, controller.GetNextPresetSetting(), "Next Preset"},
        {kPreviousPresetMIDIAction, controller.GetPreviousPresetSetting(), "Previous Preset"},
        {kNextBankMIDIAction, controller.GetNextBankSetting(), "Next Bank"},
        {kPreviousBankMIDIAction, controller.GetPreviousBankSetting(), "Previous Bank"},
    };
    for (const auto& entry : triggers)
    {
        auto* command = new CMIDITriggerSetupDialogCommand(m_skinWidget, entry.trigger, *m_ccMessageProxy, entry.name,
                                                           m_skinWidget.GetSkinData(), &m_skinRefreshCommand);
        auto action = std::make_unique<DataModel::Objects::CAction>(command, true);
        // "Next Bank" becomes "Next Bank MIDI Settings...", while the command itself gets the
        // short name.
        action->GetWritableInfo().SetName((std::string(entry.name) + " MIDI Settings...").c_str());
        m_navigationActions[entry.action] = std::move(action);
    }
}

void CAudioPluginSkinGUI::UpdateEnabledStates()
{
    const bool saving = m_connections.GetOptions().presetsSavingEnabled;
    m_actions[kSaveAsAction]->SetEnabled(saving);
    m_actions[kSaveAsUserDefaultAction]->SetEnabled(saving);
    // Save needs a path that may be overwritten, which UpdatePresetInfo leaves empty for factory
    // presets. Save As chooses a new file and so depends on the option alone.
    m_actions[kSaveAction]->SetEnabled(saving && !m_saveablePresetPath.IsEmpty());
    m_actions[kRevertAction]->SetEnabled(!m_presetFilePath.IsEmpty());
}

// A type registered here must also be listed in kRegisteredActionTypes, or the next Connect would
// leave its old factory in the model.
void CAudioPluginSkinGUI::RegisterHostActionTypes()
{
    AppEngine::CGUISkinData* skinData = &m_skinWidget.GetSkinData();
    for (int i = 0; i < kHostingActionTypeCount; ++i)
    {
        // The listing action sits between the loading ones and the others.
        if (i == 3)
            AddCustomActionFactory("PluginHost::ListPluginParameters",
                                   new PluginHost::CListPluginParametersActionFactory, true);
        // A type without a creator, or whose creator returns null, is skipped silently and the
        // others are still registered.
        if (HostingActionFactoryCreator create = GetHostingActionFactoryCreator(kHostingActionTypes[i]))
            if (AppEngine::ICustomActionFactory* factory = create(skinData, &m_skinRefreshCommand))
                AddCustomActionFactory(kHostingActionTypes[i], factory, true);
    }
    // The factory works through this object's preset loading, which can do nothing without a
    // presets manager.
    if (m_connections.GetPresetsManager())
        AddCustomActionFactory("LoadPresetFile", new CLoadPresetActionFactory(this), true);
}

bool CAudioPluginSkinGUI::AddCustomActionFactory(const char* typeName, AppEngine::ICustomActionFactory* factory,
                                                 bool owned)
{
    return m_skinWidget.GetFactory().GetElementsHandler().GetModelFactory().AddCustomActionFactory(typeName, factory,
                                                                                                    owned);
}

// Keeps names unique by overwriting the value of a known name in place, so variables stay in the
// order they were first set. A null name is ignored and a null value is stored as empty text.
void CAudioPluginSkinGUI::SetVariable(const char* name, const char* value)
{
    if (!name)
        return;
    for (auto& [storedName, storedValue] : m_variables)
        if (storedName == name)
        {
            storedValue = value ? value : "";
            return;
        }
    m_variables.emplace_back(name, value ? value : "");
}

void CAudioPluginSkinGUI::AddCustomWidgetFactory(const char* elementName,
                                                 const AppEngine::ICustomWidgetFactory* factory, bool owned)
{
    m_skinWidget.GetFactory().AddCustomWidgetClass(elementName, factory, owned);
}

// With an existing view only the parent is changed, and the skin is neither reloaded nor
// repositioned. Otherwise the widget is prepared and the skin loaded. False means a null parent;
// the result of loading the skin is not part of the return value.
bool CAudioPluginSkinGUI::Open(void* parent)
{
    System::CScopedLock lock(m_lock);
    if (!parent)
        return false;
    m_parent = static_cast<id>(parent);
    if (m_skinWidget.IsCreated())
    {
        GUI::SetNativeParent(m_skinWidget.GetNativeHandle(), m_parent);
        return true;
    }
    m_skinWidget.SetPosition(Core::C2DPoint(0, 0));
    // The flag prevents a second registration, and tells Close and the destructor whether there is
    // a listener to remove.
    if (!m_listeningToSize)
        m_skinWidget.GetSizeChangedEventProvider().AddListener(&m_sizeListener);
    m_listeningToSize = true;
    m_skinWidget.SetVisible(true);
    LoadSkinWithFallbacks();
    UpdatePresetInfo();
    if (Serialization::IHistoryManager* history = m_connections.GetHistoryManager())
        history->UpdateCurrentSnapshot();
    return true;
}

// The size listener goes before the widget is destroyed, so the host hears of no size change from
// the teardown. Both pending flags are cleared so that nothing left over from this view is carried
// out on the next one.
void CAudioPluginSkinGUI::Close()
{
    System::CScopedLock lock(m_lock);
    if (m_listeningToSize)
        m_skinWidget.GetSizeChangedEventProvider().RemoveListener(&m_sizeListener);
    m_listeningToSize = false;
    m_skinWidget.Destroy();
    m_parent = nullptr;
    m_sizeChangePending = false;
    m_reloadPending = false;
}

bool CAudioPluginSkinGUI::SetScaleFactor(double factor)
{
    // A factor nothing can be drawn at is no change.
    if (factor > 0.0 && factor <= 16.0 && factor != m_scaleFactor)
    {
        m_scaleFactor = factor;
        ScheduleReload();
    }
    return true;
}

void CAudioPluginSkinGUI::SetVisible(bool visible)
{
    if (m_skinWidget.IsVisible() != visible)
        m_skinWidget.SetVisible(visible);
}

Core::C2DSize CAudioPluginSkinGUI::GetSize() const
{
    return GUI::GetNativeViewSize(m_skinWidget.GetNativeHandle());
}

void CAudioPluginSkinGUI::SetBounds(int left, int top, int right, int bottom)
{
    // Turns edges into a position and a size: 10, 20, 410, 320 gives position (10, 20) and size
    // 400 by 300.
    m_skinWidget.SetPosition(Core::C2DPoint(left, top));
    m_skinWidget.SetSize(Core::C2DSize(right - left, bottom - top));
}

void* CAudioPluginSkinGUI::GetNativeView() const
{
    return m_skinWidget.GetNativeHandle();
}

void CAudioPluginSkinGUI::SuspendModel()
{
    System::CScopedLock lock(m_lock);
    System::IThreadInvoker& invoker = m_skinWidget.GetThreadInvoker();
    // With a view and on another thread the switch is posted to the GUI thread; otherwise it is
    // made at once. DisableModel then takes m_lock again while it is held here, so the lock has to
    // be re-entrant. ResumeModel works alike.
    if (m_skinWidget.IsCreated() && !invoker.IsInvokerThread())
        invoker.InvokeAsync(new CPost(*this, &CAudioPluginSkinGUI::SetModelDisabled), true);
    else
        DisableModel();
}

void CAudioPluginSkinGUI::ResumeModel()
{
    System::CScopedLock lock(m_lock);
    System::IThreadInvoker& invoker = m_skinWidget.GetThreadInvoker();
    if (m_skinWidget.IsCreated() && !invoker.IsInvokerThread())
        invoker.InvokeAsync(new CPost(*this, &CAudioPluginSkinGUI::SetModelEnable), true);
    else
        UpdateModelEnable();
}

void CAudioPluginSkinGUI::DisableModel()
{
    System::CScopedLock lock(m_lock);
    SetModelDisabled();
}

void CAudioPluginSkinGUI::UpdateModelEnable()
{
    System::CScopedLock lock(m_lock);
    SetModelEnable();
}

void CAudioPluginSkinGUI::SetModelDisabled()
{
    m_skinWidget.GetSkinData().GetSkinModel().Enable(false);
}

void CAudioPluginSkinGUI::SetModelEnable()
{
    // The view is looked up when this runs, not when it was posted: if it was closed in between,
    // the model stays disabled.
    m_skinWidget.GetSkinData().GetSkinModel().Enable(m_skinWidget.IsCreated());
}

void CAudioPluginSkinGUI::OnSkinSizeChanged()
{
    m_sizeChangePending = true;
    RaisePendingSizeChange();
}

// Reports a size change only with a view and outside loading. Until then the flag holds it back,
// so several changes during a load end in one event, provided this is called again afterwards.
void CAudioPluginSkinGUI::RaisePendingSizeChange()
{
    if (!m_sizeChangePending || !m_skinWidget.IsCreated() || !m_notLoading)
        return;
    // Cleared before the event, so that a change left pending by a listener is not wiped out on
    // return.
    m_sizeChangePending = false;
    m_sizeChangedEvent.Notify();
}

void CAudioPluginSkinGUI::OnModelChanged()
{
    const Serialization::IHistoryManager* history = m_connections.GetHistoryManager();
    // Only a change made while a gesture is captured counts as an edit; one from a history restore
    // or a preset load does not. The state event below goes out in every case.
    if (m_skinWidget.GetSkinData().IsCapturing() && !(history && history->IsRestoring()) && !m_presetLoading)
        SetPresetModified(true);
    m_stateChangedEvent.Notify();
}

void CAudioPluginSkinGUI::OnEditFinished()
{
    // Compares the count kept for the preset with the widget's refresh count: 5 against 5 means
    // nothing came on top, 5 against 7 marks the preset as modified. The count then returns to 0,
    // so at the next finished edit any refresh count above 0 is enough.
    if (!m_presetLoading && m_presetChangeCount < m_skinWidget.GetRefreshCount() && !m_presetModified)
        SetPresetModified(true);
    m_presetChangeCount = 0;
}

void CAudioPluginSkinGUI::OnNativeViewCreated()
{
    if (IConnectNotify* listener = m_connections.GetConnectNotify())
        listener->SetConnected(true);
}

void CAudioPluginSkinGUI::OnNativeViewDestroyed()
{
    if (IConnectNotify* listener = m_connections.GetConnectNotify())
        listener->SetConnected(false);
}

void CAudioPluginSkinGUI::OnParentChanged()
{
    // Keeps m_parent in step when the view is moved to another parent from outside; without a view
    // it becomes null.
    id view = m_skinWidget.GetNativeHandle();
    m_parent = view ? GUI::GetNativeParentView(view) : nullptr;
}

// Does nothing when the value stays the same, so listeners hear of real transitions only. With
// notify false the flag changes without an event.
void CAudioPluginSkinGUI::SetPresetModified(bool modified, bool notify)
{
    if (modified == m_presetModified)
        return;
    m_presetModified = modified;
    if (notify)
        m_presetModifiedEvent.Notify();
}

void CAudioPluginSkinGUI::RefreshSkin()
{
    // The core's model may change on its own thread: only the GUI thread
    // redraws at once; elsewhere the widgets' own refresh timers catch up.
    if (m_skinWidget.IsCreated() && m_skinWidget.GetThreadInvoker().IsInvokerThread())
        m_skinWidget.Invalidate();
}

void CAudioPluginSkinGUI::CountChange()
{
    m_skinWidget.CountChange();
}

void CAudioPluginSkinGUI::ScheduleSnapshot()
{
    System::CScopedLock lock(m_lock);
    Serialization::IHistoryManager* history = m_connections.GetHistoryManager();
    if (m_skinWidget.IsCreated() && history && !history->IsRestoring())
        m_skinWidget.GetThreadInvoker().InvokeAsync(new CPost(*this, &CAudioPluginSkinGUI::TakeScheduledSnapshot),
                                                    true);
}

void CAudioPluginSkinGUI::TakeScheduledSnapshot()
{
    Serialization::IHistoryManager* history = m_connections.GetHistoryManager();
    // Tested again although ScheduleSnapshot did so, because a restore may have begun or the
    // history been disconnected between posting and running.
    if (history && !history->IsRestoring())
        history->TakeSnapshot();
}

void CAudioPluginSkinGUI::OnInputCCSettingsEdited()
{
    if (Core::TIValue<bool>* useGlobal = m_connections.GetMIDIInputDefault())
        useGlobal->SetValue(false);
}

void CAudioPluginSkinGUI::OnOutputCCSettingsEdited()
{
    if (Core::TIValue<bool>* useGlobal = m_connections.GetMIDIOutputDefault())
        useGlobal->SetValue(false);
}

bool CAudioPluginSkinGUI::LoadPresetFile(const char* path, const char* context)
{
    IPresetsManager* manager = GetPresetsManager();
    if (!manager)
        return false;
    // The lambda keeps the bare pointers, so path and context must stay valid until it has run.
    return LoadPresetBracketed([manager, path, context] { return manager->LoadPresetFile(path, context); });
}

void CAudioPluginSkinGUI::NextPreset()
{
    if (IPresetsManager* manager = GetPresetsManager())
        LoadPresetBracketed([manager] {
            manager->NextPreset();
            return true;
        });
}

void CAudioPluginSkinGUI::PreviousPreset()
{
    if (IPresetsManager* manager = GetPresetsManager())
        LoadPresetBracketed([manager] {
            manager->PreviousPreset();
            return true;
        });
}

// Reads path and name back from the manager and derives the rest: the relative path, whether Save
// may overwrite the file, and the state of Save and Revert. Without a manager everything stays as
// it was; without a current file all paths end up empty and both actions are disabled.
void CAudioPluginSkinGUI::UpdatePresetInfo()
{
    IPresetsManager* manager = GetPresetsManager();
    if (!manager)
        return;
    m_saveablePresetPath.Set("");
    m_presetFilePath = TakeText(manager->GetCurrentPresetPath());
    m_presetRelativePath.Set("");
    if (!m_presetFilePath.IsEmpty())
    {
        const IAudioPluginDataPath* paths = m_connections.GetFilePaths();
        Core::CCharString relative(m_presetFilePath);
        int folder = -1;
        if (paths)
        {
            // The order matters, as the index found is tested below: 0 is the factory folder, 1
            // the user folder.
            DataModel::Objects::CStringList folders;
            folders.emplace_back(paths->GetFactoryPresetsFolder());
            folders.emplace_back(paths->GetUserPresetsFolder());
            folder = DataModel::Objects::FindStringInList(folders, relative);
        }
        m_presetRelativePath = relative;
        // A preset from the factory folder (0) must not be overwritten. One from the user folder
        // (1), from elsewhere (-1), or with no folders known (also -1) can be saved in place.
        if (folder != 0)
            m_saveablePresetPath = m_presetFilePath;
    }
    m_actions[kSaveAction]->SetEnabled(m_connections.GetOptions().presetsSavingEnabled &&
                                       !m_saveablePresetPath.IsEmpty());
    // Reverting makes sense only with changes to drop and a file that still exists to load again.
    m_actions[kRevertAction]->SetEnabled(!m_presetFilePath.IsEmpty() && m_presetModified &&
                                         System::FileExists(m_presetFilePath.GetString()));
    Core::CCharString name = TakeText(manager->GetCurrentPresetName());
    // The name event is raised only when the name differs, whereas the path event below follows
    // every update.
    if (name != m_presetName.GetString())
    {
        m_presetName = name;
        m_presetNameChangedEvent.Notify();
    }
    m_presetPathChangedEvent.Notify();
}

// Only names the current preset, here and in the manager; no file is loaded. The path is
// normalized first, so both hold the same form.
void CAudioPluginSkinGUI::SetPresetPath(const char* path)
{
    System::CFilePath normalized(path);
    normalized.Normalize();
    m_presetFilePath.Set(normalized.GetString());
    if (IPresetsManager* manager = GetPresetsManager())
        manager->SetCurrentPresetPath(m_presetFilePath.GetString());
    // With its event, as every other change: "current_preset.modified" follows.
    SetPresetModified(true);
    m_actions[kRevertAction]->SetEnabled(true);
}

// Looks for the path in the factory and user preset folders and passes the outcome to
// SetPresetPath. Without data paths there is nothing to search, and the text goes on as it came.
void CAudioPluginSkinGUI::SetPresetRelativePath(const char* path)
{
    Core::CCharString completed(path);
    if (const IAudioPluginDataPath* paths = m_connections.GetFilePaths())
    {
        DataModel::Objects::CStringList folders;
        folders.emplace_back(paths->GetFactoryPresetsFolder());
        folders.emplace_back(paths->GetUserPresetsFolder());
        DataModel::Objects::FindExistingPathInList(folders, completed, true, -1);
    }
    SetPresetPath(completed.GetString());
}

} // namespace Orrin::Audio::Plugin

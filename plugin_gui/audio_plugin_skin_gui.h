// The plug-in's user interface: one per plug-in instance. It owns the skin
// widget that shows the plug-in's skin, keeps a copy of the record of
// services the plug-in core hands its GUI, builds the actions behind the
// plug-in's menus and publishes them and a few values (zoom, skin file,
// current preset) to each skin it loads, registers the host-side action types
// skins may use, and falls back to the global and then the default skin when
// a skin does not load.
//
// Threads: the GUI runs on the main thread. Connect, Serialize, DeSerialize,
// SuspendModel and ResumeModel may come from the host's threads; they and the
// operations that touch the view hold one recursive lock. Work for the view
// is posted to the skin widget's thread invoker, which drops what is still
// pending when the widget goes.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio/midi/midi_cc_message_timer_proxy.h"
#include "audio/plugin/custom_plugin_gui.h"
#include "audio/plugin/gui_connections.h"
#include "audio/plugin/plugin_gui.h"
#include "audio/plugin/presets_manager.h"
#include "core/command.h"
#include "core/containers/folder.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/serialization/mem_data_object.h"
#include "core/system/critical_section.h"
#include "core/system/timer_command_adapter.h"
#include "core/text/char_string.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/custom_app_model.h"
#include "skin_ui/gui_skin_widget.h"

namespace Orrin::GUI {
class IMenu;
}
namespace Orrin::AppEngine {
class ICustomWidgetFactory;
class ISkinModelExposure;
} // namespace Orrin::AppEngine

namespace Orrin::Audio::Plugin {

// A skin of the skin folders as the main menu lists it.
struct SkinFile
{
    Core::CCharString name;
    Core::CCharString path;
    bool operator==(const SkinFile& other) const { return name == other.name && path == other.path; }
};
using CSkinFolder = Containers::Folder<SkinFile, SkinFile>;

class CAudioPluginSkinGUI : public ICustomPluginGUI, public IPluginGUI, public AppEngine::ICustomAppModel
{
public:
    // The built-in actions, in the order of their table; the first seven are
    // posted to the GUI thread and run inside an edit gesture of the skin.
    enum EAction : int
    {
        kOpenMenuAction,
        kPresetsAction,
        kLoadAction,
        kNextPresetAction,
        kPreviousPresetAction,
        kAboutAction,
        kRevertAction,
        kSaveAction,
        kSaveAsAction,
        kSaveAsUserDefaultAction,
        kClearUserDefaultAction,
        kUserManualAction,
        kCheckForUpdatesAction,
        kUseGlobalControlSettingsAction,
        kSaveAsGlobalControlSettingsAction,
        kLegalInformationAction,
        kCopyAction,
        kPasteAction,
        kPresetSettingsAction,
        kGlobalSettingsAction,
        kReloadSkinAction,
        kActionCount
    };
    static constexpr int kAsyncActionCount = 7;

    // The MIDI set-up commands: the pop-up of a continuous control, the
    // pop-up of a trigger, and the set-up window of a navigation trigger.
    class CMIDIAutomSetupMenuCommand;
    class CMIDITriggerSetupMenuCommand;
    class CMIDITriggerSetupDialogCommand;
    // The navigation triggers' set-up actions, made at each connection with a
    // MIDI controller.
    enum ENavigationAction : int
    {
        kNextPresetMIDIAction,
        kPreviousPresetMIDIAction,
        kNextBankMIDIAction,
        kPreviousBankMIDIAction,
        kNavigationActionCount
    };
    // Where the maker's pages are.
    static constexpr const char* kWebsiteAddress = "https://www.quenlo-audio.com/updates";
    static constexpr const char* kMoreSkinsAddress = "https://www.quenlo-audio.com/skins";

    CAudioPluginSkinGUI();
    CAudioPluginSkinGUI(const CAudioPluginSkinGUI&) = delete;
    CAudioPluginSkinGUI& operator=(const CAudioPluginSkinGUI&) = delete;
    ~CAudioPluginSkinGUI() override;

    // The GUI's part of the plug-in state and of presets: the skin, the zoom,
    // the modified flag and the skin's own state. Any thread, under the lock;
    // a restore on another thread while the view is open reads everything at
    // once and applies it on the GUI thread. True.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // Null disconnects: the skin is unloaded and the record reset.
    void Connect(const IPluginGUIConnections* connections) override;
    void BeginStateLoading() override { SuspendModel(); }
    void EndStateLoading() override { ResumeModel(); }

    // Creates the view in the host's view and loads the skin, or moves an
    // existing view there; false without a parent.
    bool Open(void* parent) override;
    void Close() override;
    // Stores the display scale; a change reloads the skin. True.
    bool SetScaleFactor(double factor) override;
    void SetVisible(bool visible) override;
    Core::C2DSize GetSize() const override;
    // Raised once per change of the view's size, never while a skin loads.
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChangedEvent; }

    bool AddCustomActionFactory(const char* typeName, AppEngine::ICustomActionFactory* factory, bool owned) override;
    // Stored in order; each skin load passes them to the parser after the
    // plug-in's own defines.
    void SetVariable(const char* name, const char* value) override;
    void AddCustomWidgetFactory(const char* elementName, const AppEngine::ICustomWidgetFactory* factory, bool owned);

    // The view at (left, top), sized to the rest.
    void SetBounds(int left, int top, int right, int bottom);
    void* GetNativeView() const override;
    // A skin value changed or the preset settings were applied.
    Core::IEventProvider& GetStateChangedEvent() { return m_stateChangedEvent; }
    double GetWindowOpacity() const { return m_skinWidget.GetWindowOpacity(); }
    Core::IEventProvider& GetWindowOpacityChangedEvent() { return m_skinWidget.GetWindowOpacityEvents(); }

    // Around the core's state loading: the skin model is disabled meanwhile.
    void SuspendModel();
    void ResumeModel();
    void DisableModel();
    // Enables the skin model exactly while the view exists.
    void UpdateModelEnable();

    // Skin loading.
    bool LoadSkinWithFallbacks();
    bool ChooseSkinFile();
    // At most one reload is pending; it runs on the GUI thread.
    void ScheduleReload();
    // The "Reload Skin" action: a reload even of the skin already shown.
    void ForceReload();
    // Published as "gui.zoom" (percent) and "gui.skin_file".
    double GetZoomPercent() const { return m_zoomFactor * 100.0; }
    void SetZoomPercent(double percent);
    // On the GUI thread: the text stays valid until the skin file changes.
    const char* GetSkinFilePath() const;
    void SetSkinFilePath(const char* path);
    // Any thread: a copy of the current skin file path.
    std::string GetSkinFile() const;
    // Set by a caller that attaches the GUI to a hosted plug-in rather than
    // to the plug-in core: the published DSP values then poll their sources.
    void SetTimerProxyFlag(bool poll) { m_timerProxyFlag = poll; }

    // Current preset information, published as "current_preset." values.
    void UpdatePresetInfo();
    const char* GetPresetName() const { return m_presetName.GetString(); }
    const char* GetPresetPath() const { return m_presetFilePath.GetString(); }
    const char* GetPresetRelativePath() const { return m_presetRelativePath.GetString(); }
    const char* GetSaveablePresetPath() const { return m_saveablePresetPath.GetString(); }
    void SetPresetPath(const char* path);
    void SetPresetRelativePath(const char* path);
    bool IsPresetModified() const { return m_presetModified; }
    double GetPresetModifiedValue() const { return m_presetModified ? 1.0 : 0.0; }
    Core::IEventProvider& GetPresetModifiedEvent() { return m_presetModifiedEvent; }
    // Runs `load` as one preset load: the modified flag cleared (restored when
    // the load fails), one edit
    // gesture of the skin around it, the skin refreshed and the change count
    // recorded after it. Answers what `load` answered.
    template <typename Load>
    bool LoadPresetBracketed(Load load);
    // Bracketed load of a preset file through the presets manager; false
    // without one.
    bool LoadPresetFile(const char* path, const char* context);
    IPresetsManager* GetPresetsManager() const { return m_connections.GetPresetsManager(); }

    // The main menu at the mouse: presets, the preset's skin, undo, the
    // settings windows, help and About.
    void OpenMenu();
    // Fills `folder` with the ".xml" skins of a folder (and, when asked, of
    // its sub-folders, one level); answers how many it found.
    int ScanSkinsFolder(const char* path, CSkinFolder& folder, bool scanSubFolders);
    // One entry per skin, one sub-menu per sub-folder; answers the number of
    // skins added.
    int AddSkinFolderToMenu(GUI::IMenu& menu, Containers::IFolder<SkinFile, SkinFile>& folder);
    // The skin commands of the main menu. A preset skin that loads marks the
    // preset modified and takes one undo step.
    void LoadPresetSkin(const char* path);
    void ChoosePresetSkin();
    void UseGlobalSkin();
    void SaveAsGlobalSkin();
    // The preset's skin without a reload, for callers that reload themselves.
    void SetPresetSkinFile(const char* path);
    bool IsUsingGlobalSkin() const { return m_useGlobalSkin; }
    // The About skin of the data paths, else an information box.
    void DisplayAbout();
    void OpenMoreSkinsPage();
    void OpenWebsite();
    void OpenManual();
    void OpenLegalInformation();
    // The unlocked bodies of Serialize and DeSerialize.
    void WriteState(Serialization::IWriteDataStream& stream) const;
    void ReadState(const Serialization::IReadDataStream& stream);
    // Every key but "skin"; true when the skin must be reloaded.
    bool ReadSettings(const Serialization::IReadDataStream& stream);
    // Between the controller's MIDI CC settings and the global ones; both
    // need global settings and a MIDI controller.
    void UseGlobalControlSettings();
    void SaveControlSettingsAsGlobal();
    // The settings window over copies of the current preset's settings, at a
    // page (negative: the page of last time); Ok applies them. Needs a MIDI
    // controller.
    void OpenPresetSettings(int page);
    // The same over the global settings; Ok stores and saves them. Needs
    // global settings.
    void OpenGlobalSettings();
    // The Presets menu at the mouse, and its entries appended to a menu.
    void OpenPresetsMenu();
    void FillPresetsMenu(GUI::IMenu& menu);
    // The preset commands. Without a presets manager (Copy and Paste: without
    // a preset state) they do nothing; failures show an error box. The
    // modified flag is cleared only by a save or load that succeeds.
    void LoadPresetFromDialog();
    void RevertPreset();
    void SavePreset();
    void SavePresetAs();
    void SaveAsUserDefault();
    void ClearUserDefault();
    void CopyPreset();
    void PastePreset();
    bool CanPastePreset() const;
    // "Preset_" and what tells this plug-in's presets from others'.
    void GetPresetClipboardType(Core::CCharString& type) const;
    // Bracketed steps through the presets manager.
    void NextPreset();
    void PreviousPreset();

    DataModel::Objects::IAction& GetAction(EAction action) { return *m_actions[action]; }
    DataModel::Objects::IConstAction* GetUndoAction() const { return m_undoAction.get(); }
    DataModel::Objects::IConstAction* GetRedoAction() const { return m_redoAction.get(); }
    // Null without a MIDI controller.
    DataModel::Objects::IAction* GetNavigationAction(ENavigationAction action) const
    {
        return m_navigationActions[action].get();
    }
    AppEngine::CGUISkinWidget& GetSkinWidget() { return m_skinWidget; }
    const IPluginGUIConnections& GetConnections() const { return m_connections; }
    // The skin's change count recorded after the last preset load.
    int GetPresetChangeCount() const { return m_presetChangeCount; }

    // A state read off the GUI thread, waiting to be applied on it.
    struct CTempState
    {
        explicit CTempState(DataModel::Objects::ICustomPropertyInitFactory* factory) : modelState(factory) {}
        bool reloadNeeded = false;
        AppEngine::CModelState modelState;
    };
    // On the GUI thread: reloads when the state asks for it and the view
    // exists, then applies the model state. Takes the state over.
    void ApplyTempState(CTempState* state);

private:
    // The skin widget with the four notifications the GUI needs: its native
    // view created and destroyed, its window changed.
    class CSkinWidget : public AppEngine::CGUISkinWidget
    {
    public:
        explicit CSkinWidget(CAudioPluginSkinGUI& owner);
        GUI::IWidgetEventsTarget& GetEventsHandler() override { return m_target; }

    private:
        class CTarget : public GUI::CWidgetEventsTarget
        {
        public:
            CTarget(CAudioPluginSkinGUI& owner, GUI::IWidgetEventsTarget& wrapped)
                : CWidgetEventsTarget(wrapped), m_owner(owner)
            {
            }
            bool OnCreate(const GUI::IWindowCreateEvent& event) override;
            void OnDestroy(const GUI::IEvent& event) override;
            void OnWindowChanged(const GUI::IEvent& event) override;

        private:
            CAudioPluginSkinGUI& m_owner;
        };
        CTarget m_target;
    };

    class CApplyTempState;
    using CListener = Core::TCommandListener<Core::TCommand<CAudioPluginSkinGUI>>;
    using CCommand = Core::TCommand<CAudioPluginSkinGUI>;
    using CActionPtr = std::unique_ptr<DataModel::Objects::IAction>;

    void BuildActions();
    void ReleaseServices();
    void RegisterHostActionTypes();
    void UpdateEnabledStates();
    // Menu entries of a preset folder tree; each answers the number of
    // presets it added. Numbering is off for a negative bank.
    int AddPresetEntries(GUI::IMenu& menu, IPresetsManager::IPresetsFolder& node,
                         Containers::IVector<IPreset>& presets, int bank, int program, int entryIndex,
                         int currentIndex, bool bankMode);
    int AddPresetFolder(GUI::IMenu& menu, IPresetsManager::IPresetsFolder& node,
                        Containers::IVector<IPreset>& presets, int bank, int program, int entryIndex,
                        int currentIndex);
    // Sets the program change channel; the standalone application also keeps
    // it in the global settings.
    void SetProgramChangeChannel(int channel);
    // Saves (to the default preset for null) with the modified flag cleared,
    // restoring it when the save fails.
    bool SaveUnmodified(const char* path);
    // The start of the preset dialogs: the saveable path, else the file name
    // in the user presets folder.
    std::string GetPresetDialogPath(const char* fileName) const;

    // Skin loading steps.
    bool LoadSkin(id parent);
    void ApplyModelDefines();
    void PublishObjects(const AppEngine::ISkinModelExposure* required);
    void PublishValues(AppEngine::ISkinModel& model, const AppEngine::ISkinModelExposure* required);
    void RunScheduledReload();
    void TakeGlobalSkin();
    std::string GetGlobalSkinFile() const;
    std::string GetDefaultSkinFile() const;
    void StoreGlobalSkin();
    double GetLoadZoom() const { return m_zoomFactor * m_scaleFactor; }

    // Notifications.
    void OnSkinSizeChanged();
    void RaisePendingSizeChange();
    void OnModelChanged();
    void OnEditFinished();
    void OnNativeViewCreated();
    void OnNativeViewDestroyed();
    void OnParentChanged();
    void SetPresetModified(bool modified, bool notify = true);

    // The skin-refresh command: redraw and count a change.
    void RefreshSkin();
    void CountChange();
    void ScheduleSnapshot();
    void TakeScheduledSnapshot();
    void OnPresetChanged() { m_presetInfoAdapter.Execute(); }
    // The posted forms run on the GUI thread without the lock: the invoker
    // delivers them under a lock of its own, which the view's destruction
    // takes while the GUI's lock is held, so taking the GUI's lock here could
    // deadlock against a host thread that connects or closes.
    void SetModelDisabled();
    void SetModelEnable();
    void OnInputCCSettingsEdited();
    void OnOutputCCSettingsEdited();
    void OpenPresetSettingsAtLastPage() { OpenPresetSettings(-1); }
    // The skin chosen in a settings window, loaded once the current event
    // has been handled.
    void ReloadAfterDialog();
    void OpenInputSettings() { OpenPresetSettings(1); }
    void OpenOutputSettings() { OpenPresetSettings(2); }
    // The set-up menus of one skin load, wrapped as actions it owns.
    void AddSetupActions(const AppEngine::ISkinModelExposure* required,
                         std::vector<std::pair<std::string, DataModel::Objects::IConstAction*>>& actions);
    void BuildNavigationActions();
    // The About box as text, for a product without an About skin.
    void ShowAboutText();
    // The skins of the factory and user skin folders, then the skin
    // commands.
    void FillPresetSkinMenu(GUI::IMenu& menu, DataModel::Objects::IConstAction* useGlobal,
                            DataModel::Objects::IConstAction* load, DataModel::Objects::IConstAction* saveAsGlobal);

    // A call of one of the GUI's members, posted to its thread.
    class CPost : public Core::ICommand
    {
    public:
        CPost(CAudioPluginSkinGUI& owner, void (CAudioPluginSkinGUI::*method)()) : m_owner(owner), m_method(method) {}
        void Execute() override { (m_owner.*m_method)(); }

    private:
        CAudioPluginSkinGUI& m_owner;
        void (CAudioPluginSkinGUI::*m_method)();
    };

    CSkinWidget m_skinWidget;
    CGUIConnections m_connections;
    // A restore on a host thread rewrites the skin file, the use-global flag
    // and the zoom while the GUI thread loads: the path is copied under a lock
    // of its own and loads read only their copy. That lock is held for the
    // copy alone; the GUI lock cannot serve, because posted work runs under
    // the invoker's delivery lock, which Close takes under the GUI lock.
    void SetSkinFile(const char* path);
    mutable std::mutex m_skinFileLock;
    Core::CCharString m_skinFilePath;
    // What GetSkinFilePath last handed out, on the GUI thread.
    mutable Core::CCharString m_shownSkinFilePath;
    std::atomic<bool> m_useGlobalSkin{true};
    std::atomic<double> m_zoomFactor{1.0};
    double m_scaleFactor = 1.0;
    Core::CCharString m_moduleDataPath;
    id m_parent = nullptr;
    bool m_sizeChangePending = false;
    bool m_notLoading = true;
    bool m_reloadPending = false;
    bool m_forceReload = false;
    bool m_timerProxyFlag = false;
    bool m_listeningToSize = false;

    Core::CCharString m_presetName;
    Core::CCharString m_saveablePresetPath;
    Core::CCharString m_presetFilePath;
    Core::CCharString m_presetRelativePath;
    bool m_presetModified = false;
    Core::CEventProvider m_presetModifiedEvent;
    int m_presetChangeCount = 0;
    bool m_presetLoading = false;

    CActionPtr m_actions[kActionCount];
    std::unique_ptr<DataModel::Objects::IAction> m_undoAction;
    std::unique_ptr<DataModel::Objects::IAction> m_redoAction;
    std::unique_ptr<CConstMIDICCMessageTimerProxy> m_ccMessageProxy;
    std::unique_ptr<DataModel::Objects::IAction> m_navigationActions[kNavigationActionCount];

    CListener m_skinRefreshCommand{&CAudioPluginSkinGUI::RefreshSkin, this};
    CListener m_changeCountCommand{&CAudioPluginSkinGUI::CountChange, this};
    CListener m_inputCCEdited{&CAudioPluginSkinGUI::OnInputCCSettingsEdited, this};
    CListener m_outputCCEdited{&CAudioPluginSkinGUI::OnOutputCCSettingsEdited, this};
    CCommand m_openInputSettings{&CAudioPluginSkinGUI::OpenInputSettings, this};
    CCommand m_openOutputSettings{&CAudioPluginSkinGUI::OpenOutputSettings, this};
    // Objects published at the last load that the GUI owns: the set-up
    // actions with their commands.
    std::vector<std::unique_ptr<DataModel::Objects::IAction>> m_publishedObjects;
    Serialization::CMemDataObject m_presetSettingsDialogState;
    Serialization::CMemDataObject m_globalSettingsDialogState;
    std::vector<std::pair<std::string, std::string>> m_variables;
    CCommand m_updatePresetInfo{&CAudioPluginSkinGUI::UpdatePresetInfo, this};
    System::CTimerCommandAdapter m_presetInfoAdapter;
    // Preset changes may come from any thread: they only mark the adapter.
    CListener m_presetChangedRelay{&CAudioPluginSkinGUI::OnPresetChanged, this};
    mutable System::CCriticalSection m_lock;
    Core::CEventProvider m_sizeChangedEvent;
    Core::CEventProvider m_stateChangedEvent;
    Core::CEventProvider m_presetNameChangedEvent;
    Core::CEventProvider m_presetPathChangedEvent;

    CListener m_sizeListener{&CAudioPluginSkinGUI::OnSkinSizeChanged, this};
    CListener m_modelChangedListener{&CAudioPluginSkinGUI::OnModelChanged, this};
    CListener m_editFinishedListener{&CAudioPluginSkinGUI::OnEditFinished, this};
};

template <typename Load>
bool CAudioPluginSkinGUI::LoadPresetBracketed(Load load)
{
    const bool wasModified = m_presetModified;
    SetPresetModified(false);
    m_presetLoading = true;
    AppEngine::CGUISkinData& skinData = m_skinWidget.GetSkinData();
    skinData.BeginCapture();
    const bool loaded = load();
    // A failed load changed nothing the user made.
    if (!loaded)
        SetPresetModified(wasModified);
    RefreshSkin();
    CountChange();
    m_presetChangeCount = m_skinWidget.GetRefreshCount();
    skinData.EndCapture();
    m_presetLoading = false;
    return loaded;
}

// The plug-in's skin GUI for the player, owned by the caller. The first call
// makes the message boxes of every subsystem native alerts.
ICustomPluginGUI* CreatePluginSkinGUI();

} // namespace Orrin::Audio::Plugin

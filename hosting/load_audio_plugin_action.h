// The skin action that hosts one plug-in slot. It never loads a plug-in: it
// follows the custom property whose value does, and whenever that value
// changes lets go of the previous plug-in and hooks itself to the new one.
// Through the skin objects its attributes name it then publishes the
// plug-in's name and load flags, keeps a bypass parameter and the
// processor's bypass in step, turns edits made in the plug-in's own editor
// into undo steps of the skin, shows the editor in a window whose
// visibility and place live in skin parameters, and pops up the plug-in
// menu when executed.
//
// Everything runs on the main thread except the handlers of the hosted
// parameters' gestures, the processor's bypass event and the delayed load:
// they touch the gesture counter and the state-changed flag under the
// action's lock and hand the rest to the model's invoker through a relay
// that Disconnect and the destructor detach, so a queued hand-over never
// reaches an action that is gone.
#pragma once

#include <memory>
#include <vector>

#include "core/events/notify.h"
#include "core/geometry.h"
#include "core/system/critical_section.h"
#include "core/system/posted_relay.h"
#include "core/containers/vector_views.h"
#include "core/text/char_string.h"
#include "hosting/plugin_file_location.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/custom_action.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/custom_property_delay_load_handler.h"
#include "datamodel/values/string_control.h"
#include "gui/macos/window.h"
#include "hosting/capture_plugin_as_impulse_action.h"

namespace Orrin::Core {
template <typename T>
class IRefCountItem;
}
namespace Orrin::Containers {
class IConstNamedAttributes;
}
namespace Orrin::Runtime {
class INamedObjectsFactory;
}
namespace Orrin::GUI {
class IWidget;
class IMenu;
class CMenu;
} // namespace Orrin::GUI
namespace Orrin::AppEngine {
class CGUISkinData;
class CDirectoryMenuBuilder;
class CObjectDataProvider;
namespace GUIActions {
class CObjectDataReceiver;
class CLaunchObjectSaveDialogAction;
class CLoadObjectAction;
} // namespace GUIActions
} // namespace Orrin::AppEngine
namespace Orrin::Audio::Plugin {
class IAudioPlugin;
class IPluginEditor;
} // namespace Orrin::Audio::Plugin

namespace Orrin::Audio::PluginHost {

class CPluginEditorWindow;
class CHostedPluginSkinGUI;
class CParamsMappingTable;
class IAudioPluginPropertyValue;

class CLoadAudioPluginAction : public AppEngine::ICustomAction
{
public:
    // A position parameter at this value leaves the window's place to the
    // screen's centre.
    static constexpr int kNoPosition = 9999999;
    static constexpr int kBypassPollMilliseconds = 100;
    // Long preset and parameter lists are cut and split into sub-menus.
    static constexpr int kMaxMenuEntries = 8000;
    static constexpr int kMenuGroupSize = 20;
    static constexpr const char* kVST2ValueGUID = "{37B3E375-2258-4189-8507-350088B68F4C}";
    static constexpr const char* kVST3ValueGUID = "{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}";

    // Neither is owned; both may be null.
    CLoadAudioPluginAction(AppEngine::CGUISkinData* skinData, Core::ICommand* stateChanged,
                           const Containers::IConstNamedAttributes& attributes);
    CLoadAudioPluginAction(const CLoadAudioPluginAction&) = delete;
    CLoadAudioPluginAction& operator=(const CLoadAudioPluginAction&) = delete;
    // Disconnects an action still connected.
    ~CLoadAudioPluginAction() override;

    // Pops up the plug-in menu over the skin widget, inside one skin gesture.
    void Execute() override;
    Core::IMessageLog* SetLog(Core::IMessageLog* log) override;
    bool Connect(AppEngine::IAppModelConnect& model) override;
    void Disconnect() override;
    Core::IEventProvider* GetEndEventProvider() override { return nullptr; }

    void ShowEditor(bool show, bool updateParam);
    // Shows the load error box too when the value holds no plug-in.
    void ShowEditorOrLoadError(bool show, bool updateParam);

    // Menu commands. Each works on the objects resolved at connection and
    // does nothing, silently, when one it needs is missing.
    void RelocateVSTPlugin();
    void RelocateVST3Plugin();
    void ToggleBypass();
    void OpenPresetFile();
    void SavePresetFileAs();
    void CutPlugin();
    void CopyPlugin();
    void CenterEditor();
    void LoadVSTPlugin();
    void LoadVST3Plugin();
    void LoadAUPlugin();
    // The load commands' shared body.
    void OpenPluginFile(const char* folder, const char* pattern, const char* type);
    void PastePlugin();
    void PastePluginWithMap();
    void RemovePlugin();
    void EditAudioIO();
    void ToggleSuspendOnSilence();
    void RenamePlugin();
    void SelectColor();
    void ToggleTrackUndo();
    void ToggleAutoScaleEditor();
    void SetOversamplingRatio(int ratio);
    void SetOversamplingQuality(int quality);
    // Port -1 stands for every port, channel 0 for every channel.
    void EnableMIDIInput(int port, int channel);
    void DisableMIDIInput(int port, int channel);
    void EnableMIDIOutput(int port);
    void DisableMIDIOutput(int port);
    const Core::CCharString& GetLastPresetPath() const { return m_lastPresetPath; }
    bool IsDelayedLoadPending() const { return m_delayLoadHandler.IsRegistered(); }
    // Parameter mapping and learning (the table in the mapping property;
    // slot i belongs to mapping control i).
    class CMappedParameter;
    class CParamLearner;
    // Toggles hosted parameter `p` in `table`: frees its slots, or assigns it
    // to the first free slot; -1 clears this action's assignments. False when
    // no control is left.
    bool MapParameter(CParamsMappingTable& table, int p);
    // MapParameter on a copy of the stored table, stored back in one gesture
    // when it succeeds.
    bool ChangeParameterMapping(int p);
    void AssignParameter(int p);
    void MapAllParameters();
    void ToggleLearnMode();
    void StartLearning();
    void StopLearning();
    void ConnectMappedParameters();
    void DisconnectMappedParameters();
    bool IsLearning() const { return m_learnMode; }
    const std::vector<CParamLearner*>& GetLearners() const { return m_learners; }
    const std::vector<CMappedParameter*>& GetMappedParameters() const { return m_mappedParams; }

    // State seen by tests and by the commands.
    int GetMappingIndex() const { return m_mappingIndex; }
    CPluginEditorWindow* GetEditorWindow() const { return m_editorWindow.get(); }
    CHostedPluginSkinGUI* GetGenericEditor() const { return m_genericEditor.get(); }
    Plugin::IAudioPlugin* GetHostedPlugin() const;
    bool IsTrackingUndo() const
    {
        System::CScopedLock scope(m_lock);
        return m_trackUndo;
    }
    bool IsBypassPolled() const { return m_pollCommand != nullptr; }
    const Core::C2DPoint& GetMenuPosition() const { return m_menuPosition; }
    AppEngine::CDirectoryMenuBuilder* GetDirectoryMenuBuilder() const;
    // Directory menus shared by the actions of the process.
    static int GetSharedDirectoryMenuCount();

private:
    class CSharedDirectoryMenu;
    using CListener = Core::TCommandListener<Core::TCommand<CLoadAudioPluginAction>>;
    using CDelayLoadHandler = DataModel::Objects::CCustomPropertyDelayLoadHandler<DataModel::ICaptureCustomProperty>;

    // Merged posts of the relay.
    enum EPost
    {
        kPostUpdateBypass,
        kPostNotifyStateChanged,
        kPostRecordUndoStep,
    };

    void ReadAttributes(const Containers::IConstNamedAttributes& attributes);

    // Each looks `identifier` up unless it is empty, reporting a failure.
    template <typename Interface>
    Interface* Find(AppEngine::IAppModelConnect& model, const Core::CCharString& identifier);

    void OnPluginChanged();
    void ReleasePlugin();
    void UpdatePluginName();
    // Null when the property holds a value of another kind.
    IAudioPluginPropertyValue* GetPluginValue() const;
    bool IsLoadPending() const;
    Plugin::IAudioPlugin* Plugin() const;
    bool IsAwake() const;

    void AttachHostedParams();
    void DetachHostedParams();

    void OnBypassParamChanged();
    void OnProcessorBypassChanged();
    void UpdateBypassParam();
    void PollBypass();

    void OnHostedParamBeginCapture();
    void OnHostedParamValueChanged();
    void OnHostedParamEndCapture();
    void NotifyStateChanged();
    void RecordUndoStep();
    void OnTrackUndoChanged();
    // Runs the merged post at once on the invoker's thread, else queues it.
    void RunOnModelThread(EPost post);

    void OpenEditorWindow();
    Plugin::IPluginEditor* GetPluginEditor();
    void RestoreEditorPosition();
    void DestroyEditorWindow();
    void CloseNativeEditorWindow();
    bool IsEditorWindowOpen() const;
    // The show-editor parameter, or without it the native window.
    bool IsEditorShown() const;
    // Either of them.
    bool IsEditorMeantToBeShown() const;
    void BringEditorToFront();
    void OnEditorWindowMoved();
    void OnEditorWindowClosed();
    void OnShowEditorParamChanged();
    void OnAliveChanged();
    void OnSkinWidgetShown();
    void OnSkinWidgetRefresh();
    void OnSkinWidgetClosing();
    void OnDelayedLoadDone();
    void OnDirectoryMenuSelection();
    // The first menu entry: hides a shown editor, else shows it or the
    // load error box.
    void ToggleEditorOrShowLoadError();

    // One edit gesture of the parameter.
    static void SetInGesture(DataModel::ICaptureParam* param, double value);
    void SetShowEditorParam(double value, bool inSkinGesture);
    void BeginSkinGesture();
    void EndSkinGesture();

    // Menu building.
    void AddPresetsMenu(GUI::IMenu& menu, Plugin::IAudioPlugin& plugin);
    void AddParamsMapMenu(GUI::IMenu& menu, Plugin::IAudioPlugin& plugin);
    void AddMIDIMenus(GUI::IMenu& menu);
    void AddOversamplingMenu(GUI::IMenu& menu, IAudioPluginPropertyValue& value);

    // Attributes.
    Core::CCharString m_pluginPropertyID;
    Core::CCharString m_sampleRateID;
    Core::CCharString m_blockSizeID;
    int m_mappingIndex = -1;
    Core::CCharString m_nameStringID;
    Core::CCharString m_customNameStringID;
    Core::CCharString m_errorParamID;
    Core::CCharString m_bypassParamID;
    Core::CCharString m_loadedParamID;
    Core::CCharString m_showEditorParamID;
    Core::CCharString m_hPositionParamID;
    Core::CCharString m_vPositionParamID;
    Core::CCharString m_undoParamID;
    Core::CCharString m_colorID;
    Core::CCharString m_alwaysOnTopParamID;
    Core::CCharString m_vstPathStringID;
    Core::CCharString m_messageStringID;
    Core::CCharString m_mappingPropertyID;
    Core::CCharString m_midiRoutingPropertyID;
    Core::CCharString m_displayPrefix;
    Core::CCharString m_genericEditorSkinPath;
    bool m_copyPasteEnabled = true;
    Core::CCharString m_copyPasteExtraObjectID;
    Core::CCharString m_noPluginString{"No Plug-in"};
    std::vector<Core::CCharString> m_mappingParamIDs;
    std::vector<Core::CCharString> m_mappingNameStringIDs;
    std::vector<Core::CCharString> m_mappingEnabledParamIDs;
    std::vector<Core::CCharString> m_midiInputPorts;
    std::vector<Core::CCharString> m_midiOutputPorts;

    AppEngine::CGUISkinData* m_skinData;
    Core::ICommand* m_stateChanged;
    Core::IMessageLog* m_log = nullptr;

    // Load/save sub-actions and the shared directory menu.
    std::unique_ptr<AppEngine::GUIActions::CLaunchObjectSaveDialogAction> m_saveDialogAction;
    std::unique_ptr<AppEngine::GUIActions::CLoadObjectAction> m_loadAction;
    std::shared_ptr<CSharedDirectoryMenu> m_directoryMenu;
    Core::CCharString m_directoryMenuKey;
    DataModel::Objects::CCaptureString m_selectedFile;

    // Resolved objects.
    System::IThreadInvoker* m_invoker = nullptr;
    DataModel::ICaptureCustomProperty* m_property = nullptr;
    DataModel::IConstCaptureCustomProperty* m_constProperty = nullptr;
    DataModel::IConstCaptureParam* m_sampleRate = nullptr;
    DataModel::IConstCaptureParam* m_blockSize = nullptr;
    DataModel::IConstCaptureParam* m_connectedInputs = nullptr;
    DataModel::IConstCaptureParam* m_connectedOutputs = nullptr;
    DataModel::IConstCaptureParam* m_inputBusses = nullptr;
    DataModel::IConstCaptureParam* m_outputBusses = nullptr;
    DataModel::IConstCaptureParam* m_alive = nullptr;
    GUI::IWidget* m_widget = nullptr;
    Runtime::INamedObjectsFactory* m_global = nullptr;
    DataModel::IConstCaptureParam* m_zoom = nullptr;
    DataModel::ICaptureString* m_nameString = nullptr;
    DataModel::ICaptureString* m_customNameString = nullptr;
    DataModel::ICaptureParam* m_errorParam = nullptr;
    DataModel::ICaptureParam* m_loadedParam = nullptr;
    DataModel::ICaptureParam* m_bypassParam = nullptr;
    DataModel::ICaptureParam* m_showEditorParam = nullptr;
    DataModel::ICaptureParam* m_hPositionParam = nullptr;
    DataModel::ICaptureParam* m_vPositionParam = nullptr;
    DataModel::ICaptureParam* m_undoParam = nullptr;
    DataModel::ICaptureParam* m_colorParams[3] = {};
    DataModel::IConstCaptureParam* m_alwaysOnTopParam = nullptr;
    DataModel::ICaptureString* m_vstPathString = nullptr;
    DataModel::ICaptureString* m_messageString = nullptr;
    DataModel::ICaptureCustomProperty* m_mappingProperty = nullptr;
    DataModel::ICaptureCustomProperty* m_midiRoutingProperty = nullptr;
    std::vector<DataModel::ICaptureParam*> m_mappingParams;
    std::vector<DataModel::ICaptureString*> m_mappingNameStrings;
    std::vector<DataModel::ICaptureParam*> m_mappingEnabledParams;
    std::unique_ptr<AppEngine::CObjectDataProvider> m_extraDataProvider;
    std::unique_ptr<AppEngine::GUIActions::CObjectDataReceiver> m_extraDataReceiver;

    // The hosted plug-in.
    Core::IRefCountItem<Plugin::IAudioPlugin*>* m_pluginHolder = nullptr;
    // The parameters the three listeners were attached to, with whether
    // the value listener was.
    std::vector<std::pair<DataModel::ICaptureParam*, bool>> m_hookedParams;
    Core::IEventProvider* m_hookedBypassEvent = nullptr;
    Core::TCommand<CLoadAudioPluginAction>* m_pollCommand = nullptr;
    System::ITimerProvider* m_pollTimerProvider = nullptr;

    std::unique_ptr<CPluginEditorWindow> m_editorWindow;
    // The editor of a plug-in without one, made on first use.
    std::unique_ptr<CHostedPluginSkinGUI> m_genericEditor;
    bool m_trackUndo = true;
    bool m_showEditorReaction = true;
    bool m_learnMode = false;
    bool m_mappingDeferred = false;
    Core::CCharString m_lastPresetPath;
    Core::C2DPoint m_menuPosition;
    CDelayLoadHandler m_delayLoadHandler;
    CCapturePluginAsImpulseAction m_impulseCapture;

    // Guards the gesture counter, the state-changed flag and the hand-over
    // to the model's thread.
    mutable System::CCriticalSection m_lock;
    int m_gestureCount = 0;
    bool m_stateChangedFlag = false;
    Core::TCommand<CLoadAudioPluginAction> m_updateBypassCommand{&CLoadAudioPluginAction::UpdateBypassParam, this};
    Core::TCommand<CLoadAudioPluginAction> m_notifyStateCommand{&CLoadAudioPluginAction::NotifyStateChanged, this};
    Core::TCommand<CLoadAudioPluginAction> m_recordUndoCommand{&CLoadAudioPluginAction::RecordUndoStep, this};
    std::shared_ptr<System::CPostedRelay> m_relay;
    bool m_connected = false;

    CListener m_pluginChangedListener{&CLoadAudioPluginAction::OnPluginChanged, this};
    CListener m_customNameListener{&CLoadAudioPluginAction::UpdatePluginName, this};
    CListener m_aliveListener{&CLoadAudioPluginAction::OnAliveChanged, this};
    CListener m_trackUndoListener{&CLoadAudioPluginAction::OnTrackUndoChanged, this};
    CListener m_bypassParamListener{&CLoadAudioPluginAction::OnBypassParamChanged, this};
    CListener m_showEditorListener{&CLoadAudioPluginAction::OnShowEditorParamChanged, this};
    CListener m_positionListener{&CLoadAudioPluginAction::RestoreEditorPosition, this};
    CListener m_mappingListener{&CLoadAudioPluginAction::ChangeParameterMappingFromProperty, this};
    CListener m_widgetShownListener{&CLoadAudioPluginAction::OnSkinWidgetShown, this};
    CListener m_widgetRefreshListener{&CLoadAudioPluginAction::OnSkinWidgetRefresh, this};
    CListener m_widgetClosingListener{&CLoadAudioPluginAction::OnSkinWidgetClosing, this};
    CListener m_processorBypassListener{&CLoadAudioPluginAction::OnProcessorBypassChanged, this};
    CListener m_paramBeginListener{&CLoadAudioPluginAction::OnHostedParamBeginCapture, this};
    CListener m_paramValueListener{&CLoadAudioPluginAction::OnHostedParamValueChanged, this};
    CListener m_paramEndListener{&CLoadAudioPluginAction::OnHostedParamEndCapture, this};
    CListener m_windowMovedListener{&CLoadAudioPluginAction::OnEditorWindowMoved, this};
    CListener m_windowClosedListener{&CLoadAudioPluginAction::OnEditorWindowClosed, this};
    CListener m_delayLoadListener{&CLoadAudioPluginAction::OnDelayedLoadDone, this};
    CListener m_directorySelectionListener{&CLoadAudioPluginAction::OnDirectoryMenuSelection, this};

    // Commands.
    // The set-up handed to every new value, and the value's context.
    void ConnectNewValue(DataModel::Objects::IDynamicPropertyValue& value);
    // Re-creates the current value through its saved form; null on failure.
    DataModel::Objects::IDynamicPropertyValue* RecreateValue();
    // Sets the writable property, plainly or as one gesture.
    void SetPluginProperty(const DataModel::Objects::IDynamicPropertyValue& value, bool inGesture);
    void ResetColors();
    void RelocatePlugin(const char* classGUID, const char* folder, const char* filter, const char* pattern);
    template <typename Change>
    void ChangeMIDIRoutes(Change change);
    void ChangeOversampling(double ratio, int quality);
    std::unique_ptr<DataModel::Controls::CStringControl> m_renameControl;
    std::unique_ptr<GUI::CWindow> m_renameDialog;

    // Mapping.
    void ChangeParameterMappingFromProperty();
    void SetMappedParametersActive(bool active);
    void ResetNameString(int slot);
    void LearnParameter(CParamLearner& learner);
    // Null without a loaded plug-in.
    Containers::IVector<DataModel::ICaptureParam>* HostedParams() const;
    std::vector<CParamLearner*> m_learners;
    std::vector<CMappedParameter*> m_mappedParams;
};

class CLoadAudioPluginActionFactory : public AppEngine::CBaseCustomActionFactory
{
public:
    // Neither is owned.
    CLoadAudioPluginActionFactory(AppEngine::CGUISkinData* skinData, Core::ICommand* stateChanged)
        : m_skinData(skinData), m_stateChanged(stateChanged)
    {
    }

    AppEngine::ICustomActionFactory* Clone() const override
    {
        return new CLoadAudioPluginActionFactory(m_skinData, m_stateChanged);
    }
    AppEngine::ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;

private:
    AppEngine::CGUISkinData* m_skinData;
    Core::ICommand* m_stateChanged;
};

} // namespace Orrin::Audio::PluginHost

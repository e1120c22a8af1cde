// Skin loading of the plug-in skin GUI: the choice of the skin file with its
// fall-backs, the deferred reloads and the objects published to each skin.
#include "plugin_gui/audio_plugin_skin_gui.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "audio/plugin/audio_engine_control.h"
#include "audio/plugin/audio_plugin_default_settings.h"
#include "audio/plugin/audio_plugin_model.h"
#include "audio/plugin/midi_controller.h"
#include "audio/plugin/plugin_dsp_model.h"
#include "audio/plugin/plugin_dsp_objects.h"
#include "core/containers/named_attributes.h"
#include "core/files/file_functions.h"
#include "core/system/message_box.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/values/string_info.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/default_get_value_converter.h"
#include "gui/macos/dialogs/file_dialog.h"
#include "gui/native_view.h"
#include "plugin_gui/midi_setup_commands.h"
#include "skin/skin_model_mt_exposure.h"

namespace Orrin::Audio::Plugin {

namespace {

using DataModel::Objects::CParamInfo;
using DataModel::Objects::CStringInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IConstStringInfo;
using ParamPlain = AppEngine::ISkinModel::TPlain<double, IConstParamInfo>;
using ConstParamPlain = AppEngine::ISkinModel::TConstPlain<double, IConstParamInfo>;
using StringPlain = AppEngine::ISkinModel::TPlain<const char*, IConstStringInfo>;
using ConstStringPlain = AppEngine::ISkinModel::TConstPlain<const char*, IConstStringInfo>;

template <typename T>
using TNumber = DataModel::DefaultGetValueConverter<T, double, T>;
using CText = DataModel::DefaultGetValueConverter<const char*, const char*, const char*>;

using G = CAudioPluginSkinGUI;
using CParamWrapper = DataModel::TCaptureValueWrapper<G, IConstParamInfo, CParamInfo, double, double, TNumber<double>>;
using CConstParamWrapper = DataModel::TConstCaptureValueWrapper<G, IConstParamInfo, CParamInfo, double, TNumber<double>>;
using CStringWrapper =
    DataModel::TCaptureValueWrapper<G, IConstStringInfo, CStringInfo, const char*, const char*, CText>;
using CConstStringWrapper = DataModel::TConstCaptureValueWrapper<G, IConstStringInfo, CStringInfo, const char*, CText>;

// Both limits are in percent. They bound the "gui.zoom" parameter in PublishValues and the clamp
// in SetZoomPercent, so the factor that SetZoomPercent stores stays between 0.7 and 2.0.
constexpr double kMinZoomPercent = 70.0;
constexpr double kMaxZoomPercent = 200.0;
constexpr const char* kDefaultSkinFailed =
    "Could not load the default skin either. The skin loading report above names the file and why.";

// An action's enabled state as a read-only parameter.
class CEnabledSource
{
public:
    // Keeps a reference and no copy, so the action has to outlive this object. LoadSkin respects
    // that by unloading the skin before it clears m_publishedObjects.
    explicit CEnabledSource(const DataModel::Objects::IConstAction& action) : m_action(action) {}
    bool IsEnabled() const { return m_action.IsEnabled(); }

private:
    const DataModel::Objects::IConstAction& m_action;
};

// THolder stands first among the bases because bases are initialised in that order: the
// CEnabledSource must exist before the wrapper is given its address through Get(). The wrapper
// then reads IsEnabled on demand and is told of changes by the action's own event.
class CEnabledParam : public Core::THolder<CEnabledSource>,
                      public DataModel::TConstCaptureValueWrapper<CEnabledSource, IConstParamInfo, CParamInfo, bool,
                                                                  TNumber<bool>>
{
public:
    explicit CEnabledParam(const DataModel::Objects::IConstAction& action)
        : THolder(action),
          TConstCaptureValueWrapper(&Get(), &CEnabledSource::IsEnabled, &action.GetEnabledChangedEvent())
    {
        // The default value is the action's state at the moment of publishing, 1.0 if it is
        // enabled just then and 0.0 if not.
        CParamInfo info(DataModel::Objects::kParamTypeBoolean, "Enabled", nullptr, nullptr,
                        new DataModel::Objects::CEnumToText("disabled;enabled"), 0.0, 1.0,
                        action.IsEnabled() ? 1.0 : 0.0);
        GetWritableInfo() = info;
    }
};

// Tells whether the skin asks for an id. Without an exposure list there is nothing to filter by,
// so a null pointer means that everything is wanted.
bool Required(const AppEngine::ISkinModelExposure* required, const char* id)
{
    return !required || required->Matches(id);
}

bool IsRegularFile(const char* path)
{
    // stat follows symbolic links, so a link to a regular file passes, while a folder, FIFO,
    // device or missing file does not. The null test comes first and keeps a null path away from
    // stat.
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The transport's play and record switches have no parameter of the plug-in
// to describe them: one description each for the whole process.
const CParamInfo& TransportSwitchInfo(bool recording)
{
    // Function-local statics are built on first use, once even if several threads arrive together,
    // and last until the process ends. The returned reference therefore stays valid for commands
    // that outlive a single skin load.
    if (recording)
    {
        static const CParamInfo record(DataModel::Objects::kParamTypeBoolean, "Recording", nullptr, nullptr,
                                       new DataModel::Objects::CEnumToText("Off;On"), 0.0, 1.0, 0.0);
        return record;
    }
    static const CParamInfo play(DataModel::Objects::kParamTypeBoolean, "Play", nullptr, nullptr,
                                 new DataModel::Objects::CEnumToText("Off;On"), 0.0, 1.0, 0.0);
    return play;
}

// Takes over a buffer allocated with new[], as the settings getters hand it out, and frees it once
// its text is copied. A null buffer gives an empty string.
std::string TakeString(char* text)
{
    std::string result(text ? text : "");
    delete[] text;
    return result;
}

} // namespace

// Resolves the global skin: the stored path if that file exists, otherwise the default skin.
// Without settings it answers with the path now in use, so the callers still get a path to try.
std::string CAudioPluginSkinGUI::GetGlobalSkinFile() const
{
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    if (!settings)
        return GetSkinFile();
    char* text = nullptr;
    settings->GetSkinFile(text);
    std::string path = TakeString(text);
    return System::FileExists(path.c_str()) ? path : GetDefaultSkinFile();
}

// Unlike GetGlobalSkinFile this does not check that the file exists. Without settings it too
// returns the current path, which makes the last fall-back in LoadSkinWithFallbacks name a file
// that has already been tried.
std::string CAudioPluginSkinGUI::GetDefaultSkinFile() const
{
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    if (!settings)
        return GetSkinFile();
    char* text = nullptr;
    settings->GetDefaultSkinFile(text);
    return TakeString(text);
}

// Returns a copy made while the lock is held. A pointer into m_skinFilePath could be invalidated
// by another thread that sets a new path just after the lock is released.
std::string CAudioPluginSkinGUI::GetSkinFile() const
{
    std::lock_guard<std::mutex> guard(m_skinFileLock);
    return m_skinFilePath.GetString();
}

// The mutex is not recursive, so this must not be called with m_skinFileLock already held.
// SetSkinFilePath writes the member directly for that reason.
void CAudioPluginSkinGUI::SetSkinFile(const char* path)
{
    std::lock_guard<std::mutex> guard(m_skinFileLock);
    m_skinFilePath.Set(path);
}

// The getter behind "gui.skin_file" has to return a plain pointer, which a temporary string could
// not back. The text is kept in m_shownSkinFilePath and replaced only when the path has changed,
// so the pointer survives repeated reads of the same path.
const char* CAudioPluginSkinGUI::GetSkinFilePath() const
{
    const std::string path = GetSkinFile();
    if (m_shownSkinFilePath != path.c_str())
        m_shownSkinFilePath.Set(path.c_str());
    return m_shownSkinFilePath.GetString();
}

// Switches both the path and the flag to the global skin, but loads nothing. The argument is
// complete before SetSkinFile takes the lock, which matters because GetGlobalSkinFile may need the
// same lock through GetSkinFile.
void CAudioPluginSkinGUI::TakeGlobalSkin()
{
    SetSkinFile(GetGlobalSkinFile().c_str());
    m_useGlobalSkin = true;
}

// Makes the loaded skin the stored global one, but only while the global skin is in use; a
// preset's own skin leaves the settings alone. The comparison is with the resolved path: if the
// stored file is gone and the default was loaded in its place, both sides name the default and
// nothing is written.
void CAudioPluginSkinGUI::StoreGlobalSkin()
{
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    const std::string path = GetSkinFile();
    if (!settings || !m_useGlobalSkin || GetGlobalSkinFile() == path)
        return;
    settings->SetSkinFile(path.c_str());
    settings->Save();
}

// Tries in turn the current path, a file chosen by the user, the global skin and the default skin,
// and stops at the first that loads. On success m_skinFilePath names the loaded skin and
// m_useGlobalSkin tells whether it counts as the global one, so callers that care must look at the
// flag again afterwards.
bool CAudioPluginSkinGUI::LoadSkinWithFallbacks()
{
    // Only a regular file: the path may come from a preset or a project, and a
    // FIFO or a device would block the skin reader on the GUI thread.
    const std::string path = GetSkinFile();
    // With m_useGlobalSkin set the path is looked up afresh, so a global skin changed in the
    // settings is picked up here. A preset whose own file is missing is switched to the global
    // skin, flag included, without a message.
    if (path.empty() || m_useGlobalSkin || !IsRegularFile(path.c_str()))
        TakeGlobalSkin();
    // Each skin is tried once: a second try of a file that failed would fail
    // the same way and report the same messages again.
    std::vector<std::string> failed;
    // Works on whatever path is current when it is called, so the fall-backs below just set a path
    // and call it again. Files tried inside ChooseSkinFile go straight to LoadSkin and are not
    // recorded in the list.
    auto loadUntried = [&]() {
        const std::string file = GetSkinFile();
        if (std::find(failed.begin(), failed.end(), file) != failed.end())
            return false;
        if (LoadSkin(m_parent))
            return true;
        failed.push_back(file);
        return false;
    };
    if (loadUntried())
    {
        StoreGlobalSkin();
        return true;
    }
    GUI::ShowErrorMessageBox(nullptr, "Could not load skin. Please choose a valid skin file or cancel to load default.",
                             "Error");
    // ChooseSkinFile leaves m_useGlobalSkin as it is. With the global skin in use, StoreGlobalSkin
    // then saves the chosen file as the new global skin; with a preset's own skin it does nothing.
    if (ChooseSkinFile())
    {
        StoreGlobalSkin();
        return true;
    }
    // If the flag is set, the global skin was already the first try and is not repeated. Otherwise
    // the preset's skin failed, and the global one comes before the default.
    if (!m_useGlobalSkin)
    {
        TakeGlobalSkin();
        if (loadUntried())
        {
            StoreGlobalSkin();
            return true;
        }
    }
    // The flag is set on every way to this point, so a default that loads is stored as the global
    // skin by the call at the end. This replaces a global skin whose file exists but does not
    // load, which would otherwise bring up the error again at the next start.
    SetSkinFile(GetDefaultSkinFile().c_str());
    // Also fails without a load if the default is a file already in the list, for example when the
    // global skin was the default all along.
    if (!loadUntried())
    {
        // The load report before this box names the file and why: a broken
        // skin is not mended by reinstalling.
        GUI::ShowErrorMessageBox(nullptr, kDefaultSkinFailed, "Error");
        return false;
    }
    StoreGlobalSkin();
    return true;
}

// Asks until a chosen file loads or the user cancels. Each choice is stored before it is tried, so
// after a failure and a cancel the current path names the failed file; ChoosePresetSkin compares
// paths to detect this. The caller decides what the choice means for the global flag and the
// settings.
bool CAudioPluginSkinGUI::ChooseSkinFile()
{
    const std::string start = GetSkinFile();
    for (;;)
    {
        GUI::Dialogs::CFileOpenDialog dialog;
        dialog.SetTitle(m_useGlobalSkin ? "Choose global skin" : "Choose skin for current preset");
        dialog.SetFileFilter("Skin Files (*.xml)", "*.xml");
        // The dialog opens at the file that was current on entry, in later rounds too, and not at
        // the choice that has just failed.
        if (!start.empty() && System::FileExists(start.c_str()))
            dialog.SetInitialPath(start.c_str());
        char* chosen = nullptr;
        if (!dialog.SelectFile(&m_skinWidget, &chosen))
        {
            // The buffer is freed on the cancel path as well; delete[] accepts the null that is
            // left if nothing was chosen.
            delete[] chosen;
            return false;
        }
        // The path has to be stored before the buffer holding it is freed on the next line.
        SetSkinFile(chosen);
        delete[] chosen;
        if (LoadSkin(m_parent))
            return true;
        GUI::ShowErrorMessageBox(nullptr, "Could not load skin. Please choose a valid skin file or cancel.", "Error");
    }
}

// Loads the current skin file at the current zoom and makes sure that its window exists. The file
// is read in two passes: the first finds out which objects the skin asks for, the second builds it
// from the objects published in between. The result is true only if the widget has been created,
// so a loaded skin with neither a window nor a parent counts as a failure.
bool CAudioPluginSkinGUI::LoadSkin(id parent)
{
    // Cleared for the whole load and set again before RaisePendingSizeChange, so that this call
    // already sees the load as finished.
    m_notLoading = false;
    bool result = false;
    // A restore on a host thread may replace the path while the skin loads.
    const std::string file = GetSkinFile();
    const char* path = file.c_str();
    const double zoom = GetLoadZoom();
    // A skin already loaded from the same path at the same zoom is kept, which makes repeated
    // calls cheap. An edited file has the same path and zoom, hence m_forceReload.
    bool loaded = !m_forceReload && m_skinWidget.IsSkinLoaded(path, zoom);
    if (!loaded)
    {
        m_forceReload = false;
        // The skin goes first and the published actions after it, since objects in the skin's
        // model refer to those actions by plain pointer or reference. The opposite order would
        // leave them dangling during the unload.
        m_skinWidget.UnloadSkin();
        m_publishedObjects.clear();
        // The variables have to be in the factory before the first pass, which reads the file with
        // them.
        ApplyModelDefines();
        const AppEngine::ISkinModelExposure* required = m_skinWidget.PreParseSkinFile(path);
        if (required)
        {
            PublishObjects(required);
            // A reload finds the widget's view in place and takes the scale of that view's parent.
            // On first creation there is no view yet and the parent passed in is used; without
            // either, the scale is 1.0.
            id view = m_skinWidget.GetNativeHandle();
            id window = view ? GUI::GetNativeParentView(view) : parent;
            m_skinWidget.SetBackingScaleFactor(window ? GUI::GetNativeScaleFactor(window) : 1.0);
            loaded = m_skinWidget.LoadSkinFile(path, zoom);
        }
        // A failed declaration pass has reported itself.
    }
    // A widget that already has its window keeps it across a reload. Creation is tried only with a
    // parent to put it in.
    if (loaded)
        result = m_skinWidget.IsCreated() || (parent && m_skinWidget.CreateInNativeView(parent));
    m_notLoading = true;
    RaisePendingSizeChange();
    return result;
}

// The plug-in's defines are set first and the GUI's own m_variables second, so for a name present
// in both, the value from m_variables is the one set last.
void CAudioPluginSkinGUI::ApplyModelDefines()
{
    AppEngine::CSkinModelFactory& factory = m_skinWidget.GetFactory().GetElementsHandler().GetModelFactory();
    Containers::CNamedAttributes defines;
    SetPluginModelDefines(m_connections, defines);
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(defines.CreateNamesIterator());
    if (names)
        for (names->First(); !names->IsEnd(); names->Next())
            factory.SetVariable(names->GetValue(), defines.GetValue(names->GetValue()));
    for (const auto& [name, value] : m_variables)
        factory.SetVariable(name.c_str(), value.c_str());
}

// Fills the skin's model between the two passes of LoadSkin. Actions are first collected under
// their ids and then added in one loop, so that each gets the same treatment, including its
// companion parameter. The ids are names that skin files use; changing one breaks the skins that
// ask for it.
void CAudioPluginSkinGUI::PublishObjects(const AppEngine::ISkinModelExposure* required)
{
    AppEngine::ISkinModel& model = m_skinWidget.GetSkinData().GetSkinModel();
    const bool presets = GetPresetsManager() != nullptr;
    std::vector<std::pair<std::string, DataModel::Objects::IConstAction*>> actions;
    // A null action is left out quietly, so a member that was not created, such as an absent undo
    // action, needs no test at the calls below.
    auto add = [&](const char* id, DataModel::Objects::IConstAction* action) {
        if (action && Required(required, id))
            actions.emplace_back(id, action);
    };
    add("OpenMenu", m_actions[kOpenMenuAction].get());
    add("OpenPresetsMenu", m_actions[kPresetsAction].get());
    add("DisplayAbout", m_actions[kAboutAction].get());
    add("OpenManual", m_actions[kUserManualAction].get());
    add("OpenWebsite", m_actions[kCheckForUpdatesAction].get());
    add("OpenPresetSettings", m_actions[kPresetSettingsAction].get());
    add("OpenGlobalSettings", m_actions[kGlobalSettingsAction].get());
    add("Undo", m_undoAction.get());
    add("Redo", m_redoAction.get());
    // These actions work on the current preset and are offered only with a presets manager, like
    // the "current_preset" values in PublishValues.
    if (presets)
    {
        add("LoadPreset", m_actions[kLoadAction].get());
        add("SavePreset", m_actions[kSaveAsAction].get());
        add("SaveCurrentPreset", m_actions[kSaveAction].get());
        add("RevertCurrentPreset", m_actions[kRevertAction].get());
        add("SaveAsDefaultPreset", m_actions[kSaveAsUserDefaultAction].get());
        add("NextPreset", m_actions[kNextPresetAction].get());
        add("PreviousPreset", m_actions[kPreviousPresetAction].get());
    }
    add("ResetPresetMIDISettings", m_actions[kUseGlobalControlSettingsAction].get());
    add("SavePresetMIDISettingsAsGlobal", m_actions[kSaveAsGlobalControlSettingsAction].get());
    // The set-up menus and the skin reload need a MIDI controller.
    if (m_connections.GetMIDIController() && m_ccMessageProxy)
    {
        AddSetupActions(required, actions);
        add("gui.Reload", m_actions[kReloadSkinAction].get());
    }

    ExposePluginDspObjects(m_connections, model, required, &m_skinRefreshCommand, &m_changeCountCommand,
                           &m_inputCCEdited, &m_outputCCEdited, m_timerProxyFlag);
    for (const auto& [id, action] : actions)
    {
        model.AddAction(id.c_str(), action, required, 0);
        // The action "Undo", for example, comes with the parameter "Undo.enabled", which a skin
        // can use to show the state. It is created only if asked for, as it listens to the
        // action's event.
        const std::string enabledId = id + ".enabled";
        if (Required(required, enabledId.c_str()))
            model.AddConstParam(enabledId.c_str(), static_cast<ConstParamPlain*>(new CEnabledParam(*action)),
                                required, 1);
    }
    PublishValues(model, required);
    // The plug-in's own models come after the built-in objects. Those that are null are skipped.
    if (IAudioPluginModel* pluginModel = m_connections.GetPluginModel())
        for (AppEngine::ISkinModel* source :
             {pluginModel->GetModel(), pluginModel->GetSharedModel(), pluginModel->GetGlobalModel()})
            if (source)
                AppEngine::ExposeObjectsWithMTProxies(model, *source, required);
}

// Adds the actions that open the MIDI set-up menus. The caller must have checked that the MIDI
// controller and m_ccMessageProxy exist, because both are dereferenced here without a test.
void CAudioPluginSkinGUI::AddSetupActions(const AppEngine::ISkinModelExposure* required,
                                          std::vector<std::pair<std::string, DataModel::Objects::IConstAction*>>& actions)
{
    using DataModel::Objects::CAction;
    IMIDIController& controller = *m_connections.GetMIDIController();
    Core::ICapture& capture = m_skinWidget.GetSkinData();
    // The list gets a plain pointer while m_publishedObjects keeps the action alive until the next
    // unload. Moving the unique_ptr does not move the action, so the returned reference stays
    // good. Pass owned as true for a command made with new, and false for one that is a member of
    // the GUI.
    auto publish = [&](const std::string& id, Core::ICommand* command, bool owned) -> CAction& {
        auto action = std::make_unique<CAction>(command, owned);
        CAction& published = *action;
        actions.emplace_back(id, action.get());
        m_publishedObjects.push_back(std::move(action));
        return published;
    };
    // The commands exist only for a skin that asks for them: each holds
    // listeners on its setting.
    auto wanted = [&](const std::string& id) { return Required(required, id.c_str()); };

    struct SList
    {
        const char* prefix;
        Containers::IVector<IMIDICCSetting>& settings;
        Core::TIValue<bool>* useGlobal;
        bool output;
        Core::ICommand* allControls;
    };
    // Inputs and outputs differ only in the data of these two rows, so one loop below serves both.
    const SList lists[] = {
        {"Show_dsp.input", controller.GetInputCCSettings(), m_connections.GetMIDIInputDefault(), false,
         &m_openInputSettings},
        {"Show_dsp.output", controller.GetOutputCCSettings(), m_connections.GetMIDIOutputDefault(), true,
         &m_openOutputSettings},
    };
    for (const SList& list : lists)
    {
        for (int i = 0; i < list.settings.GetCount(); ++i)
        {
            // The index follows the prefix directly: the fourth input has i = 3 and the id
            // "Show_dsp.input3_ControlSetup".
            const std::string id = list.prefix + std::to_string(i) + "_ControlSetup";
            if (!wanted(id))
                continue;
            // A setting without its parameter has nothing to name its window.
            const IConstParamInfo* info = nullptr;
            if (!list.output)
            {
                // Settings and parameters are matched by index, but their counts may differ. With
                // 8 settings and 6 parameters, settings 6 and 7 find no info and are skipped.
                if (IInputParams* params = m_connections.GetInputParams(); params && i < params->GetCount())
                    info = &params->GetItem(i).GetInfo();
            }
            else if (const IOutputParams* params = m_connections.GetOutputParams(); params && i < params->GetCount())
                info = &params->GetItem(i).GetInfo();
            if (!info)
                continue;
            publish(id,
                    new CMIDIAutomSetupMenuCommand(m_skinWidget, list.settings.GetItem(i), *m_ccMessageProxy, *info,
                                                   capture, list.useGlobal, list.output, &m_skinRefreshCommand,
                                                   list.allControls, true),
                    true);
        }
    }
    if (wanted("Show_AllControls_Setup"))
    {
        // The command is a member that the lists above share, so the action must not delete it.
        publish("Show_AllControls_Setup", &m_openInputSettings, false)
            .GetWritableInfo()
            .SetName("Control Settings Window...");
    }

    struct STrigger
    {
        const char* id;
        IMIDIActionTriggerSetting* trigger;
        const char* name;
        Core::INotify* change;
    };
    // Without an engine control there is no transport. Its entries in the two tables below then
    // hold null and are passed over.
    ITransportControl* transport =
        m_connections.GetEngineControl() ? m_connections.GetEngineControl()->GetTransportControl() : nullptr;
    const STrigger triggers[] = {
        {"Show_NextPreset_ControlSetup", &controller.GetNextPresetSetting(), "Next Preset", &m_skinRefreshCommand},
        {"Show_PreviousPreset_ControlSetup", &controller.GetPreviousPresetSetting(), "Previous Preset",
         &m_skinRefreshCommand},
        {"Show_TapTempo_ControlSetup", transport ? transport->GetTapTempoTrigger() : nullptr, "Tap Tempo", nullptr},
        {"Show_dsp.transport.Rewind_ControlSetup", transport ? transport->GetRewindTrigger() : nullptr, "Rewind",
         nullptr},
    };
    // The pointer is tested before the command is built, since the command takes the trigger by
    // reference.
    for (const STrigger& entry : triggers)
        if (entry.trigger && wanted(entry.id))
            publish(entry.id,
                    new CMIDITriggerSetupMenuCommand(m_skinWidget, *entry.trigger, *m_ccMessageProxy, entry.name,
                                                     capture, entry.change),
                    true);

    const struct
    {
        const char* id;
        IMIDICCSetting* setting;
        bool recording;
    } switches[] = {
        {"Show_dsp.transport.playing_ControlSetup", transport ? transport->GetPlayingCCSetting() : nullptr, false},
        {"Show_dsp.transport.recording_ControlSetup", transport ? transport->GetRecordingCCSetting() : nullptr, true},
    };
    // These switches belong to no input or output list, so the pointers for the global default,
    // the refresh command and the window of all controls are null.
    for (const auto& entry : switches)
        if (entry.setting && wanted(entry.id))
            publish(entry.id,
                    new CMIDIAutomSetupMenuCommand(m_skinWidget, *entry.setting, *m_ccMessageProxy,
                                                   TransportSwitchInfo(entry.recording), capture, nullptr, false,
                                                   nullptr, nullptr, false),
                    true);
}

// Publishes values as wrappers around this class's getters and setters: a read calls the getter, a
// write the setter. A wrapper is built only if the skin asks for its id. The preset values need a
// presets manager; zoom and skin file are offered without one.
void CAudioPluginSkinGUI::PublishValues(AppEngine::ISkinModel& model, const AppEngine::ISkinModelExposure* required)
{
    if (GetPresetsManager())
    {
        if (Required(required, "current_preset.name"))
        {
            auto* name = new CConstStringWrapper(this, &G::GetPresetName, &m_presetNameChangedEvent);
            name->GetWritableInfo() = CStringInfo("Preset Name", nullptr, "No Name");
            model.AddConstString("current_preset.name", static_cast<ConstStringPlain*>(name), required, 1);
        }
        if (Required(required, "current_preset.absolute_path"))
        {
            // Both path strings are backed by the same event, so a new preset path updates the
            // absolute and the relative form together.
            auto* path = new CStringWrapper(this, &G::GetPresetPath, &G::SetPresetPath, &m_presetPathChangedEvent);
            path->GetWritableInfo() = CStringInfo("Preset Path", nullptr, "");
            model.AddString("current_preset.absolute_path", static_cast<StringPlain*>(path), required, 1);
        }
        if (Required(required, "current_preset.path"))
        {
            auto* path = new CStringWrapper(this, &G::GetPresetRelativePath, &G::SetPresetRelativePath,
                                            &m_presetPathChangedEvent);
            path->GetWritableInfo() = CStringInfo("Preset Path", nullptr, "");
            model.AddString("current_preset.path", static_cast<StringPlain*>(path), required, 1);
        }
        if (Required(required, "current_preset.modified"))
        {
            auto* modified = new CConstParamWrapper(this, &G::GetPresetModifiedValue, &m_presetModifiedEvent);
            modified->GetWritableInfo() =
                CParamInfo(DataModel::Objects::kParamTypeBoolean, "Preset Modified", nullptr, nullptr, nullptr, 0.0,
                           1.0, 0.0);
            model.AddConstParam("current_preset.modified", static_cast<ConstParamPlain*>(modified), required, 1);
        }
    }
    if (Required(required, "gui.zoom"))
    {
        // Writing this parameter reaches SetZoomPercent, which reloads the very skin the write may
        // come from. That is why the reload is posted and not run on the spot.
        auto* zoom = new CParamWrapper(this, &G::GetZoomPercent, &G::SetZoomPercent);
        zoom->GetWritableInfo() =
            CParamInfo(DataModel::Objects::kParamTypeContinuous, "Zoom", "%", nullptr,
                       new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"), kMinZoomPercent,
                       kMaxZoomPercent, 100.0);
        model.AddParam("gui.zoom", static_cast<ParamPlain*>(zoom), required, 1);
    }
    if (Required(required, "gui.skin_file"))
    {
        auto* skinFile = new CStringWrapper(this, &G::GetSkinFilePath, &G::SetSkinFilePath);
        // The default of this string is the global skin as it resolves at the time of the load.
        skinFile->GetWritableInfo() = CStringInfo("Skin File", nullptr, GetGlobalSkinFile().c_str());
        model.AddString("gui.skin_file", static_cast<StringPlain*>(skinFile), required, 1);
    }
}

// Posts one reload for later and ignores further requests until it runs, so a zoom and a path
// change in the same step cost a single load. Running it at once would unload the skin while its
// own code may still be calling the setter.
void CAudioPluginSkinGUI::ScheduleReload()
{
    if (m_reloadPending)
        return;
    // The flag takes the result of InvokeAsync: if the post is refused, it stays false and the
    // next request can try again.
    m_reloadPending = m_skinWidget.GetThreadInvoker().InvokeAsync(
        new CPost(*this, &CAudioPluginSkinGUI::RunScheduledReload), true);
}

void CAudioPluginSkinGUI::RunScheduledReload()
{
    if (!m_reloadPending)
        return;
    // Cleared before the load, so that a change requested while the skin loads can post another
    // reload.
    m_reloadPending = false;
    LoadSkinWithFallbacks();
}

void CAudioPluginSkinGUI::ForceReload()
{
    // Set even if a reload is already pending, which then picks it up. Without it LoadSkin would
    // keep a skin whose path and zoom are unchanged, although its file was edited.
    m_forceReload = true;
    ScheduleReload();
}

void CAudioPluginSkinGUI::SetZoomPercent(double percent)
{
    // Skins and scripts may write anything; NaN would never equal the factor
    // and would load a skin at no scale at all.
    if (!std::isfinite(percent))
        return;
    // A percent of 250 becomes 200 and the factor 2.0; 50 becomes 70 and 0.7. The comparison uses
    // the clamped factor, so writing 250 while the zoom is already at 2.0 reloads nothing.
    const double factor = std::clamp(percent, kMinZoomPercent, kMaxZoomPercent) * 0.01;
    if (factor == m_zoomFactor)
        return;
    m_zoomFactor = factor;
    ScheduleReload();
    ScheduleSnapshot();
}

void CAudioPluginSkinGUI::SetSkinFilePath(const char* path)
{
    {
        // Comparison and write share one lock, so no other thread can change the path between
        // them. The block ends before the reload is scheduled because the reload reads the path
        // through GetSkinFile, which takes the same mutex.
        std::lock_guard<std::mutex> guard(m_skinFileLock);
        if (m_skinFilePath == (path ? path : ""))
            return;
        m_skinFilePath.Set(path);
    }
    ScheduleReload();
    ScheduleSnapshot();
}

} // namespace Orrin::Audio::Plugin

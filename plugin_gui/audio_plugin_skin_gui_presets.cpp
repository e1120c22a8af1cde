// The preset commands of the skin GUI: loading and saving through dialogs,
// reverting, the user default, and copying presets through the clipboard.
#include "plugin_gui/audio_plugin_skin_gui.h"

#include <memory>
#include <string>

#include "audio/dsp/filter_product_info.h"
#include "audio/plugin/audio_plugin_data_path.h"
#include "audio/plugin/presets_manager.h"
#include "core/system/message_box.h"
#include "gui/macos/clipboard.h"
#include "gui/macos/dialogs/file_dialog.h"
#include "skin/object_clipboard.h"

namespace Orrin::Audio::Plugin {
namespace {

// The open and save dialogs share this filter, so both list the same files.
constexpr const char* kPresetFilter = "Presets Files (*.preset)";
constexpr const char* kPresetPattern = "*.preset";
constexpr const char* kLoadErrorTitle = "Load Preset Error";
constexpr const char* kSaveErrorTitle = "Save Preset Error";
constexpr const char* kSaveError = "Could not save preset file.";

// Takes over the buffer that SelectFile handed out: the text is copied into a string and the
// buffer freed with delete[], so the caller must neither use nor free the pointer afterwards. A
// null pointer gives an empty path.
std::string TakeChosen(char* chosen)
{
    std::string path(chosen ? chosen : "");
    delete[] chosen;
    return path;
}

} // namespace

std::string CAudioPluginSkinGUI::GetPresetDialogPath(const char* fileName) const
{
    // A saveable path wins over the presets folder, and fileName is then ignored.
    if (!m_saveablePresetPath.IsEmpty())
        return m_saveablePresetPath.GetString();
    const IAudioPluginDataPath* paths = m_connections.GetFilePaths();
    const char* folder = paths ? paths->GetUserPresetsFolder() : nullptr;
    if (!folder)
        return std::string();
    // The slash is added only where it is missing: "/Data/Presets" with "Lead" gives
    // "/Data/Presets/Lead", and "/Data/Presets/" gives the same. An empty folder gets no slash,
    // which would otherwise turn the name into a path at the root.
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + (fileName ? fileName : "");
}

void CAudioPluginSkinGUI::LoadPresetFromDialog()
{
    IPresetsManager* manager = GetPresetsManager();
    if (!manager)
        return;
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetTitle("Load Preset");
    if (m_connections.GetFilePaths())
        dialog.SetInitialPath(GetPresetDialogPath("Preset File").c_str());
    dialog.SetFileFilter(kPresetFilter, kPresetPattern);
    char* chosen = nullptr;
    if (!dialog.SelectFile(&m_skinWidget, &chosen))
    {
        // The pointer may still be null here, which delete[] accepts.
        delete[] chosen;
        return;
    }
    const std::string path = TakeChosen(chosen);
    // The lambda borrows the local path by reference, so it has to run before this method returns.
    // Its result decides whether the error box is shown.
    if (!LoadPresetBracketed([manager, &path] { return manager->LoadPresetFile(path.c_str(), nullptr); }))
        GUI::ShowErrorMessageBox(nullptr, "Could not load preset file. Invalid preset file.", kLoadErrorTitle);
}

// Serves all three save commands: a path saves to that file, null saves the user default. If a
// modified preset fails to save, its flag goes from true to false and back to true, and the user
// is told.
bool CAudioPluginSkinGUI::SaveUnmodified(const char* path)
{
    // The flag is saved with the preset, so it is cleared before the save;
    // a failed save leaves the preset as modified as it was.
    const bool wasModified = m_presetModified;
    SetPresetModified(false);
    IPresetsManager* manager = GetPresetsManager();
    // Without a manager the expression stops at false and takes the same failure path as a failed
    // write.
    const bool saved = manager && (path ? manager->SavePresetFile(path, nullptr) : manager->SaveDefaultPreset());
    if (!saved)
    {
        SetPresetModified(wasModified);
        GUI::ShowErrorMessageBox(nullptr, kSaveError, kSaveErrorTitle);
    }
    return saved;
}

void CAudioPluginSkinGUI::SavePresetAs()
{
    if (!GetPresetsManager())
        return;
    GUI::Dialogs::CFileSaveDialog dialog;
    dialog.SetTitle("Save Preset As");
    if (m_connections.GetFilePaths())
        dialog.SetInitialPath(GetPresetDialogPath(m_presetName.GetString()).c_str());
    dialog.SetFileFilter(kPresetFilter, kPresetPattern);
    dialog.SetDefaultExtension("preset");
    char* chosen = nullptr;
    if (!dialog.SelectFile(&m_skinWidget, &chosen))
    {
        delete[] chosen;
        return;
    }
    // The temporary string lives until the end of the full statement, so the pointer stays valid
    // for the whole save.
    SaveUnmodified(TakeChosen(chosen).c_str());
    ScheduleSnapshot();
}

void CAudioPluginSkinGUI::SavePreset()
{
    if (!GetPresetsManager() || m_saveablePresetPath.IsEmpty())
        return;
    // Copied so that the pointer passed on stays valid even if the member is replaced during the
    // save.
    const std::string path = m_saveablePresetPath.GetString();
    SaveUnmodified(path.c_str());
}

// Reloads the preset from m_presetFilePath, which is a separate member from the saveable path that
// SavePreset writes to. The loading flag and the capture are opened before the load and closed on
// the one way out, so a failed load also ends them.
void CAudioPluginSkinGUI::RevertPreset()
{
    IPresetsManager* manager = GetPresetsManager();
    if (!manager || m_presetFilePath.IsEmpty())
        return;
    const std::string path = m_presetFilePath.GetString();
    const bool wasModified = m_presetModified;
    SetPresetModified(false);
    m_presetLoading = true;
    AppEngine::CGUISkinData& skinData = m_skinWidget.GetSkinData();
    skinData.BeginCapture();
    if (!manager->LoadPresetFile(path.c_str(), nullptr))
    {
        SetPresetModified(wasModified);
        GUI::ShowErrorMessageBox(nullptr, "Could not load preset file.", kLoadErrorTitle);
    }
    // Taken on success and failure alike, while the loading flag is still set and the capture
    // still open.
    m_presetChangeCount = m_skinWidget.GetRefreshCount();
    skinData.EndCapture();
    m_presetLoading = false;
}

void CAudioPluginSkinGUI::SaveAsUserDefault()
{
    if (!GetPresetsManager())
        return;
    // Null selects SaveDefaultPreset instead of a file.
    SaveUnmodified(nullptr);
    ScheduleSnapshot();
}

void CAudioPluginSkinGUI::ClearUserDefault()
{
    if (IPresetsManager* manager = GetPresetsManager())
        manager->DeleteDefaultPreset();
}

// Builds the type name that copying, pasting and the paste check must agree on. With data paths
// and the identifier "abc" it is "Preset_abc"; without data paths, manufacturer "M" and short name
// "P" give "Preset_M_P_"; with neither source it stays "Preset_". The product is not consulted
// when data paths exist, even if their identifier is null.
void CAudioPluginSkinGUI::GetPresetClipboardType(Core::CCharString& type) const
{
    std::string text = "Preset_";
    if (const IAudioPluginDataPath* paths = m_connections.GetFilePaths())
        text += paths->GetIdentifier() ? paths->GetIdentifier() : "";
    else if (const DSP::IConstFilterProductInfo* product = m_connections.GetProductInfo())
    {
        text += product->GetManufacturer() ? product->GetManufacturer() : "";
        text += "_";
        text += product->GetShortName() ? product->GetShortName() : "";
        text += "_";
    }
    type.Set(text.c_str());
}

void CAudioPluginSkinGUI::CopyPreset()
{
    Serialization::ISerializable* state = m_connections.GetPluginState();
    if (!state)
        return;
    Core::CCharString type;
    GetPresetClipboardType(type);
    Serialization::CObjectClipboard clipboard(&System::CClipboard::GetInstance());
    // The clipboard is emptied first, and if that fails the copy is not attempted.
    if (!clipboard.Clear() || !clipboard.CopyObject(*state, nullptr, type.GetString()))
        GUI::ShowErrorMessageBox(nullptr, "Failed to copy preset to clipboard.", "Copy Preset Error");
}

void CAudioPluginSkinGUI::PastePreset()
{
    Serialization::ISerializable* state = m_connections.GetPluginState();
    if (!state)
        return;
    Core::CCharString type;
    GetPresetClipboardType(type);
    const Serialization::CObjectClipboard clipboard(&System::CClipboard::GetInstance());
    // The object is read straight into the live plug-in state, with no intermediate copy.
    if (!clipboard.PasteObject(*state, nullptr, type.GetString()))
        GUI::ShowErrorMessageBox(nullptr, "Could not paste preset from clipboard.", "Paste Preset Error");
    ScheduleSnapshot();
}

bool CAudioPluginSkinGUI::CanPastePreset() const
{
    if (!m_connections.GetPluginState())
        return false;
    Core::CCharString type;
    GetPresetClipboardType(type);
    const Serialization::CObjectClipboard clipboard(&System::CClipboard::GetInstance());
    // Looks for the same type name that CopyPreset writes, without touching the plug-in state.
    return clipboard.HasObject(nullptr, type.GetString());
}

} // namespace Orrin::Audio::Plugin

// The main menu of the plug-in skin GUI: the Presets menu, the skin of the
// current preset (from the skin folders or from a file, or the global one),
// undo, the settings windows, help and About.
#include "plugin_gui/audio_plugin_skin_gui.h"

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "audio/plugin/audio_plugin_data_path.h"
#include "audio/plugin/audio_plugin_default_settings.h"
#include "core/command.h"
#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/serialization/history_manager.h"
#include "core/system/directory_walker.h"
#include "core/system/message_box.h"
#include "core/system/open_file.h"
#include "gui/input_state.h"
#include "gui/macos/menu.h"
#include "gui/macos/popup_menu.h"
#include "plugin_gui/dialogs/skin_about_dialog.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::Objects::CAction;

// The manufacturer whose products offer "Check for Updates".
constexpr const char* kUpdatesManufacturer = "Quenlo Audio";

// Wraps a function in a named action. The action owns the command made here, so freeing the action
// frees both.
std::unique_ptr<CAction> MakeAction(const char* label, std::function<void()> run)
{
    auto action = std::make_unique<CAction>(new Core::CFunctionCommand(std::move(run)), true);
    action->GetWritableInfo().SetName(label);
    return action;
}

// Null and empty paths count as missing, so callers can pass on what a path getter returns.
bool Exists(const char* path)
{
    return path && *path && System::FileExists(path);
}

// The file name without its extension, its first letter in upper case.
std::string DisplayName(const char* fileName)
{
    std::string name(fileName);
    // The last dot counts: "dark.blue.xml" becomes "Dark.blue". A dot in first place is kept, so a
    // name like ".xml" does not turn into an empty label.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which bytes above 127 are where char is signed.
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// The comparison is case-sensitive: "a.xml" passes, "a.XML" does not. The length must exceed 4, so
// a file called just ".xml" is no skin; this also keeps the subtraction below from running past
// the start.
bool HasSkinExtension(const char* fileName)
{
    const size_t length = std::char_traits<char>::length(fileName);
    return length > 4 && std::string(fileName + length - 4) == ".xml";
}

// Adds a slash only if the folder does not end in one. An empty folder gives the bare name, not a
// path from the root.
std::string Join(const char* folder, const char* name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

} // namespace

// Builds the menu anew each time it is opened, so that check marks, enabled states and the skins
// found on disk are current. Optional sections add their own separator, which avoids doubled lines
// when a section is left out.
void CAudioPluginSkinGUI::OpenMenu()
{
    // The three skin commands live as long as the menu.
    auto load = MakeAction("Load...", [this] { ChoosePresetSkin(); });
    auto saveAsGlobal = MakeAction("Save As Global Skin", [this] { SaveAsGlobalSkin(); });
    auto useGlobal = MakeAction("Use Global Skin", [this] { UseGlobalSkin(); });
    // With the global skin in use there is nothing to switch back to and no preset skin to save,
    // so both commands are greyed; "Load..." stays available.
    useGlobal->SetEnabled(!m_useGlobalSkin);
    saveAsGlobal->SetEnabled(!m_useGlobalSkin);

    // Declared after the three actions, so it is destroyed before them. They are added with false,
    // which leaves them with their unique_ptrs.
    GUI::CPopupMenu menu;
    // Read before the submenus are filled: scanning the skin folders may take a while, and the
    // menu should open where the pointer was at the click.
    const Core::C2DPoint position = GUI::GetMousePosition();
    if (GetPresetsManager())
    {
        // Submenus are made with new and handed over with true, so the menu frees them.
        auto* presets = new GUI::CMenu("Presets");
        FillPresetsMenu(*presets);
        menu.AddSubMenu(presets, true);
        menu.AddSeparator();
    }
    if (m_connections.GetOptions().skinOptionsEnabled)
    {
        auto* presetSkin = new GUI::CMenu("Preset Skin");
        FillPresetSkinMenu(*presetSkin, useGlobal.get(), load.get(), saveAsGlobal.get());
        menu.AddSubMenu(presetSkin, true);
        menu.AddSeparator();
    }
    if (m_undoAction || m_redoAction)
    {
        if (m_undoAction)
            menu.AddAction(m_undoAction.get(), false, nullptr);
        if (m_redoAction)
            menu.AddAction(m_redoAction.get(), false, nullptr);
        menu.AddSeparator();
    }
    menu.AddAction(m_actions[kPresetSettingsAction].get(), false, nullptr);
    menu.AddAction(m_actions[kGlobalSettingsAction].get(), false, nullptr);
    menu.AddSeparator();
    const IAudioPluginDataPath* paths = m_connections.GetFilePaths();
    if (paths && Exists(paths->GetManualFilePath()))
        menu.AddAction(m_actions[kUserManualAction].get(), false, nullptr);
    const DSP::IConstFilterProductInfo* product = m_connections.GetProductInfo();
    // The null test has to come first, since building a std::string from a null pointer is
    // undefined.
    if (product && product->GetManufacturer() && std::string(product->GetManufacturer()) == kUpdatesManufacturer)
    {
        menu.AddAction(m_actions[kCheckForUpdatesAction].get(), false, nullptr);
        menu.AddSeparator();
    }
    if (paths && Exists(paths->GetLegalFolder()))
        menu.AddAction(m_actions[kLegalInformationAction].get(), false, nullptr);
    menu.AddAction(m_actions[kAboutAction].get(), false, nullptr);
    menu.ShowForWidget(m_skinWidget, position);
}

// Lists the factory skins, then the user's, then the commands. The three actions still belong to
// OpenMenu, hence the false in each AddAction.
void CAudioPluginSkinGUI::FillPresetSkinMenu(GUI::IMenu& menu, DataModel::Objects::IConstAction* useGlobal,
                                             DataModel::Objects::IConstAction* load,
                                             DataModel::Objects::IConstAction* saveAsGlobal)
{
    if (const IAudioPluginDataPath* paths = m_connections.GetFilePaths())
    {
        CSkinFolder factory;
        CSkinFolder user;
        // Sub-folders are looked into only for the user's skins. The factory folder is read flat.
        const int found = ScanSkinsFolder(paths->GetFactorySkinsFolder(), factory, false) +
                          ScanSkinsFolder(paths->GetUserSkinsFolder(), user, true);
        if (found > 0)
        {
            // The separator follows a group only if the group added entries, so an empty folder
            // leaves no stray line.
            if (AddSkinFolderToMenu(menu, factory) > 0)
                menu.AddSeparator();
            if (AddSkinFolderToMenu(menu, user) > 0)
                menu.AddSeparator();
        }
    }
    const int useGlobalItem = menu.AddAction(useGlobal, false, nullptr);
    // The check mark goes by the index that AddAction returned, as the number of entries above
    // varies with the skins found.
    menu.SetItemChecked(useGlobalItem, m_useGlobalSkin);
    menu.AddAction(load, false, nullptr);
    menu.AddSeparator();
    menu.AddAction(saveAsGlobal, false, nullptr);
}

// Collects the skins of one folder in name order and returns how many were found, those in
// sub-folders included. A null or empty path gives 0. The recursion passes false for
// scanSubFolders and so ends one level down.
int CAudioPluginSkinGUI::ScanSkinsFolder(const char* path, CSkinFolder& folder, bool scanSubFolders)
{
    if (!path || !*path)
        return 0;
    int count = 0;
    System::CSortedDirectoryWalker walker(path, System::CSortedDirectoryWalker::kByName);
    for (walker.First(); !walker.IsEnd(); walker.Next())
    {
        const char* name = walker.GetValue();
        // Following "." or ".." would scan this folder again or leave it.
        if (!name || std::string(name) == "." || std::string(name) == "..")
            continue;
        const std::string entryPath = Join(path, name);
        if (walker.IsDirectory())
        {
            // Only one level of sub-folders; a folder named like a skin is no
            // skin.
            if (!scanSubFolders)
                continue;
            CSkinFolder sub;
            const int found = ScanSkinsFolder(entryPath.c_str(), sub, false);
            // Two or more skins make a submenu. A single one is listed directly under its folder's
            // name, so "dark/skin.xml" appears as "Dark". A folder without skins does not appear.
            if (found >= 2)
            {
                sub.SetName(DisplayName(name).c_str());
                // The name is set before this assignment because the new sub-folder is assigned
                // from the local one.
                folder.AddSubFolder(nullptr) = sub;
            }
            else if (found == 1)
                folder.AddItem(SkinFile{Core::CCharString(DisplayName(name).c_str()), sub.GetItemVector()[0].path});
            count += found;
        }
        else if (HasSkinExtension(name))
        {
            folder.AddItem(SkinFile{Core::CCharString(DisplayName(name).c_str()), Core::CCharString(entryPath.c_str())});
            ++count;
        }
    }
    return count;
}

// Adds the sub-folders as submenus first and the single skins after them. The result includes the
// entries of the submenus, so callers can tell whether anything was added.
int CAudioPluginSkinGUI::AddSkinFolderToMenu(GUI::IMenu& menu, Containers::IFolder<SkinFile, SkinFile>& folder)
{
    int count = 0;
    Containers::IVector<Containers::IFolder<SkinFile, SkinFile>>& subFolders = folder.GetSubFolders();
    for (int i = 0; i < subFolders.GetCount(); ++i)
    {
        Containers::IFolder<SkinFile, SkinFile>& sub = subFolders.GetItem(i);
        auto* subMenu = new GUI::CMenu(sub.GetName());
        count += AddSkinFolderToMenu(*subMenu, sub);
        menu.AddSubMenu(subMenu, true);
    }
    Containers::IVector<SkinFile>& items = folder.GetItems();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const SkinFile& skin = items.GetItem(i);
        // Copied and captured by value: the folder is a local of FillPresetSkinMenu and is gone by
        // the time the user picks an entry.
        const std::string path = skin.path.GetString();
        // With release and true the action passes to the menu, as nobody else holds a pointer to
        // it.
        menu.AddAction(MakeAction(skin.name.GetString(), [this, path] { LoadPresetSkin(path.c_str()); }).release(),
                       true, nullptr);
        ++count;
    }
    return count;
}

// Gives the current preset a skin of its own. If that file fails and a fall-back loads instead,
// this still counts as a change to the preset; only a complete failure leaves it unmarked.
void CAudioPluginSkinGUI::LoadPresetSkin(const char* path)
{
    SetSkinFile(path);
    // Must be cleared before the load, or LoadSkinWithFallbacks would overwrite the path just set
    // with the global one.
    m_useGlobalSkin = false;
    if (!LoadSkinWithFallbacks())
        return;
    SetPresetModified(true);
    if (Serialization::IHistoryManager* history = m_connections.GetHistoryManager())
        history->TakeSnapshot();
}

// Lets the user pick a skin file for the preset and goes back to the earlier skin if the picks
// fail. Path and flag are saved first, because ChooseSkinFile overwrites the path with each pick.
void CAudioPluginSkinGUI::ChoosePresetSkin()
{
    const std::string previousPath = GetSkinFile();
    const bool previousUseGlobal = m_useGlobalSkin;
    // Cleared already here because ChooseSkinFile words its title by this flag.
    m_useGlobalSkin = false;
    Serialization::IHistoryManager* history = m_connections.GetHistoryManager();
    auto markChosen = [&] {
        // Repeated because LoadSkinWithFallbacks may have set the flag again on the way back to
        // the old skin.
        m_useGlobalSkin = false;
        SetPresetModified(true);
        if (history && !history->IsRestoring())
            history->TakeSnapshot();
    };
    if (ChooseSkinFile())
    {
        markChosen();
        return;
    }
    // Each pick is stored before it is tried, so an unchanged path is taken as a cancel without a
    // pick. The flag is then all that has to be put back.
    if (GetSkinFile() == previousPath)
    {
        m_useGlobalSkin = previousUseGlobal;
        return;
    }
    // A chosen skin failed and the user gave up: back to the skin of before.
    SetSkinFile(previousPath.c_str());
    // Setting the path back is not enough: the failed attempt has already unloaded the old skin,
    // so it has to be loaded again.
    if (!LoadSkinWithFallbacks())
    {
        m_useGlobalSkin = previousUseGlobal;
        return;
    }
    markChosen();
}

// Drops the preset's own skin. If that was the same file as the global one, the flag changes but
// there is no reload, and the preset is not marked as modified.
void CAudioPluginSkinGUI::UseGlobalSkin()
{
    if (m_useGlobalSkin)
        return;
    const std::string previous = GetSkinFile();
    TakeGlobalSkin();
    if (previous == GetSkinFile())
        return;
    LoadSkinWithFallbacks();
    SetPresetModified(true);
    Serialization::IHistoryManager* history = m_connections.GetHistoryManager();
    if (history && !history->IsRestoring())
        history->TakeSnapshot();
}

void CAudioPluginSkinGUI::SaveAsGlobalSkin()
{
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    if (!settings)
        return;
    // A preset that already followed the global skin has nothing of its own
    // left to save.
    SetPresetModified(!m_useGlobalSkin);
    // Has to follow the call above, which still needs the old value of the flag.
    m_useGlobalSkin = true;
    char* text = nullptr;
    // Reads the stored path itself and not GetGlobalSkinFile, which would answer with the default
    // if the stored file is gone. A dead stored path is thus replaced even when the current skin
    // is the default.
    settings->GetSkinFile(text);
    const std::string globalSkin(text ? text : "");
    delete[] text;
    const std::string path = GetSkinFile();
    // Nothing is written to the settings if they already name this skin.
    if (globalSkin == path)
        return;
    settings->SetSkinFile(path.c_str());
    settings->Save();
}

// Records the path as the preset's own skin without loading it; a caller that wants to see the
// skin has to arrange the load. The path is normalised before the comparison, so a mere difference
// in spelling does not mark the preset as modified.
void CAudioPluginSkinGUI::SetPresetSkinFile(const char* path)
{
    System::CFilePath normalized(path);
    normalized.Normalize();
    if (GetSkinFile() == normalized.GetString())
        return;
    SetSkinFile(normalized.GetString());
    m_useGlobalSkin = false;
    SetPresetModified(true);
    if (Serialization::IHistoryManager* history = m_connections.GetHistoryManager())
        history->TakeSnapshot();
}

void CAudioPluginSkinGUI::OpenManual()
{
    const IAudioPluginDataPath* paths = m_connections.GetFilePaths();
    System::OpenFile(paths ? paths->GetManualFilePath() : "", nullptr);
}

void CAudioPluginSkinGUI::OpenLegalInformation()
{
    // The target is a folder, not a single document. OpenMenu offers the entry only if that folder
    // exists.
    const IAudioPluginDataPath* paths = m_connections.GetFilePaths();
    System::OpenFile(paths ? paths->GetLegalFolder() : "", nullptr);
}

void CAudioPluginSkinGUI::OpenWebsite()
{
    System::OpenFile(kWebsiteAddress, nullptr);
}

void CAudioPluginSkinGUI::OpenMoreSkinsPage()
{
    System::OpenFile(kMoreSkinsAddress, nullptr);
}

// Shows the skinned About dialog if its file exists and the window can be created, and the plain
// text box otherwise, so the command has something to show either way.
void CAudioPluginSkinGUI::DisplayAbout()
{
    const IAudioPluginDataPath* paths = m_connections.GetFilePaths();
    const char* aboutSkin = paths ? paths->GetAboutFilePath() : nullptr;
    if (Exists(aboutSkin))
    {
        AppEngine::CGUISkinAboutDialog dialog(aboutSkin, GetLoadZoom());
        // Hidden until it has been centred, so that it is not seen jumping into place. Product
        // data and variables are filled in before Create as well.
        dialog.SetVisible(false);
        if (const DSP::IConstFilterProductInfo* product = m_connections.GetProductInfo())
            dialog.SetProductInfo(*product);
        const auto& skin = m_skinWidget.GetSkinInformation();
        dialog.SetVariable("SKIN_NAME", skin.name.IsEmpty() ? "No Name" : skin.name.GetString());
        dialog.SetVariable("SKIN_AUTHOR", skin.author.IsEmpty() ? "Unknown" : skin.author.GetString());
        dialog.SetVariable("SKIN_ENGINE_VERSION", skin.engineVersion.GetString());
        if (dialog.Create(&m_skinWidget))
        {
            GUI::CWindow::Center(&dialog);
            dialog.SetVisible(true);
            // The dialog is a local object, so the call has to wait until the user closes it
            // before the window is destroyed.
            dialog.RunModal();
            dialog.Destroy();
            return;
        }
    }
    ShowAboutText();
}

void CAudioPluginSkinGUI::ShowAboutText()
{
    const DSP::IConstFilterProductInfo* product = m_connections.GetProductInfo();
    const std::string name = product ? product->GetName() : "This Plug-in";
    const std::string title = "About " + name;
    std::string text = name;
    if (product)
    {
        if (product->GetVersion() && *product->GetVersion())
            text += std::string(" (v") + product->GetVersion() + ")";
        if (product->GetManufacturer() && *product->GetManufacturer())
            text += std::string(", by ") + product->GetManufacturer();
    }
    // Skin details appear only where the user is offered skin options. Empty fields leave out
    // their line, while the engine version is shown in any case.
    if (m_connections.GetOptions().skinOptionsEnabled)
    {
        const auto& skin = m_skinWidget.GetSkinInformation();
        if (!skin.name.IsEmpty())
            text += std::string("\nSkin: ") + skin.name.GetString();
        if (!skin.author.IsEmpty())
            text += std::string("\nSkin design: ") + skin.author.GetString();
        if (!skin.comment.IsEmpty())
            text += std::string("\nSkin comment: ") + skin.comment.GetString();
        text += std::string("\nOUIML engine version: ") + skin.engineVersion.GetString();
    }
    if (product)
        text += std::string("\n\nCopyright ") + (product->GetCopyright() ? product->GetCopyright() : "");
    GUI::ShowInformationMessageBox(m_skinWidget.GetNativeHandle(), text.c_str(), title.c_str());
}

} // namespace Orrin::Audio::Plugin

// The Presets menu: the factory and user presets (numbered by bank and
// program while MIDI program change is on), the program change and
// navigation settings, and the preset commands.
#include "plugin_gui/audio_plugin_skin_gui.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "actions/gui/open_directory_action.h"
#include "audio/plugin/audio_plugin_default_settings.h"
#include "audio/plugin/midi_controller.h"
#include "audio/plugin/presets_manager.h"
#include "core/command.h"
#include "core/events/notify.h"
#include "gui/input_state.h"
#include "gui/macos/menu.h"
#include "gui/macos/popup_menu.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::Objects::CAction;
// Folder-wide program numbers stop at the MIDI range.
constexpr int kProgramCount = 128;

// An action the menu owns, running `run`.
CAction* MakeAction(const char* label, std::function<void()> run)
{
    // Each call allocates a new action and returns it raw, so the caller must add it to a menu
    // with ownership, as AddChecked does by default.
    auto* action = new CAction(new Core::CFunctionCommand(std::move(run)), true);
    action->GetWritableInfo().SetName(label);
    return action;
}

// Returns the item's index so that callers can go on to enable or disable it. Pass false for owned
// when the action is held elsewhere, or it would be deleted along with the menu.
int AddChecked(GUI::IMenu& menu, DataModel::Objects::IConstAction* action, bool checked, bool owned = true)
{
    const int index = menu.AddAction(action, owned, nullptr);
    menu.SetItemChecked(index, checked);
    return index;
}

void AddDisabledNone(GUI::IMenu& menu)
{
    menu.SetItemEnabled(menu.AddItem("(None)", nullptr), false);
}

} // namespace

void CAudioPluginSkinGUI::OpenPresetsMenu()
{
    // The menu lives on the stack and is filled anew for each opening, so its labels and check
    // marks show the state of that moment.
    GUI::CPopupMenu menu;
    FillPresetsMenu(menu);
    menu.ShowForWidget(m_skinWidget, GUI::GetMousePosition());
}

// Walks one folder, its subfolders first and then its own presets, and returns how many presets
// were added at all depths. It recurses through AddPresetFolder, and the returned counts move
// entryIndex and program forward. Folder check marks use that running position while preset check
// marks use the index in the list, so the two agree only if the list is stored in this walking
// order. A negative bank turns numbering off.
int CAudioPluginSkinGUI::AddPresetEntries(GUI::IMenu& menu, IPresetsManager::IPresetsFolder& node,
                                          Containers::IVector<IPreset>& presets, int bank, int program,
                                          int entryIndex, int currentIndex, bool bankMode)
{
    int count = 0;
    Containers::IVector<IPresetsManager::IPresetsFolder>& folders = node.GetSubFolders();
    for (int i = 0; i < folders.GetCount(); ++i)
    {
        const int added = AddPresetFolder(menu, folders.GetItem(i), presets, bank, program, entryIndex, currentIndex);
        entryIndex += added;
        program += added;
        count += added;
        // In bank mode each direct subfolder takes a bank of its own. Starting at bank 1, two
        // subfolders get banks 1 and 2, and the loose presets after them start at 003/000. Without
        // bank mode the numbers run on: a subfolder with 5 presets leaves the next entry at
        // program 5.
        if (bankMode && bank >= 0)
        {
            ++bank;
            program = 0;
        }
    }
    const Containers::IVector<int>& items = node.GetItems();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const int index = items.GetItem(i);
        // An index outside the list is skipped without being counted, so it leaves no gap in the
        // program numbers.
        if (index < 0 || index >= presets.GetCount())
            continue;
        IPreset* preset = &presets.GetItem(index);
        std::string label;
        // Bank 0 and program 5 give "000/005 - ". From program 128 on, presets are still listed
        // and counted but carry no number.
        if (bank >= 0 && program < kProgramCount)
        {
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "%.3d/%.3d - ", bank, program);
            label = prefix;
        }
        label += preset->GetName() ? preset->GetName() : "";
        // The action keeps a bare pointer to the preset, which must stay alive as long as the menu
        // can run it.
        AddChecked(menu, MakeAction(label.c_str(), [this, preset] { LoadPresetBracketed([preset] { return preset->Load(); }); }),
                   index == currentIndex);
        ++count;
        ++program;
    }
    return count;
}

// Adds one folder as a submenu and returns the number of presets in it. Bank mode is off for the
// contents, so nested folders share this folder's bank and continue its program numbers.
int CAudioPluginSkinGUI::AddPresetFolder(GUI::IMenu& menu, IPresetsManager::IPresetsFolder& node,
                                         Containers::IVector<IPreset>& presets, int bank, int program,
                                         int entryIndex, int currentIndex)
{
    std::string title;
    if (bank >= 0)
    {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%.3d - ", bank);
        title = prefix;
    }
    title += node.GetName() ? node.GetName() : "";
    auto* subMenu = new GUI::CMenu(title.c_str());
    // The parent menu owns the submenu from here on. The item index is kept because the check mark
    // can only be decided once the contents have been counted.
    const int item = menu.AddSubMenu(subMenu, true);
    int count = 0;
    if (node.GetSubFolders().GetCount() == 0 && node.GetItems().GetCount() == 0)
        AddDisabledNone(*subMenu);
    else
        count = AddPresetEntries(*subMenu, node, presets, bank, program, entryIndex, currentIndex, false);
    // The range is half open: with entryIndex 10 and 4 presets, current indices 10 to 13 check the
    // folder. A folder without presets is never checked.
    menu.SetItemChecked(item, currentIndex >= entryIndex && currentIndex < entryIndex + count);
    return count;
}

void CAudioPluginSkinGUI::FillPresetsMenu(GUI::IMenu& menu)
{
    IPresetsManager* manager = GetPresetsManager();
    if (!manager)
        return;
    Core::TIValue<int>* programChange = m_connections.GetMIDIProgramChangeChannel();
    // The channel value is -1 for disabled, 0 for all channels and 1 to 16 for a single one, so
    // zero and above mean on.
    const bool programChangeOn = programChange && programChange->GetValue() >= 0;
    Core::TIValue<bool>* bankCycle = m_connections.GetCycleNextPrevPresetInBank();
    const bool showNavigation = bankCycle || m_navigationActions[kNextPresetMIDIAction] ||
                                m_navigationActions[kPreviousPresetMIDIAction];

    Containers::IVector<IPreset>& factoryPresets = manager->GetFactoryPresets();
    Containers::IVector<IPreset>& userPresets = manager->GetUserPresets();
    if (factoryPresets.GetCount() == 0 && userPresets.GetCount() == 0)
        AddDisabledNone(menu);
    manager->RefreshPresets();
    // One index covers both lists, factory presets first and user presets after them.
    int currentIndex = manager->GetCurrentPresetIndex();
    if (factoryPresets.GetCount() > 0)
    {
        // Factory presets all share bank 0, since neither call below turns bank mode on.
        const int bank = programChangeOn ? 0 : -1;
        // Mode 0 puts the factory presets into one submenu; other modes spread them over the main
        // menu.
        if (m_connections.GetOptions().factoryPresetsSubfolderMode == 0)
            AddPresetFolder(menu, manager->GetFactoryPresetsFolder(), factoryPresets, bank, 0, 0, currentIndex);
        else
            AddPresetEntries(menu, manager->GetFactoryPresetsFolder(), factoryPresets, bank, 0, 0, currentIndex,
                             false);
        // Shifts the index into the user list. With 40 factory presets, 43 becomes user preset 3,
        // while 12 becomes -28 and matches no user entry.
        currentIndex -= factoryPresets.GetCount();
    }
    // User banks start at 1 even when there are no factory presets, as bank 0 is kept for those.
    AddPresetEntries(menu, manager->GetUserPresetsFolder(), userPresets, programChangeOn ? 1 : -1, 0, 0,
                     currentIndex, true);
    menu.AddSeparator();

    bool settingsAdded = false;
    if (programChange)
    {
        auto* subMenu = new GUI::CMenu("MIDI Program Change");
        const int current = programChange->GetValue();
        // The loop variable is the stored channel value itself, so it can be compared with the
        // current one and captured by value for the click.
        for (int channel = -1; channel <= 16; ++channel)
        {
            char label[32];
            if (channel == -1)
                std::snprintf(label, sizeof label, "Disabled");
            else if (channel == 0)
                std::snprintf(label, sizeof label, "All Channels");
            else
                std::snprintf(label, sizeof label, "Channel %d", channel);
            AddChecked(*subMenu, MakeAction(label, [this, channel] { SetProgramChangeChannel(channel); }),
                       channel == current);
        }
        if (IMIDIController* controller = m_connections.GetMIDIController())
        {
            subMenu->AddSeparator();
            const int bankItem = AddChecked(
                *subMenu,
                MakeAction("Send Bank Select Events",
                           [controller] {
                               // The setting is read at the click, not when the menu is built, so
                               // the toggle flips the value of that moment.
                               controller->SetMIDIOutForBankSelectEnabled(
                                   !controller->GetMIDIOutForBankSelectEnabled());
                           }),
                programChangeOn && controller->GetMIDIOutForBankSelectEnabled());
            const int programItem = AddChecked(
                *subMenu,
                MakeAction("Send Program Change Events",
                           [controller] {
                               controller->SetMIDIOutForProgramChangeEnabled(
                                   !controller->GetMIDIOutForProgramChangeEnabled());
                           }),
                programChangeOn && controller->GetMIDIOutForProgramChangeEnabled());
            // With program change off, both items are greyed out and unchecked, but the
            // controller's own settings are left as they are.
            subMenu->SetItemEnabled(bankItem, programChangeOn);
            subMenu->SetItemEnabled(programItem, programChangeOn);
        }
        menu.AddSubMenu(subMenu, true);
        settingsAdded = true;
    }
    if (showNavigation)
    {
        auto* subMenu = new GUI::CMenu("Next/Previous Navigation");
        if (bankCycle)
        {
            AddChecked(*subMenu,
                       MakeAction("Next/Prev Preset Cycle In Current Bank",
                                  [bankCycle] { bankCycle->SetValue(!bankCycle->GetValue()); }),
                       bankCycle->GetValue());
            subMenu->AddSeparator();
        }
        if (IMIDIController* controller = m_connections.GetMIDIController())
        {
            // Entry i is paired with m_navigationActions[i], so this order must follow the order
            // of the navigation action constants; a swapped pair would show the wrong check mark.
            const IMIDIActionTriggerSetting* triggers[kNavigationActionCount] = {
                &controller->GetNextPresetSetting(), &controller->GetPreviousPresetSetting(),
                &controller->GetNextBankSetting(), &controller->GetPreviousBankSetting()};
            // Empty slots are skipped. The actions stay owned by the member array and are
            // therefore added without ownership.
            for (int i = 0; i < kNavigationActionCount; ++i)
                if (m_navigationActions[i])
                    AddChecked(*subMenu, m_navigationActions[i].get(), triggers[i]->IsMidiEnabled(), false);
        }
        menu.AddSubMenu(subMenu, true);
        settingsAdded = true;
    }
    if (settingsAdded)
        menu.AddSeparator();

    // The file and clipboard commands are left out when there is no plug-in state to act on.
    if (!m_connections.GetPluginState())
        return;
    if (!m_presetFilePath.IsEmpty())
    {
        // A std::function needs a copyable callable; the shared pointer lets its copies use one
        // action and frees it with the last of them.
        auto reveal = std::make_shared<AppEngine::GUIActions::COpenDirectoryAction>(
            m_presetFilePath.GetString(), "", DataModel::Objects::CStringList());
        menu.AddAction(MakeAction("Reveal In Finder", [reveal] { reveal->Execute(); }), true, nullptr);
    }
    // These actions are members that outlive the menu, so the menu must not own them.
    for (EAction action : {kLoadAction, kRevertAction, kSaveAction, kSaveAsAction})
        menu.AddAction(m_actions[action].get(), false, nullptr);
    menu.AddSeparator();
    menu.AddAction(m_actions[kCopyAction].get(), false, nullptr);
    menu.AddAction(m_actions[kPasteAction].get(), false, nullptr);
    menu.AddSeparator();
    menu.AddAction(m_actions[kSaveAsUserDefaultAction].get(), false, nullptr);
    menu.AddAction(m_actions[kClearUserDefaultAction].get(), false, nullptr);
}

// Sets the channel for the running instance in any format, but stores it as a default only when
// the format name is "App". A null format name counts as empty and is not stored.
void CAudioPluginSkinGUI::SetProgramChangeChannel(int channel)
{
    Core::TIValue<int>* programChange = m_connections.GetMIDIProgramChangeChannel();
    if (!programChange)
        return;
    programChange->SetValue(channel);
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    if (settings && std::string(m_connections.GetFormatName() ? m_connections.GetFormatName() : "") == "App")
    {
        settings->SetProgramChangeChannel(channel);
        settings->Save();
    }
}

} // namespace Orrin::Audio::Plugin

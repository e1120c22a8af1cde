// The preset lists of an instance: scanning the factory and user folders,
// the numbered list and its banks, stepping, loading and saving.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "audio/plugin/audio_plugin_internals.h"
#include "core/containers/named_attributes.h"
#include "core/files/file_functions.h"
#include "core/files/replacing_file.h"
#include "core/serialization/xml_data_object.h"
#include "core/system/directory_walker.h"

namespace Orrin::Audio::Plugin {

namespace {

constexpr const char* kPresetExtension = ".preset";
constexpr const char* kDefaultPresetName = "Default";
constexpr const char* kDefaultPresetFile = "Default.preset";

using CVisitedFolders = std::set<std::pair<dev_t, ino_t>>;

// False when the folder was seen already on this scan (a link back up).
bool Visit(const char* path, CVisitedFolders& visited)
{
    struct stat info
    {
    };
    if (::stat(path, &info) != 0)
        return false;
    // Device and inode name the folder itself, whatever path led to it, and stat follows links;
    // insert reports false for a pair already there. Without this, a link to a parent would send
    // the scan round in circles.
    return visited.insert({info.st_dev, info.st_ino}).second;
}

bool IsFolder(const char* path)
{
    struct stat info
    {
    };
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Compares from the last dot, and case matters: a.preset passes, a.preset.bak and A.PRESET do not.
bool HasPresetExtension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot && std::strcmp(dot, kPresetExtension) == 0;
}

// Non-negative remainder.
int Wrap(int value, int size)
{
    // C++ gives the remainder the sign of the dividend: Wrap(-1, 5) gets -1 here and returns 4.
    // size has to be above 0.
    const int r = value % size;
    return r < 0 ? r + size : r;
}

// The caller owns the copy and frees it with delete[]. Null text becomes an empty string, not a
// null pointer.
char* Duplicate(const Core::CCharString& text)
{
    const char* source = text.GetString() ? text.GetString() : "";
    char* copy = new char[std::strlen(source) + 1];
    std::strcpy(copy, source);
    return copy;
}

// Walks one folder twice, subfolders first and loose files after, so a subfolder's presets sit
// together in the numbering. Returns how many were added in this folder and below. Only the
// outermost call gets bankStarts; deeper folders count towards the bank of their top subfolder.
int ScanFolder(CAudioPluginInternalsBase& owner, const char* folderPath, Containers::Folder<int, int>& node,
               Core::Array<CXMLPresetFile*>& entries, int baseIndex, Core::TDynamicVector<int>* bankStarts,
               CVisitedFolders& visited)
{
    if (!folderPath || !*folderPath || !Visit(folderPath, visited))
        return 0;
    // Saves killed before their commit leave their temporaries here.
    System::CReplacingFile::RemoveStaleTemporaries(folderPath);
    int added = 0;
    System::CSortedDirectoryWalker walker(folderPath, System::CSortedDirectoryWalker::kByNameWithoutExtension);
    for (walker.First(); !walker.IsEnd(); walker.Next())
    {
        const char* name = walker.GetValue();
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        System::CFilePath path(folderPath);
        path.AppendComponent(name);
        if (!IsFolder(path.GetString()))
            continue;
        // The node may move as siblings are added: take it again after the scan.
        const int position = node.GetSubFolderVector().GetCount();
        node.AddSubFolder(name);
        Containers::Folder<int, int> child(name);
        const int count = ScanFolder(owner, path.GetString(), child, entries, baseIndex, nullptr, visited);
        node.GetSubFolderVector()[position] = std::move(child);
        // Taken before added grows, so it is the first number of the folder just scanned. With 10
        // factory presets, user folders of 3 and 2 presets and then loose files, the banks start
        // at 10, 13 and 15. An empty subfolder records a start as well.
        if (bankStarts)
            bankStarts->Add(baseIndex + added);
        added += count;
    }
    bool firstFile = true;
    for (walker.First(); !walker.IsEnd(); walker.Next())
    {
        const char* name = walker.GetValue();
        if (!HasPresetExtension(name))
            continue;
        System::CFilePath path(folderPath);
        path.AppendComponent(name);
        if (IsFolder(path.GetString()))
            continue;
        if (bankStarts && firstFile)
            bankStarts->Add(baseIndex + added);
        firstFile = false;
        auto* entry = new CXMLPresetFile();
        entry->SetOwner(&owner);
        // Numbers run over both lists: baseIndex plus the position the entry is about to take. The
        // node gets the bare position instead, without baseIndex.
        entry->SetFile(baseIndex + entries.GetCount(), path.GetString());
        node.AddItem(entries.GetCount());
        entries.Add(entry);
        ++added;
    }
    return added;
}

} // namespace

int CAudioPluginInternalsBase::ScanPresetFolder(const char* folderPath, Containers::Folder<int, int>& node,
                                                Core::Array<CXMLPresetFile*>& entries, int baseIndex,
                                                Core::TDynamicVector<int>* bankStarts)
{
    CVisitedFolders visited;
    return ScanFolder(*this, folderPath, node, entries, baseIndex, bankStarts, visited);
}

// Nothing is cleared before the scan, so the factory list has to be empty on entry. RefreshPresets
// comes last because user presets are numbered after the factory ones.
void CAudioPluginInternalsBase::ScanFactoryPresets()
{
    const char* folder = GetDataPath().GetFactoryPresetsFolder();
    ScanPresetFolder(folder, m_factoryPresetsFolder, m_factoryPresets, 0, nullptr);
    // Mode 2 means still to be worked out and is replaced by 0 or 1. It becomes 1 when the path of
    // the last factory preset named Default, relative to the factory folder, begins with Factory.
    if (m_options.factoryPresetsSubfolderMode == 2)
    {
        int mode = 0;
        for (int i = m_factoryPresets.GetCount() - 1; i >= 0; --i)
        {
            CXMLPresetFile* entry = m_factoryPresets[i];
            if (std::strcmp(entry->GetName(), kDefaultPresetName) != 0)
                continue;
            System::CFilePath path(entry->GetPath());
            if (folder && path.MakeRelative(folder))
            {
                const char* rest = path.GetString();
                while (*rest == '/')
                    ++rest;
                if (std::strncmp(rest, "Factory", 7) == 0)
                    mode = 1;
            }
            break;
        }
        m_options.factoryPresetsSubfolderMode = mode;
        m_guiConnections.options.factoryPresetsSubfolderMode = mode;
    }
    RefreshPresets();
}

// The list owns its entries. Folders and bank starts are emptied with it because they hold
// positions and numbers in that list; m_defaultPreset may point at an entry, so RefreshPresets
// clears it first.
void CAudioPluginInternalsBase::DeleteUserPresets()
{
    for (int i = 0; i < m_userPresets.GetCount(); ++i)
        delete m_userPresets[i];
    m_userPresets.SetCount(0);
    m_userPresetsFolder.GetSubFolderVector().SetSize(0, false);
    m_userPresetsFolder.GetItemVector().SetSize(0, false);
    m_bankStarts.SetSize(0, false);
}

// Rebuilds the user side from disk and chooses the default preset anew. Numbers handed out before
// may now mean another preset, which is why the current index is looked up again from the path at
// the end.
void CAudioPluginInternalsBase::RefreshPresets()
{
    {
        System::CScopedLock lock(m_presetsLock);
        m_defaultPreset = nullptr;
        DeleteUserPresets();
        ScanPresetFolder(GetDataPath().GetUserPresetsFolder(), m_userPresetsFolder, m_userPresets,
                         m_factoryPresets.GetCount(), &m_bankStarts);
        m_userPresets.SetCapacity(m_userPresets.GetCount());
        // These are the items of the top node only: a Default in a user subfolder is not taken.
        // They are positions in m_userPresets, so no factory count is subtracted.
        const auto& items = m_userPresetsFolder.GetItemVector();
        for (int i = 0; i < items.GetCount() && !m_defaultPreset; ++i)
            if (std::strcmp(m_userPresets[items[i]]->GetName(), kDefaultPresetName) == 0)
                m_defaultPreset = m_userPresets[items[i]];
        for (int i = m_factoryPresets.GetCount() - 1; i >= 0 && !m_defaultPreset; --i)
            if (std::strcmp(m_factoryPresets[i]->GetName(), kDefaultPresetName) == 0)
                m_defaultPreset = m_factoryPresets[i];
    }
    UpdateCurrentPresetFromPath();
}

char* CAudioPluginInternalsBase::GetCurrentPresetName() const
{
    System::CScopedLock lock(m_presetsLock);
    return Duplicate(m_currentPresetName);
}

char* CAudioPluginInternalsBase::GetCurrentPresetPath() const
{
    System::CScopedLock lock(m_presetsLock);
    return Duplicate(m_currentPresetPath);
}

int CAudioPluginInternalsBase::GetCurrentPresetIndex() const
{
    System::CScopedLock lock(m_presetsLock);
    return m_currentPresetIndex;
}

void CAudioPluginInternalsBase::PreviousPreset()
{
    StepPreset(GetCurrentPresetIndex(), -1);
}

void CAudioPluginInternalsBase::NextPreset()
{
    StepPreset(GetCurrentPresetIndex(), 1);
}

void CAudioPluginInternalsBase::SetCurrentPresetPath(const char* path)
{
    {
        System::CScopedLock lock(m_presetsLock);
        m_currentPresetPath.Set(path);
    }
    UpdateCurrentPresetFromPath();
}

// Gives -1 for no such preset, 0 for the factory bank and otherwise the number of bank starts at
// or below the index. With starts 10, 13 and 15, index 14 gives 2. An empty bank shares its start
// with the next, so the count lands on the one that holds the preset.
int CAudioPluginInternalsBase::GetPresetBank(int index) const
{
    System::CScopedLock lock(m_presetsLock);
    const int factory = m_factoryPresets.GetCount();
    if (index < 0 || index >= factory + m_userPresets.GetCount())
        return -1;
    if (index < factory)
        return 0;
    int bank = 0;
    for (int i = 0; i < m_bankStarts.GetCount(); ++i)
        if (m_bankStarts[i] <= index)
            ++bank;
    return bank;
}

// A negative index means that the current path matches no listed preset; the name is then drawn
// from the path, if there is one. The event goes out after this method's own lock scope.
void CAudioPluginInternalsBase::SetCurrentPreset(int index)
{
    {
        System::CScopedLock lock(m_presetsLock);
        const int factory = m_factoryPresets.GetCount();
        int bank = 0;
        if (index < 0)
        {
            if (!m_currentPresetPath.IsEmpty())
            {
                System::CFilePath path(m_currentPresetPath.GetString());
                const std::unique_ptr<char[]> name(path.GetFileNameWithoutExtension());
                m_currentPresetName.Set(name ? name.get() : "");
            }
        }
        else if (index < factory)
            m_currentPresetName.Set(m_factoryPresets[index]->GetName());
        else if (index < factory + m_userPresets.GetCount())
        {
            m_currentPresetName.Set(m_userPresets[index - factory]->GetName());
            // GetPresetBank takes m_presetsLock again on this thread, so the lock has to stay
            // re-entrant.
            bank = GetPresetBank(index);
        }
        // A later program change without a bank select then stays in the bank of the current
        // preset.
        m_midiRequests.currentBank.store(bank);
        m_currentPresetIndex = index;
    }
    m_presetChangedEvent.Notify();
}

void CAudioPluginInternalsBase::UpdateCurrentPresetFromPath()
{
    int index = -1;
    {
        System::CScopedLock lock(m_presetsLock);
        if (!m_currentPresetPath.IsEmpty())
        {
            Core::CCharString relative(m_currentPresetPath.GetString());
            const int root = DataModel::Objects::FindStringInList(GetPresetRoots(), relative);
            const Core::Array<CXMLPresetFile*>* entries =
                root == 0 ? &m_factoryPresets : root == 1 ? &m_userPresets : nullptr;
            // The root picks which list is searched; the match itself is on the whole path,
            // character for character. A path found in neither list leaves -1.
            for (int i = 0; entries && i < entries->GetCount(); ++i)
                if (std::strcmp((*entries)[i]->GetPath(), m_currentPresetPath.GetString()) == 0)
                {
                    index = i + (root == 1 ? m_factoryPresets.GetCount() : 0);
                    break;
                }
        }
    }
    SetCurrentPreset(index);
}

bool CAudioPluginInternalsBase::LoadPresetFile(const char* path, const char* contextName)
{
    return LoadPresetFile(path, contextName, -1);
}

// A negative index asks for a lookup by path. The file is read before anything changes, so a
// failed read leaves the current preset as it was; a failure in DeSerialize comes after path and
// index have moved.
bool CAudioPluginInternalsBase::LoadPresetFile(const char* path, const char* contextName, int32_t index)
{
    const char* context = contextName ? contextName : "Preset";
    Containers::CNamedAttributes attributes;
    attributes.SetValue("ApplicativeContext", context);
    Serialization::CXmlDataObject document("Preset", Serialization::CXmlDataObject::kAttributes);
    document.SetContext(&attributes);
    if (!path || !document.LoadFromFile(path))
        return false;
    {
        System::CScopedLock lock(m_presetsLock);
        m_currentPresetPath.Set(path);
        // Remembered for SavePresetFile, which uses the Init context again when it saves to that
        // path.
        if (std::strcmp(context, "Init") == 0)
            m_initPresetPath.Set(path);
    }
    if (index < 0)
        UpdateCurrentPresetFromPath();
    else
        SetCurrentPreset(index);
    const bool result = DeSerialize(document);
    // SetCurrentPreset has notified already, before the document was applied; this second call
    // lets listeners see the loaded state.
    m_presetChangedEvent.Notify();
    return result;
}

// Settles on Init as the context if the path is the user's default preset or the one last loaded
// as Init, unless the caller named a context.
bool CAudioPluginInternalsBase::SavePresetFile(const char* path, const char* contextName)
{
    if (!path)
        return false;
    System::CFilePath normalized(path);
    normalized.Normalize();
    System::CFilePath defaultPath(GetDataPath().GetUserPresetsFolder());
    defaultPath.AppendComponent(kDefaultPresetFile);
    defaultPath.Normalize();
    const char* context = contextName;
    if (!context && std::strcmp(normalized.GetString(), defaultPath.GetString()) == 0)
        context = "Init";
    {
        System::CScopedLock lock(m_presetsLock);
        const std::unique_ptr<char[]> name(normalized.GetFileNameWithoutExtension());
        m_currentPresetName.Set(name ? name.get() : "");
        m_currentPresetPath.Set(path);
        if (!context && !m_initPresetPath.IsEmpty() &&
            std::strcmp(normalized.GetString(), m_initPresetPath.GetString()) == 0)
            context = "Init";
    }
    Containers::CNamedAttributes attributes;
    attributes.SetValue("ApplicativeContext", context ? context : "Preset");
    Serialization::CXmlDataObject document("Preset", Serialization::CXmlDataObject::kAttributes);
    document.SetContext(&attributes);
    // If Serialize fails, SaveToFile is not reached. The refresh runs either way: it numbers a new
    // file and, through the current path set above, makes it the current preset.
    const bool result = Serialize(document) && document.SaveToFile(path);
    RefreshPresets();
    m_presetChangedEvent.Notify();
    return result;
}

bool CAudioPluginInternalsBase::SaveDefaultPreset()
{
    System::CFilePath path(GetDataPath().GetUserPresetsFolder());
    path.AppendComponent(kDefaultPresetFile);
    return SavePresetFile(path.GetString(), "Init");
}

// After the refresh the default falls back to a factory preset named Default, or to none.
void CAudioPluginInternalsBase::DeleteDefaultPreset()
{
    System::CFilePath path(GetDataPath().GetUserPresetsFolder());
    path.AppendComponent(kDefaultPresetFile);
    System::DeleteFile(path.GetString());
    RefreshPresets();
}

bool CAudioPluginInternalsBase::Init()
{
    IPreset* preset = nullptr;
    {
        System::CScopedLock lock(m_presetsLock);
        preset = m_defaultPreset;
        // Loading happens under the lock, so a rescan cannot delete the entry.
        if (preset)
        {
            preset->Load("Init");
            return true;
        }
    }
    const bool enabled = m_model.IsEnabled();
    if (enabled)
        m_model.SetEnabled(false);
    ResetToDefaults();
    if (enabled)
        m_model.SetEnabled(true);
    return true;
}

// Numbers out of range go round to the other end, however far they overshoot: with 19 presets, 19
// and 25 give 0, and -1 and -4 give 18. With no presets, index 0 matches neither list and
// SetCurrentPreset(0) follows.
void CAudioPluginInternalsBase::SelectPreset(int index)
{
    {
        System::CScopedLock lock(m_presetsLock);
        const int factory = m_factoryPresets.GetCount();
        const int total = factory + m_userPresets.GetCount();
        if (index >= total)
            index = 0;
        else if (index < 0)
            index = total > 0 ? total - 1 : 0;
        if (index < factory)
        {
            m_factoryPresets[index]->Load();
            return;
        }
        if (index < total)
        {
            m_userPresets[index - factory]->Load();
            return;
        }
    }
    SetCurrentPreset(0);
}

void CAudioPluginInternalsBase::StepPreset(int current, int step)
{
    int target = current + step;
    if (m_cyclePresetsInBank.GetValue())
    {
        System::CScopedLock lock(m_presetsLock);
        const int factory = m_factoryPresets.GetCount();
        const int total = factory + m_userPresets.GetCount();
        const int bank = GetPresetBank(current);
        int start = 0;
        int end = total;
        if (bank == 0)
            end = factory;
        else if (bank > 0)
        {
            start = m_bankStarts[bank - 1];
            end = bank < m_bankStarts.GetCount() ? m_bankStarts[bank] : total;
        }
        // For starts 10, 13 and 15 and the current preset 12, one step on gives 13, and 10 +
        // Wrap(3, 3) is 10 again. If the current preset is not listed, start and end span all
        // presets.
        if (end > start)
            target = start + Wrap(target - start, end - start);
    }
    SelectPreset(target);
}

void CAudioPluginInternalsBase::StepPresetBank(int current, int step)
{
    int target = 0;
    {
        System::CScopedLock lock(m_presetsLock);
        const int banks = m_bankStarts.GetCount();
        const int bank = GetPresetBank(current);
        // The factory bank is bank 0, hence banks + 1 places: with three user banks, a step of 1
        // from bank 3 gives Wrap(4, 4) = 0, and the target stays 0.
        int next = Wrap(bank + step, banks + 1);
        if (next != 0)
        {
            target = m_bankStarts[next - 1];
            // Empty banks start where the next one does: skip past them.
            const int direction = step > 0 ? 1 : -1;
            // With starts 10, 13, 13 and 15 and current preset 13 in bank 3, a step back lands on
            // bank 2, which also starts at 13; the loop moves on to bank 1 and its start, 10.
            while (target == current && next - 1 + direction >= 0 && next - 1 + direction < banks)
            {
                next += direction;
                target = m_bankStarts[next - 1];
            }
        }
    }
    SelectPreset(target);
}

// Bank 0 counts from the first factory preset, bank n from the nth bank start. With starts 10, 13
// and 15, bank 2 and program 1 give 14; program 2 would give 15, outside the bank, so nothing is
// selected and false is returned.
bool CAudioPluginInternalsBase::SelectPresetByProgramChange(int bank, int program, int)
{
    if (bank < 0 || program < 0)
        return false;
    int target = -1;
    {
        System::CScopedLock lock(m_presetsLock);
        int start = 0;
        int end = -1;
        if (bank == 0)
            end = m_factoryPresets.GetCount();
        else
        {
            // Picks up files added or removed since the last scan. Holding the lock from here to
            // the lookup keeps another thread from renumbering in between.
            RefreshPresets();
            const int total = m_factoryPresets.GetCount() + m_userPresets.GetCount();
            if (bank <= m_bankStarts.GetCount())
            {
                start = m_bankStarts[bank - 1];
                end = bank < m_bankStarts.GetCount() ? m_bankStarts[bank] : total;
            }
        }
        if (end >= 0 && start + program < end)
            target = start + program;
    }
    if (target < 0)
        return false;
    SelectPreset(target);
    return true;
}

} // namespace Orrin::Audio::Plugin

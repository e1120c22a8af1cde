/*
 * Answers the plug-in folders and extensions, shortens plug-in paths for saving, and searches for
 * plug-ins that are no longer at their expected path. The VST and VST 3 folders are read through
 * atomics that can be replaced while other threads read them. FindMissingPlugin goes from the
 * narrowest source to the broadest: the cache, the same file name, then the caller's check; a new
 * location is stored for the next search. CPluginFileNameFilter provides the name comparison for
 * such checks.
 */
#include "hosting/plugin_folders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/text/string_functions.h"

namespace Orrin::Audio::PluginHost {

namespace {

// Folders replaced by tests. Every text set stays until the process ends, so
// a reader on another thread never sees a freed one.
std::atomic<const char*> s_vstFolder{nullptr};
std::atomic<const char*> s_vst3Folder{nullptr};

// A list does not move its strings when it grows, so pointers handed out earlier stay valid; a
// vector could move them. The release store pairs with the acquire loads in the getters, so a
// reader that sees the pointer also sees the characters behind it.
void SetFolder(std::atomic<const char*>& slot, const char* folder)
{
    static std::mutex mutex;
    static std::list<std::string> texts;
    const char* kept = nullptr;
    if (folder)
    {
        std::lock_guard<std::mutex> lock(mutex);
        kept = texts.emplace_back(folder).c_str();
    }
    slot.store(kept, std::memory_order_release);
}

Core::CCharString TakeText(char* text)
{
    return text ? Core::CCharString(text, true) : Core::CCharString();
}

} // namespace

const char* GetAUPluginsFolder()
{
    return "/Library/Audio/Plug-ins/Components";
}

const char* GetVSTPluginsFolder()
{
    const char* folder = s_vstFolder.load(std::memory_order_acquire);
    return folder ? folder : "/Library/Audio/Plug-ins/VST";
}

const char* GetVSTPluginsExtension()
{
    return "vst";
}

const char* GetVST3PluginsFolder()
{
    const char* folder = s_vst3Folder.load(std::memory_order_acquire);
    return folder ? folder : "/Library/Audio/Plug-Ins/VST3";
}

const char* GetVST3PluginsExtension()
{
    return "vst3";
}

void SetVSTPluginsFolderForTesting(const char* folder)
{
    SetFolder(s_vstFolder, folder);
}

void SetVST3PluginsFolderForTesting(const char* folder)
{
    SetFolder(s_vst3Folder, folder);
}

Core::CCharString MakeSavedPluginPath(const char* path, const DataModel::Objects::CStringList& folders)
{
    Core::CCharString relative(path);
    DataModel::Objects::FindStringInList(folders, relative);
    const System::CFilePath full(relative.GetString());
    Core::CCharString saved = TakeText(full.GetDirectory());
    const Core::CCharString name = TakeText(full.GetFileName());
    // The extension of the last component only: a dot in a folder name stays.
    const char* dot = std::strrchr(name.GetString(), '.');
    // A dot at the very start begins no extension, so ".synth" is kept whole. Otherwise the text
    // before the last dot is copied: in "Synth.1.vst3" that dot is at offset 7, which leaves
    // "Synth.1".
    if (dot && dot != name.GetString())
        saved.AppendChars(name.GetString(), static_cast<int>(dot - name.GetString()));
    else
        saved.Append(name);
    char* bytes = saved.IsEmpty() ? nullptr : saved.GetBuffer();
    for (int i = 0; bytes && i < saved.GetLength(); ++i)
        if (bytes[i] == '\\')
            bytes[i] = '/';
    return saved;
}

Core::CCharString FindMissingPlugin(const char* resolved, const DataModel::Objects::CStringList& folders,
                                    System::IFindFileCheck& check, CRelocationCache& cache)
{
    const Core::CCharString expected(resolved);
    Core::CCharString cached;
    // A cached path that no longer exists falls through to the search, and a new find then
    // replaces it.
    if (cache.Lookup(expected, cached) && System::FileExists(cached))
        return cached;

    System::CFilePath found(resolved);
    if (DataModel::Objects::FindFileInList(folders, found, -1, false) < 0)
    {
        // The first search works on the path object itself, so the second starts again from the
        // original path.
        found = resolved;
        if (DataModel::Objects::FindFileInList(folders, found, -1, false, &check) < 0)
            return expected;
    }
    const Core::CCharString result(found.GetString());
    // A plug-in found at its expected path is no relocation; storing it would only take room from
    // real ones.
    if (result != expected)
        cache.Store(expected, result);
    return result;
}

CPluginFileNameFilter::CPluginFileNameFilter(const char* missingPath)
{
    const System::CFilePath path(missingPath);
    m_fileName = TakeText(path.GetFileName());
    // The extension of the file name, so a dot in a folder never counts.
    const System::CFilePath name(m_fileName.GetString());
    m_extension = TakeText(name.GetExtension());
    // Half the length of the name without its extension, but at least 2. A name of 14 characters
    // with an extension of 4 gives 5, and since Accepts wants more than the minimum, a candidate
    // must share 6 leading characters.
    m_minimumCommonPrefix = std::max<int32_t>(2, (m_fileName.GetLength() - m_extension.GetLength()) / 2);
}

bool CPluginFileNameFilter::Accepts(const char* folder, const char* entryName) const
{
    if (Core::CommonPrefixLength(m_fileName, entryName) <= m_minimumCommonPrefix)
        return false;
    System::CFilePath candidate(folder);
    candidate.AppendComponent(entryName);
    const Core::CCharString extension = TakeText(candidate.GetExtension());
    return extension == m_extension;
}

} // namespace Orrin::Audio::PluginHost

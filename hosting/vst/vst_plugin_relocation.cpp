/*
 * Builds the folder list, turns a saved path into a full one, and searches for a plug-in whose
 * file is gone. The search pairs a name filter with an ID check and remembers results in one cache
 * shared by the process.
 */
#include "hosting/vst/vst_plugin_relocation.h"

#include "core/files/file_path.h"
#include "hosting/vst/vst_plugin_adapter.h"

namespace Orrin::Audio::VSTHost {

bool CVSTPluginFileChecker::Check(const char* folder, const char* entryName)
{
    // The name test comes first because the ID check loads the candidate, which is far more
    // costly.
    if (!m_filter.Accepts(folder, entryName))
        return false;
    System::CFilePath candidate(folder);
    candidate.AppendComponent(entryName);
    return CheckVSTPluginID(candidate, m_pluginID);
}

DataModel::Objects::CStringList MakeVSTFolderList(const char* preferenceText)
{
    DataModel::Objects::CStringList folders;
    if (preferenceText)
        DataModel::Objects::AppendSplitString(folders, preferenceText, ';');
    else
        folders.emplace_back(PluginHost::GetVSTPluginsFolder());
    return folders;
}

Core::CCharString ResolveVSTPluginPath(const char* savedPath, const DataModel::Objects::CStringList& folders)
{
    System::CFilePath path(savedPath);
    // A saved "Synths/Pad" becomes "Synths/Pad.vst" before the folders are tried.
    path.Append(".");
    path.Append(PluginHost::GetVSTPluginsExtension());
    path.Normalize();
    Core::CCharString resolved(path.GetString());
    DataModel::Objects::FindExistingPathInList(folders, resolved, true, -1);
    return resolved;
}

PluginHost::CRelocationCache& GetVSTRelocationCache()
{
    // Built on the first call; C++ makes that initialization thread-safe.
    static PluginHost::CRelocationCache cache(PluginHost::kRelocationCacheSize, 0);
    return cache;
}

Core::CCharString FindMissingVSTPlugin(const char* resolved, const DataModel::Objects::CStringList& folders,
                                       int32_t pluginID)
{
    CVSTPluginFileChecker checker(resolved, pluginID);
    return PluginHost::FindMissingPlugin(resolved, folders, checker, GetVSTRelocationCache());
}

} // namespace Orrin::Audio::VSTHost

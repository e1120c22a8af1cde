/*
 * Turns a saved path into a full one under the VST 3 folder, and looks in that folder for a bundle
 * missing from its resolved path. The search is given a checker bound to the wanted class and one
 * cache shared by all calls.
 */
#include "hosting/vst3/vst3_plugin_relocation.h"

#include "core/files/file_path.h"
#include "hosting/vst3/vst3_plugin_adapter.h"

namespace Orrin::Audio::VST3Host {

bool CVST3PluginFileChecker::Check(const char* folder, const char* entryName)
{
    // The name is tested first because asking for the class is the costly step.
    if (!m_filter.Accepts(folder, entryName))
        return false;
    System::CFilePath candidate(folder);
    candidate.AppendComponent(entryName);
    return CVST3PluginAdapter::HasClass(candidate, m_classID);
}

DataModel::Objects::CStringList MakeVST3FolderList()
{
    return DataModel::Objects::CStringList{Core::CCharString(PluginHost::GetVST3PluginsFolder())};
}

Core::CCharString ResolveVST3PluginPath(const char* savedPath)
{
    System::CFilePath path(savedPath);
    path.Normalize();
    path.MakeAbsolute(PluginHost::GetVST3PluginsFolder());
    // A saved "Synth" gets its extension here, so the saved path must not carry one already.
    path.Append(".");
    path.Append(PluginHost::GetVST3PluginsExtension());
    return Core::CCharString(path.GetString());
}

PluginHost::CRelocationCache& GetVST3RelocationCache()
{
    static PluginHost::CRelocationCache cache(PluginHost::kRelocationCacheSize, 0);
    return cache;
}

Core::CCharString FindMissingVST3Plugin(const char* resolved, const FUID& classID)
{
    CVST3PluginFileChecker checker(resolved, classID);
    return PluginHost::FindMissingPlugin(resolved, MakeVST3FolderList(), checker, GetVST3RelocationCache());
}

} // namespace Orrin::Audio::VST3Host

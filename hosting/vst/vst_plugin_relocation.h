// The VST 2 plug-in folders of a value, and a VST 2 plug-in found again
// after its file moved or was renamed.
#pragma once

#include <cstdint>

#include "core/files/file_functions.h"
#include "hosting/plugin_folders.h"

namespace Orrin::Audio::VSTHost {

// Accepts a bundle named like the missing one (see CPluginFileNameFilter)
// whose plug-in reports the wanted unique ID; loads each candidate it asks.
class CVSTPluginFileChecker : public System::IFindFileCheck
{
public:
    CVSTPluginFileChecker(const char* missingPath, int32_t pluginID) : m_pluginID(pluginID), m_filter(missingPath) {}
    bool Check(const char* folder, const char* entryName) override;

    const PluginHost::CPluginFileNameFilter& GetFilter() const { return m_filter; }

private:
    int32_t m_pluginID;
    PluginHost::CPluginFileNameFilter m_filter;
};

// The folders split from a preference text at ";" (null: the system's VST
// folder alone).
DataModel::Objects::CStringList MakeVSTFolderList(const char* preferenceText);
// The saved path with ".vst" appended, made absolute with the first folder
// that holds it; relative when none does.
Core::CCharString ResolveVSTPluginPath(const char* savedPath, const DataModel::Objects::CStringList& folders);
// See FindMissingPlugin; the cache of VST 2 relocations.
Core::CCharString FindMissingVSTPlugin(const char* resolved, const DataModel::Objects::CStringList& folders,
                                       int32_t pluginID);
PluginHost::CRelocationCache& GetVSTRelocationCache();

} // namespace Orrin::Audio::VSTHost

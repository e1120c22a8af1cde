// The path of a VST 3 plug-in, saved relative to the VST 3 folder, and a
// VST 3 bundle found again after it moved or was renamed.
#pragma once

#include "core/files/file_functions.h"
#include "hosting/plugin_folders.h"
#include "hosting/vst3/fuid.h"

namespace Orrin::Audio::VST3Host {

// Accepts a bundle named like the missing one (see CPluginFileNameFilter)
// whose factory lists the wanted class; loads each candidate it asks.
class CVST3PluginFileChecker : public System::IFindFileCheck
{
public:
    CVST3PluginFileChecker(const char* missingPath, const FUID& classID) : m_classID(classID), m_filter(missingPath) {}
    bool Check(const char* folder, const char* entryName) override;

    const PluginHost::CPluginFileNameFilter& GetFilter() const { return m_filter; }

private:
    FUID m_classID;
    PluginHost::CPluginFileNameFilter m_filter;
};

// The VST 3 folder alone.
DataModel::Objects::CStringList MakeVST3FolderList();
// Relative paths under the VST 3 folder, then ".vst3" appended.
Core::CCharString ResolveVST3PluginPath(const char* savedPath);
// See FindMissingPlugin; the VST 3 folder and the cache of VST 3 relocations.
Core::CCharString FindMissingVST3Plugin(const char* resolved, const FUID& classID);
PluginHost::CRelocationCache& GetVST3RelocationCache();

} // namespace Orrin::Audio::VST3Host

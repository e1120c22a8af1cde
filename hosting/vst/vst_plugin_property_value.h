// The hosted plug-in value of type "vst": a VST 2 plug-in loaded from a
// bundle, identified by the bundle's path and the plug-in's unique ID (which
// also picks one plug-in of a shell). Its path is saved relative to the VST
// plug-in folders, which the plug-in's preferences may name; a plug-in whose
// file moved is looked for again when a state is read, and while it cannot
// be loaded its last state is kept and saved unchanged.
#pragma once

#include <cstdint>

#include "core/system/critical_section.h"
#include "datamodel/objects/capture_object.h"
#include "hosting/file_plugin_property_value.h"
#include "hosting/vst/vst_state_data.h"

namespace Orrin::Audio::VSTHost {

class CVSTPluginAdapter;
class CVSTPluginPropertyValue;

// The VST 2 side of the file values: the unique ID (an int32, in decimal in
// the state key; a shell may answer another than asked for) and the folder
// list of the preferences.
struct SVSTPluginValueTraits : PluginHost::TFilePluginFormat<int32_t, CVSTPluginAdapter, CVSTStateData>
{
    static constexpr const char* kClassGUID = "{37B3E375-2258-4189-8507-350088B68F4C}";
    static constexpr const char* kTypeName = "vst";
    static constexpr bool kSavedStateNeedsID = false;
};

class CVSTPluginPropertyValue
    : public PluginHost::TFilePluginPropertyValue<CVSTPluginPropertyValue, SVSTPluginValueTraits>
{
public:
    // The names under which the preferences may hold the ";"-separated
    // plug-in folders, in the order they are asked for.
    static constexpr const char* kFolderPreferenceNames[] = {"vst_plugins_paths", "vst_plugins_paths_x64",
                                                             "vst_plugins_path", "vst_plugins_path_x64"};

    using CPreferenceHolder =
        Core::MTRefCountItem<DataModel::IConstCaptureString*, Core::OwnedPtr<DataModel::IConstCaptureString>>;

    CVSTPluginPropertyValue() = default;
    // Shares the plug-in and the folder preference; copies the saved state.
    CVSTPluginPropertyValue(const CVSTPluginPropertyValue& other);
    ~CVSTPluginPropertyValue() override;

    // Keeps the first of the folder preferences found; nothing when one is
    // held already.
    void ConnectPreferences(const Runtime::INamedObjectsFactory* preferences) override;
    void DisconnectPreferences() override;

    // The folders of the last save or read.
    const DataModel::Objects::CStringList& GetFolders() const { return m_folders; }
    // From the folder preference's current text, or the system's folder.
    DataModel::Objects::CStringList GetPluginFolders() const;

private:
    void ReleasePreference();

    CPreferenceHolder* m_folderPreference = nullptr;
    mutable DataModel::Objects::CStringList m_folders;
    // The preference's text may change on another thread while it is read.
    mutable System::CCriticalSection m_lock;
};

} // namespace Orrin::Audio::VSTHost

namespace Orrin::Audio::PluginHost {
extern template class TFilePluginPropertyValue<VSTHost::CVSTPluginPropertyValue, VSTHost::SVSTPluginValueTraits>;
}

// The hosted plug-in value of type "vst": a VST 2 plug-in loaded from a
// bundle, identified by the bundle's path and the plug-in's unique ID (which
// also picks one plug-in of a shell). Its path is saved relative to the VST
// plug-in folders; a plug-in whose file moved is looked for again when a
// state is read, and while it cannot be loaded its last state is kept and
// saved unchanged.
#pragma once

#include <cstdint>

#include "core/system/critical_section.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/string_list.h"
#include "hosting/audio_plugin_property_value.h"
#include "hosting/plugin_editor_scaling.h"
#include "hosting/vst/vst_state_data.h"

namespace Orrin::Audio::VSTHost {

class CVSTPluginAdapter;

class CVSTPluginPropertyValue : public PluginHost::CAudioPluginPropertyValue,
                                public virtual PluginHost::IPluginEditorScaling
{
public:
    static constexpr const char* kClassGUID = "{37B3E375-2258-4189-8507-350088B68F4C}";
    // The names under which the preferences may hold the ";"-separated
    // plug-in folders, in the order they are asked for.
    static constexpr const char* kFolderPreferenceNames[] = {"vst_plugins_paths", "vst_plugins_paths_x64",
                                                             "vst_plugins_path", "vst_plugins_path_x64"};

    using CPreferenceHolder =
        Core::MTRefCountItem<DataModel::IConstCaptureString*, Core::OwnedPtr<DataModel::IConstCaptureString>>;

    CVSTPluginPropertyValue() = default;
    // Shares the plug-in and the folder preference; copies the saved state.
    CVSTPluginPropertyValue(const CVSTPluginPropertyValue& other);
    CVSTPluginPropertyValue& operator=(const CVSTPluginPropertyValue&) = delete;
    ~CVSTPluginPropertyValue() override;

    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;
    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CVSTPluginPropertyValue(*this); }
    // The installed plug-in's product name, else the name last read or
    // installed, else the file name without its extension.
    Core::CCharString GetPluginName() const override;
    void ReloadPlugin() override;

    // Keeps the first of the folder preferences found; nothing when one is
    // held already.
    void ConnectPreferences(const Runtime::INamedObjectsFactory* preferences) override;
    void DisconnectPreferences() override;

    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    void SetAutoScaleEditor(bool autoScale) override { m_autoScaleEditor = autoScale; }
    bool GetAutoScaleEditor() const override { return m_autoScaleEditor; }

    // Installs the adapter (owned from the call on) as the plug-in of `path`
    // and `id`, restoring a held state into it; null keeps the running
    // plug-in's state and releases it.
    void SetPluginInstance(CVSTPluginAdapter* adapter, const char* path, int32_t id);
    // Makes and installs the plug-in; true when one is installed after.
    bool LoadPlugin(const char* path, int32_t id);
    // The same plug-in from another file; false, changing nothing, when the
    // file holds no plug-in with the current unique ID.
    bool RelocatePlugin(const char* path);

    const Core::CCharString& GetPath() const { return m_path; }
    int32_t GetPluginID() const { return m_pluginID; }
    const CVSTStateData* GetSavedState() const { return m_savedState; }
    // The folders of the last save or read.
    const DataModel::Objects::CStringList& GetFolders() const { return m_folders; }

    // "plugin" followed by the ID in decimal.
    static Core::CCharString MakeStateKey(int32_t id);

private:
    Plugin::IAudioPlugin* InstalledPlugin() const;
    // From the folder preference's current text, or the system's folder.
    void RebuildFolders() const;
    void ReleasePreference();
    void DropSavedState();

    Core::CCharString m_path;
    Core::CCharString m_pluginName;
    int32_t m_pluginID = 0;
    CPreferenceHolder* m_folderPreference = nullptr;
    mutable DataModel::Objects::CStringList m_folders;
    // The preference's text may change on another thread while it is read.
    mutable System::CCriticalSection m_lock;
    CVSTStateData* m_savedState = nullptr;
    bool m_autoScaleEditor = false;
};

} // namespace Orrin::Audio::VSTHost

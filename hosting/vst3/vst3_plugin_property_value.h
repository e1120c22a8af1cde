// The hosted plug-in value of type "vst3": one class of a VST 3 bundle,
// identified by the bundle's path and the class ID. Its path is saved
// relative to the VST 3 folder; a bundle that moved is looked for again when
// a state is read, and while the plug-in cannot be loaded its last state is
// kept and saved unchanged.
#pragma once

#include "hosting/audio_plugin_property_value.h"
#include "hosting/plugin_editor_scaling.h"
#include "hosting/vst3/fuid.h"
#include "hosting/vst3/vst3_state_data.h"

namespace Orrin::Audio::VST3Host {

class CVST3PluginAdapter;

class CVST3PluginPropertyValue : public PluginHost::CAudioPluginPropertyValue,
                                public virtual PluginHost::IPluginEditorScaling
{
public:
    static constexpr const char* kClassGUID = "{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}";
    CVST3PluginPropertyValue() = default;
    // Shares the plug-in; copies the saved state.
    CVST3PluginPropertyValue(const CVST3PluginPropertyValue& other);
    CVST3PluginPropertyValue& operator=(const CVST3PluginPropertyValue&) = delete;
    ~CVST3PluginPropertyValue() override;

    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;
    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CVST3PluginPropertyValue(*this); }
    // The installed plug-in's product name, else the name last read or
    // installed, else the file name without its extension.
    Core::CCharString GetPluginName() const override;
    void ReloadPlugin() override;

    // The VST 3 folder is not a preference.
    void ConnectPreferences(const Runtime::INamedObjectsFactory*) override {}
    void DisconnectPreferences() override {}

    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    void SetAutoScaleEditor(bool autoScale) override { m_autoScaleEditor = autoScale; }
    bool GetAutoScaleEditor() const override { return m_autoScaleEditor; }

    // Installs the adapter (owned from the call on) as the plug-in of `path`
    // and `id`, restoring a held state into it; null keeps the running
    // plug-in's state and releases it.
    void SetPluginInstance(CVST3PluginAdapter* adapter, const char* path, const FUID& id);
    // Makes and installs the plug-in; true when one is installed after.
    bool LoadPlugin(const char* path, const FUID& id);
    // The same class from another file, whatever its name; false, changing
    // nothing, when the file does not make it.
    bool RelocatePlugin(const char* path);

    const Core::CCharString& GetPath() const { return m_path; }
    const FUID& GetPluginID() const { return m_pluginID; }
    const CVST3StateData* GetSavedState() const { return m_savedState; }

    // "plugin" followed by the ID's 32 digits.
    static Core::CCharString MakeStateKey(const FUID& id);
    static Core::CCharString MakeIDText(const FUID& id);

private:
    Plugin::IAudioPlugin* InstalledPlugin() const;
    void DropSavedState();

    Core::CCharString m_path;
    Core::CCharString m_pluginName;
    FUID m_pluginID;
    CVST3StateData* m_savedState = nullptr;
    bool m_autoScaleEditor = false;
};

} // namespace Orrin::Audio::VST3Host

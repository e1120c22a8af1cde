// The hosted plug-in value of type "Builtin": a plug-in that is not loaded
// from a file but made by the object factory from a class identifier, its
// state kept as the text of an XML document. Its main use is this very
// plug-in: the plug-in internals install themselves (through their core
// wrapper) into the input custom properties marked "self_plugin", so skins
// drive the product's own parameters with the same hosting actions as a
// hosted VST plug-in.
//
// While no plug-in is installed the value keeps the last state as XML text,
// saves it unchanged and restores it into the next plug-in installed.
//
// The product hosted in itself saves, as the hosted plug-in's state, its
// state without the properties that host it: the value never holds itself.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "hosting/audio_plugin_property_value.h"

namespace Orrin::Audio::Plugin {
class CAudioPluginInternalsBase;
}

namespace Orrin::Audio::PluginHost {

class CBuiltInPluginPropertyValue : public CAudioPluginPropertyValue
{
public:
    static constexpr const char* kClassGUID = "{3E2902C6-FFDD-448D-8848-B2BE23C77690}";

    using CLockHolder =
        Core::MTRefCountItem<DataModel::IConstCaptureParam*, Core::OwnedPtr<DataModel::IConstCaptureParam>>;

    CBuiltInPluginPropertyValue() = default;
    // Shares the plug-in and the host-controller lock; copies the texts.
    CBuiltInPluginPropertyValue(const CBuiltInPluginPropertyValue& other);
    CBuiltInPluginPropertyValue& operator=(const CBuiltInPluginPropertyValue&) = delete;
    ~CBuiltInPluginPropertyValue() override;

    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;
    DataModel::Objects::IDynamicPropertyValue* Clone() const override
    {
        return new CBuiltInPluginPropertyValue(*this);
    }
    // The installed plug-in's name, else the name last read or installed.
    Core::CCharString GetPluginName() const override;

    // Also keeps the metadata parameter "host_controller_locked", if any.
    void ConnectMetadata(const Runtime::IClonableNamedObjectsFactory* metadata) override;
    void DisconnectMetadata() override;
    void ConnectPreferences(const Runtime::INamedObjectsFactory*) override {}
    void DisconnectPreferences() override {}

    // Keeps the state as XML text, releases the plug-in and asks the object
    // factory for a new one of the same identifier. The product hosted in
    // itself, which the factory cannot make, is hosted again over the same
    // running instance instead: its state never leaves it.
    void ReloadPlugin() override;

    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // Installs `plugin` (owned from the call on) under the identifier `id`
    // and restores a held state into it; with null, keeps the running
    // plug-in's state as XML text and releases it.
    void SetPluginInstance(Plugin::IAudioPlugin* plugin, const char* id);
    // Makes the plug-in of class `id` through the object factory (interface
    // IAudioPlugin) and installs it; true when a plug-in is installed after.
    bool SetPluginID(const char* id);

    const Core::CCharString& GetPluginID() const { return m_pluginID; }
    // The state held while no plug-in is installed, or null.
    const Core::CCharString* GetSavedState() const { return m_savedState; }

    // "plugin" followed by the identifier, in the name alphabet of Base64.
    static Core::CCharString MakeStateKey(const char* id);

private:
    Plugin::IAudioPlugin* InstalledPlugin() const;
    // The running instance when the installed plug-in (behind its
    // oversampling wrapper, if any) is the product hosted in itself.
    Plugin::CAudioPluginInternalsBase* SelfInternals() const;
    // The installed plug-in's state as XML text; false when it cannot write
    // itself or the document does not print.
    bool WriteInstalledState(Core::CCharString& text) const;
    void DropSavedState();
    void ReleaseLock();
    // Whether a state read now comes from a preset while the property's
    // "host_controller_locked" is set.
    bool IsHostControllerLocked(const Serialization::IReadDataStream& stream) const;

    Core::CCharString m_pluginName;
    Core::CCharString m_pluginID;
    Core::CCharString* m_savedState = nullptr;
    CLockHolder* m_hostControllerLock = nullptr;
};

} // namespace Orrin::Audio::PluginHost

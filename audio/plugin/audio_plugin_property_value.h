// The value of a custom property that hosts a plug-in: it keeps the running
// instance (shared by reference count with whoever runs or shows it), the
// channel map and the oversampling setting that go with it, and configures
// the instance's processor from the set-up its owner hands it. Hosting
// implements it; the plug-in GUI's actions reach the hosted plug-in through it.
//
// A value receives its context through ConnectPropertyValue: the owner
// property's metadata, the preferences (a named-objects factory) and the
// processing set-up, asked for by GUID through GetMember.
#pragma once

#include "audio/dsp/processor_io_map.h"
#include "audio/plugin/property_value_connection.h"
#include "core/ref_count.h"
#include "core/runtime/type_info.h"
#include "core/text/char_string.h"
#include "datamodel/objects/dynamic_property_value.h"

namespace Orrin::Audio::Plugin {
class IAudioPlugin;
}

namespace Orrin::Audio::PluginHost {

// The two connection interfaces both name their operations Connect and
// Disconnect, so one override would serve both; these give each pair names
// of its own.
class CMetadataConnection : public virtual Plugin::IPropertyValueOwnerConnection
{
public:
    void Connect(const Runtime::IClonableNamedObjectsFactory* metadata) final { ConnectMetadata(metadata); }
    void Disconnect() final { DisconnectMetadata(); }
    virtual void ConnectMetadata(const Runtime::IClonableNamedObjectsFactory* metadata) = 0;
    virtual void DisconnectMetadata() = 0;
};

class CPreferencesConnection : public virtual Plugin::IPropertyValueNamedObjectsConnection
{
public:
    void Connect(const Runtime::INamedObjectsFactory* preferences) final { ConnectPreferences(preferences); }
    void Disconnect() final { DisconnectPreferences(); }
    virtual void ConnectPreferences(const Runtime::INamedObjectsFactory* preferences) = 0;
    virtual void DisconnectPreferences() = 0;
};

class IAudioPluginPropertyValue : public virtual DataModel::Objects::IDynamicPropertyValue,
                                  public virtual Plugin::IPropertyValueProcessingSetup,
                                  public virtual CPreferencesConnection,
                                  public virtual CMetadataConnection
{
public:
    // The hosted plug-in's display name.
    virtual Core::CCharString GetPluginName() const = 0;
    // The holder of the hosted plug-in (or of the oversampling wrapper around
    // it), or null; a caller that keeps it adds a reference. Its value may be
    // null.
    virtual Core::IRefCountItem<Plugin::IAudioPlugin*>* GetPlugin() const = 0;
    virtual const DSP::CProcessorIOMap& GetIOMap() const = 0;
    // Reconfigures the processor when the map differs from the current one.
    virtual void SetIOMap(const DSP::CProcessorIOMap& map) = 0;
    // The plug-in runs at `ratio` times the host rate; a change reloads it.
    // Quality: 0 fast, 1 normal, 2 best.
    virtual void SetOversampling(double ratio, int quality) = 0;
    virtual double GetOversamplingRatio() const = 0;
    virtual int GetOversamplingQuality() const = 0;
};

} // namespace Orrin::Audio::PluginHost

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Audio::PluginHost::IAudioPluginPropertyValue>
{
    static constexpr const char* kName = "IAudioPluginPropertyValue";
    static constexpr const char* kGUID = "{1CB9A905-C305-400d-8779-1D74B17255AB}";
};

} // namespace Orrin::Runtime

// The shared base of the custom property values that host a plug-in (the
// built-in, VST 2 and VST 3 values): the hosted instance in a holder shared by
// the value's copies, the audio options (channel map, oversampling, tail,
// latency), the set-up the owner asks for and the set-up applied after the
// property's optional adjustment. Subclasses decide when a plug-in is made,
// what identifies it and how its state is saved; they save the options first
// with WriteOptions.
//
// No lock: a value is used by the thread that owns its model. The holders
// count atomically, so a copy may be dropped on another thread.
#pragma once

#include <cstdint>

#include "audio/dsp/audio_init_config.h"
#include "audio/plugin/audio_plugin.h"
#include "audio/plugin/audio_plugin_property_value.h"
#include "audio/plugin/audio_processing_options.h"
#include "audio/plugin/plugin_processing_setup.h"
#include "core/text/char_string.h"

namespace Orrin::Audio::PluginHost {

class CAudioPluginPropertyValue : public virtual IAudioPluginPropertyValue,
                                  public virtual Plugin::IAudioProcessingOptions
{
public:
    // Answered with the value itself, between values of this family.
    static constexpr const char* kClassGUID = "{5E522DDD-C426-466f-ACBD-6CBAA35C2FE6}";
    // Ratios are whole numbers in this range; saved or given others read as 1.
    static constexpr int kMaxOversamplingRatio = 16;

    using CPluginHolder = Core::MTRefCountItem<Plugin::IAudioPlugin*, Core::OwnedPtr<Plugin::IAudioPlugin>>;
    using CInitConfigHolder = Core::MTRefCountItem<DSP::IAudioInitConfig&, Core::OwnedPtr<DSP::IAudioInitConfig>>;

    CAudioPluginPropertyValue();
    // Copies the set-ups, the map and the options; shares both holders.
    CAudioPluginPropertyValue(const CAudioPluginPropertyValue& other);
    CAudioPluginPropertyValue& operator=(const CAudioPluginPropertyValue&) = delete;
    ~CAudioPluginPropertyValue() override;

    // The same for both: this value under its class GUID and its interfaces,
    // the hosted plug-in (null without one), the channel map, the options.
    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;
    // Never equal, not even to itself: every assignment of a hosted plug-in
    // to its property counts as a change.
    bool IsEqual(const DataModel::Objects::IDynamicPropertyValue&) const override { return false; }

    Core::IRefCountItem<Plugin::IAudioPlugin*>* GetPlugin() const override { return m_plugin; }
    const DSP::CProcessorIOMap& GetIOMap() const override { return m_ioMap; }
    void SetIOMap(const DSP::CProcessorIOMap& map) override;
    // A ratio that is not a whole number from 1 to kMaxOversamplingRatio is
    // ignored, quality and all.
    void SetOversampling(double ratio, int quality) override;
    double GetOversamplingRatio() const override { return m_oversamplingRatio; }
    int GetOversamplingQuality() const override { return m_oversamplingQuality; }

    // Replaces the audio-init configuration with the one the metadata offers
    // under "AudioInitConfig", if any.
    void ConnectMetadata(const Runtime::IClonableNamedObjectsFactory* metadata) override;
    void DisconnectMetadata() override;

    // Applies the set-up unless it and its adjusted form are those applied
    // already.
    void SetProcessingSetup(const Plugin::PluginProcessingSetup& setup) override;

    void SetInfiniteTail(bool infinite) override { m_infiniteTail = infinite; }
    bool GetInfiniteTail() const override { return m_infiniteTail; }
    void SetLatency(int latency) override { m_latency = latency; }
    int GetLatency() const override { return m_latency; }

    // Keeps the plug-in's state, releases the plug-in and loads it again, so
    // that a new oversampling setting takes effect.
    virtual void ReloadPlugin() = 0;

    const Plugin::PluginProcessingSetup& GetRequestedSetup() const { return m_requestedSetup; }
    const Plugin::PluginProcessingSetup& GetAppliedSetup() const { return m_appliedSetup; }

    static bool IsValidOversamplingRatio(double ratio);

protected:
    // Takes over a new plug-in (null: none) in a new holder, so copies made
    // before keep the instance they share; wrapped for oversampling when the
    // ratio is not 1.
    void SetPlugin(Plugin::IAudioPlugin* plugin);
    // Lets go of the holder: the plug-in goes with the last copy sharing it.
    void ReleasePlugin();
    // Configures the hosted processor from the stored set-up, the channel map
    // and the processor's own configurations; nothing without a plug-in.
    // `flag` travels in the set-up record's first field.
    void ApplySetup(bool flag);
    // "ioMap", "oversamplingRatio", "oversamplingQuality", "infiniteTail",
    // "latency"; true when all five were written.
    bool WriteOptions(Serialization::IWriteDataStream& stream) const;
    // Missing keys keep the current value in a partial stream and take their
    // defaults in a full one. True when the map or the oversampling changed;
    // the caller decides whether to reload.
    bool ReadOptions(const Serialization::IReadDataStream& stream);
    // True when the map changed. A failing nested map resets it in a full
    // stream and keeps it in a partial one.
    bool ReadIOMap(const Serialization::IReadDataStream& stream);
    // Reads a text key into `text`; false, leaving it, when the key is missing.
    static bool ReadText(const Serialization::IReadDataStream& stream, const char* name, Core::CCharString& text);

private:
    // The requested set-up as the configuration adjusts it for the loaded
    // plug-in, or as it is.
    Plugin::PluginProcessingSetup AdjustedSetup(const Plugin::PluginProcessingSetup& requested) const;
    void ReleaseInitConfig();

    Plugin::PluginProcessingSetup m_appliedSetup;
    Plugin::PluginProcessingSetup m_requestedSetup;
    CPluginHolder* m_plugin = nullptr;
    DSP::CProcessorIOMap m_ioMap;
    double m_oversamplingRatio = 1.0;
    int32_t m_oversamplingQuality = 1;
    bool m_infiniteTail = false;
    int32_t m_latency = -1;
    CInitConfigHolder* m_initConfig = nullptr;
};

} // namespace Orrin::Audio::PluginHost

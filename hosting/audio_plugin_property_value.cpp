/*
 * Holds one hosted plug-in for a property value and turns the owner's set-up, the channel map and
 * the optional adjustment into the configuration its processor runs with. SetProcessingSetup and
 * SetIOMap store their input and end in ApplySetup, which recomputes everything from the stored
 * members. Oversampling works differently: the ratio is built into the instance by SetPlugin, so
 * SetOversampling goes through the subclass's ReloadPlugin. ReadOptions and SetPlugin only store,
 * leaving it to the caller to reload or to call ApplySetup afterwards.
 */
#include "hosting/audio_plugin_property_value.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp/process_info_utils.h"
#include "core/text/fnv_hash.h"
#include "hosting/audio_plugin_wrapper.h"

namespace Orrin::Audio::PluginHost {

namespace {

// These keys and the defaults below belong to the saved form: WriteOptions and the reading methods
// must keep using the same names, or saved options are no longer found.
constexpr const char* kIOMapKey = "ioMap";
constexpr const char* kOversamplingRatioKey = "oversamplingRatio";
constexpr const char* kOversamplingQualityKey = "oversamplingQuality";
constexpr const char* kInfiniteTailKey = "infiniteTail";
constexpr const char* kLatencyKey = "latency";
constexpr const char* kInitConfigName = "AudioInitConfig";

// Equal to the initial values of the members in the class, so a full stream without these keys
// reads like a newly made value.
constexpr double kDefaultRatio = 1.0;
constexpr int32_t kDefaultQuality = 1;
constexpr int32_t kDefaultLatency = -1;

// Until the owner says otherwise, the host feeds and takes no known number
// of channels.
Plugin::PluginProcessingSetup InitialSetup()
{
    Plugin::PluginProcessingSetup setup;
    setup.connectedInputs = -1;
    setup.connectedOutputs = -1;
    return setup;
}

bool Is(const char* name, const char* guid)
{
    return Core::CNameEqual{}(name, guid);
}

} // namespace

bool CAudioPluginPropertyValue::IsValidOversamplingRatio(double ratio)
{
    // NaN fails the first comparison and infinity the second. 4.0 passes, 2.5 fails because its
    // truncation is 2, and 17.0 is above the maximum.
    return ratio >= 1.0 && ratio <= kMaxOversamplingRatio && std::trunc(ratio) == ratio;
}

CAudioPluginPropertyValue::CAudioPluginPropertyValue()
    : m_appliedSetup(InitialSetup()), m_requestedSetup(InitialSetup())
{
}

CAudioPluginPropertyValue::CAudioPluginPropertyValue(const CAudioPluginPropertyValue& other)
    : m_appliedSetup(other.m_appliedSetup),
      m_requestedSetup(other.m_requestedSetup),
      m_plugin(other.m_plugin),
      m_ioMap(other.m_ioMap),
      m_oversamplingRatio(other.m_oversamplingRatio),
      m_oversamplingQuality(other.m_oversamplingQuality),
      m_infiniteTail(other.m_infiniteTail),
      m_latency(other.m_latency),
      m_initConfig(other.m_initConfig)
{
    // The copy points at the same holders as the original, so it takes its own reference on each;
    // the destructor gives both back.
    if (m_plugin)
        m_plugin->AddRef();
    if (m_initConfig)
        m_initConfig->AddRef();
}

CAudioPluginPropertyValue::~CAudioPluginPropertyValue()
{
    if (m_plugin)
        m_plugin->Release();
    ReleaseInitConfig();
}

const void* CAudioPluginPropertyValue::GetConstMember(const char* name) const
{
    // The cast is harmless to a const value because GetMember changes nothing itself; it does hand
    // out non-const pointers to the map and the plug-in.
    return const_cast<CAudioPluginPropertyValue*>(this)->GetMember(name);
}

void* CAudioPluginPropertyValue::GetMember(const char* name)
{
    if (!name)
        return nullptr;
    if (Is(name, kClassGUID))
        return this;
    // Each interface is cast before it becomes a void pointer, since a base, above all a virtual
    // one, may lie at another address than the object. The receiver must cast back to exactly the
    // type it asked for.
    if (Is(name, Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>()))
        return static_cast<IAudioPluginPropertyValue*>(this);
    if (Is(name, Runtime::GetInterfaceGUID<Plugin::IPropertyValueProcessingSetup>()))
        return static_cast<Plugin::IPropertyValueProcessingSetup*>(this);
    if (Is(name, Runtime::GetInterfaceGUID<Plugin::IPropertyValueNamedObjectsConnection>()))
        return static_cast<Plugin::IPropertyValueNamedObjectsConnection*>(this);
    if (Is(name, Runtime::GetInterfaceGUID<Plugin::IPropertyValueOwnerConnection>()))
        return static_cast<Plugin::IPropertyValueOwnerConnection*>(this);
    // The holder may exist and still hold null, as after SetPlugin(nullptr), so both are tested;
    // without a plug-in the request ends in the null at the bottom.
    if (Is(name, Runtime::GetInterfaceGUID<Plugin::IAudioPlugin>()) && m_plugin && m_plugin->GetValue())
        return m_plugin->GetValue();
    if (Is(name, Runtime::GetInterfaceGUID<DSP::CProcessorIOMap>()))
        return &m_ioMap;
    if (Is(name, Runtime::GetInterfaceGUID<Plugin::IAudioProcessingOptions>()))
        return static_cast<Plugin::IAudioProcessingOptions*>(this);
    return nullptr;
}

void CAudioPluginPropertyValue::SetIOMap(const DSP::CProcessorIOMap& map)
{
    if (map == m_ioMap)
        return;
    m_ioMap = map;
    // Channel counts are arguments of the processor's Setup, so a new map needs no reload of the
    // plug-in.
    ApplySetup(false);
}

void CAudioPluginPropertyValue::SetOversampling(double ratio, int quality)
{
    if (!IsValidOversamplingRatio(ratio))
        return;
    if (ratio == m_oversamplingRatio && quality == m_oversamplingQuality)
        return;
    // Stored before the reload, because SetPlugin reads these members to decide whether and how to
    // wrap the new instance.
    m_oversamplingRatio = ratio;
    m_oversamplingQuality = quality;
    ReloadPlugin();
}

void CAudioPluginPropertyValue::ConnectMetadata(const Runtime::IClonableNamedObjectsFactory* metadata)
{
    // The old configuration goes first, so null metadata, or metadata without such an object,
    // leaves none. The processor is not set up again here; a new configuration counts from the
    // next SetProcessingSetup or ApplySetup.
    ReleaseInitConfig();
    if (!metadata)
        return;
    auto* config = static_cast<DSP::IAudioInitConfig*>(
        metadata->CreateObject(kInitConfigName, Runtime::GetInterfaceGUID<DSP::IAudioInitConfig>(), nullptr));
    if (config)
        m_initConfig = new CInitConfigHolder(config);
}

void CAudioPluginPropertyValue::DisconnectMetadata()
{
    ReleaseInitConfig();
}

void CAudioPluginPropertyValue::ReleaseInitConfig()
{
    if (m_initConfig)
        m_initConfig->Release();
    // Cleared so that a second call, or the destructor after DisconnectMetadata, does not release
    // the same reference twice.
    m_initConfig = nullptr;
}

Plugin::PluginProcessingSetup CAudioPluginPropertyValue::AdjustedSetup(
    const Plugin::PluginProcessingSetup& requested) const
{
    // The adjustment reads the plug-in's process info, so without a plug-in even a connected
    // configuration leaves the request as it is.
    Plugin::IAudioPlugin* plugin = m_plugin ? m_plugin->GetValue() : nullptr;
    if (!m_initConfig || !plugin)
        return requested;
    return m_initConfig->GetValue().AdjustParams(plugin->GetAudioProcessor().GetProcessInfo(), requested);
}

void CAudioPluginPropertyValue::SetProcessingSetup(const Plugin::PluginProcessingSetup& setup)
{
    // Both forms are compared because the same request can adjust differently once a plug-in has
    // been loaded or a configuration connected; comparing the request alone would skip that
    // set-up.
    const Plugin::PluginProcessingSetup applied = AdjustedSetup(setup);
    if (setup == m_requestedSetup && applied == m_appliedSetup)
        return;
    m_requestedSetup = setup;
    m_appliedSetup = applied;
    ApplySetup(false);
}

void CAudioPluginPropertyValue::SetPlugin(Plugin::IAudioPlugin* plugin)
{
    if (m_plugin)
        m_plugin->Release();
    m_plugin = nullptr;
    // The wrapper takes ownership of the plug-in, and the holder then owns the wrapper. At ratio 1
    // the plug-in is held directly and no converter adds latency.
    if (plugin && m_oversamplingRatio != 1.0)
        plugin = new CAudioPluginWrapper(plugin, m_oversamplingQuality, m_oversamplingRatio);
    // A holder is made for a null plug-in too, which is why readers check the holder and then its
    // value.
    m_plugin = new CPluginHolder(plugin);
}

void CAudioPluginPropertyValue::ReleasePlugin()
{
    if (m_plugin)
        m_plugin->Release();
    m_plugin = nullptr;
}

void CAudioPluginPropertyValue::ApplySetup(bool flag)
{
    Plugin::IAudioPlugin* plugin = m_plugin ? m_plugin->GetValue() : nullptr;
    if (!plugin)
        return;
    // Starts from the request, not from the applied set-up, so that an adjustment is never applied
    // on top of an earlier one.
    Plugin::PluginProcessingSetup setup = m_requestedSetup;
    if (m_initConfig)
    {
        setup = AdjustedSetup(m_requestedSetup);
        m_appliedSetup = setup;
    }

    int32_t inputs = setup.connectedInputs;
    int32_t outputs = setup.connectedOutputs;
    if (m_ioMap.IsSet())
    {
        // A negative count in the map means automatic and leaves the owner's count standing; zero
        // is a real choice and overrides it.
        if (m_ioMap.GetInputsCount() >= 0)
            inputs = m_ioMap.GetInputsCount();
        if (m_ioMap.GetOutputsCount() >= 0)
            outputs = m_ioMap.GetOutputsCount();
    }
    Plugin::IAudioProcessor& processor = plugin->GetAudioProcessor();
    const DSP::IProcessInfo& processInfo = processor.GetProcessInfo();
    // -1 (not given) stays -1.
    inputs = std::min(inputs, static_cast<int32_t>(processInfo.GetInputs().GetCount()));
    // Caps the wish at what the plug-in offers: with 6 connected outputs, a map asking for 4 and a
    // plug-in with 2, the count goes from 6 to 4 to 2.
    outputs = std::min(outputs, static_cast<int32_t>(processInfo.GetOutputs().GetCount()));

    Plugin::AudioProcessorSetup processorSetup;
    processorSetup.reserved0 = flag ? 1 : 0;
    processorSetup.maximumBlockSize = setup.maxBlockSize;
    processorSetup.reserved2 = 2;
    // Uses the capped counts, so the search never asks for more channels than the plug-in has.
    processorSetup.ioConfigurationIndex = DSP::ProcessInfoUtils::FindBestIOConfiguration(
        processInfo, inputs, outputs, setup.inputBusses, setup.outputBusses);
    processorSetup.inputChannels = inputs;
    processorSetup.outputChannels = outputs;
    processorSetup.offline = false;
    // With oversampling this reaches the wrapper's processor, which scales the block size and the
    // rate itself; both are given here in host terms.
    processor.Setup(processorSetup, setup.sampleRate);
}

bool CAudioPluginPropertyValue::WriteOptions(Serialization::IWriteDataStream& stream) const
{
    bool written = stream.WriteObject(kIOMapKey, m_ioMap);
    // The write stands before `&& written` so that it still runs after an earlier failure; the
    // other way round, one failed key would suppress those after it.
    written = stream.WriteDouble(kOversamplingRatioKey, m_oversamplingRatio) && written;
    written = stream.WriteInt32(kOversamplingQualityKey, m_oversamplingQuality) && written;
    written = stream.WriteBool(kInfiniteTailKey, m_infiniteTail) && written;
    written = stream.WriteInt32(kLatencyKey, m_latency) && written;
    return written;
}

bool CAudioPluginPropertyValue::ReadIOMap(const Serialization::IReadDataStream& stream)
{
    // Read into a copy, so that a failed read cannot damage the current map.
    DSP::CProcessorIOMap map(m_ioMap);
    if (!stream.ReadObject(kIOMapKey, map))
    {
        // A partial read may have left half a map: a partial stream keeps the
        // current one whole, a full one starts from a new map.
        if (stream.IsPartialData())
            return false;
        map = DSP::CProcessorIOMap();
    }
    if (map == m_ioMap)
        return false;
    m_ioMap = map;
    return true;
}

bool CAudioPluginPropertyValue::ReadText(const Serialization::IReadDataStream& stream, const char* name,
                                         Core::CCharString& text)
{
    char* read = nullptr;
    if (!stream.ReadString(name, read))
        return false;
    // A key that is present with a null text counts as read and gives an empty string. The buffer
    // belongs to this method afterwards and must come from an array new.
    text = read ? read : "";
    delete[] read;
    return true;
}

bool CAudioPluginPropertyValue::ReadOptions(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    bool changed = ReadIOMap(stream);

    double ratio = m_oversamplingRatio;
    // The variable starts as the current ratio, so a key missing from a partial stream changes
    // nothing.
    if (!stream.ReadDouble(kOversamplingRatioKey, ratio) && !partial)
        ratio = kDefaultRatio;
    // A saved 0 would divide by zero, NaN or a negative ratio size buffers
    // from nonsense, a huge one allocate without bound.
    if (!IsValidOversamplingRatio(ratio))
        ratio = kDefaultRatio;
    // Unlike the ratio, the quality is taken over without a range check.
    int32_t quality = m_oversamplingQuality;
    if (!stream.ReadInt32(kOversamplingQualityKey, quality) && !partial)
        quality = kDefaultQuality;
    if (ratio != m_oversamplingRatio || quality != m_oversamplingQuality)
    {
        m_oversamplingRatio = ratio;
        m_oversamplingQuality = quality;
        changed = true;
    }

    // Tail and latency do not count as a change: neither ApplySetup nor SetPlugin uses them, so
    // they call for no reload.
    if (!stream.ReadBool(kInfiniteTailKey, m_infiniteTail) && !partial)
        m_infiniteTail = false;
    if (!stream.ReadInt32(kLatencyKey, m_latency) && !partial)
        m_latency = kDefaultLatency;
    return changed;
}

} // namespace Orrin::Audio::PluginHost

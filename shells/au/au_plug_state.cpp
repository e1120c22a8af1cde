/*
 * Answers the host's calls on an Audio Unit instance for state, factory presets, properties,
 * parameter descriptions, latency, tail and bypass. For state the base class works first, and the
 * plug-in's own values then travel as XML text under one extra key of the same dictionary. For
 * properties the order is reversed: global ids known here are handled first and the rest goes to
 * the base class, with GetPropertyInfo naming the size of what GetProperty writes. Parameters
 * share one numbering, inputs first and outputs after them. Loading a state or a preset ends with
 * a history snapshot.
 */
#include <cstring>
#include <memory>
#include <string>

#include "core/serialization/xml_data_object.h"
#include "core/system/cf_string_conversion.h"
#include "core/system/worker_threads_pool.h"
#include "core/system/workgroup_join_token.h"
#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_data.h"
#include "platform/corefoundation/cf_string.h"
#include "shells/au/au_cocoa_view_factory.h"
#include "shells/au/au_plug.h"
#include "shells/au/au_private_properties.h"
#include "shells/au/parameter_description.h"

namespace OrrinExt::AUPlugin {

namespace {

// The private property through which the view factory finds the plug-in's GUI
// object.
constexpr AudioUnitPropertyID kPluginGUIProperty = 64000;
constexpr const char* kStateRoot = "Preset";

// SaveState stores the XML under this key and RestoreState looks it up again. States already saved
// by hosts carry it, so after a change their XML would no longer be found.
CFStringRef StateKey()
{
    return CFSTR("QNA_PluginState");
}

// Copies bytes instead of assigning through a cast pointer, so the host's buffer needs no
// particular alignment. T must be trivially copyable, and the buffer must hold the size
// GetPropertyInfo gives for the property.
template <typename T>
void Write(void* outData, const T& value)
{
    std::memcpy(outData, &value, sizeof(T));
}

// The plug-in's output text named by `name`: a copy made under the output
// objects' lock, so the publisher may replace it meanwhile.
OSStatus GetOutputText(Orrin::Audio::Plugin::CAudioPluginInternals& internals, AUOutputText& text)
{
    const std::string name = Orrin::System::CFStringToStdString(text.inName);
    auto& strings = internals.GetOutputStrings().GetVector();
    for (int i = 0; i < strings.GetCount(); ++i)
    {
        const char* infoName = strings[i].GetInfo().GetName();
        // The null test has to come first, since comparing a std::string with a null pointer is
        // undefined. Of two outputs with the same name, the lower index answers.
        if (!infoName || name != infoName)
            continue;
        char* value = strings[i].GetValueAsText();
        // A null value becomes an empty string, so an output without text still answers noErr and
        // stays distinct from an unknown name, which leaves the loop for the error below.
        text.outText = CFStringCreateWithCString(kCFAllocatorDefault, value ? value : "", kCFStringEncodingUTF8);
        delete[] value;
        return text.outText ? noErr : kAudio_MemFullError;
    }
    return kAudioUnitErr_InvalidPropertyValue;
}

} // namespace

// Adds the plug-in's XML to the dictionary the base class has just filled. When serializing fails,
// the state goes out without the key and the base class's status stands; RestoreState accepts such
// a state.
OSStatus CAUPlug::SaveState(CFPropertyListRef* outData)
{
    const OSStatus status = AUMIDIEffectBase::SaveState(outData);
    if (status != noErr)
        return status;

    Orrin::Serialization::CXmlDataObject document(kStateRoot);
    char* text = nullptr;
    if (m_internals.Serialize(document) && document.SaveToString(text) && text)
    {
        // The text with its NUL.
        CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text),
                                      static_cast<CFIndex>(std::strlen(text) + 1));
        // The cast relies on the base class having built a mutable dictionary behind the
        // property-list type.
        auto* dictionary = reinterpret_cast<CFMutableDictionaryRef>(const_cast<void*>(*outData));
        CFDictionarySetValue(dictionary, StateKey(), data);
        CFRelease(data);
    }
    // Outside the branch because a text may exist even when saving it reported failure; delete[]
    // on null does nothing.
    delete[] text;
    return status;
}

// Restores the base class's part first, then the XML. A state whose key is missing, empty or of
// another type still succeeds, with no XML loaded and no snapshot taken.
OSStatus CAUPlug::RestoreState(CFPropertyListRef data)
{
    const OSStatus status = AUMIDIEffectBase::RestoreState(data);
    if (status != noErr)
        return status;

    const void* saved = CFDictionaryGetValue(static_cast<CFDictionaryRef>(data), StateKey());
    // The type is checked before the cast because the dictionary comes from the host and may hold
    // another kind of value under the key.
    if (!saved || CFGetTypeID(saved) != CFDataGetTypeID())
        return status;
    const auto bytes = static_cast<CFDataRef>(saved);
    // SaveState counts the NUL, so a text of 100 bytes comes back with a length of 101.
    const CFIndex length = CFDataGetLength(bytes);
    if (length <= 0)
        return status;
    Orrin::Serialization::CXmlDataObject document(kStateRoot);
    // Read within the stored length, whether or not it ends in its NUL.
    if (document.LoadFromString(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
                                static_cast<size_t>(length)) &&
        m_internals.DeSerialize(document))
        m_internals.GetHistoryManager().TakeSnapshot();
    return status;
}

// Each record owns one reference to its name, so the names go before the vector is cleared. Arrays
// handed out by GetPresets point into these records and must not be read after this.
void CAUPlug::ReleasePresetRecords() const
{
    for (AUPreset& record : m_presetRecords)
    {
        if (record.presetName)
            CFRelease(record.presetName);
    }
    m_presetRecords.clear();
}

OSStatus CAUPlug::GetPresets(CFArrayRef* outData) const
{
    // Without a place for the array, the call only confirms that presets are supported and leaves
    // the existing records alone.
    if (!outData)
        return noErr;
    auto& internals = const_cast<Orrin::Audio::Plugin::CAudioPluginInternals&>(m_internals);
    Orrin::Containers::IVector<Orrin::Audio::Plugin::IPreset>& presets = internals.GetFactoryPresets();
    ReleasePresetRecords();
    const int count = presets.GetCount();
    // Sized once before an address is taken: growing the vector inside the loop could move the
    // records and leave stale pointers in the array.
    m_presetRecords.resize(static_cast<size_t>(count));
    // Null callbacks make this an array of plain pointers. AUPreset is a struct and not a CF
    // object, so the array must not try to retain or release it.
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, count, nullptr);
    for (int i = 0; i < count; ++i)
    {
        const char* name = presets.GetItem(i).GetName();
        m_presetRecords[static_cast<size_t>(i)] = {
            i, CFStringCreateWithCString(kCFAllocatorDefault, name ? name : "", kCFStringEncodingUTF8)};
        CFArrayAppendValue(array, &m_presetRecords[static_cast<size_t>(i)]);
    }
    *outData = array;
    return noErr;
}

// The preset number is the index GetPresets gave out: with 3 presets, 0 to 2 are taken, while -1
// and 3 are refused before anything is loaded.
OSStatus CAUPlug::NewFactoryPresetSet(const AUPreset& preset)
{
    Orrin::Containers::IVector<Orrin::Audio::Plugin::IPreset>& presets = m_internals.GetFactoryPresets();
    const SInt32 number = preset.presetNumber;
    if (number < 0 || number >= presets.GetCount())
        return kAudioUnitErr_InvalidProperty;
    Orrin::Audio::Plugin::IPreset& chosen = presets.GetItem(number);
    chosen.Load();
    // Follows Load so that the snapshot holds the preset's values and not the ones it replaced.
    m_internals.GetHistoryManager().TakeSnapshot();
    const char* name = chosen.GetName();
    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, name ? name : "", kCFStringEncodingUTF8);
    SetAFactoryPresetAsCurrent({number, text});
    if (text)
        CFRelease(text);
    return noErr;
}

OSStatus CAUPlug::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                  UInt32& outDataSize, bool& outWritable)
{
    if (scope == kAudioUnitScope_Global)
    {
        // The element is a parameter's index in the shared numbering: 5 inputs and 3 outputs make
        // 0 to 7 valid and 8 the first one refused.
        const auto total =
            static_cast<AudioUnitElement>(m_inputAdapters.GetCount() + m_outputAdapters.GetCount());
        switch (id)
        {
        case kAudioUnitProperty_CocoaUI:
            outDataSize = sizeof(AudioUnitCocoaViewInfo);
            outWritable = false;
            return noErr;
        case kAudioUnitProperty_ParameterStringFromValue:
        case kAudioUnitProperty_ParameterValueFromString:
            if (element >= total)
                return kAudioUnitErr_InvalidElement;
            outDataSize = id == kAudioUnitProperty_ParameterStringFromValue
                              ? sizeof(AudioUnitParameterStringFromValue)
                              : sizeof(AudioUnitParameterValueFromString);
            outWritable = false;
            return noErr;
        case kAudioUnitProperty_OfflineRender:
            outDataSize = sizeof(UInt32);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_MIDIOutputCallbackInfo:
            outDataSize = sizeof(CFArrayRef);
            outWritable = false;
            return noErr;
        // Can be set but not read here: GetProperty has no case for it and passes the request to
        // the base class.
        case kAudioUnitProperty_MIDIOutputCallback:
            outDataSize = sizeof(AUMIDIOutputCallbackStruct);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_RenderContextObserver:
            outDataSize = sizeof(AURenderContextObserver);
            outWritable = false;
            return noErr;
        case kPluginGUIProperty:
            outDataSize = sizeof(void*);
            outWritable = false;
            return noErr;
        case kOutputTextProperty:
            outDataSize = sizeof(AUOutputText);
            outWritable = false;
            return noErr;
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus CAUPlug::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData)
{
    if (scope == kAudioUnitScope_Global)
    {
        switch (id)
        {
        case kAudioUnitProperty_CocoaUI:
            return GetCocoaViewInfo(*static_cast<AudioUnitCocoaViewInfo*>(outData)) ? noErr
                                                                                     : kAudio_FileNotFoundError;
        case kAudioUnitProperty_ParameterStringFromValue:
            return GetParameterStringFromValue(m_inputAdapters, m_outputAdapters,
                                               *static_cast<AudioUnitParameterStringFromValue*>(outData));
        case kAudioUnitProperty_ParameterValueFromString:
            return GetParameterValueFromString(m_inputAdapters, m_outputAdapters,
                                               *static_cast<AudioUnitParameterValueFromString*>(outData));
        case kAudioUnitProperty_OfflineRender:
            Write(outData, static_cast<UInt32>(m_offline.load(std::memory_order_relaxed) ? 1 : 0));
            return noErr;
        case kAudioUnitProperty_MIDIOutputCallbackInfo:
        {
            const void* names[] = {CFSTR("MIDI Out")};
            Write(outData, CFArrayCreate(kCFAllocatorDefault, names, 1, &kCFTypeArrayCallBacks));
            return noErr;
        }
        case kAudioUnitProperty_RenderContextObserver:
            Write(outData, new AURenderContextObserverFunction([](const AURenderContext* context) {
                      if (!context)
                          return;
                      // The context serves only for the null test; the workgroup is that of the
                      // thread running the observer. The local reference holds it until
                      // SetWorkgroup has returned.
                      const Orrin::System::CObjCRef workgroup = Orrin::System::GetCurrentThreadWorkgroup();
                      Orrin::System::CWorkerThreadsPool::GetInstance().SetWorkgroup(workgroup.Get());
                  }));
            return noErr;
        case kPluginGUIProperty:
            Write(outData, static_cast<void*>(m_internals.GetGUI()));
            return noErr;
        case kOutputTextProperty:
            return GetOutputText(m_internals, *static_cast<AUOutputText*>(outData));
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetProperty(id, scope, element, outData);
}

OSStatus CAUPlug::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* inData, UInt32 inDataSize)
{
    if (scope == kAudioUnitScope_Global)
    {
        switch (id)
        {
        case kAudioUnitProperty_OfflineRender:
            // Null or short data leaves the flag as it was and still answers noErr.
            if (inData && inDataSize >= sizeof(UInt32))
            {
                UInt32 value = 0;
                std::memcpy(&value, inData, sizeof(value));
                // Any non-zero value switches it on, so a host that writes 7 reads back 1.
                m_offline.store(value != 0, std::memory_order_relaxed);
            }
            return noErr;
        case kAudioUnitProperty_MIDIOutputCallback:
            if (!inData || inDataSize != sizeof(AUMIDIOutputCallbackStruct))
                return kAudioUnitErr_InvalidParameter;
            std::memcpy(&m_midiOutputCallback, inData, sizeof(m_midiOutputCallback));
            return noErr;
        default:
            break;
        }
    }
    return AUMIDIEffectBase::SetProperty(id, scope, element, inData, inDataSize);
}

// Null tells the caller that there is no custom name, whether the name object is missing, has no
// text or has an empty one.
const char* CAUPlug::GetCustomParameterName(bool output, int index) const
{
    const Orrin::DataModel::ICaptureString* name = m_internals.GetParamDisplayName(output, index);
    const char* text = name ? name->GetValue() : nullptr;
    // An empty name would leave the parameter nameless: the info's stands.
    return text && *text ? text : nullptr;
}

OSStatus CAUPlug::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& outInfo)
{
    return DescribeParameter(
        scope, id, m_inputAdapters, m_outputAdapters,
        [this](bool output, int index) { return GetCustomParameterName(output, index); }, m_parameterSnapshot,
        m_nonPersistentParameter, outInfo);
}

// The sample rate is read from output 0 on each call, as in GetTailTime, so the stored latency
// never has to be rewritten when the rate changes.
Float64 CAUPlug::GetLatency()
{
    return GetLatencyInSeconds(m_latency.load(std::memory_order_relaxed), GetOutput(0)->GetStreamFormat().mSampleRate);
}

Float64 CAUPlug::GetTailTime()
{
    return GetTailInSeconds(m_tail.load(std::memory_order_relaxed), GetOutput(0)->GetStreamFormat().mSampleRate);
}

// Mirrors the host's bypass into input 0 as 1.0 or 0.0, so the plug-in sees the same state as the
// base class. Without inputs only the base class is told.
void CAUPlug::SetBypassEffect(bool bypass)
{
    AUMIDIEffectBase::SetBypassEffect(bypass);
    if (m_inputAdapters.GetCount() > 0)
        m_inputAdapters.GetAdapter(0).SetValue(bypass ? 1.0 : 0.0);
}

void CAUPlug::NotifyParameterInfo()
{
    if (!m_internals.TakeParamsInfoChanged())
        return;
    const int inputs = m_inputAdapters.GetCount();
    // Starts at 1, leaving out input 0, which SetBypassEffect drives.
    for (int i = 1; i < inputs; ++i)
    {
        // Tests for the name object and not its text, so a name that has become empty is still
        // announced, and the host then falls back to the standard one.
        if (m_internals.GetParamDisplayName(false, i))
            PropertyChanged(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, static_cast<AudioUnitElement>(i));
    }
    // Outputs follow the inputs in the numbering: with 5 inputs, output 2 is announced as element
    // 7.
    for (int i = 0; i < m_outputAdapters.GetCount(); ++i)
    {
        if (m_internals.GetParamDisplayName(true, i))
            PropertyChanged(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                            static_cast<AudioUnitElement>(inputs + i));
    }
}

} // namespace OrrinExt::AUPlugin

/*
 * Answers a host's queries about one parameter by looking up its adapter from the id, where
 * outputs are numbered after the inputs, and converting between the plain value the parameter's
 * info works with and the normalized value the host sees. Text is built as UTF-8 and leaves as a
 * newly created CFString in the result structure. The functions share no state, and the last two
 * only turn sample counts into seconds.
 */
#include "shells/au/parameter_description.h"

#include <cstring>
#include <memory>

#include "platform/corefoundation/cf_string.h"

namespace OrrinExt::AUPlugin {

namespace {

constexpr AudioUnitParameterOptions kBaseFlags =
    kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_CanRamp | kAudioUnitParameterFlag_IsHighResolution |
    kAudioUnitParameterFlag_ValuesHaveStrings | kAudioUnitParameterFlag_IsWritable |
    kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;

constexpr Float64 kEndlessTailSeconds = 86401.0;

bool IsContinuationByte(char c)
{
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx: 0xA9 masks to 0x80,
    // while the lead byte 0xC3 gives 0xC0.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string MakeParameterDisplayName(const char* infoName, const char* customName, bool output)
{
    std::string name = output ? "OUT:" : "";
    // Only a null custom name falls back to the info's; an empty one is shown as it is.
    const char* shown = customName ? customName : infoName;
    if (shown)
        name += shown;
    return name;
}

void CopyUTF8Field(char* field, size_t size, const char* text)
{
    if (size == 0)
        return;
    size_t length = text ? std::strlen(text) : 0;
    if (length >= size)
    {
        // With size 4 and "abé" (61 62 C3 A9) the length drops from 4 to 3; text[3] is a
        // continuation byte, so it drops to 2 and "ab" is copied.
        length = size - 1;
        // Back to the lead byte of the character that would be cut.
        while (length > 0 && IsContinuationByte(text[length]))
            --length;
    }
    // A null text arrives here with length 0 and must not reach memcpy.
    if (length)
        std::memcpy(field, text, length);
    field[length] = '\0';
}

OSStatus DescribeParameter(AudioUnitScope scope, AudioUnitParameterID id, const CAUParamsAdapter& inputs,
                           const CConstAUParamsAdapter& outputs, const CustomParameterName& customName,
                           const std::vector<double>& snapshot, bool nonPersistentInput,
                           AudioUnitParameterInfo& outInfo)
{
    std::memset(&outInfo, 0, sizeof(outInfo));
    outInfo.flags = kBaseFlags;
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidParameter;
    const CAUParamAdapter* adapter = FindParamAdapter(inputs, outputs, id);
    if (!adapter)
        return kAudioUnitErr_InvalidParameter;

    const auto inputCount = static_cast<AudioUnitParameterID>(inputs.GetCount());
    const bool output = id >= inputCount;
    // Both kinds are counted from 0 for the custom name: with 3 inputs, id 4 is output 1.
    const int index = static_cast<int>(output ? id - inputCount : id);
    const auto& info = adapter->GetInfo();
    const std::string name =
        MakeParameterDisplayName(info.GetName(), customName ? customName(output, index) : nullptr, output);
    CopyUTF8Field(outInfo.name, sizeof(outInfo.name), name.c_str());
    outInfo.cfNameString = CFStringCreateWithCString(kCFAllocatorDefault, name.c_str(), kCFStringEncodingUTF8);
    // A name that is not UTF-8 has no CFString: the host must not be told to
    // read (and release) a null one.
    if (!outInfo.cfNameString)
        outInfo.flags &= ~kAudioUnitParameterFlag_HasCFNameString;

    if (info.GetType() == Orrin::DataModel::Objects::kParamTypeBoolean)
        outInfo.unit = kAudioUnitParameterUnit_Boolean;
    else
    {
        outInfo.unit = kAudioUnitParameterUnit_CustomUnit;
        outInfo.unitName = CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8);
    }
    outInfo.minValue = 0.0f;
    outInfo.maxValue = 1.0f;
    // The snapshot is indexed by the same id as the host uses, inputs first, and holds plain
    // values, so either source still has to be normalized.
    const double value = id < snapshot.size() ? snapshot[id] : info.GetDefault();
    outInfo.defaultValue = static_cast<AudioUnitParameterValue>(adapter->ToNormalized(value));
    // This depends on the whole set of parameters, not on this one: a single output marks every
    // parameter described.
    if (outputs.GetCount() > 0 || nonPersistentInput)
        outInfo.flags |= kAudioUnitParameterFlag_IsElementMeta;
    return noErr;
}

OSStatus GetParameterStringFromValue(const CAUParamsAdapter& inputs, const CConstAUParamsAdapter& outputs,
                                     AudioUnitParameterStringFromValue& request)
{
    // Cleared before the look-up, so that an unknown id and a parameter without text both leave
    // null.
    request.outString = nullptr;
    const CAUParamAdapter* adapter = FindParamAdapter(inputs, outputs, request.inParamID);
    if (!adapter)
        return kAudioUnitErr_InvalidElement;
    // A value from the host is normalized and the converter wants a plain one; the adapter's
    // current value is already plain.
    const double value = request.inValue ? adapter->FromNormalized(*request.inValue) : adapter->GetValue();
    const auto& info = adapter->GetInfo();
    char* converted = nullptr;
    info.GetValueToText().ValueToText(converted, value);
    // Takes over the converter's array, so that it is freed on each return below.
    const std::unique_ptr<char[]> text(converted);
    if (!text)
        return noErr;
    std::string shown = text.get();
    const char* unit = info.GetUnit();
    if (unit && *unit)
        shown.append(" ").append(unit);
    request.outString = CFStringCreateWithCString(kCFAllocatorDefault, shown.c_str(), kCFStringEncodingUTF8);
    return noErr;
}

OSStatus GetParameterValueFromString(const CAUParamsAdapter& inputs, const CConstAUParamsAdapter& outputs,
                                     AudioUnitParameterValueFromString& request)
{
    const CAUParamAdapter* adapter = FindParamAdapter(inputs, outputs, request.inParamID);
    if (!adapter)
        return kAudioUnitErr_InvalidElement;
    if (!request.inString)
        return kAudioUnitErr_InvalidPropertyValue;
    const CFIndex size =
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(request.inString), kCFStringEncodingUTF8);
    if (size == kCFNotFound)
        return kAudioUnitErr_InvalidPropertyValue;
    // The maximum size leaves out the terminator, hence the extra byte.
    std::vector<char> text(static_cast<size_t>(size) + 1);
    if (!CFStringGetCString(request.inString, text.data(), static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8))
        return kAudioUnitErr_InvalidPropertyValue;
    double value = 0.0;
    if (!adapter->GetInfo().GetValueToText().TextToValue(text.data(), value))
        return kAudioUnitErr_InvalidPropertyValue;
    request.outValue = static_cast<AudioUnitParameterValue>(adapter->ToNormalized(value));
    return noErr;
}

Float64 GetLatencyInSeconds(int32_t latency, Float64 sampleRate)
{
    return sampleRate > 0.0 ? latency / sampleRate : 0.0;
}

Float64 GetTailInSeconds(int32_t tail, Float64 sampleRate)
{
    // Written as a negation so that a NaN rate also counts as no rate. A tail of 0 is a real one
    // and gives 0 seconds.
    if (tail < 0 || !(sampleRate > 0.0))
        return kEndlessTailSeconds;
    return tail / sampleRate;
}

} // namespace OrrinExt::AUPlugin

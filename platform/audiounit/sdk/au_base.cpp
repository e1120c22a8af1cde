/*
 * Carries the host's calls on an Audio Unit: properties, parameters, events, saved state and
 * rendering. A property call enters a Dispatch method, which checks scope, element and size, then
 * reads or changes the unit's state or goes to an overridable-style default such as GetProperty.
 * Elements live in the global, input and output scopes and do not exist until PostConstructor has
 * run. DoInitialize sizes the bus buffers for m_maxFramesPerSlice, and DoRender refuses to work
 * before that or with more frames. Refusals leave either as a status or as an AUException, so
 * callers have to handle both.
 */
#include "platform/audiounit/sdk/au_base.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/audiounit/sdk/au_exception.h"
#include "platform/audiounit/stream_description.h"
#include "platform/corefoundation/cf_data.h"
#include "platform/corefoundation/cf_number.h"

namespace {

// The two scopes whose elements are audio buses; the global scope has an element too, but no
// stream format or buffer here.
bool IsIOScope(AudioUnitScope scope)
{
    return scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output;
}

// Throws instead of returning a status, so a dispatch case can state its scope rule in one line
// before it touches anything.
void RequireGlobal(AudioUnitScope scope)
{
    if (scope != kAudioUnitScope_Global)
        throw AUException(kAudioUnitErr_InvalidScope);
}

void RequireIO(AudioUnitScope scope)
{
    if (!IsIOScope(scope))
        throw AUException(kAudioUnitErr_InvalidScope);
}

// Copies the value out bytewise because a property arrives as an untyped pointer with no promise
// of alignment for T. T must be trivially copyable, and the caller must already have checked that
// sizeof(T) bytes are there.
template <typename T>
T Read(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

// The counterpart of Read, with the same terms: T must be trivially copyable and the destination
// must hold sizeof(T) bytes. DispatchGetProperty compares the host's size with the property's size
// before it gets here.
template <typename T>
void Write(void* data, const T& value)
{
    std::memcpy(data, &value, sizeof(T));
}

// The class-info keys.
CFStringRef VersionKey()
{
    // A CFSTR constant is not owned by the caller, so none of these key functions' results may be
    // released.
    return CFSTR("version");
}
CFStringRef TypeKey()
{
    // RestoreState refuses a dictionary that lacks the type, subtype or manufacturer entry, so a
    // change to one of these three strings makes states saved earlier unreadable.
    return CFSTR("type");
}
CFStringRef SubtypeKey()
{
    return CFSTR("subtype");
}
CFStringRef ManufacturerKey()
{
    return CFSTR("manufacturer");
}
CFStringRef DataKey()
{
    // A missing data entry is accepted on restore, so a change to this string would not fail:
    // older states would load without their parameter values.
    return CFSTR("data");
}
CFStringRef NameKey()
{
    return CFSTR("name");
}

// The dictionary must have been made with the CFType value callbacks. It then keeps its own
// reference to the number, which is why the one from CFNumberCreate is given up here.
void SetNumber(CFMutableDictionaryRef dictionary, CFStringRef key, SInt32 value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(dictionary, key, number);
    CFRelease(number);
}

// False when the key is missing, the entry is no number, or the number does not convert to 32 bits
// without loss. The type is checked before the cast because a saved dictionary may hold any kind
// of object under the key.
bool GetNumber(CFDictionaryRef dictionary, CFStringRef key, SInt32& value)
{
    const void* number = CFDictionaryGetValue(dictionary, key);
    return number && CFGetTypeID(number) == CFNumberGetTypeID() &&
           CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
}

// Parameter values in the class-info data: for every element with parameters,
// its scope, element and parameter count, then id and value bits of each
// parameter, all as big-endian 32-bit words.
void AppendWord(std::vector<UInt8>& bytes, UInt32 word)
{
    // Most significant byte first: 0x01020304 appends 01, 02, 03, 04. The shift is a signed int so
    // that it can reach -8 and end the loop.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<UInt8>(word >> shift));
}

// Inverse of AppendWord; the caller guarantees four readable bytes. Each byte is widened to UInt32
// first, since a byte of 0x80 or more shifted by 24 as a plain int would run into the sign bit.
UInt32 WordAt(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

// One parsed value, held back until RestoreState has checked the rest of the state.
// ParseParameters fills it by position, so the order of the fields matters.
struct SavedParameter
{
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
};

// Walks the blocks that SaveState wrote and refuses data that does not end exactly at a block's
// end. One element with two parameters takes 12 + 2 * 8 = 28 bytes. Empty data is valid and yields
// nothing. On false, `out` may already hold some entries, so the caller must drop it.
bool ParseParameters(const UInt8* bytes, size_t length, std::vector<SavedParameter>& out)
{
    if (length % 4 != 0)
        return false;
    size_t at = 0;
    while (at < length)
    {
        // The three header words need 12 bytes. `at` never passes `length`, so the subtraction
        // cannot wrap.
        if (length - at < 12)
            return false;
        const UInt32 scope = WordAt(bytes + at);
        const UInt32 element = WordAt(bytes + at + 4);
        const UInt32 count = WordAt(bytes + at + 8);
        at += 12;
        // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
        // overflowing. With 28 bytes in total and 16 left after the header, 16 / 8 = 2 parameters
        // fit and a count of 3 is refused.
        if (count > (length - at) / 8)
            return false;
        for (UInt32 i = 0; i < count; ++i, at += 8)
        {
            // The id is the first word of the pair and the value the second. The value's bits are
            // copied, not converted: 0x3F800000 becomes 1.0.
            const UInt32 bits = WordAt(bytes + at + 4);
            AudioUnitParameterValue value;
            std::memcpy(&value, &bits, sizeof(value));
            out.push_back({scope, element, WordAt(bytes + at), value});
        }
    }
    return true;
}

} // namespace

// Only notes how many buses to make. The elements themselves are left to PostConstructor, so code
// that runs during construction finds the scopes not yet filled.
AUBase::AUBase(AudioComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements)
    : ComponentBase(instance), m_initialInputs(numInputElements), m_initialOutputs(numOutputElements),
      m_global(*this, kAudioUnitScope_Global), m_inputs(*this, kAudioUnitScope_Input),
      m_outputs(*this, kAudioUnitScope_Output)
{
    // The number -1 marks a preset that is not one of the unit's factory presets, which count from
    // 0. The name is retained even though it is a constant, so that SetCurrentPreset and the
    // destructor can release whatever name is held without telling the cases apart.
    m_currentPreset = {-1, static_cast<CFStringRef>(CFRetain(CFSTR("Untitled")))};
}

// Gives up the one reference to the preset name that m_currentPreset owns; it does not
// uninitialize the unit, which is PreDestructor's part.
AUBase::~AUBase()
{
    if (m_currentPreset.presetName)
        CFRelease(m_currentPreset.presetName);
}

// Has to run before the unit is used: until then there are no elements, and element lookups have
// nothing to find.
void AUBase::PostConstructor()
{
    CreateElements();
}

// Uninitializes a unit that the host disposes of while it is still initialized. This happens ahead
// of the destructor because a derived class's Cleanup can no longer be reached once the derived
// part is gone.
void AUBase::PreDestructor()
{
    DoCleanup();
}

// Runs the unit's Initialize first and sizes the bus buffers afterwards, and sets m_initialized
// only when both worked. A second call without an uninitialize between is a successful no-op.
OSStatus AUBase::DoInitialize()
{
    if (m_initialized)
        return noErr;
    const OSStatus status = Initialize();
    // A failed Initialize is not followed by Cleanup, so it has to release what it had taken
    // itself.
    if (status != noErr)
        return status;
    try
    {
        ReallocateBuffers();
    }
    catch (...)
    {
        // Cleanup is called directly because m_initialized is still false and DoCleanup would
        // return without doing anything. The exception then goes on to the caller.
        Cleanup();
        throw;
    }
    m_initialized = true;
    // A render time from an earlier initialized spell must not make the first render of this one
    // look like a repeat.
    m_hasRenderTime = false;
    return noErr;
}

// Undoes DoInitialize. The guard lets both DispatchUninitialize and PreDestructor call it, with
// Cleanup running once per successful initialization.
void AUBase::DoCleanup()
{
    if (!m_initialized)
        return;
    Cleanup();
    m_initialized = false;
    // Goes over input and output buses alike; the cast skips a missing element or one that is no
    // bus element. The buffers go after Cleanup, so they still exist while the unit winds down.
    for (AUScope* scope : {&m_inputs, &m_outputs})
        for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
            if (auto* element = dynamic_cast<AUIOElement*>(scope->GetElement(i)))
                element->DeallocateBuffer();
}

OSStatus AUBase::Initialize()
{
    return noErr;
}

void AUBase::Cleanup() {}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement)
{
    return noErr;
}

// Gives each input and output bus a buffer for m_maxFramesPerSlice frames. It runs on
// initialization and again when the bus count changes on an initialized unit, because new buses
// have no buffer yet.
void AUBase::ReallocateBuffers()
{
    for (AUScope* scope : {&m_inputs, &m_outputs})
        for (UInt32 i = 0; i < scope->GetNumberOfElements(); ++i)
            if (auto* element = dynamic_cast<AUIOElement*>(scope->GetElement(i)))
                element->AllocateBuffer(m_maxFramesPerSlice);
}

void AUBase::CreateElements()
{
    if (m_elementsCreated)
        return;
    // Set before the scopes are filled, so a nested call made while elements are being built
    // returns at once.
    m_elementsCreated = true;
    m_global.SetNumberOfElements(1);
    m_inputs.SetNumberOfElements(m_initialInputs);
    m_outputs.SetNumberOfElements(m_initialOutputs);
}

// Chooses the element class for a scope. GetInput, GetOutput and DoRender cast to the input and
// output classes, so a replacement element for those scopes must derive from them or it is treated
// as missing.
std::unique_ptr<AUElement> AUBase::CreateElement(AudioUnitScope scope, AudioUnitElement)
{
    switch (scope)
    {
    case kAudioUnitScope_Input:
        return std::make_unique<AUInputElement>(*this);
    case kAudioUnitScope_Output:
        return std::make_unique<AUOutputElement>(*this);
    default:
        return std::make_unique<AUElement>(*this);
    }
}

// Never returns a placeholder: a scope other than global, input or output throws
// kAudioUnitErr_InvalidScope. Several callers use it for that check alone.
AUScope& AUBase::GetScope(AudioUnitScope scope)
{
    switch (scope)
    {
    case kAudioUnitScope_Global:
        return m_global;
    case kAudioUnitScope_Input:
        return m_inputs;
    case kAudioUnitScope_Output:
        return m_outputs;
    default:
        throw AUException(kAudioUnitErr_InvalidScope);
    }
}

// Unlike GetScope, answers an unknown scope with null instead of throwing. RestoreState depends on
// this: a saved value for a scope that does not exist here is skipped rather than ending the
// restore halfway.
AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element)
{
    if (scope != kAudioUnitScope_Global && !IsIOScope(scope))
        return nullptr;
    return GetScope(scope).GetElement(element);
}

AUIOElement* AUBase::GetIOElement(AudioUnitScope scope, AudioUnitElement element)
{
    RequireIO(scope);
    return GetScope(scope).GetIOElement(element);
}

AUInputElement* AUBase::GetInput(AudioUnitElement element)
{
    // The cast also gives null for a null pointer, so an index out of range and an element of
    // another class end in the same exception.
    auto* input = dynamic_cast<AUInputElement*>(m_inputs.GetElement(element));
    if (!input)
        throw AUException(kAudioUnitErr_InvalidElement);
    return input;
}

AUOutputElement* AUBase::GetOutput(AudioUnitElement element)
{
    auto* output = dynamic_cast<AUOutputElement*>(m_outputs.GetElement(element));
    if (!output)
        throw AUException(kAudioUnitErr_InvalidElement);
    return output;
}

// Accepts the input and output scopes only. On an initialized unit the buffers are allocated
// again, as an added bus would otherwise render without one; the host's own route through
// DispatchSetProperty refuses that state beforehand.
void AUBase::SetBusCount(AudioUnitScope scope, UInt32 count)
{
    RequireIO(scope);
    GetScope(scope).SetNumberOfElements(count);
    if (m_initialized)
        ReallocateBuffers();
}

// Fixed bus counts are the default; with false here DispatchSetProperty refuses a new element
// count before reading it.
bool AUBase::BusCountWritable(AudioUnitScope)
{
    return false;
}

// Formats are frozen while the unit is initialized, since the bus buffers were allocated for the
// format of that moment.
bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement)
{
    return !m_initialized;
}

// Applies a format that DispatchSetProperty has already found valid and writable. Listeners hear
// of it only after the element took it; the previous format is passed in but not needed by this
// default.
OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const AudioStreamBasicDescription&, const AudioStreamBasicDescription& format)
{
    const OSStatus status = GetIOElement(scope, element)->SetStreamFormat(format);
    if (status == noErr)
        PropertyChanged(kAudioUnitProperty_StreamFormat, scope, element);
    return status;
}

// The count goes in the return value and the table through the pointer, which may be null when
// just the count is wanted. A count of 0 makes the property unavailable to the host.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo**)
{
    return 0;
}

// The last stop for property ids that the dispatch switch does not handle. An override has to
// report the size and writability here, because DispatchGetProperty asks this before it calls
// GetProperty.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, bool&)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32)
{
    return kAudioUnitErr_InvalidProperty;
}

// Calls the listeners registered for this id, on the calling thread. The loop runs over a local
// snapshot rather than m_propertyListeners itself, so a listener's calls back into the unit do not
// disturb the iteration.
void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    decltype(m_propertyListeners)::Snapshot listeners;
    const size_t count = m_propertyListeners.Read(listeners);
    for (size_t i = 0; i < count; ++i)
        if (listeners[i].id == id)
            listeners[i].proc(listeners[i].userData, GetComponentInstance(), id, scope, element);
}

// A null procedure is refused here, which lets PropertyChanged call the entries without a check. A
// list that cannot take another entry is reported as kAudio_MemFullError.
OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData)
{
    if (!proc)
        return kAudio_ParamError;
    return m_propertyListeners.Add({id, proc, userData}) ? noErr : kAudio_MemFullError;
}

// With matchUserData false, the id and procedure decide alone and userData is ignored.
OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                        bool matchUserData)
{
    const auto matches = [&](const PropertyListener& listener) {
        return listener.id == id && listener.proc == proc && (!matchUserData || listener.userData == userData);
    };
    // The same listener may have been added more than once, so removal repeats until nothing
    // matches. Finding none is not an error.
    while (m_propertyListeners.Remove(matches))
    {
    }
    return noErr;
}

// An unknown scope leaves as an exception from GetScope, an unknown element as a status; outValue
// is untouched in both cases.
OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& outValue)
{
    AUElement* target = GetScope(scope).GetElement(element);
    if (!target)
        return kAudioUnitErr_InvalidElement;
    outValue = target->GetParameter(id);
    return noErr;
}

// Takes effect at once: the unnamed last argument, the offset into the buffer, is ignored by this
// default.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, UInt32)
{
    AUElement* target = GetScope(scope).GetElement(element);
    if (!target)
        return kAudioUnitErr_InvalidElement;
    target->SetParameter(id, value);
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
{
    return kAudioUnitErr_InvalidParameter;
}

// The default serves a unit with one output and refuses any other bus. NeedsToRender is called for
// the time it stores, not for its answer, so each call for bus 0 renders.
OSStatus AUBase::RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                           UInt32 frames)
{
    if (bus != 0)
        return kAudioUnitErr_InvalidElement;
    NeedsToRender(timeStamp);
    return Render(ioActionFlags, timeStamp, frames);
}

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32)
{
    return kAudio_UnimplementedError;
}

// True for the first call at a sample time, false for repeats of it, so a unit with several
// outputs can render once per cycle. Example: calls at 0, 0 and 512 give true, false, true. Only
// mSampleTime is compared, against the latest time stored.
bool AUBase::NeedsToRender(const AudioTimeStamp& timeStamp)
{
    // m_hasRenderTime is needed beside the time because a first render at sample time 0 would
    // otherwise match a zero left in m_currentRenderTime.
    if (m_hasRenderTime && m_currentRenderTime.mSampleTime == timeStamp.mSampleTime)
        return false;
    m_currentRenderTime = timeStamp;
    m_hasRenderTime = true;
    return true;
}

OSStatus AUBase::SetMaxFramesPerSlice(UInt32 frames)
{
    // The elements' buffers, and units' own buffers, are sized for the value
    // when the unit initializes; a larger value afterwards would let renders
    // overrun them.
    if (m_initialized)
        return kAudioUnitErr_Initialized;
    if (frames == 0)
        return kAudioUnitErr_InvalidPropertyValue;
    // Setting the value already in force succeeds without a notification.
    if (frames != m_maxFramesPerSlice)
    {
        m_maxFramesPerSlice = frames;
        PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
    }
    return noErr;
}

// Builds the class-info dictionary: version, component identity, parameter data and preset name.
// The caller receives the dictionary's only reference and must release it.
OSStatus AUBase::SaveState(CFPropertyListRef* outData)
{
    if (!outData)
        return kAudio_ParamError;
    const AudioComponentDescription description = GetComponentDescription();
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    SetNumber(dictionary, VersionKey(), Version());
    // The codes are unsigned 32-bit values stored as signed numbers; RestoreState casts them back,
    // so the bits survive even when the top one is set.
    SetNumber(dictionary, TypeKey(), static_cast<SInt32>(description.componentType));
    SetNumber(dictionary, SubtypeKey(), static_cast<SInt32>(description.componentSubType));
    SetNumber(dictionary, ManufacturerKey(), static_cast<SInt32>(description.componentManufacturer));

    std::vector<UInt8> bytes;
    // Global, input, then output elements, each by rising index. Elements without parameters write
    // no block, which keeps the data short and is why each block names its scope and element.
    for (AUScope* scope : {&m_global, &m_inputs, &m_outputs})
        for (UInt32 index = 0; index < scope->GetNumberOfElements(); ++index)
        {
            const AUElement* element = scope->GetElement(index);
            if (!element || element->GetNumberOfParameters() == 0)
                continue;
            AppendWord(bytes, scope->GetScope());
            AppendWord(bytes, index);
            AppendWord(bytes, element->GetNumberOfParameters());
            // Ids are taken to run from 0 to the count minus 1; the loop's number is used as the
            // parameter id itself.
            for (AudioUnitParameterID id = 0; id < element->GetNumberOfParameters(); ++id)
            {
                const AudioUnitParameterValue value = element->GetParameter(id);
                UInt32 bits;
                // The float travels as its raw bits, so it comes back exactly: 1.0 is stored as 3F
                // 80 00 00.
                std::memcpy(&bits, &value, sizeof(bits));
                AppendWord(bytes, id);
                AppendWord(bytes, bits);
            }
        }
    // CFDataCreate copies the bytes, so the vector may go afterwards; the dictionary keeps its own
    // reference to the data. Without parameters the entry is still written, with length 0.
    CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes.data(), static_cast<CFIndex>(bytes.size()));
    CFDictionarySetValue(dictionary, DataKey(), data);
    CFRelease(data);
    CFDictionarySetValue(dictionary, NameKey(),
                         m_currentPreset.presetName ? m_currentPreset.presetName : CFSTR("Untitled"));
    *outData = dictionary;
    return noErr;
}

// Takes only a state of the same component: type, subtype and manufacturer all have to match.
// Refused input leaves parameters and preset as they were, because checking and applying are
// separate passes.
OSStatus AUBase::RestoreState(CFPropertyListRef data)
{
    if (!data || CFGetTypeID(data) != CFDictionaryGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    const auto dictionary = static_cast<CFDictionaryRef>(data);
    const AudioComponentDescription description = GetComponentDescription();
    SInt32 type = 0;
    SInt32 subtype = 0;
    SInt32 manufacturer = 0;
    if (!GetNumber(dictionary, TypeKey(), type) || !GetNumber(dictionary, SubtypeKey(), subtype) ||
        !GetNumber(dictionary, ManufacturerKey(), manufacturer) ||
        static_cast<OSType>(type) != description.componentType ||
        static_cast<OSType>(subtype) != description.componentSubType ||
        static_cast<OSType>(manufacturer) != description.componentManufacturer)
        return kAudioUnitErr_InvalidPropertyValue;

    // Everything is checked before anything changes.
    std::vector<SavedParameter> parameters;
    // A state without a data entry is accepted and leaves the parameters alone; an entry of the
    // wrong kind or with a broken layout is refused.
    if (const void* saved = CFDictionaryGetValue(dictionary, DataKey()))
    {
        if (CFGetTypeID(saved) != CFDataGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        const auto bytes = static_cast<CFDataRef>(saved);
        if (!ParseParameters(CFDataGetBytePtr(bytes), static_cast<size_t>(CFDataGetLength(bytes)), parameters))
            return kAudioUnitErr_InvalidPropertyValue;
    }
    // Checked ahead of the parameter loop, so a name that is no string is refused while nothing
    // has changed yet.
    const void* name = CFDictionaryGetValue(dictionary, NameKey());
    if (name && CFGetTypeID(name) != CFStringGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;

    // Parameters the unit no longer has are skipped.
    for (const SavedParameter& parameter : parameters)
    {
        AUElement* element = GetElement(parameter.scope, parameter.element);
        if (element && element->HasParameter(parameter.id))
            element->SetParameter(parameter.id, parameter.value);
    }
    if (name)
        SetCurrentPreset({-1, static_cast<CFStringRef>(name)});
    return noErr;
}

// DispatchGetPropertyInfo calls this with null just to learn whether there are presets, so an
// override has to accept null and return noErr.
OSStatus AUBase::GetPresets(CFArrayRef*) const
{
    return kAudioUnitErr_InvalidProperty;
}

// Called when the host selects a preset numbered 0 or higher. An override is expected to load it
// and record it itself: DispatchSetProperty does not change m_currentPreset on this path.
OSStatus AUBase::NewFactoryPresetSet(const AUPreset&)
{
    return kAudioUnitErr_InvalidProperty;
}

// Refuses negative numbers, which stand for presets that are not the unit's own. It records the
// preset but loads no parameter values.
bool AUBase::SetAFactoryPresetAsCurrent(const AUPreset& preset)
{
    if (preset.presetNumber < 0)
        return false;
    SetCurrentPreset(preset);
    return true;
}

// Keeps one reference to the name for as long as the preset is current; the caller keeps its own.
// The new name is retained before the old one is released, because both may be the same string and
// releasing first could destroy it.
void AUBase::SetCurrentPreset(const AUPreset& preset)
{
    if (preset.presetName)
        CFRetain(preset.presetName);
    if (m_currentPreset.presetName)
        CFRelease(m_currentPreset.presetName);
    m_currentPreset = preset;
}

Float64 AUBase::GetLatency()
{
    return 0;
}

Float64 AUBase::GetTailTime()
{
    return 0;
}

// While this is false the tail-time property does not exist for the host, and GetTailTime is not
// reached through it.
bool AUBase::SupportsTail()
{
    return false;
}

UInt32 AUBase::GetNumCustomUIComponents()
{
    return 0;
}

void AUBase::GetUIComponentDescs(ComponentDescription*) {}

// Answers a property's size and writability, and doubles as the check of scope and element for
// reading, since DispatchGetProperty starts here. A property the unit does not offer gives
// kAudioUnitErr_InvalidProperty. Either output pointer may be null.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32* outDataSize, Boolean* outWritable)
{
    UInt32 size = 0;
    bool writable = false;
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
        RequireGlobal(scope);
        size = sizeof(CFPropertyListRef);
        writable = true;
        break;
    case kAudioUnitProperty_MakeConnection:
        if (scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        // Called for its exception when the element does not exist; the pointer is not needed.
        GetInput(element);
        size = sizeof(AudioUnitConnection);
        writable = true;
        break;
    case kAudioUnitProperty_SetRenderCallback:
        if (scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        GetInput(element);
        size = sizeof(AURenderCallbackStruct);
        writable = true;
        break;
    case kAudioUnitProperty_ParameterList:
    {
        AUElement* target = GetElement(scope, element);
        if (!target)
            return kAudioUnitErr_InvalidElement;
        // Three parameters give 3 * 4 = 12 bytes. An element without parameters succeeds with size
        // 0, unlike the optional lists below, where 0 means the property is absent.
        size = target->GetNumberOfParameters() * static_cast<UInt32>(sizeof(AudioUnitParameterID));
        break;
    }
    case kAudioUnitProperty_ParameterInfo:
        size = sizeof(AudioUnitParameterInfo);
        break;
    case kAudioUnitProperty_StreamFormat:
        GetIOElement(scope, element);
        size = sizeof(AudioStreamBasicDescription);
        writable = StreamFormatWritable(scope, element);
        break;
    case kAudioUnitProperty_ElementCount:
        // Called to reject an unknown scope; the global scope passes and reports its element count
        // as read-only.
        GetScope(scope);
        size = sizeof(UInt32);
        writable = IsIOScope(scope) && BusCountWritable(scope);
        break;
    case kAudioUnitProperty_Latency:
        RequireGlobal(scope);
        size = sizeof(Float64);
        break;
    case kAudioUnitProperty_SupportedNumChannels:
        RequireGlobal(scope);
        // Null asks for the count without the table.
        size = SupportedNumChannels(nullptr) * static_cast<UInt32>(sizeof(AUChannelInfo));
        if (size == 0)
            return kAudioUnitErr_InvalidProperty;
        break;
    case kAudioUnitProperty_MaximumFramesPerSlice:
        RequireGlobal(scope);
        size = sizeof(UInt32);
        writable = true;
        break;
    case kAudioUnitProperty_GetUIComponentList:
        RequireGlobal(scope);
        size = GetNumCustomUIComponents() * static_cast<UInt32>(sizeof(ComponentDescription));
        if (size == 0)
            return kAudioUnitErr_InvalidProperty;
        break;
    case kAudioUnitProperty_AudioChannelLayout:
        // With null for the destination the element reports just the size, and it sets `writable`
        // as well.
        size = GetIOElement(scope, element)->GetAudioChannelLayout(nullptr, writable);
        if (size == 0)
            return kAudioUnitErr_InvalidProperty;
        break;
    case kAudioUnitProperty_SupportedChannelLayoutTags:
        size = GetIOElement(scope, element)->GetChannelLayoutTags(nullptr) *
               static_cast<UInt32>(sizeof(AudioChannelLayoutTag));
        if (size == 0)
            return kAudioUnitErr_InvalidProperty;
        break;
    case kAudioUnitProperty_TailTime:
        RequireGlobal(scope);
        if (!SupportsTail())
            return kAudioUnitErr_InvalidProperty;
        size = sizeof(Float64);
        break;
    case kAudioUnitProperty_FactoryPresets:
    {
        RequireGlobal(scope);
        // A probe for support: no array is asked for, and a refusal is passed on as it is.
        const OSStatus status = GetPresets(nullptr);
        if (status != noErr)
            return status;
        size = sizeof(CFArrayRef);
        break;
    }
    case kAudioUnitProperty_HostCallbacks:
        RequireGlobal(scope);
        size = sizeof(HostCallbackInfo);
        writable = true;
        break;
    case kAudioUnitProperty_ElementName:
    {
        AUElement* target = GetElement(scope, element);
        if (!target)
            return kAudioUnitErr_InvalidElement;
        // An element without a name lacks the property. The read path relies on this, since it
        // retains the name without a null check.
        if (!target->GetName())
            return kAudioUnitErr_InvalidProperty;
        size = sizeof(CFStringRef);
        break;
    }
    case kAudioUnitProperty_PresentPreset:
        RequireGlobal(scope);
        size = sizeof(AUPreset);
        writable = true;
        break;
    default:
    {
        const OSStatus status = GetPropertyInfo(id, scope, element, size, writable);
        if (status != noErr)
            return status;
    }
    }
    if (outDataSize)
        *outDataSize = size;
    if (outWritable)
        *outWritable = writable;
    return noErr;
}

// Asks DispatchGetPropertyInfo first, then fills the host's memory. Scope, element and size are
// therefore settled before the switch, which is why its cases use the looked-up elements directly.
OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* outData, UInt32* ioDataSize)
{
    if (!ioDataSize)
        return kAudio_ParamError;
    UInt32 size = 0;
    OSStatus status = DispatchGetPropertyInfo(id, scope, element, &size, nullptr);
    if (status != noErr)
        return status;
    // Null data is a question about the size, answered as success.
    if (!outData)
    {
        *ioDataSize = size;
        return noErr;
    }
    // A larger buffer is fine, a smaller one is refused before anything is written.
    if (*ioDataSize < size)
        return kAudio_ParamError;

    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
    {
        CFPropertyListRef state = nullptr;
        // The reference made by SaveState passes to the host with the pointer.
        status = SaveState(&state);
        if (status == noErr)
            Write(outData, state);
        break;
    }
    case kAudioUnitProperty_MakeConnection:
        Write(outData, GetInput(element)->GetConnection());
        break;
    case kAudioUnitProperty_SetRenderCallback:
        // The host knows what it set; the callback is not read back.
        return kAudioUnitErr_InvalidProperty;
    case kAudioUnitProperty_ParameterList:
        // The element cannot be null here: the size query above would have returned
        // kAudioUnitErr_InvalidElement.
        GetElement(scope, element)->GetParameterList(static_cast<AudioUnitParameterID*>(outData));
        break;
    case kAudioUnitProperty_ParameterInfo:
    {
        AudioUnitParameterInfo info;
        std::memset(&info, 0, sizeof(info));
        // For this property the element argument carries the parameter id. The record is zeroed
        // first, so fields that GetParameterInfo leaves alone do not reach the host with stray
        // contents.
        status = GetParameterInfo(scope, element, info);
        if (status == noErr)
            Write(outData, info);
        break;
    }
    case kAudioUnitProperty_StreamFormat:
        Write(outData, GetIOElement(scope, element)->GetStreamFormat());
        break;
    case kAudioUnitProperty_ElementCount:
        Write(outData, GetScope(scope).GetNumberOfElements());
        break;
    case kAudioUnitProperty_Latency:
        Write(outData, GetLatency());
        break;
    case kAudioUnitProperty_SupportedNumChannels:
    {
        const AUChannelInfo* info = nullptr;
        const UInt32 count = SupportedNumChannels(&info);
        // The table is asked for again, and its count must still give the size that was compared
        // with the host's buffer; otherwise the copy could read or write past an end.
        if (!info || count * sizeof(AUChannelInfo) != size)
            return kAudioUnitErr_InvalidProperty;
        std::memcpy(outData, info, size);
        break;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        Write(outData, m_maxFramesPerSlice);
        break;
    case kAudioUnitProperty_GetUIComponentList:
        GetUIComponentDescs(static_cast<ComponentDescription*>(outData));
        break;
    case kAudioUnitProperty_AudioChannelLayout:
    {
        bool writable = false;
        // The size written back is the one reported by the call that fills the layout.
        size = GetIOElement(scope, element)->GetAudioChannelLayout(static_cast<AudioChannelLayout*>(outData),
                                                                   writable);
        break;
    }
    case kAudioUnitProperty_SupportedChannelLayoutTags:
        GetIOElement(scope, element)->GetChannelLayoutTags(static_cast<AudioChannelLayoutTag*>(outData));
        break;
    case kAudioUnitProperty_TailTime:
        Write(outData, GetTailTime());
        break;
    case kAudioUnitProperty_FactoryPresets:
    {
        CFArrayRef presets = nullptr;
        status = GetPresets(&presets);
        if (status == noErr)
            Write(outData, presets);
        break;
    }
    case kAudioUnitProperty_HostCallbacks:
        Write(outData, m_hostCallbacks);
        break;
    case kAudioUnitProperty_ElementName:
        // Retained for the host, which owns the reference it receives; the element keeps its own.
        Write(outData, static_cast<CFStringRef>(CFRetain(GetElement(scope, element)->GetName())));
        break;
    case kAudioUnitProperty_PresentPreset:
    {
        // The host gets a copy of the record with its own reference to the name, so a later
        // SetCurrentPreset cannot take the string away from it.
        AUPreset preset = m_currentPreset;
        if (preset.presetName)
            CFRetain(preset.presetName);
        Write(outData, preset);
        break;
    }
    default:
        // GetProperty is not told the buffer's size, but the size announced by GetPropertyInfo is
        // known to fit at this point.
        status = GetProperty(id, scope, element, outData);
        break;
    }
    // On failure the host's size value stays as it was passed in.
    if (status == noErr)
        *ioDataSize = size;
    return status;
}

// Each case checks scope and element, then the data's size, then applies the value and tells the
// listeners. Oversized data is accepted for fixed records and its extra bytes are ignored.
OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* inData, UInt32 inDataSize)
{
    // Properties whose value is a fixed record need all of it.
    const auto needs = [&](size_t size) { return inData && inDataSize >= size; };
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
    {
        RequireGlobal(scope);
        if (!needs(sizeof(CFPropertyListRef)))
            return kAudioUnitErr_InvalidPropertyValue;
        const OSStatus status = RestoreState(Read<CFPropertyListRef>(inData));
        // The restored state may bring a new preset name, so listeners of the current preset are
        // told, not those of the class info.
        if (status == noErr)
            PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
        return status;
    }
    case kAudioUnitProperty_MakeConnection:
    {
        if (scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        AUInputElement* input = GetInput(element);
        if (!needs(sizeof(AudioUnitConnection)))
            return kAudioUnitErr_InvalidPropertyValue;
        // The record is copied out of the host's memory, which need not outlive the call.
        input->SetConnection(Read<AudioUnitConnection>(inData));
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
    {
        if (scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        AUInputElement* input = GetInput(element);
        if (!needs(sizeof(AURenderCallbackStruct)))
            return kAudioUnitErr_InvalidPropertyValue;
        const auto callback = Read<AURenderCallbackStruct>(inData);
        input->SetInputCallback(callback.inputProc, callback.inputProcRefCon);
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_StreamFormat:
    {
        AUIOElement* target = GetIOElement(scope, element);
        if (!needs(sizeof(AudioStreamBasicDescription)))
            return kAudioUnitErr_InvalidPropertyValue;
        const auto format = Read<AudioStreamBasicDescription>(inData);
        const AudioStreamBasicDescription previous = target->GetStreamFormat();
        // Setting the format already in use succeeds without a notification, even when formats are
        // not writable. The comparison covers the entire record bytewise, so a difference in a
        // reserved field counts as a change.
        if (std::memcmp(&format, &previous, sizeof(format)) == 0)
            return noErr;
        if (!StreamFormatWritable(scope, element))
            return kAudioUnitErr_PropertyNotWritable;
        if (!AUSDK::IsValidUnitFormat(format))
            return kAudioUnitErr_FormatNotSupported;
        // ChangeStreamFormat sends the notification itself, so none follows here.
        return ChangeStreamFormat(scope, element, previous, format);
    }
    case kAudioUnitProperty_ElementCount:
    {
        GetScope(scope);
        if (!IsIOScope(scope) || !BusCountWritable(scope))
            return kAudioUnitErr_PropertyNotWritable;
        if (!needs(sizeof(UInt32)))
            return kAudioUnitErr_InvalidPropertyValue;
        // Checked even for a unit with writable counts: the host has to uninitialize before it
        // adds or removes buses.
        if (m_initialized)
            return kAudioUnitErr_Initialized;
        SetBusCount(scope, Read<UInt32>(inData));
        PropertyChanged(id, scope, 0);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        RequireGlobal(scope);
        if (!needs(sizeof(UInt32)))
            return kAudioUnitErr_InvalidPropertyValue;
        return SetMaxFramesPerSlice(Read<UInt32>(inData));
    case kAudioUnitProperty_AudioChannelLayout:
    {
        AUIOElement* target = GetIOElement(scope, element);
        // Only the fixed part ahead of the descriptions is required, since a layout given by tag
        // or bitmap may carry none. This also keeps the subtraction below from wrapping.
        if (!needs(offsetof(AudioChannelLayout, mChannelDescriptions)))
            return kAudioUnitErr_InvalidPropertyValue;
        // The descriptions the layout claims must lie in the data given.
        const UInt32 descriptions = Read<UInt32>(static_cast<const UInt8*>(inData) +
                                                 offsetof(AudioChannelLayout, mNumberChannelDescriptions));
        // The fixed part is 12 bytes and a description 20, so 52 bytes of data hold (52 - 12) / 20
        // = 2 descriptions, and a layout claiming 3 is refused. Dividing avoids an overflow with a
        // huge claim.
        if (descriptions > (inDataSize - offsetof(AudioChannelLayout, mChannelDescriptions)) /
                               sizeof(AudioChannelDescription))
            return kAudioUnitErr_InvalidPropertyValue;
        // Copied into aligned storage of full size: the host's data may be
        // shorter than the fixed record.
        std::vector<std::max_align_t> aligned(
            (std::max<size_t>(inDataSize, sizeof(AudioChannelLayout)) + sizeof(std::max_align_t) - 1) /
            sizeof(std::max_align_t));
        // The vector starts zeroed, so whatever the host's data does not cover reads as zero. Its
        // size is rounded up to whole units: with a 16-byte unit, 52 bytes take (52 + 15) / 16 = 4
        // units, or 64 bytes.
        std::memcpy(aligned.data(), inData, inDataSize);
        const OSStatus status =
            target->SetAudioChannelLayout(*reinterpret_cast<const AudioChannelLayout*>(aligned.data()));
        if (status == noErr)
            PropertyChanged(id, scope, element);
        return status;
    }
    case kAudioUnitProperty_HostCallbacks:
    {
        RequireGlobal(scope);
        if (!inData)
            return kAudioUnitErr_InvalidPropertyValue;
        // Hosts built for fewer callbacks pass a shorter record.
        HostCallbackInfo callbacks{};
        // Callbacks beyond the host's record stay null, and bytes beyond this record are dropped.
        // The new set replaces the old one entirely; nothing is merged.
        std::memcpy(&callbacks, inData, std::min<size_t>(inDataSize, sizeof(callbacks)));
        m_hostCallbacks = callbacks;
        PropertyChanged(id, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_PresentPreset:
    {
        RequireGlobal(scope);
        if (!needs(sizeof(AUPreset)))
            return kAudioUnitErr_InvalidPropertyValue;
        const auto preset = Read<AUPreset>(inData);
        OSStatus status = noErr;
        // From 0 up the number names a factory preset, which the unit has to load and may refuse.
        // A negative number just renames the current state, without touching parameters.
        if (preset.presetNumber >= 0)
            status = NewFactoryPresetSet(preset);
        else
            SetCurrentPreset(preset);
        if (status == noErr)
            PropertyChanged(id, scope, element);
        return status;
    }
    // Known but read-only properties get their own error here, so the host can tell them from
    // unknown ones, which go on to SetProperty.
    case kAudioUnitProperty_ParameterList:
    case kAudioUnitProperty_ParameterInfo:
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_SupportedNumChannels:
    case kAudioUnitProperty_GetUIComponentList:
    case kAudioUnitProperty_SupportedChannelLayoutTags:
    case kAudioUnitProperty_TailTime:
    case kAudioUnitProperty_FactoryPresets:
    case kAudioUnitProperty_ElementName:
        return kAudioUnitErr_PropertyNotWritable;
    default:
        return SetProperty(id, scope, element, inData, inDataSize);
    }
}

OSStatus AUBase::DispatchGetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                      AudioUnitParameterValue* outValue)
{
    if (!outValue)
        return kAudio_ParamError;
    return GetParameter(id, scope, element, *outValue);
}

OSStatus AUBase::DispatchSetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                      AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    return SetParameter(id, scope, element, value, bufferOffsetInFrames);
}

// No events at all is a valid call, even with a null pointer. An unknown scope in an event leaves
// the check as an exception, also before anything has been applied.
OSStatus AUBase::DispatchScheduleParameters(const AudioUnitParameterEvent* events, UInt32 numEvents)
{
    if (!events && numEvents > 0)
        return kAudio_ParamError;
    // Every event is checked before any is taken: a refused call changes
    // nothing.
    const OSStatus status = CheckParameterEvents(events, numEvents);
    if (status != noErr)
        return status;
    return ScheduleParameterEvents(events, numEvents);
}

// Checks one event's type, element and parameter. Ramps pass here, so a unit that supports them
// can build its own list check on this method.
OSStatus AUBase::CheckParameterEvent(const AudioUnitParameterEvent& event)
{
    if (event.eventType != kParameterEvent_Immediate && event.eventType != kParameterEvent_Ramped)
        return kAudio_ParamError;
    const AUElement* target = GetScope(event.scope).GetElement(event.element);
    if (!target)
        return kAudioUnitErr_InvalidElement;
    if (!target->HasParameter(event.parameter))
        return kAudioUnitErr_InvalidParameter;
    return noErr;
}

OSStatus AUBase::CheckParameterEvents(const AudioUnitParameterEvent* events, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        // The default cannot play ramps: ScheduleParameterEvents reads only the immediate half of
        // the event's union. One ramp makes the whole list fail.
        if (events[i].eventType == kParameterEvent_Ramped)
            return kAudio_UnimplementedError;
        const OSStatus status = CheckParameterEvent(events[i]);
        if (status != noErr)
            return status;
    }
    return noErr;
}

OSStatus AUBase::ScheduleParameterEvents(const AudioUnitParameterEvent* events, UInt32 count)
{
    // Relies on CheckParameterEvents having passed the list: the event type is not looked at again
    // and SetParameter's status is not kept. Events apply in list order, so the later of two for
    // the same parameter wins.
    for (UInt32 i = 0; i < count; ++i)
        SetParameter(events[i].parameter, events[i].scope, events[i].element, events[i].eventValues.immediate.value,
                     events[i].eventValues.immediate.bufferOffset);
    return noErr;
}

OSStatus AUBase::DispatchReset(AudioUnitScope scope, AudioUnitElement element)
{
    // A host may restart its time line after a reset.
    m_hasRenderTime = false;
    return Reset(scope, element);
}

OSStatus AUBase::DispatchUninitialize()
{
    DoCleanup();
    return noErr;
}

// Null is refused here because NotifyRender calls each entry without a check.
OSStatus AUBase::AddRenderNotify(AURenderCallback proc, void* userData)
{
    if (!proc)
        return kAudio_ParamError;
    return m_renderNotifications.Add({proc, userData}) ? noErr : kAudio_MemFullError;
}

// Both the procedure and its user data must match, so one procedure may serve several
// registrations. An unknown pair still gives noErr.
OSStatus AUBase::RemoveRenderNotify(AURenderCallback proc, void* userData)
{
    m_renderNotifications.Remove([&](const RenderNotification& notification) {
        return notification.proc == proc && notification.userData == userData;
    });
    return noErr;
}

void AUBase::NotifyRender(AudioUnitRenderActionFlags flags, const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 frames,
                          AudioBufferList* ioData)
{
    decltype(m_renderNotifications)::Snapshot notifications;
    const size_t count = m_renderNotifications.Read(notifications);
    for (size_t i = 0; i < count; ++i)
    {
        // Each callback gets its own copy of the flags, so a change made by one reaches neither
        // the next one nor the render itself.
        AudioUnitRenderActionFlags copy = flags;
        notifications[i].proc(notifications[i].userData, &copy, &timeStamp, bus, frames, ioData);
    }
}

// Makes sure the unit can write `frames` frames into each of the host's buffers: right number of
// buffers, memory present, right channel count, enough bytes. For 512 frames with one channel per
// buffer that is 512 * 1 * 4 = 2048 bytes. The 64-bit product cannot wrap for a large frame count.
OSStatus AUBase::CheckHostBuffers(const AUOutputElement& output, UInt32 frames, const AudioBufferList& list) const
{
    const AudioStreamBasicDescription& format = output.GetStreamFormat();
    if (list.mNumberBuffers != AUSDK::NumberBuffers(format))
        return kAudio_ParamError;
    const UInt32 channels = AUSDK::ChannelsPerBuffer(format);
    const AudioBuffer* buffers = list.mBuffers;
    for (UInt32 i = 0; i < list.mNumberBuffers; ++i)
        if (!buffers[i].mData || buffers[i].mNumberChannels != channels ||
            buffers[i].mDataByteSize < static_cast<UInt64>(frames) * channels * sizeof(Float32))
            return kAudio_ParamError;
    return noErr;
}

// Renders one bus for the host: checks the call, chooses the memory, notifies, renders, hands over
// the samples, notifies again. The early returns come before the first notification, so observers
// never see a pre-render without its post-render for a call refused there.
OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                          UInt32 frames, AudioBufferList* ioData)
{
    if (!ioData)
        return kAudio_ParamError;
    auto* output = dynamic_cast<AUOutputElement*>(m_outputs.GetElement(bus));
    if (!output)
        return kAudioUnitErr_InvalidElement;
    if (!m_initialized)
        return kAudioUnitErr_Uninitialized;
    // The bus buffers hold m_maxFramesPerSlice frames, so a longer render would overrun them.
    if (frames > m_maxFramesPerSlice)
        return kAudioUnitErr_TooManyFramesToProcess;

    AudioBuffer* hostBuffers = ioData->mBuffers;
    // A first buffer without memory means that the host wants to be given addresses. The first one
    // decides for the list; CheckHostBuffers then insists that the others have memory too.
    const bool hostHasBuffers = ioData->mNumberBuffers > 0 && hostBuffers[0].mData;
    if (hostHasBuffers)
    {
        const OSStatus status = CheckHostBuffers(*output, frames, *ioData);
        if (status != noErr)
            return status;
    }
    // A unit with several outputs renders them all in the cycle's first call,
    // into their own buffers: the host's buffers of a later bus would miss
    // what that call left there.
    const bool intoHostBuffers =
        hostHasBuffers && !(m_outputs.GetNumberOfElements() > 1 && output->WillAllocateBuffer());
    // With a single output the unit writes straight into the host's memory. With two outputs that
    // allocate their own buffers it does not, even if the host brought memory, and the samples
    // reach the host through the copy further down.
    if (intoHostBuffers)
        output->SetBufferList(*ioData);
    else
    {
        // The list must have one entry per buffer of the format, since each entry is filled with
        // an address after the render.
        if (ioData->mNumberBuffers != AUSDK::NumberBuffers(output->GetStreamFormat()))
            return kAudio_ParamError;
        // Neither side has memory in this case, so there is nowhere to render to.
        if (!output->WillAllocateBuffer())
            return kAudioUnitErr_CannotDoInCurrentContext;
        output->PrepareBuffer(frames);
    }

    NotifyRender(ioActionFlags | kAudioUnitRenderAction_PreRender, timeStamp, bus, frames, ioData);
    OSStatus status;
    try
    {
        status = RenderBus(ioActionFlags, timeStamp, bus, frames);
    }
    catch (...)
    {
        // An exception becomes a status here instead of leaving the method, so the post-render
        // notification below still goes out.
        status = StatusOfCurrentException();
    }
    if (status == noErr)
    {
        // The unit may have pointed its output elsewhere (processing in place
        // over its input): the host gets the samples in its own buffers, or
        // the addresses where they are.
        const AudioBufferList& rendered = output->GetBufferList();
        const AudioBuffer* renderedBuffers = rendered.mBuffers;
        // The unit may have replaced its buffer list during the render, so the smaller count
        // bounds the access to both lists.
        const UInt32 count = std::min(rendered.mNumberBuffers, ioData->mNumberBuffers);
        for (UInt32 i = 0; i < count; ++i)
        {
            // The host receives the whole buffer record, address and size included, and the memory
            // stays the unit's. When both sides already point at the same memory nothing is
            // copied; otherwise the smaller byte size limits the copy.
            if (!hostHasBuffers)
                hostBuffers[i] = renderedBuffers[i];
            else if (renderedBuffers[i].mData && renderedBuffers[i].mData != hostBuffers[i].mData)
                std::memcpy(hostBuffers[i].mData, renderedBuffers[i].mData,
                            std::min(renderedBuffers[i].mDataByteSize, hostBuffers[i].mDataByteSize));
        }
    }
    // Built from ioActionFlags after the render, so flags the unit set on the way, such as one for
    // silence, reach the observers.
    AudioUnitRenderActionFlags after = ioActionFlags | kAudioUnitRenderAction_PostRender;
    if (status != noErr)
        after |= kAudioUnitRenderAction_PostRenderError;
    NotifyRender(after, timeStamp, bus, frames, ioData);
    return status;
}

/*
 * Keeps an element's parameters in one array indexed directly by id, so an id is valid exactly
 * when it is below the count, and holds a retained reference to the name.
 */
#include "platform/audiounit/sdk/au_element.h"

#include "platform/audiounit/sdk/au_exception.h"

AUElement::AUElement(AUBase& audioUnit) : m_audioUnit(audioUnit) {}

AUElement::~AUElement()
{
    if (m_name)
        CFRelease(m_name);
}

void AUElement::UseIndexedParameters(UInt32 count)
{
    // The trailing () zeroes the values; a count of 0 leaves a null array, and HasParameter then
    // refuses every id.
    m_parameters.reset(count ? new std::atomic<AudioUnitParameterValue>[count]() : nullptr);
    m_parameterCount = count;
}

AudioUnitParameterValue AUElement::GetParameter(AudioUnitParameterID id) const
{
    if (!HasParameter(id))
        throw AUException(kAudioUnitErr_InvalidParameter);
    return m_parameters[id].load(std::memory_order_relaxed);
}

void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value)
{
    if (!HasParameter(id))
        throw AUException(kAudioUnitErr_InvalidParameter);
    m_parameters[id].store(value, std::memory_order_relaxed);
}

void AUElement::GetParameterList(AudioUnitParameterID* outList) const
{
    for (UInt32 id = 0; id < m_parameterCount; ++id)
        outList[id] = id;
}

void AUElement::SetName(CFStringRef name)
{
    // Retaining first keeps the string alive when the name already held is set again.
    if (name)
        CFRetain(name);
    if (m_name)
        CFRelease(m_name);
    m_name = name;
}

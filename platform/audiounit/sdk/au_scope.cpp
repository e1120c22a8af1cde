/*
 * Keeps one scope's elements in a vector whose positions are the element indexes, so the scope
 * grows and shrinks only at its end and the elements that stay keep their index and address.
 */
#include "platform/audiounit/sdk/au_scope.h"

#include "platform/audiounit/sdk/au_base.h"
#include "platform/audiounit/sdk/au_exception.h"

AUScope::AUScope(AUBase& audioUnit, AudioUnitScope scope) : m_audioUnit(audioUnit), m_scope(scope) {}

AUElement* AUScope::GetElement(UInt32 index) const
{
    return index < m_elements.size() ? m_elements[index].get() : nullptr;
}

AUIOElement* AUScope::GetIOElement(UInt32 index) const
{
    auto* element = dynamic_cast<AUIOElement*>(GetElement(index));
    if (!element)
        throw AUException(kAudioUnitErr_InvalidElement);
    return element;
}

void AUScope::SetNumberOfElements(UInt32 count)
{
    if (count < m_elements.size())
    {
        m_elements.resize(count);
        return;
    }
    m_elements.reserve(count);
    // Growing from 2 to 4 creates indexes 2 and 3; if CreateElement throws, the elements already
    // added stay.
    for (UInt32 index = static_cast<UInt32>(m_elements.size()); index < count; ++index)
        m_elements.push_back(m_audioUnit.CreateElement(m_scope, index));
}

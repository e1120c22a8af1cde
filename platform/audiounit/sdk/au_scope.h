// A scope of an Audio Unit (global, input or output) and its elements, made
// by the unit's CreateElement.
#pragma once

#include <memory>
#include <vector>

#include "platform/audiounit/sdk/au_io_element.h"

class AUScope
{
public:
    AUScope(AUBase& audioUnit, AudioUnitScope scope);

    AudioUnitScope GetScope() const { return m_scope; }
    UInt32 GetNumberOfElements() const { return static_cast<UInt32>(m_elements.size()); }
    // Null for an element the scope lacks.
    AUElement* GetElement(UInt32 index) const;
    // Throws kAudioUnitErr_InvalidElement for an element the scope lacks or
    // one that is not an input or output element.
    AUIOElement* GetIOElement(UInt32 index) const;
    // Makes missing elements with the unit's CreateElement, or drops the last
    // ones.
    void SetNumberOfElements(UInt32 count);

private:
    AUBase& m_audioUnit;
    AudioUnitScope m_scope;
    std::vector<std::unique_ptr<AUElement>> m_elements;
};

// IParserElementHandler: the sink of element events. The skin parser is one;
// recorded markup is played into one, element by element.
#pragma once

#include "core/containers/named_attributes.h"

namespace Orrin::AppEngine {

class CSkinLoadBudget;

class IParserElementHandler
{
public:
    // The budget of the skin load the events belong to, which the played
    // markup charges for the values it expands; null: none.
    virtual CSkinLoadBudget* GetLoadBudget() { return nullptr; }
    // The element's attributes may be changed by the sink (defaults merged in,
    // values expanded). False marks the element as failed.
    virtual bool StartElement(const char* name, Containers::INamedAttributes& attributes) = 0;
    virtual bool EndElement(const char* name) = 0;
    virtual ~IParserElementHandler() = default;
};

} // namespace Orrin::AppEngine

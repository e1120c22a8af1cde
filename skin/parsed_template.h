// Recorded markup and its playback, as the skin parser sees them: a template
// (the TEMPLATE element's body, a REPEAT body, the recorded content of an
// element) is instantiated with parameters and a sink of element events, and
// each instance plays the recorded elements into that sink, expanding $name$
// references to the parameters in every attribute value.
//
// An instance may pause where the template marks its inner content: Play then
// returns false with the enclosing elements still open, and a later Play
// finishes them.
#pragma once

#include "core/containers/named_attributes.h"
#include "core/serialization/data_stream.h"
#include "skin/parser_element_handler.h"

namespace Orrin::AppEngine {

class IParsedTemplateInstance;

class IParsedTemplate
{
public:
    // The parameters are the template's defaults with every attribute given
    // here set over them (undeclared names become parameters too). The caller
    // deletes the instance before the template.
    virtual IParsedTemplateInstance* Instantiate(const Containers::IConstNamedAttributes& attributes,
                                                 IParserElementHandler& handler) = 0;
    // Instances alive now.
    virtual int GetInstanceCount() const = 0;
    virtual ~IParsedTemplate() = default;
};

class IParsedTemplateInstance
{
public:
    // True when the playback has finished, false when it paused.
    virtual bool Play() = 0;
    // A new[] copy of the text with the parameters expanded; the caller frees it.
    virtual void ExpandParameters(const char* text, char*& result) const = 0;
    virtual IParsedTemplate* GetTemplate() const = 0;
    virtual ~IParsedTemplateInstance() = default;
};

// Templates by identifier.
class IParsedTemplatesMap : public Serialization::ISerializable
{
public:
    // Null when absent.
    virtual IParsedTemplate* Find(const char* id) const = 0;
    // Takes the template out of the map; the caller owns it. Null when absent.
    virtual IParsedTemplate* Remove(const char* id) = 0;
};

} // namespace Orrin::AppEngine

// Named attributes that the XML parser fills from its 16-bit texts.
#pragma once

#include "core/containers/named_attributes.h"
#include "core/text/xml_transcode.h"

namespace Orrin::AppEngine {

class CXMLNamedAttributes : public Containers::CNamedAttributes
{
public:
    // Converts through the transcoder when one is given (not owned).
    explicit CXMLNamedAttributes(CXMLTranscoder* transcoder = nullptr) : m_transcoder(transcoder) {}

    using CNamedAttributes::SetValue;

    // Both texts are converted to UTF-8; a null value stores null.
    virtual void SetValue(const XMLChar* name, const XMLChar* value);

private:
    char* Transcode(const XMLChar* text) const
    {
        return m_transcoder ? m_transcoder->Transcode(text) : TranscodeXMLString(text);
    }

    CXMLTranscoder* m_transcoder;
};

} // namespace Orrin::AppEngine

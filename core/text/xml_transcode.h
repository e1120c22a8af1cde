// Conversion of the XML parser's 16-bit texts to the system's 8-bit UTF-8 texts.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <memory>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class XMLTranscoder;
XERCES_CPP_NAMESPACE_END

namespace Orrin::AppEngine {

// The parser's character type (UTF-16 code units).
using XMLChar = char16_t;

// Returns `text` converted to UTF-8 as a new[] buffer the caller frees with
// delete[]. Text the transcoder cannot convert (such as a lone surrogate) gives
// an empty text rather than a failure, so a caller never receives null.
char* TranscodeXMLString(const XMLChar* text);

// The same conversion with one transcoder kept for many texts: making a
// transcoder costs more than converting a name. Belongs to one thread.
class CXMLTranscoder
{
public:
    CXMLTranscoder();
    ~CXMLTranscoder();
    CXMLTranscoder(const CXMLTranscoder&) = delete;
    CXMLTranscoder& operator=(const CXMLTranscoder&) = delete;

    // As TranscodeXMLString.
    char* Transcode(const XMLChar* text);

private:
    std::unique_ptr<xercesc::XMLTranscoder> m_transcoder;
    // The converted bytes before their exact copy.
    std::vector<unsigned char> m_buffer;
};

} // namespace Orrin::AppEngine

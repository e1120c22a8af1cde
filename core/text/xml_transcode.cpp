/*
 * Converts the parser's UTF-16 texts to new[] UTF-8 copies, either with a temporary transcoder per
 * call or with one kept in an object. Both ways first make sure Xerces is initialised, and a
 * failed conversion gives an empty text. An object that could not get its transcoder falls back to
 * the one-time function.
 */
#include "core/text/xml_transcode.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstring>
#include <type_traits>

namespace Orrin::AppEngine {

// Texts go to Xerces without a cast, which needs both names to mean the same type.
static_assert(std::is_same_v<XMLChar, XMLCh>, "the parser's character type changed");

namespace {

// The transcoding service exists only once the platform is initialised. The
// library counts initialisations, so this one can coexist with the parser's own.
bool EnsureXercesInitialized()
{
    // Runs once, even with several threads arriving together; a failure is remembered and not
    // tried again.
    static const bool initialized = [] {
        try
        {
            xercesc::XMLPlatformUtils::Initialize();
            return true;
        }
        catch (...)
        {
            return false;
        }
    }();
    return initialized;
}

// Takes the length because the bytes in `m_buffer` carry no terminator.
char* Copy(const char* text, size_t length)
{
    char* out = new char[length + 1];
    std::memcpy(out, text, length);
    out[length] = '\0';
    return out;
}

} // namespace

char* TranscodeXMLString(const XMLChar* text)
{
    if (!text || !EnsureXercesInitialized())
        return Copy("", 0);
    try
    {
        xercesc::TranscodeToStr utf8(text, "UTF-8");
        const auto* bytes = reinterpret_cast<const char*>(utf8.str());
        return Copy(bytes ? bytes : "", bytes ? utf8.length() : 0);
    }
    catch (...)
    {
        return Copy("", 0);
    }
}

CXMLTranscoder::CXMLTranscoder()
{
    if (!EnsureXercesInitialized())
        return;
    try
    {
        xercesc::XMLTransService::Codes result = xercesc::XMLTransService::Ok;
        m_transcoder.reset(
            xercesc::XMLPlatformUtils::fgTransService->makeNewTranscoderFor("UTF-8", result, 1024));
        // Failure can come as a code instead of an exception; both leave the pointer null, which
        // Transcode checks.
        if (result != xercesc::XMLTransService::Ok)
            m_transcoder.reset();
    }
    catch (...)
    {
        m_transcoder.reset();
    }
}

// Defined here because deleting the transcoder needs its complete type, which the header only
// forward-declares.
CXMLTranscoder::~CXMLTranscoder() = default;

char* CXMLTranscoder::Transcode(const XMLChar* text)
{
    if (!m_transcoder)
        return TranscodeXMLString(text);
    if (!text)
        return Copy("", 0);
    const XMLSize_t length = xercesc::XMLString::stringLen(text);
    // A UTF-16 unit never takes more than three UTF-8 bytes (a pair, four).
    const XMLSize_t room = length * 3 + 1;
    // Only grows, so later texts reuse the memory.
    if (m_buffer.size() < room)
        m_buffer.resize(room);
    try
    {
        XMLSize_t eaten = 0;
        const XMLSize_t produced =
            m_transcoder->transcodeTo(text, length, m_buffer.data(), room, eaten, xercesc::XMLTranscoder::UnRep_Throw);
        // A conversion that stopped early gives an empty text, not a shortened one.
        if (eaten != length)
            return Copy("", 0);
        return Copy(reinterpret_cast<const char*>(m_buffer.data()), produced);
    }
    catch (...)
    {
        return Copy("", 0);
    }
}

} // namespace Orrin::AppEngine

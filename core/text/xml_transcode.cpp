#include "core/text/xml_transcode.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstring>
#include <type_traits>

namespace Orrin::AppEngine {

static_assert(std::is_same_v<XMLChar, XMLCh>, "the parser's character type changed");

namespace {

// The transcoding service exists only once the platform is initialised. The
// library counts initialisations, so this one can coexist with the parser's own.
bool EnsureXercesInitialized()
{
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

} // namespace Orrin::AppEngine

// Conversion of CoreFoundation strings to the framework's string.
#pragma once

#include <string>

#include "core/text/char_string.h"
#include "platform/corefoundation/cf_string.h"

namespace Orrin::System {

// Converts the string to UTF-8 into `out`; true on success. A null string
// returns false and leaves `out` unchanged; a failed conversion empties `out`
// and returns false.
bool CFStringToUTF8(CFStringRef string, Core::CCharString& out);

// The string in UTF-8; empty for a null string or a failed conversion.
std::string CFStringToStdString(CFStringRef string);

// The older name of the same conversion.
inline bool CFStringToCharString(CFStringRef string, Core::CCharString& out)
{
    return CFStringToUTF8(string, out);
}

} // namespace Orrin::System

/*
 * Turns a CoreFoundation string into UTF-8 by sizing a buffer for the worst case, filling it and
 * handing it to the output string.
 */
#include "core/system/cf_string_conversion.h"

namespace Orrin::System {

bool CFStringToUTF8(CFStringRef string, Core::CCharString& out)
{
    if (!string)
        return false;
    const CFIndex maximum = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8);
    // The bound keeps maximum + 1, the size with the terminator, at or below 0x7FFFFFFF;
    // kCFNotFound reports a size too large for CFIndex.
    if (maximum == kCFNotFound || maximum >= 0x7FFFFFFF)
    {
        out.Clear();
        return false;
    }
    // Room for the largest UTF-8 form and the terminator.
    char* buffer = new char[maximum + 1];
    if (!CFStringGetCString(string, buffer, maximum + 1, kCFStringEncodingUTF8))
    {
        delete[] buffer;
        out.Clear();
        return false;
    }
    out.Adopt(buffer);
    return true;
}

std::string CFStringToStdString(CFStringRef string)
{
    Core::CCharString text;
    if (!CFStringToUTF8(string, text))
        return {};
    return text.GetString();
}

} // namespace Orrin::System

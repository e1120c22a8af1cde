/*
 * Changes the case of UTF-8 text by the rules of the current locale: the text goes into a mutable
 * CoreFoundation string, is converted in place and comes back as a duplicate in UTF-8.
 */
#include "core/system/localized_case.h"

#include "core/text/char_string.h"
#include "core/system/cf_string_conversion.h"
#include "platform/corefoundation/cf_locale.h"

namespace Orrin::System {

namespace {

char* ConvertCase(const char* text, void (*convert)(CFMutableStringRef, CFLocaleRef))
{
    Core::CCharString result;
    if (text)
    {
        // The 0 sets no length limit, since conversion can lengthen the text: "ß" becomes "SS" in
        // upper case.
        CFMutableStringRef string = CFStringCreateMutable(kCFAllocatorDefault, 0);
        CFStringAppendCString(string, text, kCFStringEncodingUTF8);
        CFLocaleRef locale = CFLocaleCopyCurrent();
        convert(string, locale);
        CFRelease(locale);
        if (!CFStringToCharString(string, result))
            result.Clear();
        CFRelease(string);
    }
    return result.Duplicate();
}

} // namespace

char* ToLowerCaseLocalized(const char* text)
{
    return ConvertCase(text, &CFStringLowercase);
}

char* ToUpperCaseLocalized(const char* text)
{
    return ConvertCase(text, &CFStringUppercase);
}

} // namespace Orrin::System

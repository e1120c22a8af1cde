#include "hosting/vst/sanitize_utf8.h"

#include <iterator>
#include <string>

#include <utf8.h>

namespace Orrin::Audio::VSTHost {

void SanitizeUTF8(Core::CCharString& text)
{
    if (text.IsEmpty())
        return;
    const char* begin = text.GetString();
    const char* end = begin + text.GetLength();
    if (utf8::find_invalid(begin, end) == end)
        return;
    std::string valid;
    utf8::replace_invalid(begin, end, std::back_inserter(valid), 0xFFFD);
    text.Set(valid.c_str());
}

} // namespace Orrin::Audio::VSTHost

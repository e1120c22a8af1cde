/*
 * Replaces invalid UTF-8 in texts and cuts program names to a fixed length.
 */
#include "hosting/vst/sanitize_utf8.h"

#include <algorithm>
#include <cstring>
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

std::array<char, kProgramNameLength + 1> SanitizedProgramName(const char* name)
{
    Core::CCharString text = name ? name : "";
    SanitizeUTF8(text);
    const char* bytes = text.GetString();
    size_t length = std::min<size_t>(std::strlen(bytes), kProgramNameLength);
    // bytes[length] is the first byte left out; a continuation byte there means the cut splits a
    // character. With a two-byte character at 23 and 24, length goes from 24 to 23.
    while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
        --length;
    // Zero-filled, so the copied bytes are always terminated.
    std::array<char, kProgramNameLength + 1> cut{};
    std::memcpy(cut.data(), bytes, length);
    return cut;
}

} // namespace Orrin::Audio::VSTHost

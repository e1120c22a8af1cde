#include "graphics/precompose_text.h"

#include <utf8proc.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Orrin::Graphics {

namespace {

// Each byte that does not start a valid sequence (overlong forms, surrogates
// and code points past U+10FFFF included) becomes one U+FFFD.
std::string ReplaceInvalidSequences(const char* text)
{
    std::string valid;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text);
    utf8proc_ssize_t remaining = utf8proc_ssize_t(std::strlen(text));
    valid.reserve(size_t(remaining));
    while (remaining > 0)
    {
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &codePoint);
        if (length > 0)
        {
            valid.append(reinterpret_cast<const char*>(bytes), size_t(length));
            bytes += length;
            remaining -= length;
        }
        else
        {
            valid.append("\xEF\xBF\xBD");
            ++bytes;
            --remaining;
        }
    }
    return valid;
}

} // namespace

const char* PrecomposeText(char*& buffer, const char* text)
{
    FreeTextBuffer(buffer);
    const std::string valid = ReplaceInvalidSequences(text ? text : "");
    utf8proc_uint8_t* composed = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.c_str()), utf8proc_ssize_t(valid.size()),
                     &composed, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length >= 0 && composed)
    {
        buffer = new char[size_t(length) + 1];
        std::memcpy(buffer, composed, size_t(length) + 1);
    }
    else
    {
        // Cannot happen for valid input; the text is still better shown than lost.
        buffer = new char[valid.size() + 1];
        std::memcpy(buffer, valid.c_str(), valid.size() + 1);
    }
    std::free(composed);
    return buffer;
}

void FreeTextBuffer(char*& buffer)
{
    delete[] buffer;
    buffer = nullptr;
}

} // namespace Orrin::Graphics

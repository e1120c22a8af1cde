#include "hosting/vst/sanitize_utf8.h"

#include <string>

#include <gtest/gtest.h>

using Orrin::Audio::VSTHost::SanitizeUTF8;
using Orrin::Core::CCharString;

TEST(SanitizeUTF8Test, ValidTextsStayAndEveryInvalidSequenceBecomesOneReplacementCharacter)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case
    {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Gain", "Gain"},
        {"-6.0 dB \xC2\xB5s \xE2\x82\xAC \xF0\x9F\x8E\xB9", "-6.0 dB \xC2\xB5s \xE2\x82\xAC \xF0\x9F\x8E\xB9"},
        // A Latin-1 byte, a lone continuation byte, a cut sequence at the end
        // and in the middle, an overlong form, a surrogate, beyond U+10FFFF.
        {"caf\xE9", "caf" + r},
        {"a\x80z", "a" + r + "z"},
        {"end\xC3", "end" + r},
        {"\xE2\x82 x", r + " x"},
        {"\xC0\xAF", r},
        {"\xED\xA0\x80", r},
        {"\xF4\x90\x80\x80!", r + "!"},
    };
    for (const Case& c : cases)
    {
        CCharString text(c.text);
        SanitizeUTF8(text);
        EXPECT_EQ(std::string(text.GetString()), c.expected) << c.text;
    }
}

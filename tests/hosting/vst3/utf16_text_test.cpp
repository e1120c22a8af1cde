// Texts between the host's UTF-8 and a VST 3 plug-in's UTF-16: what a plug-in
// may write (surrogate pairs, lone surrogates, a full buffer without
// terminator) and what a user may type (invalid UTF-8).
#include <string>

#include <gtest/gtest.h>

#include "hosting/vst3/utf16_text.h"

using namespace Orrin::Audio::VST3Host;

TEST(UTF16Text, PluginTextsArriveAsUTF8WithInvalidUnitsReplaced)
{
    struct Case
    {
        std::u16string wide;
        const char* utf8;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Gain", "Gain"},
        {u"Fr\u00e9quence \u00b5s", "Fr\xC3\xA9quence \xC2\xB5s"},
        {u"\U0001F3B9 keys", "\xF0\x9F\x8E\xB9 keys"},
        {std::u16string(1, char16_t(0xD83C)) + u"x", "\xEF\xBF\xBDx"},
        {std::u16string(1, char16_t(0xDF39)) + u"y", "\xEF\xBF\xBDy"},
        {u"a" + std::u16string(1, char16_t(0xD83C)), "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(UTF16ToUTF8(c.wide.c_str(), 128).GetString(), c.utf8) << c.utf8;
    EXPECT_STREQ(UTF16ToUTF8(nullptr, 128).GetString(), "");
}

TEST(UTF16Text, AFullBufferWithoutTerminatorIsReadToItsEnd)
{
    OrrinVST3::Vst::String128 buffer;
    for (char16_t& unit : buffer)
        unit = u'x';
    const Orrin::Core::CCharString text = String128ToUTF8(buffer);
    EXPECT_EQ(text.GetLength(), 128);

    // A pair cut by the end of the buffer is a lone surrogate.
    buffer[127] = 0xD83C;
    EXPECT_STREQ(String128ToUTF8(buffer).GetString() + 127, "\xEF\xBF\xBD");
}

TEST(UTF16Text, UserTextsGoToPluginsAsUTF16WithInvalidBytesReplaced)
{
    struct Case
    {
        const char* utf8;
        std::u16string wide;
    };
    const Case cases[] = {
        {"", u""},
        {"1000 Hz", u"1000 Hz"},
        {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
        {"\xF0\x9F\x8E\xB9", u"\U0001F3B9"},
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTF8ToUTF16(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(UTF8ToUTF16(nullptr), u"");
}

TEST(UTF16Text, WritingIntoAPluginBufferAlwaysLeavesRoomForTheTerminator)
{
    char16_t buffer[4] = {1, 1, 1, 1};
    UTF8ToUTF16("abcdef", buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // The pair would not fit whole: it is left out.
    UTF8ToUTF16("ab\xF0\x9F\x8E\xB9", buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    UTF8ToUTF16("x", buffer, 1);
    EXPECT_EQ(buffer[0], 0);
}

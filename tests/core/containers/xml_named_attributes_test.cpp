/*
 * Checks that UTF-16 names and values are stored as UTF-8 and can be read back through 8-bit
 * strings, and that a transcoder kept between calls gives the same bytes as a separate
 * TranscodeXMLString call.
 */
#include "core/containers/xml_named_attributes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Orrin::AppEngine::CXMLNamedAttributes;
using Orrin::AppEngine::TranscodeXMLString;

TEST(XmlNamedAttributesTest, StoresParserTextsAsUtf8)
{
    CXMLNamedAttributes attributes;
    attributes.SetValue(u"name", u"caf\u00e9 \u266b \U0001F3B9");
    attributes.SetValue(u"name", u"again");
    attributes.SetValue(u"other", u"");
    attributes.SetValue("plain", "8-bit");
    EXPECT_EQ(attributes.GetCount(), 3);
    EXPECT_STREQ(attributes.GetValue("name"), "again");
    EXPECT_STREQ(attributes.GetValue("other"), "");
    EXPECT_STREQ(attributes.GetValue("plain"), "8-bit");

    // The three special characters take 2, 3 and 4 bytes in UTF-8. The last one, U+1F3B9, is a
    // surrogate pair in UTF-16 and must come out as one sequence, f0 9f 8e b9.
    std::unique_ptr<char[]> text(TranscodeXMLString(u"caf\u00e9 \u266b \U0001F3B9"));
    EXPECT_STREQ(text.get(), "caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb9");
}

TEST(XmlNamedAttributesTest, AKeptTranscoderConvertsLikeAFreshOne)
{
    // 5000 characters of 3 bytes need 15000 bytes. The short text that follows in the list would
    // show remains of the long one.
    const std::u16string long16(5000, u'\u266b');
    const char16_t* texts[] = {
        u"",
        u"plain",
        u"caf\u00e9 \u266b \U0001F3B9",
        long16.c_str(),
        u"after long",
        // Lone surrogates.
        u"a\xd800",
        u"a\xdc00z",
        u"a\xd800z",
    };
    Orrin::AppEngine::CXMLTranscoder transcoder;
    for (const char16_t* text : texts)
    {
        std::unique_ptr<char[]> fresh(TranscodeXMLString(text));
        std::unique_ptr<char[]> kept(transcoder.Transcode(text));
        EXPECT_STREQ(kept.get(), fresh.get()) << std::u16string(text).size();
    }

    CXMLNamedAttributes attributes(&transcoder);
    attributes.SetValue(u"n\u00e9", u"\u266b");
    EXPECT_STREQ(attributes.GetValue("n\xc3\xa9"), "\xe2\x99\xab");
}

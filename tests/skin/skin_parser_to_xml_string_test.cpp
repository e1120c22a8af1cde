/*
 * Feeds short markup to a parser that writes elements back as XML text, and compares that text and
 * the log with what is expected. Unhandled elements are written; the preprocessor's own elements
 * leave only their effects, such as repeated or expanded elements. Each document gets a fresh
 * writer over its own log, so neither text nor messages carry over.
 */
#include "skin/skin_parser_to_xml_string.h"

#include <string>

#include <gtest/gtest.h>

#include "core/files/mem_message_log.h"

namespace Orrin::AppEngine {
namespace {

TEST(SkinParserToXmlStringTest, WritesUnhandledElementsBackAfterThePreprocessor)
{
    {
        // Attributes come in the set's own order.
        CoreUtilities::CMemMessageLog log;
        CSkinParserToXmlString writer(&log);
        EXPECT_TRUE(writer.ParseString("<path d=\"M0 0L1 1\" fill=\"red\"/>"));
        const std::string xml = writer.GetXmlString();
        EXPECT_TRUE(xml == "<path d=\"M0 0L1 1\" fill=\"red\">\n</path>\n" ||
                    xml == "<path fill=\"red\" d=\"M0 0L1 1\">\n</path>\n")
            << xml;
    }
    struct Case
    {
        const char* markup;
        const char* xml;
    };
    // Each written tag ends its line, and an empty element still gets a closing tag. REPEAT counts
    // from 0, so count 3 turns $index$ into 0, 1 and 2.
    const Case cases[] = {
        {"<text v=\"a &lt; b &amp; c\">ignored text</text>", "<text v=\"a &lt; b &amp; c\">\n</text>\n"},
        {"<g><REPEAT count=\"3\"><circle r=\"$index$\"/></REPEAT></g>",
         "<g>\n<circle r=\"0\">\n</circle>\n<circle r=\"1\">\n</circle>\n<circle r=\"2\">\n</circle>\n</g>\n"},
        // Reserved elements act and are not written, also those without an end handler.
        {"<g><VARIABLE id=\"c\" value=\"blue\"/><TEMPLATE id=\"T\"><rect fill=\"$c$\"/></TEMPLATE>"
         "<T/><TEMPLATE_UNLOAD template_id=\"T\"/></g>",
         "<g>\n<rect fill=\"blue\">\n</rect>\n</g>\n"},
    };
    for (const Case& c : cases)
    {
        CoreUtilities::CMemMessageLog log;
        CSkinParserToXmlString writer(&log);
        EXPECT_TRUE(writer.ParseString(c.markup)) << c.markup;
        EXPECT_STREQ(writer.GetXmlString(), c.xml) << c.markup;
    }
}

TEST(SkinParserToXmlStringTest, EachWrittenElementIsAlsoReportedAsUnknown)
{
    CoreUtilities::CMemMessageLog log;
    CSkinParserToXmlString writer(&log);
    ASSERT_TRUE(writer.ParseString("<svg><path/></svg>"));
    // The count is asserted first because the next check reads index 1, the message for the inner
    // element.
    ASSERT_EQ(log.GetCount(), 2u);
    EXPECT_STREQ(log.GetMessage(1).text.GetString(), "Skipping 'path': unknown tag");
}

} // namespace
} // namespace Orrin::AppEngine

/*
 * Feeds the skin parser small documents, or calls its handlers directly, and compares the handlers
 * that ran, the messages logged and the result of the parse. Recorded elements appear in the event
 * list as "<NAME" at their begin and ">NAME" at their end, so one list shows both order and
 * nesting. Handlers are passed in with new and belong to the parser from then on. A failing
 * element makes the parse return false without stopping it, which is why many tests check the
 * result and the events side by side.
 */
#include "skin/skin_parser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/skin/skin_parser_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::CBeginHandler;
using Testing::CEndHandler;
using Testing::CParserFixture;
using Strings = std::vector<std::string>;

constexpr int kError = Core::IMessageLog::kError;
constexpr int kInfo = Core::IMessageLog::kInfo;

// Sets a flag when deleted.
class CTrackedHandler : public CSkinParser::CElementHandler
{
public:
    explicit CTrackedHandler(bool& deleted) : m_deleted(deleted) {}
    ~CTrackedHandler() override { m_deleted = true; }
    bool Execute(const Containers::IConstNamedAttributes&) override { return true; }

private:
    // Refers to a flag of the test, which has to outlive the handler because the destructor writes
    // to it.
    bool& m_deleted;
};

TEST(SkinParserTest, ResetLeavesExactlyTheReservedElementsInTheirOrder)
{
    CParserFixture f;
    f.Record("KNOB");
    f.parser.Reset();

    const char* reserved[] = {"INCLUDE", "INCLUDE_ONCE", "DEFINE", "UNDEFINE", "TEMPLATE",
                              "TEMPLATE_UNLOAD", "VARIABLE", "LOCAL_VARIABLE", "REPEAT"};
    int begins = 0;
    int ends = 0;
    for (const char* name : reserved)
    {
        // A fresh parser per name: a begin handler may switch a mode on.
        CParserFixture g;
        // Empty attributes are enough, since only handled is checked; the return value is ignored
        // because an element such as TEMPLATE fails without its id.
        Containers::CNamedAttributes attributes;
        bool handled = false;
        g.parser.CallElementHandler(name, attributes, handled);
        begins += handled;
        g.parser.CallElementEndHandler(name, handled);
        ends += handled;
        // TEMPLATE_UNLOAD has a begin handler only. handled is still true from the begin call at
        // that point, so the end call has to set it back to false itself.
        EXPECT_EQ(handled, std::string(name) != "TEMPLATE_UNLOAD") << name;
    }
    EXPECT_EQ(begins, 9);
    EXPECT_EQ(ends, 8);

    // The owner's handler went with the reset.
    Containers::CNamedAttributes attributes;
    // Starts as true to show that the call clears it. An element without a handler counts as
    // success, and only handled tells the difference.
    bool handled = true;
    EXPECT_TRUE(f.parser.CallElementHandler("KNOB", attributes, handled));
    EXPECT_FALSE(handled);
    f.parser.CallElementEndHandler("KNOB", handled);
    EXPECT_FALSE(handled);
}

TEST(SkinParserTest, RegistrationReplacesAndDeletesAndANullNameDeletesTheCommand)
{
    CParserFixture f;
    bool firstDeleted = false;
    bool secondDeleted = false;
    bool nullDeleted = false;
    EXPECT_TRUE(f.parser.RegisterElementHandler("KNOB", new CTrackedHandler(firstDeleted)));
    EXPECT_TRUE(f.parser.RegisterElementHandler("KNOB", new CTrackedHandler(secondDeleted)));
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    // A refused registration still takes the handler over and deletes it, so the caller must not
    // free it after a false result.
    EXPECT_FALSE(f.parser.RegisterElementHandler(nullptr, new CTrackedHandler(nullDeleted)));
    EXPECT_TRUE(nullDeleted);
    EXPECT_FALSE(f.parser.RegisterElementEndHandler(nullptr, new CEndHandler([] { return true; })));

    // Names are matched exactly.
    Containers::CNamedAttributes attributes;
    bool handled = false;
    f.parser.CallElementHandler("knob", attributes, handled);
    EXPECT_FALSE(handled);

    // Reset has to come before the end of the test. The flags are declared after f and are
    // destroyed before it, so a handler still registered then would write to a flag that no longer
    // exists.
    f.parser.Reset();
    EXPECT_TRUE(secondDeleted);
}

TEST(SkinParserTest, RootElementViolationsAreReportedWhileTheRestIsDispatched)
{
    struct Case
    {
        const char* markup;
        const char* error;
        Strings events;
    };
    // Each violation gives one error, and the closing tag of the nested SKIN adds none. In the
    // second case the list holds a single SKIN pair, that of the real root.
    const Case cases[] = {
        {"<MODEL><KNOB/></MODEL>", "Invalid file: root element must be 'SKIN'", {"<KNOB", ">KNOB"}},
        // A nested root element is refused, also its closing tag; its children run.
        {"<SKIN><KNOB/><SKIN><KNOB/></SKIN></SKIN>",
         "Invalid file: 'SKIN' is reserved for root element",
         {"<SKIN", "<KNOB", ">KNOB", "<KNOB", ">KNOB", ">SKIN"}},
    };
    for (const Case& c : cases)
    {
        CParserFixture f;
        f.parser.SetRootElementName("SKIN");
        f.Record("SKIN");
        f.Record("KNOB");
        EXPECT_FALSE(f.parser.ParseString(c.markup)) << c.markup;
        EXPECT_EQ(f.MessagesOfType(kError), Strings{c.error}) << c.markup;
        EXPECT_EQ(f.Events(), c.events) << c.markup;
    }

    // Without a root element name any first element is accepted.
    CParserFixture f;
    f.Record("KNOB");
    EXPECT_TRUE(f.parser.ParseString("<KNOB><KNOB/></KNOB>"));
    EXPECT_EQ(f.Events(), (Strings{"<KNOB", "<KNOB", ">KNOB", ">KNOB"}));
}

TEST(SkinParserTest, AFailingHandlerFailsTheParseButLaterElementsStillRun)
{
    Testing::CScopedTempDirectory folder;
    const std::string path = folder.WriteFile("skin.xml", "<SKIN><BAD/><KNOB/></SKIN>");
    CParserFixture f;
    f.parser.SetRootElementName("SKIN");
    f.Record("SKIN");
    f.Record("BAD", false);
    f.Record("KNOB");
    EXPECT_FALSE(f.parser.ParseFile(path.c_str()));
    // The closing tag of BAD is dispatched although its begin handler failed, and so is everything
    // behind it.
    EXPECT_EQ(f.Events(), (Strings{"<SKIN", "<BAD", ">BAD", "<KNOB", ">KNOB", ">SKIN"}));
    // A handler that returns false is not reported by the parser; the result of the parse is the
    // only sign unless the handler logs something itself.
    EXPECT_EQ(f.log.GetCount(), 0u);

    // A failing end handler counts the same; the next parse starts afresh.
    f.parser.RegisterElementEndHandler("KNOB", new CEndHandler([] { return false; }));
    EXPECT_FALSE(f.parser.ParseString("<SKIN><KNOB/></SKIN>"));
    // Succeeds on the parser that has just failed twice, so the failure is not kept from one parse
    // to the next.
    EXPECT_TRUE(f.parser.ParseString("<SKIN/>"));
}

TEST(SkinParserTest, UnknownElementsAreSkippedWithOneReportEachOnlyWhenReportingIsOn)
{
    CParserFixture f;
    f.Record("KNOB");
    EXPECT_TRUE(f.parser.ParseString("<X><Y><KNOB/></Y>text between <!-- a comment --> tags<Y/></X>"));
    // Reports are made per element and not per name, so the two Y elements give two messages. KNOB
    // is dispatched although both elements around it are unknown.
    EXPECT_EQ(f.Messages(), (std::vector<std::pair<int, std::string>>{{kInfo, "Skipping 'X': unknown tag"},
                                                                      {kInfo, "Skipping 'Y': unknown tag"},
                                                                      {kInfo, "Skipping 'Y': unknown tag"}}));
    EXPECT_EQ(f.Events(), (Strings{"<KNOB", ">KNOB"}));

    // Clears the three messages of the first parse, so that the count below covers the second
    // parse only.
    f.log.Clear();
    f.parser.SetReportUnknownElements(false);
    EXPECT_TRUE(f.parser.ParseString("<X><Y/></X>"));
    EXPECT_EQ(f.log.GetCount(), 0u);
}

TEST(SkinParserTest, TextBetweenTagsReachesNoHandler)
{
    CParserFixture f;
    f.Record("SKIN");
    // Character data, CDATA and processing instructions are dropped; only the
    // element events arrive.
    EXPECT_TRUE(f.parser.ParseString("<SKIN>one<![CDATA[<KNOB/>]]>two<?pi data?>&amp;</SKIN>"));
    EXPECT_EQ(f.Events(), (Strings{"<SKIN", ">SKIN"}));
    // Also covers the KNOB inside the CDATA section: taken as an element it would be unknown here
    // and leave an info message.
    EXPECT_EQ(f.log.GetCount(), 0u);
}

TEST(SkinParserTest, HandlersSeeTheCurrentElementAndLine)
{
    CParserFixture f;
    std::string name;
    int line = 0;
    f.parser.RegisterElementHandler("KNOB", new CBeginHandler([&](const auto&) {
        name = f.parser.GetCurrentElementName();
        line = f.parser.GetCurrentLine();
        return true;
    }));
    EXPECT_EQ(f.parser.GetCurrentLine(), 0);
    EXPECT_TRUE(f.parser.ParseString("<SKIN>\n\n<KNOB/></SKIN>"));
    EXPECT_EQ(name, "KNOB");
    EXPECT_EQ(line, 3);
    EXPECT_EQ(f.parser.GetCurrentLine(), 0);
}

// The first document has no encoding declaration and is read as UTF-8. The second declares
// ISO-8859-1, where the sign is the single byte B5, and the handler has to receive it as the two
// bytes C2 B5. Calls gather over both parses, so index 0 belongs to the first and index 1 to the
// second.
TEST(SkinParserTest, NamesAndValuesReachHandlersAsUtf8)
{
    CParserFixture f;
    f.Record("PARAM");
    // Also when the text arrives in another encoding.
    EXPECT_TRUE(f.parser.ParseString("<SKIN><PARAM name=\"Gain \xC2\xB5\" \xC3\xA9t\xC3\xA9=\"1\"/></SKIN>"));
    EXPECT_TRUE(f.parser.ParseString("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                     "<SKIN><PARAM name=\"Gain \xB5\"/></SKIN>"));
    EXPECT_EQ(f.AttributesOf("PARAM", 0), (Testing::Attributes{{"name", "Gain \xC2\xB5"}, {"\xC3\xA9t\xC3\xA9", "1"}}));
    EXPECT_EQ(f.AttributesOf("PARAM", 1), (Testing::Attributes{{"name", "Gain \xC2\xB5"}}));
}

} // namespace
} // namespace Orrin::AppEngine

// Templates, REPEAT, content recording and contexts, through the parser.
#include "skin/skin_parser.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "tests/skin/skin_parser_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::Attributes;
using Testing::CBeginHandler;
using Testing::CCountingLog;
using Testing::CEndHandler;
using Testing::CParserFixture;
using Testing::RunOnStackOf;
using Strings = std::vector<std::string>;

constexpr int kError = Core::IMessageLog::kError;
constexpr int kWarning = Core::IMessageLog::kWarning;
// Stack size handed to RunOnStackOf by the tests that nest deeply; the bounds of 128 live
// instances and 256 levels have to be reached within it.
constexpr size_t kOneMegabyte = 1024 * 1024;

std::string Skin(const std::string& body)
{
    return "<SKIN>" + body + "</SKIN>";
}

// A parser whose root is SKIN and which records the usual elements.
struct CSkinFixture : CParserFixture
{
    CSkinFixture()
    {
        parser.SetRootElementName("SKIN");
        // T is left out on purpose: it produces events only through what its template plays.
        // TEMPLATE_INNER_CONTENT is recorded so that a placeholder the parser does not consume
        // shows up as an event.
        for (const char* name : {"A", "B", "C", "D", "P", "Q", "X", "ROW", "TEMPLATE_INNER_CONTENT"})
            Record(name);
    }
};

TEST(SkinParserTemplatesTest, ParametersTakeTheElementsAttributesOverTheDefaults)
{
    CSkinFixture f;
    // The first use passes nothing, so w falls back to the default 10, while $h$ matches neither a
    // parameter nor a variable and stays as written.
    ASSERT_TRUE(f.parser.ParseString(Skin("<TEMPLATE id=\"T\" w=\"10\"><P w=\"$w$\" h=\"$h$\" v=\"$v$\"/></TEMPLATE>"
                                          "<VARIABLE id=\"v\" value=\"var\"/><T/><T w=\"20\" h=\"5\"/>")
                                         .c_str()));
    // An attribute the template does not declare is a parameter too; what no
    // parameter names is expanded with the variables afterwards.
    EXPECT_EQ(f.AttributesOf("P", 0), (Attributes{{"w", "10"}, {"h", "$h$"}, {"v", "var"}}));
    // The second use overrides the default 10 with 20 and brings its own h, which the TEMPLATE tag
    // never mentions.
    EXPECT_EQ(f.AttributesOf("P", 1), (Attributes{{"w", "20"}, {"h", "5"}, {"v", "var"}}));
}

// The content of T is a lone X, so the position of the X pair in the event list shows where the
// content was inserted.
TEST(SkinParserTemplatesTest, TheElementsContentGoesWhereTheTemplatePlacesIt)
{
    struct Case
    {
        const char* templateBody;
        Strings events;
        Strings warnings;
    };
    // In the last case T has no placeholder of its own, because the one in its body is recorded
    // into U. X therefore follows ROW, just as in the second case.
    const Case cases[] = {
        // Inside the ROW around the placeholder, between its neighbours.
        {"<A/><ROW><B/><TEMPLATE_INNER_CONTENT/><C/></ROW><D/>",
         {"<A", ">A", "<ROW", "<B", ">B", "<X", ">X", "<C", ">C", ">ROW", "<D", ">D"},
         {}},
        // Without a placeholder the content follows the template's elements.
        {"<A/><ROW/>", {"<A", ">A", "<ROW", ">ROW", "<X", ">X"}, {}},
        // A second placeholder is an ordinary element.
        {"<ROW><TEMPLATE_INNER_CONTENT/></ROW><TEMPLATE_INNER_CONTENT/>",
         {"<ROW", "<X", ">X", ">ROW", "<TEMPLATE_INNER_CONTENT", ">TEMPLATE_INNER_CONTENT"},
         {"TEMPLATE_INNER_CONTENT: cannot be used multiple times within a TEMPLATE"}},
        // A placeholder inside a nested TEMPLATE belongs to that one.
        {"<ROW><TEMPLATE id=\"U\"><TEMPLATE_INNER_CONTENT/></TEMPLATE></ROW>",
         {"<ROW", ">ROW", "<X", ">X"},
         {}},
    };
    for (const Case& c : cases)
    {
        // A new fixture for each case keeps the events and messages of one case out of the
        // comparison of the next.
        CSkinFixture f;
        const std::string markup =
            Skin(std::string("<TEMPLATE id=\"T\">") + c.templateBody + "</TEMPLATE><T><X/></T>");
        EXPECT_TRUE(f.parser.ParseString(markup.c_str())) << c.templateBody;
        EXPECT_EQ(f.Events(), c.events) << c.templateBody;
        // The list is compared whole, so the cases with an empty list also require that no warning
        // was logged. A surplus placeholder warns but does not fail the parse.
        EXPECT_EQ(f.MessagesOfType(kWarning), c.warnings) << c.templateBody;
        EXPECT_TRUE(f.MessagesOfType(kError).empty()) << c.templateBody;
    }
}

TEST(SkinParserTemplatesTest, BrokenDefinitionsFailTheirElementAndRecordNothing)
{
    struct Case
    {
        const char* markup;
        const char* error;
        Strings events;
    };
    // In the first case P stands both inside the unnamed template and after it. The single P pair
    // in the events comes from the second one; the body of the refused definition is neither
    // played nor kept.
    const Case cases[] = {
        {"<TEMPLATE w=\"1\"><P/></TEMPLATE><P/>", "id attribute missing in template definition.", {"<P", ">P"}},
        // The first definition stays.
        {"<TEMPLATE id=\"T\"><A/></TEMPLATE><TEMPLATE id=\"T\"><B/></TEMPLATE><T/>",
         "'T': template already defined.",
         {"<A", ">A"}},
    };
    for (const Case& c : cases)
    {
        CSkinFixture f;
        // The parse returns false, but the elements after the broken definition still run, which
        // is why events are expected here as well.
        EXPECT_FALSE(f.parser.ParseString(Skin(c.markup).c_str())) << c.markup;
        EXPECT_EQ(f.MessagesOfType(kError), Strings{c.error}) << c.markup;
        EXPECT_EQ(f.Events(), c.events) << c.markup;
    }
}

// Builds the complete expected text, so comparing it checks the template's name as well as the
// number of refused uses after the line break.
std::string RecursionWarning(const std::string& name, int refused)
{
    return "Recursion detected: '" + name + " has been recursively instantiated more than 128 times.\nUses refused: " +
           std::to_string(refused);
}

// Each outer use of the template nests until 128 instances are alive, and the next use inside the
// innermost one is refused. The warning is logged once per template and sums the refusals of all
// its outer uses.
TEST(SkinParserSmallStackTest, ATemplateUsingItselfStopsAt128LiveInstancesWithOneWarningPerTemplate)
{
    struct Case
    {
        const char* body;
        size_t events;
        Strings warnings;
    };
    // An instance plays one recorded element, a begin and an end event. Two outer uses of T give 2
    // * 2 * 128 = 512 events and two refusals. The second case has five outer uses, two of B and
    // three of A, so 2 * 5 * 128 = 1280 events; B is listed first because it is used first.
    const Case cases[] = {
        {"<TEMPLATE id=\"T\"><P/><T/></TEMPLATE><T/><T/>", 2u * 2 * 128, {RecursionWarning("T", 2)}},
        // In the order of their first refusal, each with its own count.
        {"<TEMPLATE id=\"A\"><P/><A/></TEMPLATE><TEMPLATE id=\"B\"><Q/><B/></TEMPLATE><B/><A/><A/><B/><A/>",
         2u * 5 * 128,
         {RecursionWarning("B", 2), RecursionWarning("A", 3)}},
    };
    for (const Case& c : cases)
    {
        RunOnStackOf(kOneMegabyte, [&] {
            CSkinFixture f;
            // A warning: the rest of the skin loads.
            EXPECT_TRUE(f.parser.ParseString(Skin(c.body).c_str())) << c.body;
            EXPECT_EQ(f.Events().size(), c.events) << c.body;
            EXPECT_EQ(f.MessagesOfType(kWarning), c.warnings) << c.body;
            EXPECT_TRUE(f.MessagesOfType(kError).empty()) << c.body;
            // The counts are per parse.
            EXPECT_TRUE(f.parser.ParseString(Skin("<TEMPLATE id=\"T\"><T/></TEMPLATE><T/>").c_str()));
            // One outer use gives one refusal. A count carried over from the first parse would
            // give 3 for T in the first case, where two refusals came before.
            EXPECT_EQ(f.MessagesOfType(kWarning).back(), RecursionWarning("T", 1)) << c.body;
        });
    }
}

// With a single self-use the chain ends at 128 instances, but with two or more each level
// multiplies the one above it. Here the limit on the number of elements played has to end the
// expansion, not the limit on nesting alone.
TEST(SkinParserSmallStackTest, ATemplateUsingItselfSeveralTimesStopsAtTheElementBoundWithOneMessage)
{
    // Each instance multiplies the elements of the level below: without a
    // bound on the elements played these grow as 2^128 or 3^128.
    const char* const bodies[] = {
        "<T/><T/>",
        "<P/><T/><T/>",
        "<A><B a=\"1\"/><C/></A><T/><D><T/></D><T/>",
        "<ROW><A/><B/><C/><D/><P/><Q/></ROW><T/><T/><T/>",
    };
    for (const char* body : bodies)
    {
        RunOnStackOf(kOneMegabyte, [&] {
            CSkinFixture f;
            // X stands after the use of T, so its events prove that the parser carried on once the
            // expansion was cut off.
            const std::string markup = Skin(std::string("<TEMPLATE id=\"T\">") + body + "</TEMPLATE><T/><X/>");
            // A warning, and the skin's other elements load.
            EXPECT_TRUE(f.parser.ParseString(markup.c_str())) << body;
            // The whole list is compared, so this message has to be the only warning: no recursion
            // warning may stand beside it although T uses itself. The text comes from
            // CSkinLoadBudget, which keeps the test independent of its wording.
            EXPECT_EQ(f.MessagesOfType(kWarning),
                      Strings{CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kElementsPlayed, "T")})
                << body;
            EXPECT_TRUE(f.MessagesOfType(kError).empty()) << body;
            const Strings events = f.Events();
            // Every element opens and closes; the open instances finish what
            // they hold, and the parse goes on after the refused uses.
            EXPECT_LE(events.size(), 2 * static_cast<size_t>(CSkinParser::kMaxTemplateElements)) << body;
            // Guards the index below: with fewer than two events, size() - 2 would wrap around to
            // a huge unsigned value.
            ASSERT_GE(events.size(), 2u) << body;
            // The last two events have to be the pair of X, so its begin is the second to last.
            EXPECT_EQ(events[events.size() - 2], "<X") << body;
            // The bound is per parse.
            EXPECT_TRUE(f.parser.ParseString(Skin("<TEMPLATE id=\"U\"><P/></TEMPLATE><U/>").c_str())) << body;
        });
    }
}

// The three templates take turns, so no single one reaches 128 live instances and only the bound
// on total nesting can stop the chain. Levels 1, 4, 7 and so on are TA, which makes level 256 a TA
// as well. At that point 86 TA, 85 TB and 85 TC are alive.
TEST(SkinParserSmallStackTest, TemplatesUsingEachOtherStopAt256NestedInstances)
{
    RunOnStackOf(kOneMegabyte, [] {
        CSkinFixture f;
        EXPECT_TRUE(f.parser.ParseString(Skin("<TEMPLATE id=\"TA\"><P/><TB/></TEMPLATE>"
                                              "<TEMPLATE id=\"TB\"><P/><TC/></TEMPLATE>"
                                              "<TEMPLATE id=\"TC\"><P/><TA/></TEMPLATE><TA/><X/>")
                                             .c_str()));
        // The 256 played, then the rest of the skin.
        const Strings events = f.Events();
        // Each of the 256 instances plays one P, which gives 512 events, and X adds its pair for
        // 514 in all.
        EXPECT_EQ(events.size(), 2u * 256 + 2);
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[events.size() - 2], "<X");
        // Level 257 falls on TB, of which 85 are alive: below the recursion bound.
        EXPECT_EQ(f.MessagesOfType(kWarning),
                  Strings{"TB: templates nested more than 256 levels deep, element not played."});
        EXPECT_TRUE(f.MessagesOfType(kError).empty());
    });
}

TEST(SkinParserTemplatesTest, TemplateUnloadRefusesFromInsideAndUnloadsOtherwise)
{
    CSkinFixture f;
    const char* markup = "<SKIN>\n"
                         "<TEMPLATE id=\"T\"><P/><TEMPLATE_UNLOAD template_id=\"T\"/></TEMPLATE>\n"
                         "<T/>\n"
                         "<TEMPLATE_UNLOAD template_id=\"nothing\"/><TEMPLATE_UNLOAD/>\n"
                         "<TEMPLATE_UNLOAD template_id=\"T\"/><T/>\n"
                         "</SKIN>";
    EXPECT_TRUE(f.parser.ParseString(markup));
    // This is the only warning: unloading an id that was never defined, or giving no template_id
    // at all, is accepted without a warning and does not fail the parse.
    EXPECT_EQ(f.MessagesOfType(kWarning),
              Strings{"Line 3:'T: TEMPLATE_UNLOAD directive ignored. Cannot undefine a template from within itself."});
    // The second use is an unknown element.
    EXPECT_EQ(f.Events(), (Strings{"<P", ">P"}));
    EXPECT_EQ(f.MessagesOfType(Core::IMessageLog::kInfo).back(), "Skipping 'T': unknown tag");
}

TEST(SkinParserTemplatesTest, ATemplateDefinedInsideAnElementItNamesLeavesThatElementAlone)
{
    // The element opened before T was a template: its closing tag is not one
    // of a template element, and the depth stays balanced for local variables.
    CSkinFixture f;
    EXPECT_TRUE(f.parser.ParseString(
        Skin("<T><TEMPLATE id=\"T\"><A/></TEMPLATE></T><ROW><LOCAL_VARIABLE id=\"v\" value=\"1\"/></ROW>"
             "<P v=\"$v$\"/>")
            .c_str()));
    // The local variable has to end with ROW, so P still sees the raw text. If the closing tag of
    // T were taken for the end of a template instance, the depth would be off and v could end at
    // the wrong element.
    EXPECT_EQ(f.AttributesOf("P"), (Attributes{{"v", "$v$"}}));
}

// The value of $index$ is start plus the sequence number, or the entry of index_list at that
// position; $index_seq_number$ counts from 0 in both forms.
TEST(SkinParserTemplatesTest, RepeatPlaysItsBodyOncePerIndex)
{
    struct Case
    {
        const char* attributes;
        std::vector<Attributes> played;
        Strings warnings;
    };
    // count is a formula: 2*1+1 gives three passes, and from start -1 the indices are -1, 0 and 1.
    // Splitting index_list keeps empty entries, so "a;b;;c" gives four passes and "x;" gives two,
    // whatever count says. A count of zero or less, or neither attribute, plays nothing and is no
    // error.
    const Case cases[] = {
        {"count=\"3\" start=\"1\"",
         {{{"i", "1"}, {"s", "0"}}, {{"i", "2"}, {"s", "1"}}, {{"i", "3"}, {"s", "2"}}},
         {}},
        {"count=\"2*1+1\" start=\"-1\"",
         {{{"i", "-1"}, {"s", "0"}}, {{"i", "0"}, {"s", "1"}}, {{"i", "1"}, {"s", "2"}}},
         {}},
        {"index_list=\"a;b;;c\"",
         {{{"i", "a"}, {"s", "0"}}, {{"i", "b"}, {"s", "1"}}, {{"i", ""}, {"s", "2"}}, {{"i", "c"}, {"s", "3"}}},
         {}},
        {"index_list=\"x;\" count=\"5\"",
         {{{"i", "x"}, {"s", "0"}}, {{"i", ""}, {"s", "1"}}},
         {"REPEAT: index_list attribute overrides count attribute"}},
        {"count=\"0\"", {}, {}},
        {"count=\"-2\"", {}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases)
    {
        CSkinFixture f;
        // No index_name is given, so the body uses the default names $index$ and
        // $index_seq_number$.
        const std::string markup =
            Skin(std::string("<REPEAT ") + c.attributes + "><P i=\"$index$\" s=\"$index_seq_number$\"/></REPEAT>");
        EXPECT_TRUE(f.parser.ParseString(markup.c_str())) << c.attributes;
        std::vector<Attributes> played;
        // Each P is recorded twice, at its begin and at its end; only the begin events are
        // collected, so there is one entry per pass.
        for (const auto& call : f.calls)
            if (call.event == "<P")
                played.push_back(call.attributes);
        EXPECT_EQ(played, c.played) << c.attributes;
        EXPECT_EQ(f.MessagesOfType(kWarning), c.warnings) << c.attributes;
    }
}

// index_name renames both values: with "j" the body reads $j$ and $j_seq_number$. Different names
// are what let the inner body read the outer index next to its own.
TEST(SkinParserTemplatesTest, NestedRepeatsSeeBothIndices)
{
    CSkinFixture f;
    ASSERT_TRUE(f.parser.ParseString(Skin("<REPEAT count=\"2\" index_name=\"i\">"
                                          "<REPEAT index_list=\"x;y\" index_name=\"j\">"
                                          "<LOCAL_VARIABLE id=\"l\" value=\"$i$\"/><P v=\"$i$,$j$,$j_seq_number$\"/>"
                                          "</REPEAT></REPEAT><Q l=\"$l$\"/>")
                                         .c_str()));
    Strings values;
    for (const auto& call : f.calls)
        if (call.event == "<P")
            values.push_back(call.attributes.at("v"));
    // The outer index changes slowest, and the inner sequence number starts again at 0 on each
    // outer pass: 0 with x and y, then 1 with x and y.
    EXPECT_EQ(values, (Strings{"0,x,0", "0,y,1", "1,x,0", "1,y,1"}));
    // A local variable of the body lives for one iteration.
    EXPECT_EQ(f.AttributesOf("Q"), (Attributes{{"l", "$l$"}}));
}

TEST(SkinParserTemplatesTest, InvalidRepeatsFail)
{
    struct Case
    {
        std::string attributes;
        Strings errors;
    };
    // The reported column is one past the last character, where the formula still expected more: 3
    // for the two characters of "2+" and 2 for the single "(". A bad start fails just as a bad
    // count does.
    const Case cases[] = {
        {"count=\"2+\"", {"Line 1:'2+' is an invalid formula. Syntax error at the end of the text (column 3)."}},
        {"count=\"1\" start=\"(\"",
         {"Line 1:'(' is an invalid formula. Syntax error at the end of the text (column 2)."}},
    };
    for (const Case& c : cases)
    {
        CSkinFixture f;
        EXPECT_FALSE(f.parser.ParseString(Skin("<REPEAT " + c.attributes + "><P/></REPEAT>").c_str()))
            << c.attributes;
        EXPECT_EQ(f.MessagesOfType(kError), c.errors) << c.attributes;
    }
    // 65536 iterations are allowed.
    CSkinFixture f;
    EXPECT_TRUE(f.parser.ParseString(Skin("<REPEAT count=\"65536\"><P/></REPEAT>").c_str()));
    // Every pass records the begin and the end of one P, so 131072 calls show that none was
    // dropped.
    EXPECT_EQ(f.calls.size(), 2u * 65536);
}

// Of the 300 nested elements the outer 256 are recorded. The refusal of level 257 is logged once,
// and the 43 elements inside it add no messages of their own.
TEST(SkinParserSmallStackTest, DeepMarkupIsRecordedTo256LevelsAndPlaysOnASmallStack)
{
    RunOnStackOf(kOneMegabyte, [] {
        const int levels = 300;
        std::string body;
        for (int i = 0; i < levels; ++i)
            body += "<A>";
        for (int i = 0; i < levels; ++i)
            body += "</A>";
        CSkinFixture f;
        EXPECT_FALSE(f.parser.ParseString(Skin("<TEMPLATE id=\"T\">" + body + "</TEMPLATE><T/><P/>").c_str()));
        EXPECT_EQ(f.MessagesOfType(kError),
                  Strings{"A: nested more than 256 levels inside a recording, not recorded."});
        // The shortened template can still be played: 256 pairs of A, then the pair of the P
        // behind it. The error fails the parse but does not stop it.
        EXPECT_EQ(f.Events().size(), 2u * 256 + 2);
        EXPECT_EQ(f.Events().back(), ">P");
    });
}

// A handler that records its element's content and plays it later.
struct CRecordingFixture : CSkinFixture
{
    // The begin handler of COLL switches recording on, so the elements up to the closing tag go
    // into the recording instead of to their handlers. The end handler of COLL switches it off and
    // collects the result.
    CRecordingFixture()
    {
        parser.RegisterElementHandler("COLL", new CBeginHandler([this](const auto&) {
            parser.StartRecordingContent(&owner);
            return true;
        }));
        parser.RegisterElementEndHandler("COLL", new CEndHandler([this] {
            void* handedBack = nullptr;
            // StopRecordingContent gives the recording to the caller, so it is kept in a
            // unique_ptr. Through its argument it hands back the pointer that was passed to
            // StartRecordingContent.
            recorded.reset(parser.StopRecordingContent(&handedBack));
            ownerHandedBack = handedBack == &owner;
            return true;
        }));
    }

    // Only the address is used, as a mark to recognise when the recording ends; the value is never
    // read.
    int owner = 0;
    bool ownerHandedBack = false;
    std::unique_ptr<IParsedTemplate> recorded;
};

// Checks the two stages separately: while recording, template uses are expanded but VARIABLE is
// only stored. While playing, VARIABLE takes effect and the remaining parameters are filled in.
TEST(SkinParserTemplatesTest, RecordedContentIsPreprocessedAndActsWhenPlayed)
{
    CRecordingFixture f;
    ASSERT_TRUE(f.parser.ParseString(Skin("<TEMPLATE id=\"T\" a=\"1\"><Q a=\"$a$\"/></TEMPLATE>"
                                          "<COLL><T/><VARIABLE id=\"v\" value=\"set\"/><P v=\"$v$\" p=\"$p$\"/></COLL>"
                                          "<X v=\"$v$\"/>")
                                         .c_str()));
    EXPECT_TRUE(f.ownerHandedBack);
    ASSERT_NE(f.recorded, nullptr);
    // Nothing of the content was dispatched, and VARIABLE did not act yet.
    EXPECT_EQ(f.Events(), (Strings{"<X", ">X"}));
    // VARIABLE was stored and not executed, so $v$ is still unknown to the X that follows COLL.
    EXPECT_EQ(f.AttributesOf("X"), (Attributes{{"v", "$v$"}}));

    // Played twice into another parser, with a parameter.
    CSkinFixture player;
    // The content is played from inside a begin handler, so its elements are dispatched to the
    // handlers of the player while that parser is running.
    player.parser.RegisterElementHandler("PLAY", new CBeginHandler([&](const auto&) {
        for (const char* p : {"first", "second"})
        {
            Containers::CNamedAttributes parameters;
            parameters.SetValue("p", p);
            // The caller owns the instance. It is declared after the parameters it was made from
            // and so is destroyed before them at the end of each pass.
            const std::unique_ptr<IParsedTemplateInstance> instance(
                f.recorded->Instantiate(parameters, player.parser));
            EXPECT_TRUE(instance->Play());
        }
        return true;
    }));
    ASSERT_TRUE(player.parser.ParseString(Skin("<PLAY/>").c_str()));
    // The template element was recorded as what it emitted.
    EXPECT_EQ(player.Events(), (Strings{"<Q", ">Q", "<P", ">P", "<Q", ">Q", "<P", ">P"}));
    // The default a="1" of T was already applied while recording, so the player needs no template
    // T of its own.
    EXPECT_EQ(player.AttributesOf("Q"), (Attributes{{"a", "1"}}));
    // $p$ had no value while recording and stayed open until Instantiate supplied it, so one
    // recording yields "first" and then "second". $v$ comes from the recorded VARIABLE, which is
    // played just before P.
    EXPECT_EQ(player.AttributesOf("P", 0), (Attributes{{"v", "set"}, {"p", "first"}}));
    EXPECT_EQ(player.AttributesOf("P", 1), (Attributes{{"v", "set"}, {"p", "second"}}));
    EXPECT_TRUE(player.MessagesOfType(kWarning).size() == 1); // the second VARIABLE "set"

    // Starts with a pointer that is not null, to show that a call without an active recording
    // overwrites it with null as well as returning null.
    void* owner = &f;
    EXPECT_EQ(f.parser.StopRecordingContent(&owner), nullptr);
    EXPECT_EQ(owner, nullptr);
}

TEST(SkinParserTemplatesTest, ImportedContextsReplaceFileVariablesAndTemplatesButKeepDefinitions)
{
    // The exporter: a variable, a definition and a template.
    CSkinFixture exporter;
    std::unique_ptr<CSkinParserContext> variablesOnly;
    std::unique_ptr<CSkinParserContext> all;
    // The export happens in a handler at the last element, when the variable, the definition and
    // the template before it have been read. ExportContext gives the caller ownership, and the
    // flags choose which parts are taken.
    exporter.parser.RegisterElementHandler("EXPORT", new CBeginHandler([&](const auto&) {
        variablesOnly.reset(exporter.parser.ExportContext(CSkinParserContext::kContextVariables));
        all.reset(exporter.parser.ExportContext(CSkinParserContext::kContextVariables |
                                                CSkinParserContext::kContextTemplates |
                                                CSkinParserContext::kContextDefines |
                                                CSkinParserContext::kContextFileLocation));
        return true;
    }));
    exporter.parser.SetBaseDirectory("/skins");
    ASSERT_TRUE(exporter.parser.ParseString(Skin("<VARIABLE id=\"v\" value=\"exported\"/>"
                                                 "<DEFINE><MY base_type=\"P\" x=\"exported\"/></DEFINE>"
                                                 "<TEMPLATE id=\"T\"><A/></TEMPLATE><EXPORT/>")
                                                .c_str()));
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all->baseDirectory.GetString(), "/skins");

    // Variables alone still empty the importer's file location.
    CSkinFixture importer;
    importer.parser.SetBaseDirectory("/mine");
    importer.parser.ImportContext(*variablesOnly);
    EXPECT_STREQ(importer.parser.GetBaseDirectory(), "");
    EXPECT_STREQ(importer.parser.GetCurrentFile(), "");
    EXPECT_STREQ(importer.parser.GetVariables().GetValue("v"), "exported");

    // The import runs in the middle of the parse, after the importer has read its own definition
    // and template, so the elements after IMPORT show which of the two sides wins.
    importer.parser.RegisterElementHandler("IMPORT", new CBeginHandler([&](const auto&) {
        importer.parser.ImportContext(*all);
        return true;
    }));
    ASSERT_TRUE(importer.parser.ParseString(Skin("<DEFINE><MY base_type=\"P\" x=\"mine\"/></DEFINE>"
                                                 "<TEMPLATE id=\"U\"><B/></TEMPLATE><IMPORT/><MY/><T/><U/>")
                                                .c_str()));
    // T works because it was imported. U was the importer's own template and is gone after the
    // import, so no B appears.
    EXPECT_EQ(importer.Events(), (Strings{"<P", ">P", "<A", ">A"}));
    // Both parsers define MY, and the importer's x="mine" survives the import. base_type reaches
    // the handler of P like any other attribute.
    EXPECT_EQ(importer.AttributesOf("P"), (Attributes{{"base_type", "P"}, {"x", "mine"}}));
}

TEST(SkinParserTemplatesTest, PreprocessedTextSeesItsTemplatesParametersAndInnerRepeatIndicesOnly)
{
    CSkinFixture f;
    std::string text;
    f.parser.RegisterElementHandler("SCRIPT", new CBeginHandler([&](const auto&) {
        char* result = nullptr;
        // PreprocessText allocates the result and the caller releases it with delete[], so the
        // text is copied into the string first.
        f.parser.PreprocessText("$p$ $q$ $r$ $v$", result);
        text = result;
        delete[] result;
        return true;
    }));
    ASSERT_TRUE(f.parser.ParseString(Skin("<VARIABLE id=\"v\" value=\"V\"/>"
                                          "<TEMPLATE id=\"INNER\" q=\"inner\">"
                                          "<REPEAT index_list=\"r0\" index_name=\"r\"><SCRIPT/></REPEAT></TEMPLATE>"
                                          "<TEMPLATE id=\"OUTER\" p=\"outer\"><INNER/></TEMPLATE><OUTER/>")
                                         .c_str()));
    // SCRIPT runs inside INNER, so q and the repeat index r are replaced and the file variable v
    // as well. p belongs to OUTER, the instance around INNER, and is not visible here.
    EXPECT_EQ(text, "$p$ inner r0 V");
}

TEST(SkinParserTemplatesTest, ADocumentThatStopsInsideARecordingOrAPausedTemplateLeavesNothingOpen)
{
    // Each document ends in a different open state: a recording started by a handler, a template
    // paused at its placeholder while its content is read, the body of a REPEAT, and a template
    // definition.
    const char* broken[] = {
        "<SKIN><COLL><P/>",
        "<SKIN><TEMPLATE id=\"T\"><ROW><TEMPLATE_INNER_CONTENT/></ROW></TEMPLATE><T><P>",
        "<SKIN><REPEAT count=\"2\"><P>",
        "<SKIN><TEMPLATE id=\"T\"><P>",
    };
    for (const char* markup : broken)
    {
        // COLL is needed by the first document, so this fixture is used for all of them.
        CRecordingFixture f;
        EXPECT_FALSE(f.parser.ParseString(markup)) << markup;
        // A broken document may already have dispatched some elements, so its calls are dropped
        // and only those of the next parse are compared.
        f.calls.clear();
        // The same parser is used again on purpose: a recording left open would swallow this P,
        // and a template left paused could add events around it.
        EXPECT_TRUE(f.parser.ParseString(Skin("<P/>").c_str())) << markup;
        EXPECT_EQ(f.Events(), (Strings{"<P", ">P"})) << markup;
    }
}

} // namespace
} // namespace Orrin::AppEngine

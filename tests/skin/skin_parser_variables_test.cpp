/*
 * Parses small skins through a recording fixture and checks what the element handlers receive:
 * variables replaced in attribute values, formulas and scripts evaluated, and defined elements
 * dispatched as their base types. Calls pile up in the fixture across parses, so later checks
 * either count on from earlier ones or clear the calls first; the log behaves likewise. A failed
 * element makes the parse give false, yet the elements after it are still handled, so several
 * tests place a recorded element last to show the state that the failure left behind.
 */
#include "skin/skin_parser.h"

#include <locale.h>

#include <chrono>
#include <cmath>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/comma_locale.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/skin/skin_parser_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::Attributes;
using Testing::CBeginHandler;
using Testing::CParserFixture;
using Strings = std::vector<std::string>;

constexpr int kError = Core::IMessageLog::kError;
constexpr int kWarning = Core::IMessageLog::kWarning;

TEST(SkinParserVariablesTest, ReferencesAreReplacedOnceAndUnknownOnesStay)
{
    struct Case
    {
        const char* value;
        const char* expanded;
    };
    // In "$A$B$" the middle '$' closes A and also opens B, so it gives 12 just as "$A$$B$" does. C
    // gives "x$B$" because replaced text is not searched again, and E, declared without a value,
    // is treated like an unknown name.
    const Case cases[] = {
        {"$A$", "1"},     {"a$A$b", "a1b"}, {"$A$x$B$", "1x2"}, {"$A$B$", "12"},  {"$A$$B$", "12"},
        {"$x$", "$x$"},   {"5$", "5$"},     {"$$", "$$"},       {"$C$", "x$B$"}, {"$E$", "$E$"},
    };
    CParserFixture f;
    f.Record("P");
    // C is set before B exists, so it holds the reference itself.
    std::string markup = "<SKIN><VARIABLE id=\"C\" value=\"x$B$\"/><VARIABLE id=\"A\" value=\"1\"/>"
                         "<VARIABLE id=\"B\" value=\"2\"/><VARIABLE id=\"E\"/>";
    // One P for each case, in order, so the index of a case is also the index of its P in the
    // recorded calls.
    for (const Case& c : cases)
        markup += std::string("<P v=\"") + c.value + "\"/>";
    markup += "</SKIN>";
    ASSERT_TRUE(f.parser.ParseString(markup.c_str()));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(f.AttributesOf("P", i).at("v"), cases[i].expanded) << cases[i].value;

    // A variable given by the owner serves that parse only.
    f.parser.DefineVariable("OWN", "o");
    // The calls of the first parse are still there: its ten P elements have indexes 0 to 9, so
    // these two parses add 10 and 11.
    ASSERT_TRUE(f.parser.ParseString("<SKIN><P v=\"$OWN$\"/></SKIN>"));
    ASSERT_TRUE(f.parser.ParseString("<SKIN><P v=\"$OWN$\"/></SKIN>"));
    EXPECT_EQ(f.AttributesOf("P", std::size(cases)).at("v"), "o");
    EXPECT_EQ(f.AttributesOf("P", std::size(cases) + 1).at("v"), "$OWN$");
}

TEST(SkinParserVariablesTest, NamesAreNeverExpanded)
{
    CParserFixture f;
    f.Record("P");
    f.parser.DefineVariable("A", "1");
    f.parser.DefineVariable("P", "Q");
    Containers::CNamedAttributes attributes;
    // The same text is name and value, so the one expected pair shows which side is expanded: the
    // value becomes 1 and the name stays $A$.
    attributes.SetValue("$A$", "$A$");
    // Straight into the dispatch: XML names cannot hold '$'.
    f.parser.StartElement("P", attributes);
    EXPECT_EQ(f.AttributesOf("P"), (Attributes{{"$A$", "1"}}));
}

TEST(SkinParserVariablesTest, VariableElementsWarnOnReuseAndFailWithoutAnId)
{
    CParserFixture f;
    f.Record("P");
    // The two VARIABLE elements without a usable id make the whole parse give false, but the
    // definitions after them still count, as the value of P shows.
    EXPECT_FALSE(f.parser.ParseString("<SKIN><VARIABLE value=\"1\"/><VARIABLE id=\"\" value=\"1\"/>"
                                      "<VARIABLE id=\"A\" value=\"1\"/><VARIABLE id=\"A\" value=\"2\"/>"
                                      "<VARIABLE id=\"A\" value=\"3\" override=\"true\"/><P v=\"$A$\"/>"
                                      "<VARIABLE id=\"U\"/><VARIABLE id=\"U\" value=\"4\"/></SKIN>"));
    EXPECT_EQ(f.MessagesOfType(kError), (Strings{"mandatory id for VARIABLE attribute empty or missing",
                                                 "mandatory id for VARIABLE attribute empty or missing"}));
    // Only the change of A from 1 to 2 warns. The change to 3 carries override="true", and U had
    // no value yet when it was given 4, so neither of them is a reuse worth reporting.
    EXPECT_EQ(f.MessagesOfType(kWarning),
              Strings{"A variable already in use. New definition will overwrite previous one."});
    EXPECT_EQ(f.AttributesOf("P").at("v"), "3");
}

TEST(SkinParserVariablesTest, AVariableRedefinedByEveryIterationOfARepeatWarnsOncePerLoad)
{
    // 100,000 redefinitions of two variables: the log keeps one warning for
    // each, not one per iteration, and the next parse warns again.
    CParserFixture f;
    f.Record("P");
    const char* markup = "<SKIN><VARIABLE id=\"A\" value=\"0\"/><VARIABLE id=\"B\" value=\"0\"/>"
                         "<REPEAT count=\"50000\"><VARIABLE id=\"A\" value=\"$index$\"/>"
                         "<VARIABLE id=\"B\" value=\"$index$\"/></REPEAT><P a=\"$A$\" b=\"$B$\"/></SKIN>";
    const Strings once{"A variable already in use. New definition will overwrite previous one.",
                       "B variable already in use. New definition will overwrite previous one."};
    // The second round shows that the memory of which names have warned ends with the parse. Only
    // the log is cleared between the rounds; the calls stay, so the P of each load is found at the
    // index of that load.
    for (int load = 0; load < 2; ++load)
    {
        ASSERT_TRUE(f.parser.ParseString(markup));
        EXPECT_EQ(f.MessagesOfType(kWarning), once) << load;
        // $index$ runs from 0 to 49999, so the last value proves that each variable was still
        // overwritten after its warnings had gone quiet.
        EXPECT_EQ(f.AttributesOf("P", static_cast<size_t>(load)), (Attributes{{"a", "49999"}, {"b", "49999"}}));
        f.log.Clear();
    }
}

TEST(SkinParserVariablesTest, FormulaVariablesAreWrittenInTheCLocaleWhichEndsWithTheParse)
{
    Testing::CCommaLocaleScope comma;
    // Under a locale with a decimal point the checks below would pass even if the parser wrote
    // numbers in the caller's locale, so the test is skipped rather than passed.
    if (!comma.IsActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    Testing::CScopedTempDirectory folder;
    const std::string path = folder.WriteFile(
        "skin.xml", "<SKIN><VARIABLE id=\"Q\" formula=\"1/4\"/><VARIABLE id=\"I\" formula=\"6/2\"/>"
                    "<VARIABLE id=\"T\" formula=\"1/3\"/><VARIABLE id=\"N\" formula=\"-7.5*2\"/>"
                    "<VARIABLE id=\"B\" formula=\"2147483647+1\"/><VARIABLE id=\"L\" formula=\"-2147483648\"/>"
                    "<VARIABLE id=\"H\" formula=\"exp(1000)\"/><VARIABLE id=\"Z\" formula=\"0/0\"/>"
                    "<P q=\"$Q$\" i=\"$I$\" t=\"$T$\" n=\"$N$\" b=\"$B$\" l=\"$L$\" h=\"$H$\" z=\"$Z$\"/></SKIN>");
    CParserFixture f;
    f.Record("P");
    ASSERT_TRUE(f.parser.ParseFile(path.c_str()));
    const Attributes p = f.AttributesOf("P");
    // A fraction is written without trailing zeros and a whole result without a decimal point: 1/4
    // gives 0.25 and 6/2 gives 3. For 1/3 the expected text has 20 significant digits, more than a
    // double holds exactly in decimal, which is why it ends in 31483.
    EXPECT_EQ(p.at("q"), "0.25");
    EXPECT_EQ(p.at("i"), "3");
    EXPECT_EQ(p.at("t"), "0.33333333333333331483");
    EXPECT_EQ(p.at("n"), "-15");
    // Beyond the int range, infinite or not a number: never a truncated integer.
    EXPECT_EQ(p.at("b"), "2147483648");
    // The lowest int is still inside the range, while 2147483647+1 above is the first value past
    // the upper end; together they check both borders.
    EXPECT_EQ(p.at("l"), "-2147483648");
    EXPECT_EQ(p.at("h"), "inf");
    // The sign of the NaN that 0/0 gives depends on the platform, so both spellings pass.
    EXPECT_TRUE(p.at("z") == "nan" || p.at("z") == "-nan") << p.at("z");
    // The switch to the C locale must be undone when the parse ends: the caller's comma has to be
    // back.
    EXPECT_STREQ(localeconv()->decimal_point, ",");
}

TEST(SkinParserVariablesTest, InvalidFormulasAndScriptsLeaveTheVariableUnset)
{
    Testing::CScopedTempDirectory folder;
    folder.WriteFile("build.as", "string makeName(int i) { return \"knob\" + i; }\n");
    const std::string path = folder.WriteFile(
        "skin.xml", "<SKIN build_time_script_include=\"build.as\">\n"
                    "<VARIABLE id=\"S\" script=\"return makeName(3);\"/>\n"
                    "<VARIABLE id=\"F\" formula=\"1/\"/>\n"
                    "<VARIABLE id=\"G\" script=\"return noSuchFunction();\"/>\n"
                    "<P s=\"$S$\" f=\"$F$\" g=\"$G$\"/></SKIN>");
    CParserFixture f;
    f.parser.SetRootElementName("SKIN");
    f.Record("P");
    EXPECT_FALSE(f.parser.ParseFile(path.c_str()));
    // makeName(3) comes from the included script file and gives "knob3". The formula and the
    // script that fail leave their variables undefined, so the references to them reach P
    // unchanged.
    EXPECT_EQ(f.AttributesOf("P"), (Attributes{{"s", "knob3"}, {"f", "$F$"}, {"g", "$G$"}}));
    const Strings errors = f.MessagesOfType(kError);
    ASSERT_FALSE(errors.empty());
    // The message starts with the id of the variable. The formula "1/" has two characters, and
    // column 3 is the place just behind them, where an operand was expected.
    EXPECT_EQ(errors.front(), "F:'1/' is an invalid formula. Syntax error at the end of the text (column 3).");
    // The script engine explains its failure.
    EXPECT_GT(errors.size(), 1u);

    // The build-time script belongs to its parse.
    f.calls.clear();
    f.log.Clear();
    // T needs nothing from the included file, so its value "plain" shows that scripts still run in
    // this parse and that S fails only because makeName is no longer known.
    EXPECT_FALSE(f.parser.ParseString("<SKIN><VARIABLE id=\"S\" script=\"return makeName(3);\"/>"
                                      "<VARIABLE id=\"T\" script=\"return &quot;plain&quot;;\"/>"
                                      "<P s=\"$S$\" t=\"$T$\"/></SKIN>"));
    EXPECT_EQ(f.AttributesOf("P"), (Attributes{{"s", "$S$"}, {"t", "plain"}}));
}

TEST(SkinParserVariablesTest, ALocalVariableDiesWithItsEnclosingElement)
{
    CParserFixture f;
    f.Record("ROW");
    f.Record("P");
    // The second P comes after the inner ROW has closed and still sees L: the variable belongs to
    // the element that directly encloses its declaration, here the outer ROW, and not to whichever
    // ROW closes first.
    ASSERT_TRUE(f.parser.ParseString("<SKIN><VARIABLE id=\"G\" value=\"g\"/>"
                                     "<ROW><LOCAL_VARIABLE id=\"L\" value=\"1\"/><LOCAL_VARIABLE id=\"G\" value=\"h\"/>"
                                     "<ROW><P v=\"$L$$G$\"/></ROW><P v=\"$L$$G$\"/></ROW>"
                                     "<P v=\"$L$$G$\"/></SKIN>"));
    EXPECT_EQ(f.AttributesOf("P", 0).at("v"), "1h");
    EXPECT_EQ(f.AttributesOf("P", 1).at("v"), "1h");
    // L is gone; G existed before and keeps its new value.
    EXPECT_EQ(f.AttributesOf("P", 2).at("v"), "$L$h");
    // An unknown element encloses it just the same.
    ASSERT_TRUE(f.parser.ParseString("<SKIN><X><LOCAL_VARIABLE id=\"L\" value=\"1\"/></X><P v=\"$L$\"/></SKIN>"));
    EXPECT_EQ(f.AttributesOf("P", 3).at("v"), "$L$");
}

TEST(SkinParserVariablesTest, DefinedElementsReachTheirBaseTypeWithDefaultsAndOwnValuesWinning)
{
    CParserFixture f;
    f.parser.SetRootElementName("SKIN");
    f.Record("IMAGE_PARAM_KNOB");
    f.Record("P");
    // SIZE does not exist when MY_KNOB is defined, so the definition keeps "$SIZE$" as text, and
    // each use takes the value of that moment: 20, then 30 after the override. BIG_KNOB is
    // resolved in two steps, to MY_KNOB and then to IMAGE_PARAM_KNOB; a step adds only attributes
    // that are not there yet, so size stays 40 and base_type stays MY_KNOB.
    ASSERT_TRUE(f.parser.ParseString(
        "<SKIN><VARIABLE id=\"IMG\" value=\"knob.png\"/>"
        "<DEFINE><MY_KNOB base_type=\"IMAGE_PARAM_KNOB\" image=\"$IMG$\" size=\"$SIZE$\" cursor=\"hand\"/>"
        "<BIG_KNOB base_type=\"MY_KNOB\" size=\"40\"/></DEFINE>"
        "<VARIABLE id=\"SIZE\" value=\"20\"/>"
        "<MY_KNOB image=\"own.png\"/><VARIABLE id=\"SIZE\" value=\"30\" override=\"true\"/><MY_KNOB/>"
        "<BIG_KNOB/><my_knob/><UNDEFINE><MY_KNOB/></UNDEFINE><MY_KNOB/></SKIN>"));
    EXPECT_EQ(f.AttributesOf("IMAGE_PARAM_KNOB", 0), (Attributes{{"base_type", "IMAGE_PARAM_KNOB"},
                                                                 {"image", "own.png"},
                                                                 {"size", "20"},
                                                                 {"cursor", "hand"}}));
    // Values given by a definition are expanded again at each use.
    EXPECT_EQ(f.AttributesOf("IMAGE_PARAM_KNOB", 1).at("size"), "30");
    // Definitions chain; the nearest default wins.
    EXPECT_EQ(f.AttributesOf("IMAGE_PARAM_KNOB", 2), (Attributes{{"base_type", "MY_KNOB"},
                                                                 {"image", "knob.png"},
                                                                 {"size", "40"},
                                                                 {"cursor", "hand"}}));
    // Five knobs are used but only three reach the handler: names are case-sensitive, so my_knob
    // matches no definition, and the last MY_KNOB comes after its definition was removed.
    EXPECT_EQ(f.Events(), (Strings{"<IMAGE_PARAM_KNOB", ">IMAGE_PARAM_KNOB", "<IMAGE_PARAM_KNOB", ">IMAGE_PARAM_KNOB",
                                   "<IMAGE_PARAM_KNOB", ">IMAGE_PARAM_KNOB"}));
    // An element with neither handler nor definition is skipped with an info message, not an
    // error, so the parse above still succeeds. The reserved elements of the markup leave no
    // message.
    EXPECT_EQ(f.Messages(), (std::vector<std::pair<int, std::string>>{
                                {Core::IMessageLog::kInfo, "Skipping 'SKIN': unknown tag"},
                                {Core::IMessageLog::kInfo, "Skipping 'my_knob': unknown tag"},
                                {Core::IMessageLog::kInfo, "Skipping 'MY_KNOB': unknown tag"}}));
}

TEST(SkinParserVariablesTest, DefinitionsCannotTakeAHandledNameOrLoop)
{
    CParserFixture f;
    f.Record("PARAM");
    f.Record("P");
    // A registered handler is what makes PARAM reserved here. The definition is refused with an
    // error, and the PARAM after it goes to its own handler as if the definition had not been
    // there.
    EXPECT_FALSE(f.parser.ParseString("<SKIN><DEFINE><PARAM base_type=\"STRING\"/></DEFINE><PARAM/></SKIN>"));
    EXPECT_EQ(f.MessagesOfType(kError),
              Strings{"PARAM: you cannot redefine reserved elements. Please choose another name for your definition"});
    EXPECT_EQ(f.Events(), (Strings{"<PARAM", ">PARAM"}));

    f.log.Clear();
    f.calls.clear();
    const auto start = std::chrono::steady_clock::now();
    // A leads to B and B back to A, so no handler is ever found for A. It is reported once and not
    // dispatched, but the P inside it and the P after it both are.
    EXPECT_FALSE(f.parser.ParseString("<SKIN><DEFINE><A base_type=\"B\"/><B base_type=\"A\"/></DEFINE>"
                                      "<A><P/></A><P/></SKIN>"));
    // A generous bound: it only has to tell a chain given up at the limit from one that is
    // followed for far longer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(f.MessagesOfType(kError),
              Strings{"A: the chain of base_type definitions loops or is longer than 32"});
    EXPECT_EQ(f.Events(), (Strings{"<P", ">P", "<P", ">P"}));

    // 32 base types are fine, 33 are not.
    for (int length : {32, 33})
    {
        f.log.Clear();
        f.calls.clear();
        std::string markup = "<SKIN><DEFINE>";
        // The loop links D0 to D1 and so on, and the line after it leads the last one to P. Length
        // 32 thus gives D0 to D31, with 32 steps from D0 to P; length 33 needs one step too many,
        // and P is not reached.
        for (int i = 0; i < length - 1; ++i)
            markup += "<D" + std::to_string(i) + " base_type=\"D" + std::to_string(i + 1) + "\"/>";
        markup += "<D" + std::to_string(length - 1) + " base_type=\"P\"/></DEFINE><D0/></SKIN>";
        EXPECT_EQ(f.parser.ParseString(markup.c_str()), length == 32) << length;
        // One use of D0 gives two events, the opening and the closing tag of P, or none when the
        // chain is refused.
        EXPECT_EQ(f.Events().size(), length == 32 ? 2u : 0u) << length;
    }
}

TEST(SkinParserVariablesTest, ADefinedElementEndsAsTheTypeItStartedAsWhateverChangesInside)
{
    struct Case
    {
        const char* body;
        Strings events;
    };
    // A closing tag goes to the type that its opening tag was resolved to and is not looked up
    // again. In the second case the first ITEM closes as ROW although ITEM means CELL by then, and
    // the next ITEM opens as CELL. In the last case the third ITEM is unknown after UNDEFINE and
    // gives no events, while the outer one still closes as ROW.
    const Case cases[] = {
        {"<DEFINE><ITEM base_type=\"ROW\"/></DEFINE><ITEM><UNDEFINE><ITEM/></UNDEFINE></ITEM>", {"<ROW", ">ROW"}},
        {"<DEFINE><ITEM base_type=\"ROW\"/></DEFINE><ITEM><DEFINE><ITEM base_type=\"CELL\"/></DEFINE></ITEM><ITEM/>",
         {"<ROW", ">ROW", "<CELL", ">CELL"}},
        // Defined only inside: the element started as itself, which has no handler.
        {"<ITEM><DEFINE><ITEM base_type=\"ROW\"/></DEFINE></ITEM>", {}},
        // A chain broken in its middle.
        {"<DEFINE><A base_type=\"B\"/><B base_type=\"ROW\"/></DEFINE><A><UNDEFINE><B/></UNDEFINE></A>",
         {"<ROW", ">ROW"}},
        {"<DEFINE><ITEM base_type=\"ROW\"/></DEFINE><ITEM><ITEM/><UNDEFINE><ITEM/></UNDEFINE><ITEM/></ITEM>",
         {"<ROW", "<ROW", ">ROW", ">ROW"}},
    };
    for (const Case& c : cases)
    {
        // A new parser for each case, so that neither definitions nor calls of one case reach the
        // next.
        CParserFixture f;
        f.Record("ROW");
        f.Record("CELL");
        EXPECT_TRUE(f.parser.ParseString((std::string("<SKIN>") + c.body + "</SKIN>").c_str())) << c.body;
        EXPECT_EQ(f.Events(), c.events) << c.body;
        EXPECT_TRUE(f.MessagesOfType(kError).empty()) << c.body;
    }
}

TEST(SkinParserVariablesTest, FormulaAttributes)
{
    CParserFixture f;
    Containers::CNamedAttributes attributes;
    attributes.SetValue("product", "2*3");
    attributes.SetValue("number", "2.5");
    attributes.SetValue("real", "2.9");
    attributes.SetValue("negative", "-2.9");
    attributes.SetValue("empty", "");
    attributes.SetValue("bad", "2*");
    attributes.SetValue("nan", "nan");
    attributes.SetValue("huge", "1e12");
    attributes.SetValue("tiny", "-1e12");
    attributes.SetValue("whole", "42");

    double value = -1;
    EXPECT_TRUE(f.parser.GetFormulaAttribute(attributes, "product", value));
    EXPECT_EQ(value, 6);
    EXPECT_TRUE(f.parser.GetFormulaAttribute(attributes, "number", value));
    EXPECT_EQ(value, 2.5);
    // An absent or empty attribute counts as success and leaves the caller's number alone, so a
    // default set beforehand survives. GetIntAttribute differs: the table below expects 0 for
    // both.
    value = -1;
    EXPECT_TRUE(f.parser.GetFormulaAttribute(attributes, "absent", value));
    EXPECT_TRUE(f.parser.GetFormulaAttribute(attributes, "empty", value));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(f.parser.GetFormulaAttribute(attributes, "bad", value));
    EXPECT_EQ(value, -1);

    struct Case
    {
        const char* name;
        int value;
    };
    // The fraction is cut towards zero, so 2.9 gives 2 and -2.9 gives -2. A result outside the int
    // range ends at the nearest limit, and not-a-number becomes 0.
    const Case cases[] = {{"real", 2},         {"negative", -2}, {"absent", 0},        {"empty", 0},
                          {"nan", 0},          {"huge", INT_MAX}, {"tiny", INT_MIN},   {"whole", 42},
                          {"product", 6}};
    for (const Case& c : cases)
    {
        // Starts at -1, which no case expects, so a 0 in the table proves that the getter wrote
        // it.
        int number = -1;
        EXPECT_TRUE(f.parser.GetIntAttribute(attributes, c.name, number)) << c.name;
        EXPECT_EQ(number, c.value) << c.name;
    }
    int number = -1;
    EXPECT_FALSE(f.parser.GetIntAttribute(attributes, "bad", number));
    EXPECT_EQ(number, -1);
    // One message from each getter, since both fail on "2*". No document is being parsed at this
    // point, so the line is 0.
    EXPECT_EQ(f.MessagesOfType(kError),
              (Strings{"Line 0:'2*' is an invalid formula. Syntax error at the end of the text (column 3).",
                       "Line 0:'2*' is an invalid formula. Syntax error at the end of the text (column 3)."}));

    // Inside a document the message names the element's line.
    f.log.Clear();
    // The handler passes on the getter's result, so the bad formula turns into a failed element
    // and makes ParseString give false.
    f.parser.RegisterElementHandler("P", new CBeginHandler([&](const auto& a) {
        double v = 0;
        return f.parser.GetFormulaAttribute(a, "x", v);
    }));
    EXPECT_FALSE(f.parser.ParseString("<SKIN>\n<P x=\"pi*\"/></SKIN>"));
    EXPECT_EQ(f.MessagesOfType(kError), Strings{"Line 2:'pi*' is an invalid formula. Syntax error at the end of the text (column 4)."});
}

TEST(SkinParserVariablesTest, PreprocessTextExpandsVariables)
{
    CParserFixture f;
    std::string seen;
    f.parser.RegisterElementHandler("SCRIPT", new CBeginHandler([&](const auto& a) {
        char* text = nullptr;
        // PreprocessText hands back a buffer that the caller owns and must free with delete[]; the
        // text is copied into seen before that.
        f.parser.PreprocessText(a.GetValue("text"), text);
        seen = text;
        delete[] text;
        return true;
    }));
    // The attribute is expanded once on its way in; the text again here.
    ASSERT_TRUE(f.parser.ParseString("<SKIN><VARIABLE id=\"A\" value=\"$B$\"/><VARIABLE id=\"B\" value=\"2\"/>"
                                     "<SCRIPT text=\"a = $A$;\"/></SKIN>"));
    // A holds "$B$" itself, because B did not exist when A was set. The attribute therefore
    // arrives as "a = $B$;", and the second expansion in the handler turns it into "a = 2;".
    EXPECT_EQ(seen, "a = 2;");
}

} // namespace
} // namespace Orrin::AppEngine

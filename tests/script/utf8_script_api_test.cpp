/*
 * Tests the utf8 functions and the utf8::iterator type as scripts see them. The host puts raw
 * bytes into a variable, a script walks, checks or repairs them, and the returned text is compared
 * with the expected one. Indices count bytes, not characters, and -1 stands for a position before
 * the first or after the last character.
 */
#include "script/utf8_script_api.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/script/script_test_support.h"

namespace Orrin::AngelScriptEngine {
namespace {

// Scripts walk the host variable "input" and return what they saw: each step
// as "<character>@<index>", steps separated by "|".
class Utf8ScriptAPI : public Testing::ScriptEngineTest
{
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.RegisterGlobalProperty("string input", &input, nullptr));
        // The iterator comes in by reference and its index is read inside the function, after the
        // argument expression such as it.next() has moved it. The printed index therefore belongs
        // to the character just returned.
        ASSERT_TRUE(engine.AddScriptSection("steps",
                                            "string at(utf8::iterator& it, string c) { return c + \"@\" + it.index(); }\n",
                                            nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr));
    }

    std::string Walk(const std::string& text, const std::string& steps)
    {
        // The text travels through the host variable, so quotes, zero bytes and invalid bytes need
        // no escaping in the script source.
        input = text;
        return Testing::EvaluateText(engine, "utf8::iterator it(input); return " + steps + ";");
    }

    std::string Text(const std::string& script) { return Testing::EvaluateText(engine, script); }

    std::string input;
};

TEST_P(Utf8ScriptAPI, WalksForwardAndBackByCharacter)
{
    // A new iterator stands before the first character: next(0) leaves it there, while previous(0)
    // moves it onto the first. Both ends print as "@-1" but are different places: after next(5) on
    // "abc", next() stays past the end and previous() returns "c@2", whereas before the start
    // next() returns "a@0". In the two-byte case the following "a" is at index 2, and after the
    // four-byte character the next one is at 4. An invalid byte gives an empty character with its
    // own index.
    const struct
    {
        const char* text;
        const char* steps;
        const char* expected;
    } cases[] = {
        {"abc", "at(it, it.next()) + \"|\" + at(it, it.next()) + \"|\" + at(it, it.next()) + \"|\" + at(it, it.next())",
         "a@0|b@1|c@2|@-1"},
        {"abc", "at(it, it.next(3))", "c@2"},
        {"abc", "at(it, it.next(5)) + \"|\" + at(it, it.next()) + \"|\" + at(it, it.previous())", "@-1|@-1|c@2"},
        {"abc", "at(it, it.last()) + \"|\" + at(it, it.previous(2)) + \"|\" + at(it, it.next(2))", "c@2|a@0|c@2"},
        {"", "at(it, it.last()) + \"|\" + at(it, it.first()) + \"|\" + at(it, it.next())", "@-1|@-1|@-1"},
        {"abc", "at(it, it.next()) + \"|\" + at(it, it.previous()) + \"|\" + at(it, it.next())", "a@0|@-1|a@0"},
        {"abc", "at(it, it.next(0)) + \"|\" + at(it, it.next())", "@-1|a@0"},
        {"abc", "at(it, it.previous(0)) + \"|\" + at(it, it.next())", "a@0|b@1"},
        {"abc", "at(it, it.next(2)) + \"|\" + at(it, it.first()) + \"|\" + at(it, it.next(0))", "b@1|a@0|a@0"},
        {"\xC3\xA9" "a", "at(it, it.next()) + \"|\" + at(it, it.next()) + \"|\" + at(it, it.previous())",
         "\xC3\xA9@0|a@2|\xC3\xA9@0"},
        {"\xF0\x9F\x8E\xB5\xE2\x82\xAC", "at(it, it.last()) + \"|\" + at(it, it.previous())",
         "\xE2\x82\xAC@4|\xF0\x9F\x8E\xB5@0"},
        // An invalid byte stops next() there; previous() still steps back.
        {"a\xFF" "b", "at(it, it.next()) + \"|\" + at(it, it.next()) + \"|\" + at(it, it.next(2)) + \"|\" + "
                      "at(it, it.previous())",
         "a@0|@1|@1|a@0"},
        {"a\xFF" "b", "at(it, it.last()) + \"|\" + at(it, it.previous())", "b@2|@1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Walk(c.text, c.steps), c.expected) << c.steps;
    // U+0000 reads as the empty string, and is stepped over as any other.
    EXPECT_EQ(Walk(std::string("a\0b", 3), "at(it, it.next(2)) + \"|\" + at(it, it.next())"), "@1|b@2");
}

// A sequence cut short, met while stepping back, is an invalid sequence like
// any other: the iterator stays on its lead byte.
TEST_P(Utf8ScriptAPI, SteppingBackOntoACutShortSequenceStaysOnItsLeadByte)
{
    // The lead byte at index 1 lacks its second byte, so last() gives an empty character there.
    // next() cannot pass it, but previous() still reaches "a".
    EXPECT_EQ(Walk("a\xC3", "at(it, it.last()) + \"|\" + at(it, it.next()) + \"|\" + at(it, it.previous())"),
              "@1|@1|a@0");
    // A continuation byte with no lead before it.
    EXPECT_EQ(Walk("\x80" "a", "at(it, it.last()) + \"|\" + at(it, it.previous())"), "a@1|@0");
}

TEST_P(Utf8ScriptAPI, CopiesMoveIndependently)
{
    // The temporary copy moves on to "b" while the iterator it was made from still stands on "a".
    EXPECT_EQ(Walk("abc", "at(it, it.next()) + \"|\" + (utf8::iterator(it).next() + \"|\" + at(it, it.next(0)))"),
              "a@0|b|a@0");
    // After next(2) both stand on "y". The copy moves on to "z" at index 2 and the original still
    // reads "y", which gives "zy2".
    EXPECT_EQ(Text("utf8::iterator it(\"xyz\"); it.next(2); utf8::iterator copy(it);\n"
                   "string r = copy.next(); return r + it.next(0) + copy.index();"),
              "zy2");
    // An iterator owns its text: later changes of the string are not seen.
    EXPECT_EQ(Text("string s = \"ab\"; utf8::iterator it(s); s = \"xy\"; return it.next();"), "a");
    // A default iterator has no text, so next() adds nothing and only the index -1 is printed.
    EXPECT_EQ(Text("utf8::iterator it; return it.next() + it.index();"), "-1");
}


// Arrays assign their elements: every way an iterator enters or is copied
// with an array keeps its text and position ("b@1" after two steps on "abc").
TEST_P(Utf8ScriptAPI, ArraysAndAssignmentsKeepTextAndPosition)
{
    // Each script starts with "it" on "b@1". Where the element is moved after the copy, the result
    // is "c@2"; in the two-array case a[0] moves to "c" while b[0] must stay on "b". Assigning
    // over an iterator replaces both text and position, and assigning it to itself changes
    // neither.
    const struct
    {
        const char* script;
        const char* expected;
    } cases[] = {
        {"array<utf8::iterator> a; a.insertLast(it); return at(a[0], a[0].next(0));", "b@1"},
        {"array<utf8::iterator> a(2); a.insertAt(1, it); return at(a[1], a[1].next());", "c@2"},
        {"array<utf8::iterator> a = {it, it}; array<utf8::iterator> b = a; a[0].next();\n"
         "return at(b[0], b[0].next(0)) + at(a[0], a[0].next(0));",
         "b@1c@2"},
        {"array<utf8::iterator> a(1); a[0] = it; a.resize(5); return at(a[0], a[0].next(0));", "b@1"},
        {"array<utf8::iterator> a(3, it); a.removeAt(0); return at(a[1], a[1].next(0));", "b@1"},
        {"utf8::iterator other(\"\xC3\xA9xyz\"); other = it; return at(other, other.next());", "c@2"},
        {"it = it; return at(it, it.next(0));", "b@1"},
        {"utf8::iterator fresh; it = fresh; return at(it, it.next());", "@-1"},
    };
    input = "abc";
    for (const auto& c : cases)
        EXPECT_EQ(Text(std::string("utf8::iterator it(input); it.next(2); ") + c.script), c.expected)
            << c.script;
}
TEST_P(Utf8ScriptAPI, ChecksAndRepairsText)
{
    // Each invalid sequence becomes one U+FFFD, the bytes EF BF BD, however many bytes it had: the
    // three bytes of the surrogate and the two of the overlong form both shrink to a single
    // replacement. Valid neighbours are kept as they are.
    const struct
    {
        std::string text;
        bool valid;
        std::string repaired;
    } cases[] = {
        {"", true, ""},
        {"a\xC3\xA9", true, "a\xC3\xA9"},
        {"\xED\xA0\x80", false, "\xEF\xBF\xBD"},     // an encoded surrogate
        {"\xC0\x80", false, "\xEF\xBF\xBD"},         // an overlong form
        {"\xFF", false, "\xEF\xBF\xBD"},
        {"ab\xC3", false, "ab\xEF\xBF\xBD"},         // ends in a lead byte
        {"\xFF" "a\xFE", false, "\xEF\xBF\xBD" "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
    {
        input = c.text;
        EXPECT_EQ(Text("return utf8::isValid(input) ? \"true\" : \"false\";"), c.valid ? "true" : "false") << c.text;
        EXPECT_EQ(Text("return utf8::replaceInvalid(input);"), c.repaired) << c.text;
    }
}

TEST_P(Utf8ScriptAPI, LengthCountsCharactersAndRaisesOnInvalidText)
{
    input = "\xC3\xA9\xC3\xA8\xC3\xA0";
    // The leading empty string turns the additions into concatenation, so the lengths 3 and 0 read
    // as "30" and not as the sum 3. Six bytes count as three characters.
    EXPECT_EQ(Text("return \"\" + utf8::length(input) + utf8::length(\"\");"), "30");
    input = "a\xFF";
    // The error raised in the host function arrives as a script exception, which a script can
    // catch and go on from.
    EXPECT_EQ(Text("try { utf8::length(input); } catch { return getExceptionInfo(); } return \"none\";"),
              "Caught an exception from the application");
    // Emptied so that the search below can only find a line logged by the uncaught run.
    log.lines.clear();
    EXPECT_FALSE(engine.ExecuteScript("utf8::length(input);", nullptr));
    EXPECT_NE(log.Find(0, "Exception: Caught an exception from the application"), nullptr);
}

TEST_P(Utf8ScriptAPI, LivesInItsNamespaceAndRestoresTheDefaultOne)
{
    // Registration has to put the default namespace back, or whatever is registered next would
    // land inside utf8.
    EXPECT_STREQ(engine.GetScriptEngine()->GetDefaultNamespace(), "");
    EXPECT_EQ(engine.GetScriptEngine()->GetGlobalFunctionByDecl("bool isValid(const string& in)"), nullptr);
    EXPECT_EQ(Text("return \"\" + utf8::isValid(\"x\");"), "true");
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, Utf8ScriptAPI, ::testing::Bool(), Testing::PrintCallingConvention);

} // namespace
} // namespace Orrin::AngelScriptEngine

#include "math/formula/formula_tree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace Orrin::Math {
namespace {

// The tree in a compact notation: "(NAME children...)" for inner nodes, the
// text for leaves, "(PARAM x)" for a bare identifier and "(IDENT:f args...)"
// for a call.
const char* TokenName(int type)
{
    switch (type)
    {
    case 4: return "PARAM";
    case 5: return "NEGATE";
    case 7: return "OR";
    case 8: return "AND";
    case 9: return "EQUALS";
    case 10: return "NOTEQUALS";
    case 11: return "LTH";
    case 12: return "LTEQ";
    case 13: return "GT";
    case 14: return "GTEQ";
    case 15: return "PLUS";
    case 16: return "MINUS";
    case 17: return "MULT";
    case 18: return "DIV";
    case 19: return "MOD";
    case 20: return "POW";
    case 21: return "NOT";
    default: return nullptr;
    }
}

std::string Dump(const CFormulaNode& node)
{
    const char* text = node.GetText();
    if (node.GetType() == FormulaToken::kPARAM && node.GetChildCount() == 1 &&
        node.GetChild(0).GetType() == FormulaToken::kIDENT && node.GetChild(0).GetChildCount() == 0)
        return std::string("(PARAM ") + node.GetChild(0).GetText() + ")";
    std::string result;
    if (node.GetType() == FormulaToken::kIDENT)
        result = std::string("IDENT:") + (text ? text : "?");
    else if (const char* name = TokenName(node.GetType()))
        result = name;
    else
        return text ? text : "?";
    if (node.GetType() == FormulaToken::kIDENT && node.GetChildCount() == 0)
        return "(" + result + ")";
    for (int i = 0; i < node.GetChildCount(); ++i)
        result += " " + Dump(node.GetChild(i));
    return "(" + result + ")";
}

// "" when the text is refused.
std::string Parse(const char* text)
{
    CFormulaTree tree;
    return tree.Parse(text) ? Dump(tree.GetRoot()) : "";
}

TEST(FormulaTreeTest, EachTokenKindLabelsItsNodeWithItsFixedNumber)
{
    struct SCase
    {
        const char* text;
        int type;
        const char* nodeText;
    };
    const SCase cases[] = {
        {"x", 4, "PARAM"},       {"-x", 5, "NEGATE"},   {"'s'", 6, "'s'"},      {"a or b", 7, "or"},
        {"a || b", 7, "||"},     {"a and b", 8, "and"}, {"a && b", 8, "&&"},    {"a = b", 9, "="},
        {"a == b", 9, "=="},     {"a != b", 10, "!="},  {"a <> b", 10, "<>"},   {"a < b", 11, "<"},
        {"a <= b", 12, "<="},    {"a > b", 13, ">"},    {"a >= b", 14, ">="},   {"a + b", 15, "+"},
        {"a - b", 16, "-"},      {"a * b", 17, "*"},    {"a / b", 18, "/"},     {"a % b", 19, "%"},
        {"a ^ b", 20, "^"},      {"!a", 21, "!"},       {"not a", 21, "not"},   {"42", 22, "42"},
        {"4.25", 23, "4.25"},    {".5", 23, ".5"},      {"#2020#", 24, "#2020#"}, {"true", 25, "true"},
        {"false", 25, "false"},  {"f(1)", 26, "f"},
    };
    for (const SCase& c : cases)
    {
        CFormulaTree tree;
        ASSERT_TRUE(tree.Parse(c.text)) << c.text;
        EXPECT_EQ(tree.GetRoot().GetType(), c.type) << c.text;
        EXPECT_STREQ(tree.GetRoot().GetText(), c.nodeText) << c.text;
    }

    CFormulaTree tree;
    ASSERT_TRUE(tree.Parse("x"));
    EXPECT_EQ(tree.GetRoot().GetChild(0).GetType(), 26);
    EXPECT_STREQ(tree.GetRoot().GetChild(0).GetText(), "x");
}

TEST(FormulaTreeTest, AcceptedTextsGiveTheirTreesAndRefusedTextsNone)
{
    struct SCase
    {
        const char* text;
        const char* tree; // "" for a refused text
    };
    const SCase cases[] = {
        // Every binary level groups from the left, "^" included; prefix minus
        // takes one primary only.
        {"2^3^2", "(POW (POW 2 3) 2)"},
        {"-2^2", "(POW (NEGATE 2) 2)"},
        {"-x", "(NEGATE (PARAM x))"},
        {"-x*y", "(MULT (NEGATE (PARAM x)) (PARAM y))"},
        {"a<b<c", "(LTH (LTH (PARAM a) (PARAM b)) (PARAM c))"},
        {"10-4-3", "(MINUS (MINUS 10 4) 3)"},
        {"8/4/2", "(DIV (DIV 8 4) 2)"},
        {"1+2*3", "(PLUS 1 (MULT 2 3))"},
        {"(1+2)*3", "(MULT (PLUS 1 2) 3)"},
        {"x or y and z", "(OR (PARAM x) (AND (PARAM y) (PARAM z)))"},
        {"x || y", "(OR (PARAM x) (PARAM y))"},
        {"a = b < c", "(EQUALS (PARAM a) (LTH (PARAM b) (PARAM c)))"},
        {"2^-1", "(POW 2 (NEGATE 1))"},
        {"a--b", "(MINUS (PARAM a) (NEGATE (PARAM b)))"},
        {"-(-x)", "(NEGATE (NEGATE (PARAM x)))"},
        {"0-1", "(MINUS 0 1)"},
        {"not(x)", "(NOT (PARAM x))"},
        // Calls.
        {"f ( 1 , 2 )", "(IDENT:f 1 2)"},
        {"f()", "(IDENT:f)"},
        {"if(x > 0, 1, -1)", "(IDENT:if (GT (PARAM x) 0) 1 (NEGATE 1))"},
        {"f(,1)", ""},
        {"f(1,)", ""},
        {"f(1 2)", ""},
        // Keywords only where no identifier character follows.
        {"order+1", "(PLUS (PARAM order) 1)"},
        {"nothing", "(PARAM nothing)"},
        {"trueValue", "(PARAM trueValue)"},
        {"android or or2", "(OR (PARAM android) (PARAM or2))"},
        {"false.x", "(PARAM false.x)"},
        {"true", "true"},
        {"True", "(PARAM True)"},
        {"dsp.input0 + curves[2] + $level", "(PLUS (PLUS (PARAM dsp.input0) (PARAM curves[2])) (PARAM $level))"},
        // Numbers have no sign and no exponent.
        {".5", ".5"},
        {"5.", ""},
        {"1e3", ""},
        {"1.+2", ""},
        {"+1", ""},
        // Quoted texts and dates parse; the builders reject them.
        {"'abc'", "'abc'"},
        {"'it\\'s'", "'it\\'s'"},
        {"#2020#", "#2020#"},
        // A character that starts no token fails the parse.
        {"x;", ""},
        {"x ~", ""},
        {"y~", ""},
        {"x|", ""},
        {"a | b", ""},
        {"'a\\qb'", ""},
        {"x\v", ""},
        {"x ; 1", ""},
        // Structural errors.
        {"", ""},
        {"   ", ""},
        {"1 2", ""},
        {"(1", ""},
        {"1)", ""},
        {"x y", ""},
        {"()", ""},
        {"--x", ""},
        {"!!x", ""},
        {"-!x", ""},
        {"not not x", ""},
        {"x not", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Parse(c.text), c.tree) << "text: " << c.text;

    CFormulaTree tree;
    EXPECT_FALSE(tree.Parse(nullptr));
    EXPECT_TRUE(tree.GetRoot().IsNull());
}

TEST(FormulaTreeTest, LineBreaksAreBlanksAndBytesAboveAsciiStayInQuotedTexts)
{
    EXPECT_EQ(Parse("1\r\n+\t2\f"), "(PLUS 1 2)");
    EXPECT_EQ(Parse("'caf\xc3\xa9'"), "'caf\xc3\xa9'");
    EXPECT_EQ(Parse("'a\nb'"), "");
}

TEST(FormulaTreeTest, ASyntaxErrorIsCountedAndATextNestedBeyondTheBoundIsRefusedUnparsed)
{
    CFormulaTree tree;
    EXPECT_FALSE(tree.Parse("1 2"));
    EXPECT_GT(tree.GetSyntaxErrorCount(), 0);
    EXPECT_TRUE(tree.GetRoot().IsNull());

    // A character that starts no token counts too.
    EXPECT_FALSE(tree.Parse("x;"));
    EXPECT_EQ(tree.GetSyntaxErrorCount(), 1);
    EXPECT_TRUE(tree.Parse("x"));
    EXPECT_EQ(tree.GetSyntaxErrorCount(), 0);

    const int tooDeep = 100000;
    EXPECT_FALSE(tree.Parse((std::string(tooDeep, '(') + "1" + std::string(tooDeep, ')')).c_str()));
    EXPECT_EQ(tree.GetSyntaxErrorCount(), -1);
    EXPECT_FALSE(tree.Parse((std::string(tooDeep, '(') + "1").c_str()));
    EXPECT_FALSE(tree.Parse(("f" + std::string(tooDeep, '(')).c_str()));
}

TEST(FormulaTreeTest, NestingAndChainsAreAcceptedUpToTheBoundOnly)
{
    const int nesting = CFormulaTree::kMaxNesting;
    const int bound = CFormulaTree::kMaxDepth;
    CFormulaTree tree;

    // The text is read in place, so it must outlive the tree.
    const std::string nested = std::string(nesting, '(') + "1" + std::string(nesting, ')');
    ASSERT_TRUE(tree.Parse(nested.c_str()));
    EXPECT_STREQ(tree.GetRoot().GetText(), "1");
    EXPECT_FALSE(tree.Parse((std::string(nesting + 1, '(') + "1" + std::string(nesting + 1, ')')).c_str()));
    // A call's argument list nests as a parenthesis does.
    const std::string calls = std::string(nesting - 1, '(') + "f(1)" + std::string(nesting - 1, ')');
    EXPECT_TRUE(tree.Parse(calls.c_str()));
    const std::string deeperCalls = std::string(nesting, '(') + "f(1)" + std::string(nesting, ')');
    EXPECT_FALSE(tree.Parse(deeperCalls.c_str()));

    // A chain of n additions is a left tree n + 1 levels deep, without any
    // parenthesis.
    auto chain = [](int additions) {
        std::string text = "1";
        for (int i = 0; i < additions; ++i)
            text += "+1";
        return text;
    };
    EXPECT_TRUE(tree.Parse(chain(bound - 1).c_str()));
    EXPECT_FALSE(tree.Parse(chain(bound).c_str()));
    // The longest chain a text may hold is refused for its depth.
    EXPECT_FALSE(tree.Parse(chain(int(CFormulaTree::kMaxTextLength / 2) - 1).c_str()));
    EXPECT_EQ(tree.GetSyntaxErrorCount(), 0);
}

// Each thread reuses its recognizers from one parse to the next: a tree that is
// still alive keeps its own, and every later parse, after errors of any kind
// and across the recognizers' replacement, gives what a first parse gives.
TEST(FormulaTreeTest, ATreeStaysWholeWhileItsThreadParsesOtherTexts)
{
    CFormulaTree outer;
    ASSERT_TRUE(outer.Parse("a+b*c"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Parse("1 2"), "");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Parse("f(x, y)"), "(IDENT:f (PARAM x) (PARAM y))");
    {
        CFormulaTree inner;
        ASSERT_TRUE(inner.Parse("-x"));
        EXPECT_EQ(Parse("2^3"), "(POW 2 3)");
        EXPECT_EQ(Dump(inner.GetRoot()), "(NEGATE (PARAM x))");
    }
    EXPECT_EQ(Parse("order+1"), "(PLUS (PARAM order) 1)");
    EXPECT_EQ(Dump(outer.GetRoot()), "(PLUS (PARAM a) (MULT (PARAM b) (PARAM c)))");
}

// The runtime keeps the token pools a long text needed for the next texts but
// frees only those the last text used: a thread that parsed a long formula,
// then a short one, must still leave nothing behind.
TEST(FormulaTreeTest, AThreadThatParsedALongTextThenAShortOneLeavesNothingBehind)
{
    std::string chain = "1";
    while (chain.size() < CFormulaTree::kMaxTextLength / 4)
        chain += "+1";
    std::thread([&] {
        {
            CFormulaTree tree;
            EXPECT_FALSE(tree.Parse(chain.c_str()));
        }
        CFormulaTree tree;
        EXPECT_TRUE(tree.Parse("1+2"));
    }).join();
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
#endif
}

TEST(FormulaTreeTest, EveryParseAfterEarlierOnesGivesWhatAFirstParseGives)
{
    const std::string tooDeep = std::string(CFormulaTree::kMaxNesting + 1, '(') + "1" +
                                std::string(CFormulaTree::kMaxNesting + 1, ')');
    const struct
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"1+2*3+4*5+6*7+8", "(PLUS (PLUS (PLUS (PLUS 1 (MULT 2 3)) (MULT 4 5)) (MULT 6 7)) 8)"},
        {"1", "1"}, // shorter than the text before: no token of it may be read
        {"(1", ""},
        {"x", "(PARAM x)"},
        {"1 2", ""},
        {"x;", ""},
        {"x", "(PARAM x)"}, // the lexical error of the text before is not counted again
        {"x ~ y", ""},
        {tooDeep.c_str(), ""},
        {"f(,1)", ""},
        {"not(x)", "(NOT (PARAM x))"},
        {"", ""},
        {"'a'", "'a'"},
    };
    testing::internal::CaptureStderr();
    CFormulaTree reused;
    // Enough rounds to wear out several sets of recognizers.
    for (int round = 0; round < 60; ++round)
        for (const auto& c : cases)
        {
            ASSERT_EQ(Parse(c.text), c.tree) << c.text << " in round " << round;
            ASSERT_EQ(reused.Parse(c.text) ? Dump(reused.GetRoot()) : "", c.tree) << c.text << " in round " << round;
        }
    testing::internal::GetCapturedStderr();

    // The sentences name the offending token of this parse, not of an
    // earlier one.
    EXPECT_EQ(Parse("x ; 1"), "");
    EXPECT_EQ(Parse("3 4"), "");
    const std::string syntaxMessage = GetLastFormulaSyntaxErrors();
    EXPECT_NE(syntaxMessage.find("'4'"), std::string::npos) << syntaxMessage;
    EXPECT_EQ(syntaxMessage.find("'3'"), std::string::npos) << syntaxMessage;
    EXPECT_EQ(Parse("y"), "(PARAM y)");
    EXPECT_STREQ(GetLastFormulaSyntaxErrors(), "") << "a parse that succeeds has nothing to say";
}

TEST(FormulaTreeTest, AFailedParseSaysWhatAndWhereForItsCallerAndPrintsNothing)
{
    const std::string tooDeep = std::string(CFormulaTree::kMaxNesting + 1, '(') + "1";
    // Each stray character is an error: the first few are said.
    const std::string strays(CFormulaTree::kMaxTextLength, '~');
    std::string tooLong = "1";
    while (tooLong.size() <= CFormulaTree::kMaxTextLength)
        tooLong += "%1";
    const struct
    {
        const char* text;
        const char* errors;
    } cases[] = {
        {"p1*(2", "Missing ')' before the end of the text (column 6)"},
        {"3 4", "Unexpected '4' (column 3)"},
        {")", "Syntax error at ')' (column 1)"},
        {"1+", "Syntax error at the end of the text (column 3)"},
        {"(1+2))", "Unexpected ')' (column 6)"},
        {"a\n  ++", "Syntax error at '+' (column 4, line 2); Syntax error at the end of the text (column 5, line 2)"},
        {tooDeep.c_str(), "Parentheses nested deeper than 64 levels"},
        {"y~", "Unexpected character '~' (column 2)"},
        {"1.+2", "Unexpected character '+' (column 3)"},
        {"~y", "Unexpected character '~' (column 1)"},
        {"ab ~", "Unexpected character '~' (column 4)"},
        {"a\n ~", "Unexpected character '~' (column 2, line 2)"},
        {strays.c_str(), "Unexpected character '~' (column 1); Unexpected character '~' (column 2); "
                         "Unexpected character '~' (column 3); Unexpected character '~' (column 4); "
                         "Unexpected character '~' (column 5); Unexpected character '~' (column 6); "
                         "Unexpected character '~' (column 7); Unexpected character '~' (column 8); and more"},
        {tooLong.c_str(), "Longer than 65536 characters"},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases)
    {
        CFormulaTree tree;
        EXPECT_FALSE(tree.Parse(c.text)) << c.text;
        EXPECT_STREQ(GetLastFormulaSyntaxErrors(), c.errors) << c.text;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Gives `remaining` characters, then refuses; counts what it was asked.
class CCountedAllowance : public IFormulaParseAllowance
{
public:
    explicit CCountedAllowance(std::size_t remaining) : m_remaining(remaining) {}
    bool TakeFormulaCharacters(std::size_t characters) override
    {
        m_asked += characters;
        if (characters > m_remaining)
            return false;
        m_remaining -= characters;
        return true;
    }
    std::size_t m_remaining;
    std::size_t m_asked = 0;
};

TEST(FormulaTreeTest, EveryParseOfTheThreadTakesItsCharactersFromTheAllowanceInForce)
{
    CCountedAllowance outer(10);
    CCountedAllowance inner(1000);
    CFormulaTree tree;
    {
        const CFormulaParseScope scope(&outer);
        // A nested task shares the outer one's allowance.
        const CFormulaParseScope nested(&inner);
        const struct
        {
            const char* text;
            bool parsed;
            bool refused;
            std::size_t remaining;
        } cases[] = {
            {"1+2*3", true, false, 5},
            // A syntax error costs its characters as well.
            {"1+", false, false, 3},
            {"1+2*3", false, true, 3},
            // What still fits is parsed.
            {"2*3", true, false, 0},
            {"1", false, true, 0},
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(tree.Parse(c.text), c.parsed) << c.text;
            EXPECT_EQ(WasLastFormulaParseRefused(), c.refused) << c.text;
            EXPECT_EQ(outer.m_remaining, c.remaining) << c.text;
        }
    }
    EXPECT_EQ(inner.m_asked, 0u);
    // Out of the scope nothing is charged.
    EXPECT_TRUE(tree.Parse("1+2*3"));
    EXPECT_FALSE(WasLastFormulaParseRefused());
    EXPECT_EQ(outer.m_asked, 16u);
}

} // namespace
} // namespace Orrin::Math

// The parse of one formula text: the recognizers generated from Formula.g run
// over the text and leave a tree of tokens that the formula builders walk.
//
// The parser recurses through every precedence level for each pair of
// parentheses, and the builders and the function objects they make recurse
// once per tree level. Formulas are parsed on skin-loading and script threads
// as well as the main thread, so no text may take more than kStackBudget of
// stack: a parse refuses texts whose parentheses nest deeper than kMaxNesting
// (checked on the tokens, before the parser runs) and trees deeper than
// kMaxDepth levels (a long chain of one operator builds a deep tree without
// any parenthesis). Formulas written by hand stay far below both.
//
// Syntax errors are kept as short sentences for the caller's own message
// (GetLastFormulaSyntaxErrors), never printed; a lexical error (a character
// that starts no token) fails the parse as well.
//
// Setting up the recognizers costs far more than parsing a formula of a skin,
// which loads hundreds of them: each thread keeps one set of recognizers that
// the next parse resets to its text instead of making new ones. A parse made
// while another tree of the same thread is alive gets a set of its own.
//
// A task that parses many formulas (a skin load) bounds their work through an
// allowance it installs for its thread (CFormulaParseScope): every parse of
// the thread takes its characters from it, whichever caller asked for the
// parse, and a parse the allowance refuses fails before the recognizers run.
#pragma once

#include <cstddef>

struct ANTLR3_BASE_TREE_struct;

namespace Orrin::Math {

class CFormulaRecognizers;

// The token types that label the nodes of formula trees. The numbers are
// fixed; the runtime reserves 0 to 3.
namespace FormulaToken {
enum : int
{
    kPARAM = 4,   // root of a bare identifier, whose IDENT leaf is its only child
    kNEGATE = 5,  // prefix minus, one child
    kSTRING = 6,
    kOR = 7,
    kAND = 8,
    kEQUALS = 9,
    kNOTEQUALS = 10,
    kLTH = 11,
    kLTEQ = 12,
    kGT = 13,
    kGTEQ = 14,
    kPLUS = 15,
    kMINUS = 16,
    kMULT = 17,
    kDIV = 18,
    kMOD = 19,
    kPOW = 20,
    kNOT = 21,    // prefix "!" or "not", one child
    kINTEGER = 22,
    kFLOAT = 23,
    kDATETIME = 24,
    kBOOLEAN = 25,
    kIDENT = 26,  // a call (its children are the arguments) or the child of PARAM
    kEscapeSequence = 27,
    kUnicodeEscape = 28,
    kHexDigit = 29,
    kWS = 30,
    kOpeningParenthesis = 31,
    kClosingParenthesis = 32,
    kComma = 33,
};
} // namespace FormulaToken

// A node of a parsed tree, valid while its CFormulaTree lives. A default node
// is null: type 0, no text, no child.
class CFormulaNode
{
public:
    CFormulaNode() = default;

    bool IsNull() const { return !m_node; }
    int GetType() const;
    // The characters the token was made from ("PARAM" and "NEGATE" for the
    // nodes the parser makes); null when the node has no text.
    const char* GetText() const;
    int GetChildCount() const;
    // A null node outside 0 to GetChildCount() - 1.
    CFormulaNode GetChild(int index) const;

private:
    friend class CFormulaTree;
    explicit CFormulaNode(ANTLR3_BASE_TREE_struct* node) : m_node(node) {}

    ANTLR3_BASE_TREE_struct* m_node = nullptr;
};

// Why the last parse of this thread failed, as sentences separated by "; "
// ("Missing ')' before the end of the text (column 7)"); empty after a parse
// that succeeded.
const char* GetLastFormulaSyntaxErrors();

// What the parses of a thread may take, for the task that installed it.
class IFormulaParseAllowance
{
public:
    // Takes the characters of one text about to be parsed; false refuses
    // the parse.
    virtual bool TakeFormulaCharacters(std::size_t characters) = 0;

protected:
    ~IFormulaParseAllowance() = default;
};

// Installs the allowance for the thread while it lives. A scope opened
// while another one is in force changes nothing: a task nested in another
// (a sub-skin loaded by a skin) is part of the outer one's work.
class CFormulaParseScope
{
public:
    explicit CFormulaParseScope(IFormulaParseAllowance* allowance);
    ~CFormulaParseScope();
    CFormulaParseScope(const CFormulaParseScope&) = delete;
    CFormulaParseScope& operator=(const CFormulaParseScope&) = delete;

private:
    bool m_installed;
};

// Whether the last parse of this thread failed because its allowance
// refused it. The allowance says so itself: callers keep quiet then.
bool WasLastFormulaParseRefused();

class CFormulaTree
{
public:
    // The stack a parse and a build may take, and what one level costs at
    // most in any of our builds, with a margin over what was measured: a call
    // or a parenthesis about 3.2 KB in the sanitizer build (1.6 KB optimised),
    // a tree level below 1 KB.
    static constexpr int kStackBudget = 256 * 1024;
    static constexpr int kStackPerNesting = 4 * 1024;
    static constexpr int kStackPerTreeLevel = 1024;
    static constexpr int kMaxNesting = kStackBudget / kStackPerNesting;
    static constexpr int kMaxDepth = kStackBudget / kStackPerTreeLevel;
    // Far past any formula written by hand. A text made by expanding values
    // can reach megabytes, and its tokens and tree take hundreds of times
    // that: a formula of a mebibyte parsed for seconds into 800 MB.
    static constexpr std::size_t kMaxTextLength = std::size_t{64} << 10;

    CFormulaTree() = default;
    CFormulaTree(const CFormulaTree&) = delete;
    CFormulaTree& operator=(const CFormulaTree&) = delete;
    ~CFormulaTree() { Free(); }

    // Parses the NUL-terminated text, read as 8-bit characters in place: the
    // text must outlive the parse. True when the parser counted no syntax
    // error and the text nests within the bounds; the root is then the tree of
    // the whole expression. A null text is refused.
    bool Parse(const char* text);

    // Null unless the last Parse succeeded.
    CFormulaNode GetRoot() const { return m_parsed ? CFormulaNode(m_root) : CFormulaNode(); }
    // The parser's count of syntax errors in the last parse; -1 when the text
    // was refused before the parser ran.
    int GetSyntaxErrorCount() const { return m_syntaxErrors; }

private:
    // Hands the recognizers back to the thread (or frees them); the tree dies
    // with them.
    void Free();
    bool TreeIsWithinBound() const;

    CFormulaRecognizers* m_recognizers = nullptr;
    ANTLR3_BASE_TREE_struct* m_root = nullptr;
    int m_syntaxErrors = -1;
    bool m_parsed = false;
};

} // namespace Orrin::Math

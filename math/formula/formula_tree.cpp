#include "math/formula/formula_tree.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "FormulaLexer.h"
#include "FormulaParser.h"

namespace Orrin::Math {

// The builders dispatch on these numbers: the generated recognizers must agree.
static_assert(FormulaToken::kPARAM == PARAM && FormulaToken::kNEGATE == NEGATE && FormulaToken::kSTRING == STRING);
static_assert(FormulaToken::kOR == OR && FormulaToken::kAND == AND && FormulaToken::kEQUALS == EQUALS &&
              FormulaToken::kNOTEQUALS == NOTEQUALS);
static_assert(FormulaToken::kLTH == LTH && FormulaToken::kLTEQ == LTEQ && FormulaToken::kGT == GT &&
              FormulaToken::kGTEQ == GTEQ);
static_assert(FormulaToken::kPLUS == PLUS && FormulaToken::kMINUS == MINUS && FormulaToken::kMULT == MULT &&
              FormulaToken::kDIV == DIV && FormulaToken::kMOD == MOD && FormulaToken::kPOW == POW &&
              FormulaToken::kNOT == NOT);
static_assert(FormulaToken::kINTEGER == INTEGER && FormulaToken::kFLOAT == FLOAT &&
              FormulaToken::kDATETIME == DATETIME && FormulaToken::kBOOLEAN == BOOLEAN &&
              FormulaToken::kIDENT == IDENT);
static_assert(FormulaToken::kEscapeSequence == EscapeSequence && FormulaToken::kUnicodeEscape == UnicodeEscape &&
              FormulaToken::kHexDigit == HexDigit && FormulaToken::kWS == WS);
static_assert(FormulaToken::kOpeningParenthesis == T__31 && FormulaToken::kClosingParenthesis == T__32 &&
              FormulaToken::kComma == T__33);

int CFormulaNode::GetType() const
{
    return m_node ? static_cast<int>(m_node->getType(m_node)) : 0;
}

const char* CFormulaNode::GetText() const
{
    if (!m_node)
        return nullptr;
    pANTLR3_STRING text = m_node->getText(m_node);
    return text ? reinterpret_cast<const char*>(text->chars) : nullptr;
}

int CFormulaNode::GetChildCount() const
{
    return m_node ? static_cast<int>(m_node->getChildCount(m_node)) : 0;
}

CFormulaNode CFormulaNode::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return CFormulaNode();
    return CFormulaNode(static_cast<pANTLR3_BASE_TREE>(m_node->getChild(m_node, static_cast<ANTLR3_UINT32>(index))));
}

// An input stream, a lexer, a token stream and a parser that parse one text
// after another: the first text makes them, each later one resets them to
// its characters. A set that failed to start is never used again.
class CFormulaRecognizers
{
public:
    // What one set may serve. The runtime's pools only grow while the
    // recognizers live (every token text read and every node made stays until
    // they are freed), so a set is replaced after this many parses or
    // characters.
    static constexpr int kMaxParses = 256;
    static constexpr std::size_t kMaxCharacters = 64 * 1024;

    CFormulaRecognizers() = default;
    CFormulaRecognizers(const CFormulaRecognizers&) = delete;
    CFormulaRecognizers& operator=(const CFormulaRecognizers&) = delete;
    ~CFormulaRecognizers();

    // Points the recognizers at the text, read in place and also used as the
    // input's name, which the runtime prints in its messages. False when the
    // runtime could not make one of them.
    bool Start(const char* text, ANTLR3_UINT32 length);
    bool TokensNestWithinBound() const;
    pFormulaParser GetParser() const { return m_parser; }
    ANTLR3_UINT32 LexicalErrors() const { return m_lexer->pLexer->rec->state->errorCount; }
    bool IsWornOut() const
    {
        return m_failed || m_parses >= kMaxParses || m_characters >= kMaxCharacters || HoldsSeveralTokenPools();
    }

private:
    // The lexer's token factory keeps every pool a long text needed, but its
    // close frees only the pools the last text used: a set is freed right
    // after a text that needed more than one, while it still uses them all.
    bool HoldsSeveralTokenPools() const
    {
        const pANTLR3_TOKEN_FACTORY factory = m_lexer ? m_lexer->pLexer->rec->state->tokFactory : nullptr;
        return factory && factory->thisPool > 0;
    }

    pANTLR3_INPUT_STREAM m_input = nullptr;
    pFormulaLexer m_lexer = nullptr;
    pANTLR3_COMMON_TOKEN_STREAM m_tokens = nullptr;
    pFormulaParser m_parser = nullptr;
    int m_parses = 0;
    std::size_t m_characters = 0;
    bool m_failed = false;
};

namespace {

// What the recognizers of this thread found wrong in the text being parsed;
// the runtime's own report would go to the standard error stream, where no
// skin author looks.
thread_local std::string t_syntaxErrors;
// How many errors the parse found so far. Past a few, one more sentence
// helps nobody, and finding each one's line walks the text again: a text of
// stray characters would take quadratic time and say megabytes.
thread_local int t_syntaxErrorCount = 0;
constexpr int kMaxErrorSentences = 8;
// The text being parsed, for the position of its end.
thread_local const char* t_parsedText = nullptr;

// " (column C)", with ", line L" past the first line, of the token; the end
// of the text for the end-of-text token.
std::string PositionOf(pANTLR3_COMMON_TOKEN token)
{
    int64_t line = 1;
    int64_t column = 1;
    if (token && token->getType(token) != ANTLR3_TOKEN_EOF)
    {
        line = token->getLine(token);
        column = int64_t(token->getCharPositionInLine(token)) + 1;
        // The runtime counts the first line's characters from -1.
        if (line <= 1)
            ++column;
    }
    else if (t_parsedText)
    {
        for (const char* c = t_parsedText; *c; ++c)
        {
            if (*c == '\n')
            {
                ++line;
                column = 1;
            }
            else
            {
                ++column;
            }
        }
    }
    std::string text = " (column " + std::to_string(column);
    if (line > 1)
        text += ", line " + std::to_string(line);
    return text + ")";
}

std::string TokenText(pANTLR3_COMMON_TOKEN token)
{
    if (!token || token->getType(token) == ANTLR3_TOKEN_EOF)
        return "the end of the text";
    pANTLR3_STRING text = token->getText(token);
    if (!text || !text->chars)
        return "a token";
    return std::string("'") + reinterpret_cast<const char*>(text->chars) + "'";
}

std::string ExpectedName(ANTLR3_UINT32 expecting)
{
    if (expecting == T__31)
        return "'('";
    if (expecting == T__32)
        return "')'";
    if (expecting == T__33)
        return "','";
    if (expecting == ANTLR3_TOKEN_EOF)
        return "the end of the text";
    if (expecting == IDENT)
        return "a name";
    return "an expression";
}

// Replaces the runtime's printing: one short sentence per error, kept for the
// caller's message.
void RecordRecognitionError(pANTLR3_BASE_RECOGNIZER recognizer, pANTLR3_UINT8*)
{
    pANTLR3_EXCEPTION exception = recognizer->state->exception;
    if (!exception)
        return;
    if (++t_syntaxErrorCount > kMaxErrorSentences)
    {
        if (t_syntaxErrorCount == kMaxErrorSentences + 1)
            t_syntaxErrors += "; and more";
        return;
    }
    std::string sentence;
    if (recognizer->type == ANTLR3_TYPE_LEXER)
    {
        sentence = "Unexpected character";
        if (exception->c > 32 && exception->c < 127)
            sentence += std::string(" '") + static_cast<char>(exception->c) + "'";
        // The runtime's own column is one short on the first line; the index
        // is the character's address in the text, read in place.
        auto* lexer = static_cast<pANTLR3_LEXER>(recognizer->super);
        const auto* text = static_cast<const char*>(lexer->input->data);
        const auto offset = static_cast<size_t>(exception->index - reinterpret_cast<ANTLR3_MARKER>(text));
        size_t line = 1;
        size_t lineStart = 0;
        for (size_t i = 0; i < offset && i < lexer->input->sizeBuf; ++i)
            if (text[i] == '\n')
            {
                ++line;
                lineStart = i + 1;
            }
        sentence += " (column " + std::to_string(offset - lineStart + 1);
        if (line > 1)
            sentence += ", line " + std::to_string(line);
        sentence += ")";
    }
    else
    {
        auto* token = static_cast<pANTLR3_COMMON_TOKEN>(exception->token);
        if (exception->type == ANTLR3_MISSING_TOKEN_EXCEPTION)
        {
            // The exception holds a token made up for the missing one: the
            // sentence names the one that stands there.
            auto* parser = static_cast<pANTLR3_PARSER>(recognizer->super);
            token = parser && parser->tstream ? parser->tstream->_LT(parser->tstream, 1) : nullptr;
            sentence = "Missing " + ExpectedName(exception->expecting) + " before " + TokenText(token);
        }
        else if (exception->type == ANTLR3_UNWANTED_TOKEN_EXCEPTION)
        {
            sentence = "Unexpected " + TokenText(token);
        }
        else
        {
            sentence = "Syntax error at " + TokenText(token);
        }
        sentence += PositionOf(token);
    }
    if (!t_syntaxErrors.empty())
        t_syntaxErrors += "; ";
    t_syntaxErrors += sentence;
}

// The error state of a recognizer as a new one has it.
void ForgetErrors(pANTLR3_RECOGNIZER_SHARED_STATE state)
{
    if (state->exception)
        state->exception->freeEx(state->exception);
    state->exception = nullptr;
    state->error = ANTLR3_FALSE;
    state->errorRecovery = ANTLR3_FALSE;
    state->lastErrorIndex = -1;
    state->failed = ANTLR3_FALSE;
    state->errorCount = 0;
    state->backtracking = 0;
}

} // namespace

CFormulaRecognizers::~CFormulaRecognizers()
{
    // The parser, the token stream, the lexer, then the input.
    if (m_parser)
        m_parser->free(m_parser);
    if (m_tokens)
        m_tokens->free(m_tokens);
    if (m_lexer)
        m_lexer->free(m_lexer);
    if (m_input)
        m_input->close(m_input);
}

bool CFormulaRecognizers::Start(const char* text, ANTLR3_UINT32 length)
{
    ++m_parses;
    m_characters += length;
    auto* bytes = reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>(text));
    if (m_input)
    {
        // The runtime's resets leave some state of the last parse behind: it
        // is cleared here, so that a parse and its messages on the standard
        // error stream are those of new recognizers.
        m_input->reuse(m_input, bytes, length, bytes);
        // Gives the token source the input's new name as well.
        m_lexer->pLexer->setCharStream(m_lexer->pLexer, m_input);
        // Also recycles the lexer's token pool.
        m_lexer->reset(m_lexer);
        // Frees the exceptions of the last text's lexical errors.
        ForgetErrors(m_lexer->pLexer->rec->state);
        m_tokens->reset(m_tokens);
        m_parser->reset(m_parser);
        // A pending exception would be reused, with the old token, for the
        // next error.
        ForgetErrors(m_parser->pParser->rec->state);
        return true;
    }
    m_input = antlr3StringStreamNew(bytes, ANTLR3_ENC_8BIT, length, bytes);
    if (m_input)
        m_lexer = FormulaLexerNew(m_input);
    if (m_lexer)
        m_tokens = antlr3CommonTokenStreamSourceNew(ANTLR3_SIZE_HINT, TOKENSOURCE(m_lexer));
    if (m_tokens)
        m_parser = FormulaParserNew(m_tokens);
    m_failed = !m_parser;
    if (m_failed)
        return false;
    m_lexer->pLexer->rec->displayRecognitionError = RecordRecognitionError;
    m_parser->pParser->rec->displayRecognitionError = RecordRecognitionError;
    return true;
}

namespace {

// The idle set of this thread. The pointer itself is trivially destroyed, so a
// tree freed while the thread ends never touches a destroyed object: the
// reclaimer frees the set at the thread's end and marks the thread as ending.
thread_local CFormulaRecognizers* t_idleRecognizers = nullptr;
thread_local bool t_threadEnding = false;

class CIdleRecognizersReclaimer
{
public:
    // Called on each hand-back: the first makes sure the destructor runs.
    void Arm() {}
    ~CIdleRecognizersReclaimer()
    {
        t_threadEnding = true;
        delete std::exchange(t_idleRecognizers, nullptr);
    }
};
thread_local CIdleRecognizersReclaimer t_idleRecognizersReclaimer;

// The thread's idle set, or a new one when it has none (a tree of the thread
// is still alive, or this is its first parse); null when out of memory.
CFormulaRecognizers* TakeRecognizers()
{
    if (CFormulaRecognizers* idle = std::exchange(t_idleRecognizers, nullptr))
        return idle;
    return new (std::nothrow) CFormulaRecognizers();
}

void GiveBackRecognizers(CFormulaRecognizers* recognizers)
{
    if (t_threadEnding || t_idleRecognizers || recognizers->IsWornOut())
    {
        delete recognizers;
        return;
    }
    t_idleRecognizersReclaimer.Arm();
    t_idleRecognizers = recognizers;
}

// The allowance in force on this thread, and whether it refused the last
// parse.
thread_local IFormulaParseAllowance* t_allowance = nullptr;
thread_local bool t_refused = false;

} // namespace

const char* GetLastFormulaSyntaxErrors()
{
    return t_syntaxErrors.c_str();
}

CFormulaParseScope::CFormulaParseScope(IFormulaParseAllowance* allowance)
    : m_installed(t_allowance == nullptr && allowance != nullptr)
{
    if (m_installed)
        t_allowance = allowance;
}

CFormulaParseScope::~CFormulaParseScope()
{
    if (m_installed)
        t_allowance = nullptr;
}

bool WasLastFormulaParseRefused()
{
    return t_refused;
}

bool CFormulaTree::Parse(const char* text)
{
    Free();
    t_syntaxErrors.clear();
    t_syntaxErrorCount = 0;
    t_refused = false;
    if (!text)
        return false;
    const size_t length = std::strlen(text);
    if (length > kMaxTextLength)
    {
        t_syntaxErrors = "Longer than " + std::to_string(kMaxTextLength) + " characters";
        return false;
    }
    // Charged before the recognizers run: they are the cost.
    if (t_allowance && !t_allowance->TakeFormulaCharacters(length))
    {
        t_refused = true;
        t_syntaxErrors = "Not parsed: the formulas of this task used up their allowance";
        return false;
    }

    m_recognizers = TakeRecognizers();
    if (!m_recognizers || !m_recognizers->Start(text, static_cast<ANTLR3_UINT32>(length)))
        return false;
    if (!m_recognizers->TokensNestWithinBound())
    {
        t_syntaxErrors = "Parentheses nested deeper than " + std::to_string(kMaxNesting) + " levels";
        return false;
    }

    pFormulaParser parser = m_recognizers->GetParser();
    t_parsedText = text;
    FormulaParser_formula_return result = parser->formula(parser);
    t_parsedText = nullptr;
    // A character that starts no token would otherwise just vanish from the
    // formula, which then means something its author did not write.
    m_syntaxErrors = static_cast<int>(parser->pParser->rec->state->errorCount + m_recognizers->LexicalErrors());
    m_root = result.tree;
    m_parsed = m_syntaxErrors == 0 && m_root && TreeIsWithinBound();
    if (m_parsed)
        t_syntaxErrors.clear();
    else if (t_syntaxErrors.empty())
        t_syntaxErrors = m_syntaxErrors == 0 && m_root ? "Expression nested deeper than " + std::to_string(kMaxDepth) +
                                                            " levels"
                                                      : "Syntax error";
    return m_parsed;
}

// The parser recurses once per parenthesis level (a call's argument list is
// one too), so the nesting is measured on the tokens before it runs. Filling
// the token buffer here lexes the whole text once; the parser reads the same
// buffer.
bool CFormulaRecognizers::TokensNestWithinBound() const
{
    pANTLR3_VECTOR tokens = m_tokens->getTokens(m_tokens);
    if (!tokens)
        return false;
    int depth = 0;
    for (ANTLR3_UINT32 i = 0; i < tokens->count; ++i)
    {
        auto* token = static_cast<pANTLR3_COMMON_TOKEN>(tokens->get(tokens, i));
        if (!token || token->getChannel(token) != ANTLR3_TOKEN_DEFAULT_CHANNEL)
            continue;
        const ANTLR3_UINT32 type = token->getType(token);
        if (type == T__31 && ++depth > CFormulaTree::kMaxNesting)
            return false;
        if (type == T__32 && depth > 0)
            --depth;
    }
    return true;
}

// Walks the tree with an explicit stack: a chain of 100,000 additions makes a
// tree that deep, which must not be walked by recursion. The walk stops
// descending at the bound, so the stack stays small.
bool CFormulaTree::TreeIsWithinBound() const
{
    std::vector<std::pair<pANTLR3_BASE_TREE, int>> pending;
    pending.emplace_back(m_root, 1);
    while (!pending.empty())
    {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxDepth)
            return false;
        const ANTLR3_UINT32 count = node->getChildCount(node);
        for (ANTLR3_UINT32 i = 0; i < count; ++i)
            if (auto* child = static_cast<pANTLR3_BASE_TREE>(node->getChild(node, i)))
                pending.emplace_back(child, depth + 1);
    }
    return true;
}

void CFormulaTree::Free()
{
    if (m_recognizers)
        GiveBackRecognizers(m_recognizers);
    m_recognizers = nullptr;
    m_root = nullptr;
    m_syntaxErrors = -1;
    m_parsed = false;
}

} // namespace Orrin::Math

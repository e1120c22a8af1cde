#include "math/formula/formula_tree.h"

#include <cstdint>
#include <cstring>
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

bool CFormulaTree::Parse(const char* text)
{
    Free();
    if (!text)
        return false;
    const size_t length = std::strlen(text);
    if (length > UINT32_MAX)
        return false;

    // The input is read in place and named after the formula text, which the
    // runtime prints in its messages.
    auto* bytes = reinterpret_cast<pANTLR3_UINT8>(const_cast<char*>(text));
    m_input = antlr3StringStreamNew(bytes, ANTLR3_ENC_8BIT, static_cast<ANTLR3_UINT32>(length), bytes);
    if (!m_input)
        return false;
    m_lexer = FormulaLexerNew(m_input);
    if (!m_lexer)
        return false;
    m_tokens = antlr3CommonTokenStreamSourceNew(ANTLR3_SIZE_HINT, TOKENSOURCE(m_lexer));
    if (!m_tokens)
        return false;
    if (!TokensNestWithinBound())
        return false;
    m_parser = FormulaParserNew(m_tokens);
    if (!m_parser)
        return false;

    FormulaParser_formula_return result = m_parser->formula(m_parser);
    m_syntaxErrors = static_cast<int>(m_parser->pParser->rec->state->errorCount);
    m_root = result.tree;
    m_parsed = m_syntaxErrors == 0 && m_root && TreeIsWithinBound();
    return m_parsed;
}

// The parser recurses once per parenthesis level (a call's argument list is
// one too), so the nesting is measured on the tokens before it runs. Filling
// the token buffer here lexes the whole text once; the parser reads the same
// buffer.
bool CFormulaTree::TokensNestWithinBound() const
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
        if (type == T__31 && ++depth > kMaxNesting)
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
    if (m_parser)
        m_parser->free(m_parser);
    if (m_tokens)
        m_tokens->free(m_tokens);
    if (m_lexer)
        m_lexer->free(m_lexer);
    if (m_input)
        m_input->close(m_input);
    m_parser = nullptr;
    m_tokens = nullptr;
    m_lexer = nullptr;
    m_input = nullptr;
    m_root = nullptr;
    m_syntaxErrors = -1;
    m_parsed = false;
}

} // namespace Orrin::Math

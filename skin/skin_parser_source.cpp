// An attribute of the element being read, found again in its markup, so that
// a script written over several lines of an attribute keeps its lines.
#include "skin/skin_parser.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <xercesc/sax/Locator.hpp>

#include "core/text/string_functions.h"

namespace Orrin::AppEngine {

namespace {

// Recovers the text of an attribute as written in the markup, line breaks included, where the
// reader reports them as blanks. GetAttributeSource walks from the locator's line and column back
// to the start tag's '<', scans the tag for the attribute and hands its quoted text to Decode,
// which calls AppendUtf8 for numeric references. The decoded text is accepted only when it equals
// the value the reader reported. The lookup therefore has to run while the locator still stands at
// that element's start tag.
void AppendUtf8(std::string& text, uint32_t code)
{
    if (code < 0x80)
    {
        text += char(code);
    }
    else if (code < 0x800)
    {
        text += char(0xC0 | (code >> 6));
        text += char(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        // Three bytes carry 4, 6 and 6 bits of the code: 0x20AC becomes E2 82 AC.
        text += char(0xE0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
    else
    {
        text += char(0xF0 | (code >> 18));
        text += char(0x80 | ((code >> 12) & 0x3F));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

// The raw attribute value decoded twice: as the reader reports it (literal
// line breaks and tabs as blanks) and with its literal line breaks kept.
// False for a reference the reader would not have accepted.
bool Decode(const std::string& raw, std::string& reported, std::string& kept)
{
    // The five entities XML predefines. Any other entity name leaves decoded empty and makes
    // Decode return false.
    static const struct
    {
        const char* name;
        char character;
    } kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (size_t i = 0; i < raw.size(); ++i)
    {
        const char c = raw[i];
        if (c == '\r')
        {
            // A line end is one break, whichever characters write it.
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            reported += ' ';
            kept += '\n';
            continue;
        }
        if (c == '\n' || c == '\t')
        {
            reported += ' ';
            kept += c;
            continue;
        }
        if (c != '&')
        {
            reported += c;
            kept += c;
            continue;
        }
        const size_t end = raw.find(';', i);
        if (end == std::string::npos)
            return false;
        const std::string name = raw.substr(i + 1, end - i - 1);
        std::string decoded;
        if (!name.empty() && name[0] == '#')
        {
            const bool hex = name.size() > 1 && name[1] == 'x';
            const std::string digits = name.substr(hex ? 2 : 1);
            // Eight digits are at most 0xFFFFFFFF in hex and 99999999 in decimal, so code cannot
            // overflow its 32 bits.
            if (digits.empty() || digits.size() > 8)
                return false;
            uint32_t code = 0;
            for (char d : digits)
            {
                const int value = d >= '0' && d <= '9'   ? d - '0'
                                  : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                  : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                                : -1;
                if (value < 0)
                    return false;
                code = code * (hex ? 16 : 10) + uint32_t(value);
            }
            AppendUtf8(decoded, code);
        }
        else
        {
            for (const auto& entity : kEntities)
                if (name == entity.name)
                    decoded = entity.character;
            if (decoded.empty())
                return false;
        }
        // A reference decodes alike into both texts: a reference to character 10 puts a line feed
        // into reported too, where a literal line break puts a blank.
        reported += decoded;
        kept += decoded;
        // Continue after the ';', which the loop's own increment steps over.
        i = end;
    }
    return true;
}

// Shows whether a name goes on past a match, so that a search for "on" does not stop at "onload".
bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
}

} // namespace

// Source and line are written only once every check has passed; on false the caller's values are
// untouched.
bool CSkinParser::GetAttributeSource(const char* name, const char* value, std::string& source, int& line) const
{
    if (m_locator == nullptr || Core::IsEmptyString(name) || value == nullptr)
        return false;
    std::string text;
    // Markup parsed from memory takes precedence over the current file, because the locator's
    // position then refers to that string.
    if (m_stringSource != nullptr)
    {
        text.assign(m_stringSource, m_stringSourceLength);
    }
    else if (!m_context.currentFile.IsEmpty())
    {
        // Binary mode keeps the bytes as they are on disk; the whole file is read again on each
        // call.
        std::ifstream file(m_context.currentFile.GetString(), std::ios::binary);
        if (!file)
            return false;
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    else
    {
        return false;
    }

    // The reader stands just after the start tag: its '<' is the last one
    // before, since no attribute value may hold one.
    const int64_t tagLine = int64_t(m_locator->getLineNumber());
    const int64_t tagColumn = int64_t(m_locator->getColumnNumber());
    if (tagLine < 1 || tagColumn < 1)
        return false;
    size_t position = 0;
    for (int64_t l = 1; l < tagLine; ++l)
    {
        position = text.find('\n', position);
        if (position == std::string::npos)
            return false;
        ++position;
    }
    // Columns count from 1: column 1 is the line's first character, offset 0.
    const size_t tagEnd = position + size_t(tagColumn - 1);
    if (tagEnd > text.size())
        return false;
    // The search begins one before tagEnd, so the '<' of a tag that follows at once is not taken
    // for this one.
    const size_t tagStart = text.rfind('<', tagEnd == 0 ? 0 : tagEnd - 1);
    if (tagStart == std::string::npos)
        return false;

    const size_t nameLength = std::strlen(name);
    for (size_t at = text.find(name, tagStart); at != std::string::npos && at < tagEnd;
         at = text.find(name, at + 1))
    {
        if (!std::isspace(static_cast<unsigned char>(text[at - 1])) || IsNameCharacter(text[at + nameLength]))
            continue;
        size_t i = at + nameLength;
        while (i < tagEnd && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= tagEnd || text[i] != '=')
            continue;
        ++i;
        while (i < tagEnd && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= tagEnd || (text[i] != '"' && text[i] != '\''))
            continue;
        const size_t start = i + 1;
        const size_t end = text.find(text[i], start);
        if (end == std::string::npos || end >= tagEnd)
            return false;
        std::string reported;
        std::string kept;
        // A difference from the reported value means the text found is not the one the reader saw,
        // so it is not used.
        if (!Decode(text.substr(start, end - start), reported, kept) || reported != value)
            return false;
        const size_t lineStart = text.rfind('\n', start == 0 ? 0 : start - 1);
        const size_t column = lineStart == std::string::npos ? start : start - lineStart - 1;
        int startLine = 1;
        for (size_t k = 0; k < start; ++k)
            startLine += text[k] == '\n' ? 1 : 0;
        // Blanks stand in for what precedes the value on its line, so columns in the first line
        // match the document: after two blanks and <A x=" the value is padded by 8.
        source.assign(column, ' ');
        source += kept;
        line = startLine;
        return true;
    }
    return false;
}

} // namespace Orrin::AppEngine

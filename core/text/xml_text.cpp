/*
 * Converts texts to and from their XML-escaped form and tests whether a text can be an XML name.
 * The two conversions work byte by byte, collect their output in a string and hand out a new[]
 * copy; the name test decodes UTF-8 and judges code points. Unescaping is not an exact inverse:
 * escaping keeps "&#x41;" as it is, and unescaping then makes "A" of it.
 */
#include "core/text/xml_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <utf8.h>

namespace Orrin::Core {

namespace {

// Takes a decoded code point, not a UTF-8 byte. The holes between the ranges count too: 0xD7 and
// 0xF7 are the multiplication and division signs.
bool IsNameStartChar(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// The additions may follow but not open a name: "a-1" passes, "-a" and "1a" do not.
bool IsNameChar(uint32_t c)
{
    return IsNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int DigitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of a complete hexadecimal reference at `p` ("&#x", at least one digit,
// ";"), or 0. Only a complete reference may be kept unescaped: copying a partial
// one would later be cut short by the unescaping, corrupting the stored text.
size_t CompleteHexReference(const char* p)
{
    // Each test runs only if the one before held, so a short text is not read past its NUL.
    // Decimal references and "&#X" do not qualify; EscapeXMLText turns their '&' into "&amp;".
    if (p[0] != '&' || p[1] != '#' || p[2] != 'x')
        return 0;
    size_t i = 3;
    while (IsHexDigit(p[i]))
        ++i;
    if (i == 3 || p[i] != ';')
        return 0;
    return i + 1;
}

char* Detach(const std::string& text)
{
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

} // namespace

char* EscapeXMLText(const char* text)
{
    std::string out;
    if (text)
    {
        for (const char* p = text; *p;)
        {
            // Must come before the switch, which would escape the '&' of a reference to be kept.
            // Named references are not kept: "&lt;" becomes "&amp;lt;", which unescapes to "&lt;"
            // again.
            if (const size_t reference = CompleteHexReference(p))
            {
                out.append(p, reference);
                p += reference;
                continue;
            }
            // Unsigned, because with a signed char UTF-8 bytes from 0x80 up would be negative and
            // pass the test for control bytes.
            const auto c = static_cast<unsigned char>(*p++);
            switch (c)
            {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                if (c < 0x20)
                {
                    // Two hexadecimal digits always suffice below 0x20, so six characters and the
                    // NUL fit: byte 10 gives "&#x0A;".
                    char reference[8];
                    std::snprintf(reference, sizeof reference, "&#x%02X;", c);
                    out += reference;
                }
                else
                    out += static_cast<char>(c);
            }
        }
    }
    return Detach(out);
}

char* UnescapeXMLText(const char* text)
{
    if (!text)
        return nullptr;
    static constexpr struct
    {
        const char* reference;
        size_t length;
        char character;
    } kNamed[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'},
                  {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};

    std::string out;
    const char* p = text;
    while (*p)
    {
        if (*p != '&')
        {
            out += *p++;
            continue;
        }
        // A text ending in "&#" does not enter here; its '&' is copied below like any unknown one.
        if (p[1] == '#' && p[2] != '\0')
        {
            const int base = p[2] == 'x' ? 16 : 10;
            const char* digit = p + (base == 16 ? 3 : 2);
            if (!*digit)
                break;
            unsigned value = 0;
            bool valid = true;
            for (; *digit && *digit != ';'; ++digit)
            {
                const int v = DigitValue(*digit, base);
                if (v < 0)
                {
                    valid = false;
                    break;
                }
                // Reducing at every digit keeps the low byte and prevents overflow however long
                // the number is: "&#300;" goes 3, 30, 44.
                value = (value * static_cast<unsigned>(base) + static_cast<unsigned>(v)) % 256;
            }
            if (!valid || *digit != ';')
                break;
            // The byte 0 ends the text, as it would in the C string it lands in.
            if (value == 0)
                break;
            // One reference gives one byte, not one code point: a character of several UTF-8 bytes
            // needs a reference for each.
            out += static_cast<char>(value);
            p = digit + 1;
            continue;
        }
        bool named = false;
        for (const auto& entry : kNamed)
        {
            if (std::strncmp(p, entry.reference, entry.length) == 0)
            {
                out += entry.character;
                // Skips the whole reference without rescanning the result, so "&amp;lt;" becomes
                // "&lt;" and not "<".
                p += entry.length;
                named = true;
                break;
            }
        }
        if (!named)
            out += *p++;
    }
    if (out.empty())
        return nullptr;
    return Detach(out);
}

bool IsXMLName(const char* text)
{
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    // The unchecked decoder below does no bounds checks. On a truncated sequence it could step
    // over `end`, and the loop would not stop there.
    if (!utf8::is_valid(text, end))
        return false;
    bool first = true;
    for (const char* p = text; p != end; first = false)
        if (!(first ? IsNameStartChar : IsNameChar)(utf8::unchecked::next(p)))
            return false;
    return true;
}

} // namespace Orrin::Core

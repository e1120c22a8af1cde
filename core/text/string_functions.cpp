/*
 * Stateless helpers over NUL-terminated byte strings that accept null text: tests, searches,
 * copies, in-place case changes and number parsing. An index found counts from the start of the
 * text, not from `start`. The parsers return the number of characters consumed, so 0 means that no
 * number was read. Copies are new[] buffers that the caller owns.
 */
#include "core/text/string_functions.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/text/c_locale.h"

namespace Orrin::Core {

bool IsEmptyString(const char* text)
{
    return !text || text[0] == 0;
}

int StringLength(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

bool StringsEqual(const char* a, const char* b)
{
    if (a && b)
        return std::strcmp(a, b) == 0;
    return !a && !b;
}

int CountStringOccurrences(const char* text, const char* pattern)
{
    if (!text || IsEmptyString(pattern))
        return 0;
    const size_t patternLength = std::strlen(pattern);
    int count = 0;
    // Resuming after the whole match keeps matches from overlapping: "aaa" holds "aa" once.
    // CCharString::Replace sizes its result from this count, so both must step alike.
    for (const char* match = std::strstr(text, pattern); match; match = std::strstr(match + patternLength, pattern))
        ++count;
    return count;
}

char* DuplicateString(const char* text)
{
    if (!text)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

void ReplaceStringBuffer(char*& buffer, const char* text)
{
    // Also covers both being null. Any other null text frees the buffer and leaves it null, as
    // DuplicateString passes null through.
    if (buffer == text)
        return;
    // Copy before freeing: `text` may lie inside the old buffer.
    char* copy = DuplicateString(text);
    delete[] buffer;
    buffer = copy;
}

const char* NonNullString(const char* text)
{
    return text ? text : "";
}

void UpperFirstChar(char* text)
{
    // toupper is undefined for negative values other than EOF, so bytes from 0x80 up must go
    // through unsigned char.
    if (!IsEmptyString(text))
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

void ToUpperString(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

int FindCharInString(const char* text, char c, int start)
{
    if (!text || start < 0 || start > StringLength(text))
        return -1;
    const char* found = std::strchr(text + start, c);
    return found ? static_cast<int>(found - text) : -1;
}

int FindInString(const char* text, const char* pattern, int start)
{
    // A null text has length 0, so this test turns it away too. An empty pattern matches at
    // `start` itself.
    if (!pattern || start < 0 || start >= StringLength(text))
        return -1;
    const char* found = std::strstr(text + start, pattern);
    return found ? static_cast<int>(found - text) : -1;
}

int FindFirstOf(const char* text, const char* characters, int start)
{
    if (start < 0 || start >= StringLength(text))
        return -1;
    // strcspn stops at the terminator when nothing matches, so the result is then the length, not
    // -1: "abc" searched for "x" from 1 gives 1 + 2 = 3.
    return start + static_cast<int>(std::strcspn(text + start, NonNullString(characters)));
}

int ReverseFindCharInString(const char* text, char c, int start)
{
    if (!text)
        return -1;
    const int length = StringLength(text);
    // A start of 0 also means from the end here, whereas CCharString::ReverseFindChar takes it as
    // index 0.
    if (start < 1 || start > length)
        start = length;
    for (int i = start; i >= 0; --i)
        if (text[i] == c)
            return i;
    return -1;
}

int CommonPrefixLength(const char* a, const char* b)
{
    if (!a || !b)
        return 0;
    int n = 0;
    // Testing a[n] stops the loop when both texts end together; if only b ends, the comparison
    // fails first.
    while (a[n] && a[n] == b[n])
        ++n;
    return n;
}

int ParseInt(const char* text, int& out, int base)
{
    if (!text)
        return 0;
    // Rejected here: for an invalid base strtol does not set its end pointer
    // (and some interceptors then hand back garbage).
    if (base != 0 && (base < 2 || base > 36))
    {
        out = 0;
        return 0;
    }
    char* end = const_cast<char*>(text);
    const long value = std::strtol(text, &end, base);
    // long is wider than int here: saturate rather than wrap.
    out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    // Leading spaces and a sign count as consumed: " 42x" gives 3. Without digits strtol sets
    // `end` back to the text, giving 0.
    return static_cast<int>(end - text);
}

int ParseDouble(const char* text, double& out)
{
    if (!text)
        return 0;
    char* end = const_cast<char*>(text);
    {
        const CCLocale cLocale;
        out = std::strtod(text, &end);
    }
    return static_cast<int>(end - text);
}

bool HasWildcards(const char* pattern)
{
    return pattern && std::strpbrk(pattern, "*?") != nullptr;
}

bool ContainsToken(const char* word, const char* text, char separator)
{
    if (IsEmptyString(word) || IsEmptyString(text))
        return false;
    const size_t wordLength = std::strlen(word);
    if (wordLength > std::strlen(text))
        return false;
    // Each search starts one byte after the previous candidate, so a candidate
    // overlapping a rejected one is still tried.
    for (const char* match = std::strstr(text, word); match; match = std::strstr(match + 1, word))
    {
        // match[-1] is read only past the first byte. With "ab" in "cab,ab", the match at 1 fails
        // because of the "c", and the one at 4 succeeds.
        const bool startsItem = match == text || match[-1] == separator;
        const char after = match[wordLength];
        if (startsItem && (after == 0 || after == separator))
            return true;
    }
    return false;
}

} // namespace Orrin::Core

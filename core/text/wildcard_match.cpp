/*
 * Compares a name with a wildcard pattern, and rebuilds a name by moving the text caught between
 * the parts of one pattern into another. The two entry points do not call each other.
 * WildcardMatch walks both texts by index, going back to one saved point after a star;
 * MapWildcardMatch splits both patterns into parts and looks for the source parts from left to
 * right. Mapping has no case option and gives `?` no meaning unless it is passed as the separator.
 */
#include "core/text/wildcard_match.h"

#include <cstring>
#include <vector>

#include "core/text/char_string_tokenizer.h"
#include "core/text/string_functions.h"

namespace Orrin::Core {

namespace {

char Fold(char c, bool caseSensitive)
{
    return !caseSensitive && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::vector<CCharString> Split(const CCharString& pattern, char separator)
{
    std::vector<CCharString> parts;
    CCharStringTokenizer tokens(pattern, separator);
    for (tokens.First(); !tokens.IsEnd(); tokens.Next())
        parts.push_back(tokens.GetToken());
    return parts;
}

} // namespace

bool WildcardMatch(const char* text, const char* pattern, bool caseSensitive, char terminator)
{
    text = NonNullString(text);
    pattern = NonNullString(pattern);
    auto atEnd = [terminator](char c) { return c == 0 || c == terminator; };
    constexpr int kNone = -1;

    int t = 0;
    int p = 0;
    int resume = kNone; // pattern position after the last star
    int retry = kNone;  // text position to retry from
    for (;;)
    {
        // The text ran out: leftover stars match nothing, so "ab" fits "ab*". Otherwise the match
        // restarts one character later behind the last star. "*aab" against "aaab" succeeds only
        // this way, on the restart from text position 1.
        if (atEnd(text[t]))
        {
            if (atEnd(pattern[p]))
                return true;
            while (pattern[p] == '*')
                ++p;
            if (atEnd(pattern[p]))
                return true;
            if (pattern[p] == '?' || resume == kNone)
                return false;
            if (atEnd(text[retry]))
                return false;
            t = retry++;
            p = resume;
            continue;
        }

        const char c = Fold(text[t], caseSensitive);
        const char k = Fold(pattern[p], caseSensitive);
        if (c == k)
        {
            ++t;
            ++p;
            continue;
        }
        if (k == '?')
        {
            ++t;
            ++p;
            continue;
        }
        if (k == '*')
        {
            // Each star in a run moves the resume point on to the character
            // after it, which is tried against the current text character.
            bool advanced = false;
            for (;;)
            {
                const char next = pattern[p + 1];
                if (next == 0)
                    return true;
                // Saved before `next` is compared, so a later mismatch can return here. `p`
                // already stands behind `next` in case it matches.
                resume = p + 1;
                retry = t;
                p += 2;
                if (next == terminator)
                    return true;
                if (c == Fold(next, caseSensitive) || next == '?')
                {
                    ++t;
                    advanced = true;
                    break;
                }
                p = resume;
                if (next != '*')
                    break;
            }
            if (advanced)
                continue;
        }

        // Mismatch.
        if (resume == kNone)
            return false;
        // The mismatching character may itself begin a new attempt. With "*ab" and "aab" the
        // second 'a' fails against 'b' but equals the character after the star, so `p` goes to 2
        // and the final 'b' matches. When `p` is already `resume`, the star just swallows the
        // character.
        if (p != resume)
            p = c == Fold(pattern[resume], caseSensitive) ? resume + 1 : resume;
        ++t;
    }
}

bool MapWildcardMatch(CCharString& result, const char* text, const CCharString& sourcePattern,
                      const CCharString& targetPattern, char separator, bool oneCharacterGaps)
{
    text = NonNullString(text);
    const int textLength = StringLength(text);
    const std::vector<CCharString> source = Split(sourcePattern, separator);
    const std::vector<CCharString> target = Split(targetPattern, separator);
    const size_t sourceCount = source.size();
    // From here on only the split parts of the patterns are read, but `text` is still in use, so
    // it must not point into `result`.
    result.Clear(false);

    auto fail = [&result] {
        result.Clear(false);
        return false;
    };

    int position = 0;
    size_t s = 0;
    size_t t = 0;
    if (sourceCount > 0)
    {
        const int found = FindInString(text, source[0].GetString(), 0);
        // An empty first part matches at the start, even of an empty text.
        if (found < 0 && !source[0].IsEmpty())
            return fail();
        position = found < 0 ? 0 : found + source[0].GetLength();
        s = 1;
    }
    // `t` runs one behind `s`: target part `t` goes out before the gap that precedes source part
    // `s`. "in_left_gain" with "in_*_gain" and "out_*_level" appends "out_", then "left" (bytes 3
    // to 6), and "_level" after the loop.
    for (; s < sourceCount; ++s, ++t)
    {
        if (t < target.size())
            result.Append(target[t]);
        const CCharString& part = source[s];
        const bool last = s + 1 == sourceCount;
        if (oneCharacterGaps)
        {
            // The separator stands for exactly the character at `position`.
            if (position >= textLength)
                return fail();
            result.AppendChars(text + position, 1);
            ++position;
            if (part.IsEmpty())
                continue;
            // strncmp stops at the text's NUL, so a text shorter than the part fails without being
            // read past its end.
            if (std::strncmp(text + position, part.GetString(), static_cast<size_t>(part.GetLength())) != 0)
                return fail();
            position += part.GetLength();
            continue;
        }
        // An empty last part means a closing separator, which takes the rest of the text. An empty
        // part further in comes from adjacent separators: this one takes nothing and the next gets
        // the text.
        if (part.IsEmpty())
        {
            if (last)
            {
                result.Append(text + position);
                position = textLength;
            }
            continue;
        }
        const int found = FindInString(text, part.GetString(), position);
        if (found < 0)
            return fail();
        result.AppendChars(text + position, found - position);
        position = found + part.GetLength();
    }
    // Target parts beyond the source's gaps follow one another directly, without their separators.
    for (; t < target.size(); ++t)
        result.Append(target[t]);
    return true;
}

} // namespace Orrin::Core

/*
 * Shortens labels by counting down an excess of bytes, n. AbbreviateText returns a text that fits,
 * leaves the work to RemoveLastSpaces when dropping spaces is enough, and otherwise splits the
 * text into words and runs ever harsher passes over them. The passes share n and stop once it
 * reaches 0, so their order decides what is lost first. The words are then joined without spaces,
 * and any excess left is cut from the end.
 */
#include "graphics/abbreviate_text.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace Orrin::Graphics {

namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes of multi-byte characters are kept whatever the locale says of them:
// removing one would leave a broken character.
bool IsMultiByte(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

bool IsRemovablePunctuation(char c)
{
    // Brackets are kept. The cast matters because std::ispunct is undefined for negative char
    // values.
    return !IsMultiByte(c) && std::ispunct(static_cast<unsigned char>(c)) && c != '(' && c != ')';
}

bool IsLower(char c)
{
    return !IsMultiByte(c) && std::islower(static_cast<unsigned char>(c));
}

bool IsVowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

// Visits the words from the last to the first and each word from its end
// towards `first`, removing the bytes the rule accepts while n stays above 0.
template <typename Rule>
void RemovePass(std::vector<std::string>& words, int& n, int first, Rule rule)
{
    for (auto word = words.rbegin(); word != words.rend() && n > 0; ++word)
    {
        // Walking backwards keeps the indices still to visit valid after an erase.
        for (int j = int(word->size()) - 1; j >= first && n > 0; --j)
        {
            if (rule(*word, j))
            {
                word->erase(size_t(j), 1);
                --n;
            }
        }
    }
}

} // namespace

int GetLengthWithoutLastCharacter(const char* text, int length)
{
    if (!text || length <= 0)
        return 0;
    // For "é", the bytes C3 A9, end starts at 1, sees the continuation byte A9 and steps back to
    // 0, so both bytes go.
    int end = length - 1;
    while (end > 0 && IsContinuationByte(text[end]))
        --end;
    return end;
}

// Rebuilds the text from its last word backwards, leaving out a space while n is above 0. "a b c"
// with target 4 has n = 1: the space before "c" goes, the one before "b" stays, giving "a bc". If
// n exceeds the number of spaces, all of them go and the result is still longer than target.
Core::CCharString RemoveLastSpaces(const Core::CCharString& text, int target)
{
    const std::string source = text.GetString();
    int n = int(source.size()) - target;
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t space = source.find(' '); space != std::string::npos; space = source.find(' ', start))
    {
        words.push_back(source.substr(start, space - start));
        start = space + 1;
    }
    // Pushed even when empty, so that a trailing space counts like the others and words.back() is
    // valid for an empty text.
    words.push_back(source.substr(start));

    std::string result = words.back();
    for (int i = int(words.size()) - 2; i >= 0; --i)
    {
        if (n <= 0)
            result.insert(0, 1, ' ');
        else
            --n;
        result.insert(0, words[size_t(i)]);
    }
    return Core::CCharString(result.c_str());
}

Core::CCharString AbbreviateText(const Core::CCharString& text, int target)
{
    const std::string source = text.GetString();
    int n = int(source.size()) - target;
    if (n < 0)
        return text;
    int spaces = 0;
    for (char c : source)
        spaces += c == ' ';
    if (n - spaces <= 0)
        return RemoveLastSpaces(text, target);
    // Every space goes when the words are joined, so they are paid for here. "Low Pass Filter"
    // with target 8 has n = 7 and 2 spaces, which leaves 5. The vowel pass makes "Lw", "Pss" and
    // "Fltr" and leaves 1, the doubled "s" takes that, and the result is "LwPsFltr".
    n -= spaces;

    std::vector<std::string> words;
    size_t start = 0;
    while (start <= source.size())
    {
        size_t space = source.find(' ', start);
        if (space == std::string::npos)
            space = source.size();
        if (space > start)
            words.push_back(source.substr(start, space - start));
        start = space + 1;
    }

    RemovePass(words, n, 0, [](const std::string& word, int j) { return IsRemovablePunctuation(word[size_t(j)]); });
    RemovePass(words, n, 1, [](const std::string& word, int j) { return IsVowel(word[size_t(j)]); });
    // Starting at 1 keeps the index j - 1 valid. Doubled capitals and digits stay, so "100" keeps
    // its zeros.
    RemovePass(words, n, 1, [](const std::string& word, int j) {
        const char c = word[size_t(j)];
        return c == word[size_t(j) - 1] && (IsLower(c) || IsRemovablePunctuation(c));
    });
    // Interiors first, so that words keep their last letter as long as any
    // word still has an interior to give.
    const auto removable = [](char c) { return IsLower(c) || IsRemovablePunctuation(c); };
    for (auto word = words.rbegin(); word != words.rend() && n > 0; ++word)
    {
        for (int j = int(word->size()) - 2; j >= 1 && n > 0; --j)
        {
            if (removable((*word)[size_t(j)]))
            {
                word->erase(size_t(j), 1);
                --n;
            }
        }
    }
    // Takes at most one letter from each word, and a word of one byte is left alone.
    for (auto word = words.rbegin(); word != words.rend() && n > 0; ++word)
    {
        if (word->size() >= 2 && removable(word->back()))
        {
            word->pop_back();
            --n;
        }
    }

    std::string joined;
    for (const std::string& word : words)
        joined += word;
    // Each removal lowered n and the joined length by one, so the cut falls at target, or at 0 for
    // a negative target.
    if (n > 0)
    {
        // Cut at a character boundary: never inside a multi-byte character.
        int cut = std::max(int(joined.size()) - n, 0);
        while (cut > 0 && IsContinuationByte(joined[size_t(cut)]))
            --cut;
        joined.resize(size_t(cut));
    }
    return Core::CCharString(joined.c_str());
}

} // namespace Orrin::Graphics

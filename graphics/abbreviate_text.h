// Shortening of labels that do not fit: the text drawer's abbreviate mode.
// Lengths are in bytes of UTF-8; bytes of multi-byte characters are never
// removed one by one, so a shortened text stays valid UTF-8.
#pragma once

#include "core/text/char_string.h"

namespace Orrin::Graphics {

// Removes the (length − target) spaces nearest the end; the rest of the text
// is unchanged.
Core::CCharString RemoveLastSpaces(const Core::CCharString& text, int target);
// Spaces go first; then, from the last word towards the first, punctuation,
// vowels after a word's first letter, doubled letters, and the letters inside
// words; what is still too long is cut at the end.
Core::CCharString AbbreviateText(const Core::CCharString& text, int target);
// The length of the text without its last character (a whole UTF-8
// sequence); 0 for an empty text.
int GetLengthWithoutLastCharacter(const char* text, int length);

} // namespace Orrin::Graphics

// Wildcard matching of names: `*` stands for any run of characters, `?` for
// one character, any other character for itself.
//
// The matcher keeps one resume point (the last star) and retries from there,
// which is cheap but not a full glob: a `?` right after a star is not retried
// when the text runs out, so "*?" matches "a" but not "ab". Case folding, when
// asked for, covers the ASCII letters A to Z only.
#pragma once

#include "core/text/char_string.h"

namespace Orrin::Core {

// Text and pattern both end at their NUL or at `terminator` (0: NUL only), so
// with '/' the text "a/b" matches the pattern "a".
bool WildcardMatch(const char* text, const char* pattern, bool caseSensitive = true, char terminator = 0);

// Rewrites a name that matched `sourcePattern` after `targetPattern`: the text
// each separator of the source matched takes the place of the corresponding
// separator of the target ("knob_gain", "knob_*", "slider_*" give
// "slider_gain"). With `oneCharacterGaps` each separator stands for exactly one
// character. Returns false, with `result` empty, when a part of the source
// pattern is not found in the text.
bool MapWildcardMatch(CCharString& result, const char* text, const CCharString& sourcePattern,
                      const CCharString& targetPattern, char separator = '*', bool oneCharacterGaps = false);

} // namespace Orrin::Core

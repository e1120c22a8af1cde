// Functions on plain NUL-terminated texts, for code that keeps texts as char
// pointers (buffers handed across interfaces, parser input, C APIs). Every
// function accepts null texts and treats them as said beside it. Indices count
// bytes. Texts returned as char* are new[] buffers the caller frees with delete[].
#pragma once

namespace Orrin::Core {

bool IsEmptyString(const char* text);
// strlen; 0 for null.
int StringLength(const char* text);
// Two nulls are equal; a null and a text never are.
bool StringsEqual(const char* a, const char* b);
// Non-overlapping occurrences; 0 when either is null or the pattern is empty.
int CountStringOccurrences(const char* text, const char* pattern);
// Null gives null.
char* DuplicateString(const char* text);
// Replaces an owned new[] text by a copy of `text` (null allowed; it may point
// into the old buffer) and frees the old one.
void ReplaceStringBuffer(char*& buffer, const char* text);
// The text, or "" for null.
const char* NonNullString(const char* text);
// In place, with the C library's per-byte conversion.
void UpperFirstChar(char* text);
void ToUpperString(char* text);

// The forward searches give -1 for a negative `start`.
// First `c` from `start` up to and including the terminator position.
int FindCharInString(const char* text, char c, int start = 0);
// -1 also when `start` is at or past the length.
int FindInString(const char* text, const char* pattern, int start = 0);
// `start` plus the length of the run holding none of `characters` (strcspn):
// the text's length when none occurs; -1 when `start` is at or past the length.
int FindFirstOf(const char* text, const char* characters, int start = 0);
// Last `c` at or before `start`. A `start` below 1 or past the length searches
// the whole text from the terminator position down.
int ReverseFindCharInString(const char* text, char c, int start = -1);
int CommonPrefixLength(const char* a, const char* b);

// Both return the number of characters consumed and write the parse to `out`
// even when nothing was consumed (it is then 0); a null text leaves `out` alone.
// Integers beyond the int range saturate.
int ParseInt(const char* text, int& out, int base = 10);
// Reads "." as the decimal point whatever the thread's or process's locale.
int ParseDouble(const char* text, double& out);

bool HasWildcards(const char* pattern);
// True when `word` occurs in `text` as a whole item: at the start or after a
// separator, and at the end or before one.
bool ContainsToken(const char* word, const char* text, char separator);

} // namespace Orrin::Core

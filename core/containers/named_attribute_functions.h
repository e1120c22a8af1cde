// Typed reads from named attributes (numbers, booleans, colours, paths),
// variable expansion and prefixed copies. A missing attribute always gives the
// default. Numbers are read with "." as the decimal point whatever the locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/char_string.h"
#include "core/color.h"
#include "core/containers/named_attributes.h"

namespace Orrin::Containers {

bool AttributeEquals(const IConstNamedAttributes& attributes, const char* name, const char* text);
// The text is "true" or "1".
bool IsAttributeTrue(const IConstNamedAttributes& attributes, const char* name);
// The text is "false" or "0".
bool IsAttributeFalse(const IConstNamedAttributes& attributes, const char* name);

// The number at the start of the text; else 1 for "true" and 0 for "false";
// else the default. The strict forms accept a number only when it takes the
// whole text, so "12px" gives the default there (and 12 in the others).
double GetDoubleAttribute(const IConstNamedAttributes& attributes, const char* name, double defaultValue);
double GetStrictDoubleAttribute(const IConstNamedAttributes& attributes, const char* name, double defaultValue);
float GetFloatAttribute(const IConstNamedAttributes& attributes, const char* name, float defaultValue);
int GetIntAttribute(const IConstNamedAttributes& attributes, const char* name, int defaultValue);
int GetStrictIntAttribute(const IConstNamedAttributes& attributes, const char* name, int defaultValue);

// One word an enumerated attribute takes and the value it stands for.
struct SAttributeChoice
{
    const char* word;
    int value;
};
// The value of the choice whose word the text equals; the default when the
// attribute is missing or names no choice. The words are what a reader of
// the attributes (the skin reference) is told the attribute takes, and what
// attributes that report unknown words name beside a word they do not take.
int GetChoiceAttribute(const IConstNamedAttributes& attributes, const char* name, const SAttributeChoice* choices,
                       size_t count, int defaultValue);
template <size_t N>
int GetChoiceAttribute(const IConstNamedAttributes& attributes, const char* name,
                       const SAttributeChoice (&choices)[N], int defaultValue)
{
    return GetChoiceAttribute(attributes, name, choices, N, defaultValue);
}
// Tells a reader of the attributes how a value read as text is taken (a
// template, say), for reads that are none of the typed ones here.
void NoteAttributeRead(const IConstNamedAttributes& attributes, const char* name, const char* type,
                       const char* defaultText);
// The value without telling a reader of the reads: for checks every element
// goes through, which are no read of the element's own.
const char* GetUnnotedValue(const IConstNamedAttributes& attributes, const char* name);

// For a text containing "#", the hexadecimal number after its first character,
// as 0xRRGGBB ("#ff8000" is (255, 128, 0)); otherwise the default.
Core::CColor GetColorAttribute(const IConstNamedAttributes& attributes, const char* name,
                               const Core::CColor& defaultValue);

// Null when absent; otherwise the normalized path, a relative one placed under
// `basePath`. A new[] text the caller frees.
char* GetPathAttribute(const IConstNamedAttributes& attributes, const char* name, const char* basePath);

// Replaces every name enclosed by `delimiter` that `resolver` knows by its
// value; unknown names stay with their delimiters. False, and the text
// unchanged, when nothing was replaced. With "%" and a, b known, "%a%%b%"
// becomes the two values joined. A result longer than `maxLength` is not
// made, nor is a text whose names cost more than `maxLength` to look up
// (NameLookupCost) looked through: the text stays, `tooLong` (when given) is set, and false is given,
// so that values which double at every level stop before they are built.
// `lookupCost`, when given, receives the text's NameLookupCost within `maxLength`.
bool ExpandVariables(const IConstNamedAttributes& resolver, Core::CCharString& text, char delimiter,
                     size_t maxLength = SIZE_MAX, bool* tooLong = nullptr, size_t* lookupCost = nullptr);
// ExpandVariables on every value; changed values are written back. True when
// any value changed. With an allowance, each value looked through takes the
// larger of its NameLookupCost and its expanded length from it, and a value
// that does not fit stays unexpanded and sets `tooLong`.
bool ExpandVariablesInAttributes(const IConstNamedAttributes& resolver, INamedAttributes& attributes,
                                 char delimiter, size_t* allowance = nullptr, bool* tooLong = nullptr);

// The bytes of the values `lender` has for names `given` lacks: what a set
// made of both copies from the lender. Measured no further than `limit` + 1.
size_t MeasureLentValues(const IConstNamedAttributes& lender, const IConstNamedAttributes& given, size_t limit);

// What copying the set costs, in bytes: its names and values, and
// kPairCopyBytes for each pair, which is an entry made however short its
// texts. Measured no further than `limit` + 1.
constexpr size_t kPairCopyBytes = 64;
size_t MeasureCopy(const IConstNamedAttributes& attributes, size_t limit);

// What looking up the names of `text` costs, in bytes: those from its first
// `delimiter` to its last, and at least kNameLookupBytes for each name
// between them; 0 with fewer than two delimiters. Names are not counted once
// the delimiters alone span more than `limit`.
constexpr size_t kNameLookupBytes = 16;
size_t NameLookupCost(const char* text, size_t length, char delimiter, size_t limit = SIZE_MAX);

// Copies the pairs of `source` whose names start with `prefix`, without the
// prefix; an empty or null prefix copies every pair unchanged.
void CopyPrefixedAttributes(const IConstNamedAttributes& source, INamedAttributes& target, const char* prefix);

} // namespace Orrin::Containers

/*
 * Turns the texts of a named attribute set into booleans, numbers, choices, colours and paths, and
 * expands or copies such texts between sets. The typed readers share one path: tell the set which
 * type and default are wanted, if it implements IAttributeReadNotes, then fetch the text and fall
 * back on the default when it is absent or unusable. Functions that walk a whole set go through
 * ForEachPair, and those that also write collect their changes first and store them after the
 * walk. The measuring functions bound their work by a limit, so a caller can compare the answer
 * with that limit before it copies or expands.
 */
#include "core/containers/named_attribute_functions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/attribute_read_notes.h"
#include "core/files/file_path.h"
#include "core/text/string_functions.h"

namespace Orrin::Containers {

namespace {

// 1 for "true", 0 for "false", -1 for anything else.
int BooleanWord(const char* text)
{
    if (std::strcmp(text, "true") == 0)
        return 1;
    if (std::strcmp(text, "false") == 0)
        return 0;
    return -1;
}

// Number first, then the words "true" (1) and "false" (0), then the default. Strict refuses
// trailing text: if the parser consumes two characters of "12px", the lenient read answers 12 and
// the strict one the default.
double ReadDouble(const char* text, double defaultValue, bool strict)
{
    if (!text)
        return defaultValue;
    double value = 0.0;
    const int consumed = Core::ParseDouble(text, value);
    if (consumed > 0 && (!strict || text[consumed] == '\0'))
        return value;
    // Also reached when strict refused a number with text after it; such a text is neither word,
    // so the default is the answer.
    const int word = BooleanWord(text);
    return word < 0 ? defaultValue : word;
}

// Same order as ReadDouble, in base 10: if one character of "7 items" is consumed, the lenient
// read gives 7 and the strict read the default.
int ReadInt(const char* text, int defaultValue, bool strict)
{
    if (!text)
        return defaultValue;
    int value = 0;
    const int consumed = Core::ParseInt(text, value, 10);
    if (consumed > 0 && (!strict || text[consumed] == '\0'))
        return value;
    const int word = BooleanWord(text);
    return word < 0 ? defaultValue : word;
}

// Walks the pairs of a set, names and values in step.
template <typename F>
void ForEachPair(const IConstNamedAttributes& attributes, F&& visit)
{
    // The created iterators belong to this function and are released on return. They read the set
    // live, so `visit` must not change it.
    std::unique_ptr<IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    std::unique_ptr<IConstValueIterator<const char*>> values(attributes.CreateValuesIterator());
    if (!names || !values)
        return;
    // New iterators stand at their end, so First has to run on both before anything is read. The
    // walk stops with the shorter of the two.
    for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd(); names->Next(), values->Next())
        visit(names->GetValue(), values->GetValue());
}

void NoteRead(const IConstNamedAttributes& attributes, const char* name, const char* type, const char* defaultText)
{
    // Noting is an optional second interface of the set, found at run time; for a set without it
    // this does nothing.
    if (const auto* notes = dynamic_cast<const IAttributeReadNotes*>(&attributes))
        notes->NoteRead(name, type, defaultText);
}

void NoteNumberRead(const IConstNamedAttributes& attributes, const char* name, double defaultValue)
{
    // Checked here as well as in NoteRead, so that a set that takes no notes does not pay for
    // formatting the default.
    if (!dynamic_cast<const IAttributeReadNotes*>(&attributes))
        return;
    char text[32];
    // %g keeps six significant digits: a default of 1234567 is noted as "1.23457e+06". Only the
    // note is rounded, not the value the reader returns.
    std::snprintf(text, sizeof text, "%g", defaultValue);
    NoteRead(attributes, name, "number", text);
}

} // namespace

bool AttributeEquals(const IConstNamedAttributes& attributes, const char* name, const char* text)
{
    return Core::StringsEqual(attributes.GetValue(name), text);
}

// Not the opposite of IsAttributeFalse: an absent attribute, or a text such as "yes", makes both
// answer false. Hence the different defaults they note, "false" here and "true" there.
bool IsAttributeTrue(const IConstNamedAttributes& attributes, const char* name)
{
    NoteRead(attributes, name, "boolean", "false");
    const char* text = attributes.GetValue(name);
    return text && (std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0);
}

bool IsAttributeFalse(const IConstNamedAttributes& attributes, const char* name)
{
    NoteRead(attributes, name, "boolean", "true");
    const char* text = attributes.GetValue(name);
    return text && (std::strcmp(text, "false") == 0 || std::strcmp(text, "0") == 0);
}

double GetDoubleAttribute(const IConstNamedAttributes& attributes, const char* name, double defaultValue)
{
    NoteNumberRead(attributes, name, defaultValue);
    return ReadDouble(attributes.GetValue(name), defaultValue, false);
}

double GetStrictDoubleAttribute(const IConstNamedAttributes& attributes, const char* name, double defaultValue)
{
    NoteNumberRead(attributes, name, defaultValue);
    return ReadDouble(attributes.GetValue(name), defaultValue, true);
}

float GetFloatAttribute(const IConstNamedAttributes& attributes, const char* name, float defaultValue)
{
    // The note is made inside GetDoubleAttribute; adding one here would record the read twice.
    return static_cast<float>(GetDoubleAttribute(attributes, name, defaultValue));
}

int GetIntAttribute(const IConstNamedAttributes& attributes, const char* name, int defaultValue)
{
    NoteNumberRead(attributes, name, defaultValue);
    return ReadInt(attributes.GetValue(name), defaultValue, false);
}

int GetStrictIntAttribute(const IConstNamedAttributes& attributes, const char* name, int defaultValue)
{
    NoteNumberRead(attributes, name, defaultValue);
    return ReadInt(attributes.GetValue(name), defaultValue, true);
}

// Words are compared exactly, case included, and the first match wins. The default need not be the
// value of a listed choice.
int GetChoiceAttribute(const IConstNamedAttributes& attributes, const char* name, const SAttributeChoice* choices,
                       size_t count, int defaultValue)
{
    if (dynamic_cast<const IAttributeReadNotes*>(&attributes))
    {
        std::string type = "one of";
        // Stays empty when no choice has the default value; when several have it, the first one
        // names it.
        const char* defaultWord = "";
        for (size_t i = 0; i < count; ++i)
        {
            type += std::string(i == 0 ? " `" : ", `") + choices[i].word + "`";
            if (choices[i].value == defaultValue && !*defaultWord)
                defaultWord = choices[i].word;
        }
        NoteRead(attributes, name, type.c_str(), defaultWord);
    }
    const char* text = attributes.GetValue(name);
    if (!text)
        return defaultValue;
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(text, choices[i].word) == 0)
            return choices[i].value;
    // An empty text is an attribute left out (a template's unset value), no
    // misspelt word.
    if (const auto* reports = dynamic_cast<const IAttributeChoiceReports*>(&attributes); reports && *text)
    {
        std::string words;
        // Remains null when the default matches no choice, so the report can tell that case from a
        // named fallback.
        const char* used = nullptr;
        for (size_t i = 0; i < count; ++i)
        {
            words += std::string(i == 0 ? "`" : ", `") + choices[i].word + "`";
            if (!used && choices[i].value == defaultValue)
                used = choices[i].word;
        }
        reports->ReportUnknownChoice(name, text, words.c_str(), used);
    }
    return defaultValue;
}

void NoteAttributeRead(const IConstNamedAttributes& attributes, const char* name, const char* type,
                       const char* defaultText)
{
    NoteRead(attributes, name, type, defaultText);
}

// Sets that take notes offer a separate lookup for this; for the others the ordinary one serves.
const char* GetUnnotedValue(const IConstNamedAttributes& attributes, const char* name)
{
    if (const auto* notes = dynamic_cast<const IAttributeReadNotes*>(&attributes))
        return notes->GetUnnotedValue(name);
    return attributes.GetValue(name);
}

Core::CColor GetColorAttribute(const IConstNamedAttributes& attributes, const char* name,
                               const Core::CColor& defaultValue)
{
    if (dynamic_cast<const IAttributeReadNotes*>(&attributes))
    {
        // Exactly '#', six hex digits and the terminator.
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned{defaultValue.r}, unsigned{defaultValue.g},
                      unsigned{defaultValue.b});
        NoteRead(attributes, name, "colour", text);
    }
    const char* text = attributes.GetValue(name);
    if (!text || !std::strchr(text, '#'))
        return defaultValue;
    // The digits form one number with red highest: "#ff8000" gives 0xFF8000, split below into 255,
    // 128 and 0.
    const unsigned long rgb = std::strtoul(text + 1, nullptr, 16);
    return Core::CColor(static_cast<std::uint8_t>((rgb >> 16) & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                        static_cast<std::uint8_t>(rgb & 0xFF));
}

// Answers null for an absent attribute, without looking at `basePath`. An absolute path ignores
// the base too.
char* GetPathAttribute(const IConstNamedAttributes& attributes, const char* name, const char* basePath)
{
    NoteRead(attributes, name, "path", "");
    const char* text = attributes.GetValue(name);
    if (!text)
        return nullptr;
    System::CFilePath path(text);
    path.Normalize();
    if (!path.IsAbsolute())
    {
        System::CFilePath full(basePath);
        full.AppendComponent(path);
        // Normalised again after joining: a leading ".." in the relative path can only be resolved
        // once the base stands before it.
        full.Normalize();
        return full.Duplicate();
    }
    return path.Duplicate();
}

// Sums the lengths of the values that `lender` has and `given` lacks; names are not counted. A
// result above `limit` means "too much", not the true total.
size_t MeasureLentValues(const IConstNamedAttributes& lender, const IConstNamedAttributes& given, size_t limit)
{
    size_t length = 0;
    ForEachPair(lender, [&](const char* name, const char* value) {
        // Reads at most one byte past what is left: with limit 10 and 8 counted, a value of 100
        // bytes adds 3, giving 11, and later values are skipped.
        if (length <= limit && value && !given.GetValue(name))
            length += ::strnlen(value, limit - length + 1);
    });
    return length;
}

size_t MeasureCopy(const IConstNamedAttributes& attributes, size_t limit)
{
    size_t length = 0;
    ForEachPair(attributes, [&](const char* name, const char* value) {
        if (length > limit)
            return;
        // This fixed charge per pair can itself pass the limit, so the length is tested again
        // before each subtraction below, which would otherwise wrap.
        length += kPairCopyBytes;
        if (name && length <= limit)
            length += ::strnlen(name, limit - length + 1);
        if (value && length <= limit)
            length += ::strnlen(value, limit - length + 1);
    });
    return length;
}

// Cost of expanding a text: the larger of the span from first to last delimiter and a fixed charge
// per name. Fewer than two delimiters cost 0. "a$b$c$d" has a span of 5 and two names, b and c.
size_t NameLookupCost(const char* text, size_t length, char delimiter, size_t limit)
{
    const void* first = std::memchr(text, delimiter, length);
    if (!first)
        return 0;
    const char* from = static_cast<const char*>(first);
    const void* last = ::memrchr(from + 1, delimiter, length - static_cast<size_t>(from - text) - 1);
    if (!last)
        return 0;
    const char* to = static_cast<const char*>(last);
    const size_t span = static_cast<size_t>(to - from) + 1;
    // Past the limit already: a value refused at every use is not read whole.
    if (span > limit)
        return span;
    // A lookup costs as much as making a short value, however short its name:
    // "$$$$" looks up a name at every byte.
    const size_t names = static_cast<size_t>(std::count(from, to, delimiter));
    // `to` itself is left out of the count, since n delimiters enclose n - 1 names: "$$$$" counts
    // three, as many as ExpandVariables looks up.
    return std::max(span, names * kNameLookupBytes);
}

// Answers true only when `text` was rewritten; on every other return it is untouched. `tooLong` is
// set but never cleared, so the caller initialises it and may share it between calls. Inserted
// values are not searched for further names.
bool ExpandVariables(const IConstNamedAttributes& resolver, Core::CCharString& text, char delimiter,
                     size_t maxLength, bool* tooLong, size_t* lookupCost)
{
    if (lookupCost)
        *lookupCost = 0;
    const char* source = text.GetString();
    const int length = text.GetLength();
    // Searched within the known length: a text of megabytes with many
    // delimiters must not be measured again at each one.
    const auto findDelimiter = [&](int from) {
        // Happens when the last delimiter is the last character and the search would start just
        // behind it.
        if (from >= length)
            return -1;
        const void* found = std::memchr(source + from, delimiter, static_cast<size_t>(length - from));
        return found ? static_cast<int>(static_cast<const char*>(found) - source) : -1;
    };
    int current = findDelimiter(0);
    if (current < 0)
        return false;
    // Each pair of delimiters is a name looked up: a text of thousands of
    // them read by every element a REPEAT plays is work too.
    const size_t cost = maxLength != SIZE_MAX || lookupCost
                            ? NameLookupCost(source, static_cast<size_t>(length), delimiter, maxLength)
                            : 0;
    if (lookupCost)
        *lookupCost = cost;
    // Refused before the first lookup, so an expensive text costs no more than the scan for its
    // delimiters.
    if (maxLength != SIZE_MAX && cost > maxLength)
    {
        if (tooLong)
            *tooLong = true;
        return false;
    }
    std::string output;
    // One buffer for every name: no allocation per lookup.
    std::string name;
    int copyPosition = 0;
    bool replaced = false;
    for (;;)
    {
        const int next = findDelimiter(current + 1);
        if (next < 0)
            break;
        name.assign(source + current + 1, static_cast<size_t>(next - current - 1));
        if (const char* value = resolver.GetValue(name.c_str()))
        {
            // A delimiter that closed the previous reference opens this one: there
            // is no text between them to copy.
            const size_t gap = static_cast<size_t>(current - copyPosition);
            // Measured no further than the allowance: a value of megabytes
            // refused at every use must not be read whole each time.
            const size_t valueLength = ::strnlen(value, maxLength == SIZE_MAX ? maxLength : maxLength + 1);
            if (valueLength > maxLength || output.size() + gap > maxLength - valueLength)
            {
                if (tooLong)
                    *tooLong = true;
                return false;
            }
            if (current > copyPosition)
                output.append(source + copyPosition, gap);
            output.append(value, valueLength);
            copyPosition = next + 1;
            replaced = true;
        }
        // The closing delimiter also opens the next candidate. In "5$ and $a$" the name " and " is
        // unknown, yet "a" is still found, and "5$ and " is then copied as plain text.
        current = next;
    }
    if (!replaced)
        return false;
    const size_t tail = static_cast<size_t>(length - copyPosition);
    // Testing the tail first keeps the subtraction from wrapping. With a maximum of 10 and 8 bytes
    // written, a tail of 3 is refused because 8 exceeds 7.
    if (tail > maxLength || output.size() > maxLength - tail)
    {
        if (tooLong)
            *tooLong = true;
        return false;
    }
    output.append(source + copyPosition);
    // Has to come last: `source` points into the text being replaced.
    text.Set(output.c_str());
    return true;
}

// `allowance` is a byte budget shared by all values of the set and reduced in place; null means
// unlimited. A refused value keeps its text and the walk goes on with the next.
bool ExpandVariablesInAttributes(const IConstNamedAttributes& resolver, INamedAttributes& attributes,
                                 char delimiter, size_t* allowance, bool* tooLong)
{
    // Changes are written after the walk: the set must not change under its iterators.
    std::vector<std::pair<Core::CCharString, Core::CCharString>> changes;
    ForEachPair(attributes, [&](const char* name, const char* value) {
        // Most values name nothing: they are not copied to be looked through.
        if (!value || !std::strchr(value, delimiter))
            return;
        Core::CCharString text(value);
        size_t lookup = 0;
        const bool changed =
            ExpandVariables(resolver, text, delimiter, allowance ? *allowance : SIZE_MAX, tooLong, &lookup);
        if (allowance)
        {
            // A value refused for its cost was not looked through.
            const size_t cost = std::max(lookup, changed ? static_cast<size_t>(text.GetLength()) : 0);
            // A value refused for its lookup cost exceeds what is left; subtracting it would wrap
            // the budget round to a huge number.
            if (cost <= *allowance)
                *allowance -= cost;
        }
        if (changed)
            changes.emplace_back(Core::CCharString(name), std::move(text));
    });
    // Because writing waits until here, a set that resolves its own names is read with its
    // original values throughout.
    for (const auto& [name, value] : changes)
        attributes.SetValue(name, value);
    return !changes.empty();
}

// The prefix is cut from the copied names: with "a." the attribute "a.width" arrives as "width",
// and names without it are skipped. A null or empty prefix copies every named pair unchanged.
void CopyPrefixedAttributes(const IConstNamedAttributes& source, INamedAttributes& target, const char* prefix)
{
    // Collected first, so copying a set into itself never changes it mid-walk.
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    std::vector<std::pair<Core::CCharString, Core::CCharString>> pairs;
    // Runs parallel to `pairs` and remembers which values were null, so that they are passed on as
    // null and not as a string object's text.
    std::vector<bool> nullValues;
    ForEachPair(source, [&](const char* name, const char* value) {
        if (!name || std::strncmp(name, prefixLength ? prefix : "", prefixLength) != 0)
            return;
        pairs.emplace_back(Core::CCharString(name + prefixLength), Core::CCharString(value));
        nullValues.push_back(value == nullptr);
    });
    for (size_t i = 0; i < pairs.size(); ++i)
        target.SetValue(pairs[i].first, nullValues[i] ? nullptr : pairs[i].second.GetString());
}

} // namespace Orrin::Containers

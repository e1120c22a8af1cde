/*
 * Creates, edits and reads string objects whose whole content is one UTF-8 std::string held in a
 * CFStringState. Outside bytes pass through ToUTF8, which validates them before Wrap puts them in
 * an object or an append adds them. Length and case mapping decode that text to UTF-32 and work on
 * whole code points, and case mapping then encodes the result back. The decoding is unchecked, so
 * it depends on the stored text already being valid UTF-8. Constant strings take a separate path
 * through a locked table that is shared by the whole process.
 */
#include "platform/corefoundation/cf_string.h"

#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

#include <utf8.h>

#include "platform/corefoundation/cf_locale.h"
#include "platform/corefoundation/cf_objects.h"

namespace {

// Both kinds carry the same CFStringState and differ only in the class given to Make. The editing
// functions look at the state alone, so the const in CFStringRef is what keeps an immutable string
// from being edited.
CFStringRef Wrap(std::string utf8, bool isMutable = false)
{
    using namespace StandIn::CoreFoundation;
    return reinterpret_cast<CFStringRef>(CFRuntimeObject::Make(isMutable ? NSMutableStringClass() : NSStringClass(),
                                                               new CFStringState(std::move(utf8))));
}

CFStringState* State(CFStringRef string)
{
    return CFStateOf<CFStringState>(string);
}

// Decodes bytes in the encoding to UTF-8; false when they are not valid.
bool ToUTF8(const char* bytes, size_t length, CFStringEncoding encoding, std::string& out)
{
    if (encoding == kCFStringEncodingUTF8)
    {
        if (!utf8::is_valid(bytes, bytes + length))
            return false;
        out.assign(bytes, length);
        return true;
    }
    if (encoding == kCFStringEncodingASCII)
    {
        // ASCII bytes are already UTF-8, so a range check is the whole conversion: 0x7F passes,
        // 0x80 fails. `out` is written only after the check, so a failure leaves it untouched.
        for (size_t i = 0; i < length; ++i)
            if (static_cast<unsigned char>(bytes[i]) > 0x7F)
                return false;
        out.assign(bytes, length);
        return true;
    }
    // Any other encoding counts as invalid text, which is how the creators come to return null for
    // it.
    return false;
}

// Yields one char32_t per code point, so Lower can look at whole neighbouring characters by index.
// The unchecked decoder needs valid UTF-8 and would misread anything else.
std::u32string Decode(const std::string& text)
{
    std::u32string out;
    utf8::unchecked::utf8to32(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

std::string Encode(const std::u32string& text)
{
    std::string out;
    utf8::unchecked::utf32to8(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

// The simple case tables of the C library's Unicode locale; without it only
// ASCII letters change case.
locale_t CaseTables()
{
    // Built once on first use and kept for the process; a failure is kept too, as a null that
    // selects the ASCII fallback. The _l functions take this locale as an argument, so the
    // process's own locale is neither used nor changed.
    static const locale_t tables = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return tables;
}

char32_t SimpleUpper(char32_t c)
{
    if (locale_t tables = CaseTables())
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), tables));
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

char32_t SimpleLower(char32_t c)
{
    if (locale_t tables = CaseTables())
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), tables));
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

bool IsCased(char32_t c)
{
    // Both directions are needed: 'a' changes only when raised and 'A' only when lowered, while a
    // digit changes in neither.
    return SimpleUpper(c) != c || SimpleLower(c) != c;
}

// Turkish and Azeri map the dotted and the dotless i to their own capitals.
bool IsTurkic(CFLocaleRef locale)
{
    if (!locale)
        return false;
    const CFLocaleState* state = CFStateOf<CFLocaleState>(locale);
    if (!state)
        return false;
    const std::string& id = state->identifier;
    // Compares the whole language part, not a prefix: "tr_TR" gives "tr", while "trv" stays "trv"
    // and does not match. Without a separator the search gives npos and substr keeps the full
    // identifier.
    const std::string language = id.substr(0, id.find_first_of("_-@."));
    return language == "tr" || language == "az";
}

constexpr char32_t kSharpS = 0x00DF;
constexpr char32_t kCapitalIWithDot = 0x0130;
constexpr char32_t kSmallDotlessI = 0x0131;
constexpr char32_t kCombiningDotAbove = 0x0307;
constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

// The result can be longer than the input: "straße" has six characters and becomes the seven of
// "STRASSE". The reserved size is therefore only a starting point.
std::u32string Upper(const std::u32string& text, bool turkic)
{
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text)
    {
        // The special cases come before the table lookup because that maps one character to
        // exactly one and knows nothing of the locale's language.
        if (c == kSharpS)
            out += U"SS";
        else if (turkic && c == U'i')
            out += kCapitalIWithDot;
        else
            out += SimpleUpper(c);
    }
    return out;
}

std::u32string Lower(const std::u32string& text, bool turkic)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char32_t c = text[i];
        // Handled for every language. U+0130 becomes "i" plus U+0307 in neutral rules, two code
        // points from one, and a plain "i" in Turkic ones, where the dotted i is a letter of its
        // own.
        if (c == kCapitalIWithDot)
        {
            out += U'i';
            if (!turkic)
                out += kCombiningDotAbove; // keeps the dot the capital carried
        }
        else if (turkic && c == U'I')
            out += kSmallDotlessI;
        else if (c == kCapitalSigma)
        {
            // Final form at the end of a word: after a cased letter and not
            // before one.
            const bool after = i > 0 && IsCased(text[i - 1]);
            // Neighbours are read from the source text, not from the output. In "ΟΔΟΣ" the sigma
            // at index 3 follows a cased letter and ends the text, so it becomes "ς"; in "ΣΑ"
            // nothing precedes it, so it becomes "σ", as does a sigma standing alone.
            const bool before = i + 1 < text.size() && IsCased(text[i + 1]);
            out += (after && !before) ? kFinalSigma : kSmallSigma;
        }
        else
            out += SimpleLower(c);
    }
    return out;
}

} // namespace

CFStringRef CFStringMakeConstantString(const char* text)
{
    // Interned and never freed: constant strings outlive every user.
    static std::mutex* mutex = new std::mutex;
    // Reached through a pointer so that no static destructor takes the table down at exit while
    // other code may still hold its strings.
    static auto* table = new std::unordered_map<std::string, CFStringRef>;
    if (!text)
        return nullptr;
    // Held over both the lookup and the insertion, so two threads asking for the same new text get
    // the same object.
    std::lock_guard<std::mutex> lock(*mutex);
    auto found = table->find(text);
    if (found != table->end())
        return found->second;
    std::string utf8;
    // Invalid text is not entered in the table, so each call with it is checked again and gives
    // null again.
    if (!ToUTF8(text, std::strlen(text), kCFStringEncodingUTF8, utf8))
        return nullptr;
    CFStringRef string = Wrap(utf8);
    table->emplace(text, string);
    return string;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
    // The length comes from strlen, so the text ends at its first zero byte;
    // CFStringCreateWithBytes is the way to keep embedded zeros.
    if (!text)
        return nullptr;
    std::string utf8;
    if (!ToUTF8(text, std::strlen(text), encoding, utf8))
        return nullptr;
    return Wrap(std::move(utf8));
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length, CFStringEncoding encoding,
                                    Boolean)
{
    // A null pointer is accepted with length 0 and gives an empty string, provided the encoding is
    // a supported one.
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    std::string utf8;
    if (!ToUTF8(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length), encoding, utf8))
        return nullptr;
    return Wrap(std::move(utf8));
}

// Makes a new immutable object even from a mutable source, so later edits to the source do not
// show in the copy.
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string)
{
    return State(string) ? Wrap(State(string)->utf8) : nullptr;
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex)
{
    return const_cast<CFMutableStringRef>(Wrap(std::string(), true));
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef string)
{
    return const_cast<CFMutableStringRef>(Wrap(CFStringState::Text(string), true));
}

void CFStringAppendCString(CFMutableStringRef string, const char* text, CFStringEncoding encoding)
{
    // Converted into a temporary first, so text that fails the check leaves the string as it was.
    std::string utf8;
    if (State(string) && text && ToUTF8(text, std::strlen(text), encoding, utf8))
        State(string)->utf8 += utf8;
}

void CFStringAppend(CFMutableStringRef string, CFStringRef appended)
{
    // Appending a string to itself is fine, since std::string allows its own content as the
    // argument: "ab" becomes "abab".
    if (State(string) && State(appended))
        State(string)->utf8 += State(appended)->utf8;
}

CFIndex CFStringGetLength(CFStringRef string)
{
    CFIndex units = 0;
    // Code points above U+FFFF take a surrogate pair in UTF-16: "a" followed by U+1F600 counts 1 +
    // 2 = 3. The text is decoded anew on each call, so the cost grows with its length.
    for (char32_t c : Decode(CFStringState::Text(string)))
        units += c > 0xFFFF ? 2 : 1;
    return units;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    if (length < 0)
        return kCFNotFound;
    if (encoding == kCFStringEncodingASCII)
        return length;
    // Three bytes cover one UTF-16 unit; a surrogate pair (two units) needs four.
    if (length > std::numeric_limits<CFIndex>::max() / 3)
        return kCFNotFound;
    return length * 3;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!State(string) || !buffer || bufferSize <= 0)
        return false;
    const std::string& text = State(string)->utf8;
    if (encoding == kCFStringEncodingASCII)
    {
        // Text that passes has the same bytes in ASCII and UTF-8, so one copy below serves both
        // encodings.
        for (unsigned char c : text)
            if (c > 0x7F)
                return false;
    }
    else if (encoding != kCFStringEncodingUTF8)
        return false;
    // The extra byte is for the terminator: "abc" needs a buffer of 4. All checks come before the
    // copy, so a false result leaves the buffer unwritten.
    if (static_cast<CFIndex>(text.size()) + 1 > bufferSize)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The pointer leads into the string's own storage, so it must not be used after the string is
// edited or freed. A request for ASCII gets null even when the text is pure ASCII.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding)
{
    if (!State(string) || encoding != kCFStringEncodingUTF8)
        return nullptr;
    return State(string)->utf8.c_str();
}

void CFStringLowercase(CFMutableStringRef string, CFLocaleRef locale)
{
    // Replaces the whole text, so pointers taken earlier from CFStringGetCStringPtr must be
    // fetched again.
    if (CFStringState* state = State(string))
        state->utf8 = Encode(Lower(Decode(state->utf8), IsTurkic(locale)));
}

void CFStringUppercase(CFMutableStringRef string, CFLocaleRef locale)
{
    if (CFStringState* state = State(string))
        state->utf8 = Encode(Upper(Decode(state->utf8), IsTurkic(locale)));
}

CFTypeID CFStringGetTypeID()
{
    return CFRuntimeObject::kStringTypeID;
}

/*
 * Packs a tag class, a tag and a conforming type into one identifier and gets the tag back from it
 * without keeping any table. Each part is written as hex digits, so the "-" between parts cannot
 * occur inside one. A hash of the three parts comes last, and reading back recomputes it and
 * refuses the identifier when it differs.
 */
#include "platform/coreservices/ut_type.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The prefix of the identifiers made here.
constexpr const char* kPrefix = "dyn.t";
constexpr const char* kHexDigits = "0123456789abcdef";

std::string Text(CFStringRef string)
{
    const char* text = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
    return text ? text : "";
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes)
    {
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 15];
    }
    return out;
}

// Takes lowercase digits only, as Hex writes them; on failure `out` may hold the bytes decoded so
// far.
bool Unhex(const std::string& hex, std::string& out)
{
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        const char* high = std::strchr(kHexDigits, hex[i]);
        const char* low = std::strchr(kHexDigits, hex[i + 1]);
        // strchr also finds the terminating zero of kHexDigits, so a zero character has to be
        // refused by itself.
        if (!hex[i] || !hex[i + 1] || !high || !low)
            return false;
        out += static_cast<char>(((high - kHexDigits) << 4) | (low - kHexDigits));
    }
    return true;
}

// FNV-1a over the three parts, each followed by a zero byte.
std::string Check(const std::string& tagClass, const std::string& tag, const std::string& conforming)
{
    uint32_t hash = 2166136261u;
    for (const std::string* part : {&tagClass, &tag, &conforming})
    {
        for (unsigned char c : *part)
            hash = (hash ^ c) * 16777619u;
        // XOR with a zero byte changes nothing, so the multiplication alone hashes it. It marks
        // where a part ends: "ab", "c" and "a", "bc" feed in different bytes.
        hash *= 16777619u;
    }
    // Filled from the last digit backwards, keeping leading zeros: 0x1a gives "0000001a".
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, hash >>= 4)
        out[static_cast<size_t>(i)] = kHexDigits[hash & 15];
    return out;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starts with one part and keeps empty ones, so an empty conforming type still counts as a
    // part.
    std::vector<std::string> parts(1);
    for (char c : text)
    {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

CFStringRef Make(const std::string& text)
{
    return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

} // namespace

CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef tagClass, CFStringRef tag, CFStringRef conformingToUTI)
{
    if (!tagClass || !tag)
        return nullptr;
    const std::string klass = Text(tagClass);
    const std::string name = Text(tag);
    const std::string conforming = conformingToUTI ? Text(conformingToUTI) : std::string();
    // Class "a", tag "b" and no conforming type give "dyn.t61-62--" and the eight check digits.
    return Make(kPrefix + Hex(klass) + "-" + Hex(name) + "-" + Hex(conforming) + "-" +
                Check(klass, name, conforming));
}

CFStringRef UTTypeCopyPreferredTagWithClass(CFStringRef typeIdentifier, CFStringRef tagClass)
{
    if (!typeIdentifier || !tagClass)
        return nullptr;
    const std::string identifier = Text(typeIdentifier);
    const size_t prefixLength = std::strlen(kPrefix);
    if (identifier.compare(0, prefixLength, kPrefix) != 0)
        return nullptr;
    const std::vector<std::string> parts = Split(identifier.substr(prefixLength), '-');
    std::string klass;
    std::string tag;
    std::string conforming;
    // The order matters: the count guards the indexing, and the three decoded parts must be filled
    // before Check reads them.
    if (parts.size() != 4 || !Unhex(parts[0], klass) || !Unhex(parts[1], tag) || !Unhex(parts[2], conforming) ||
        parts[3] != Check(klass, tag, conforming) || klass != Text(tagClass))
        return nullptr;
    return Make(tag);
}

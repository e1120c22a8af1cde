#include "core/serialization/xml_attribute_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Orrin::Serialization {

using External::tinyxml2::XML_ERROR_PARSING_ATTRIBUTE;
using External::tinyxml2::XML_SUCCESS;
using External::tinyxml2::XMLAttribute;
using External::tinyxml2::XMLDocument;
using External::tinyxml2::XMLElement;
using External::tinyxml2::XMLError;
using External::tinyxml2::XMLNode;
using External::tinyxml2::XMLUtil;

namespace {

// The two links of the attribute list are private members of the library's
// classes, reached through explicit instantiation (which may name them). Any
// other major version of the library must be checked against these links.
static_assert(TINYXML2_MAJOR_VERSION == 9, "attribute links checked against tinyxml2 9 only");

struct SRootAttribute
{
    using Type = XMLAttribute* XMLElement::*;
};
struct SNextAttribute
{
    using Type = XMLAttribute* XMLAttribute::*;
};
SRootAttribute::Type MemberOf(SRootAttribute);
SNextAttribute::Type MemberOf(SNextAttribute);

template <typename Tag, typename Tag::Type Member>
struct TMemberAccess
{
    friend typename Tag::Type MemberOf(Tag) { return Member; }
};
template struct TMemberAccess<SRootAttribute, &XMLElement::_rootAttribute>;
template struct TMemberAccess<SNextAttribute, &XMLAttribute::_next>;

// Elements with fewer attributes are left to the library: its walks cost less
// than splitting them.
constexpr size_t kWideElement = 64;
// Attributes the library parses into one element before they are moved on.
constexpr size_t kAttributesPerPiece = 32;

// A start tag whose attributes are parsed in pieces: its place among the start
// tags of the text, its name and where each attribute begins. The attributes
// end at `end`, where the tag's closing ">" or "/>" begins.
struct SWideElement
{
    size_t ordinal = 0;
    std::string_view name;
    std::vector<size_t> attributes;
    size_t end = 0;
};

// Finds the start tags of `text` as the library's parser reads them, with the
// same rules for names, white space and quoted values. False when the text
// holds anything else the parser would refuse or read otherwise: the library
// then parses the text as it is and reports it.
class CTagScanner
{
public:
    CTagScanner(const char* text, size_t length) : m_text(text), m_end(length) {}

    bool Scan(std::vector<SWideElement>& wide, size_t& elements)
    {
        elements = 0;
        while (m_at < m_end)
        {
            const void* open = std::memchr(m_text + m_at, '<', m_end - m_at);
            if (!open)
                return true;
            m_at = static_cast<size_t>(static_cast<const char*>(open) - m_text);
            if (StartsWith("<?"))
            {
                if (!SkipPast("?>", 2))
                    return false;
            }
            else if (StartsWith("<!--"))
            {
                if (!SkipPast("-->", 4))
                    return false;
            }
            else if (StartsWith("<![CDATA["))
            {
                if (!SkipPast("]]>", 9))
                    return false;
            }
            else if (StartsWith("<!"))
            {
                if (!SkipPast(">", 2))
                    return false;
            }
            else
            {
                ++m_at;
                SkipWhiteSpace();
                const bool closing = m_at < m_end && m_text[m_at] == '/';
                if (closing)
                    ++m_at;
                SWideElement tag;
                tag.ordinal = elements;
                if (!ScanTag(tag))
                    return false;
                if (closing)
                    continue;
                ++elements;
                if (tag.attributes.size() >= kWideElement)
                    wide.push_back(std::move(tag));
            }
        }
        return true;
    }

private:
    bool StartsWith(const char* prefix) const
    {
        const size_t length = std::strlen(prefix);
        return m_end - m_at >= length && std::memcmp(m_text + m_at, prefix, length) == 0;
    }

    bool SkipPast(const char* terminator, size_t from)
    {
        const std::string_view rest(m_text + m_at + from, m_end - m_at - from);
        const size_t found = rest.find(terminator);
        if (found == std::string_view::npos)
            return false;
        m_at += from + found + std::strlen(terminator);
        return true;
    }

    void SkipWhiteSpace()
    {
        while (m_at < m_end && XMLUtil::IsWhiteSpace(m_text[m_at]))
            ++m_at;
    }

    bool ScanName()
    {
        if (m_at >= m_end || !XMLUtil::IsNameStartChar(static_cast<unsigned char>(m_text[m_at])))
            return false;
        while (m_at < m_end && XMLUtil::IsNameChar(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        return true;
    }

    // From the tag's name to just past its ">" or "/>".
    bool ScanTag(SWideElement& tag)
    {
        const size_t nameBegin = m_at;
        if (!ScanName())
            return false;
        tag.name = std::string_view(m_text + nameBegin, m_at - nameBegin);
        for (;;)
        {
            SkipWhiteSpace();
            if (m_at >= m_end)
                return false;
            if (m_text[m_at] == '>' || (m_text[m_at] == '/' && m_at + 1 < m_end && m_text[m_at + 1] == '>'))
            {
                tag.end = m_at;
                m_at += m_text[m_at] == '>' ? 1 : 2;
                return true;
            }
            tag.attributes.push_back(m_at);
            if (!ScanName())
                return false;
            SkipWhiteSpace();
            if (m_at >= m_end || m_text[m_at] != '=')
                return false;
            ++m_at;
            SkipWhiteSpace();
            if (m_at >= m_end || (m_text[m_at] != '"' && m_text[m_at] != '\''))
                return false;
            const void* close = std::memchr(m_text + m_at + 1, m_text[m_at], m_end - m_at - 1);
            if (!close)
                return false;
            m_at = static_cast<size_t>(static_cast<const char*>(close) - m_text) + 1;
        }
    }

    const char* m_text;
    size_t m_end;
    size_t m_at = 0;
};

size_t HashOf(const char* name)
{
    return std::hash<std::string_view>{}(std::string_view(name));
}

XMLElement* NextInDocumentOrder(XMLElement* element)
{
    if (XMLElement* child = element->FirstChildElement())
        return child;
    for (XMLNode* node = element; node; node = node->Parent())
    {
        if (XMLElement* sibling = node->NextSiblingElement())
            return sibling;
    }
    return nullptr;
}

// The text with each wide start tag cut into pieces the library parses fast:
// <e a0 .. a31><e a32 .. a63/>..</e>. Only characters other than line breaks
// are added, so every node keeps its line number.
std::string SplitWideTags(const char* text, size_t length, const std::vector<SWideElement>& wide)
{
    std::string split;
    split.reserve(length + length / 8);
    size_t copied = 0;
    for (const SWideElement& tag : wide)
    {
        split.append(text + copied, tag.attributes[kAttributesPerPiece] - copied);
        split += '>';
        for (size_t first = kAttributesPerPiece; first < tag.attributes.size(); first += kAttributesPerPiece)
        {
            const size_t end = first + kAttributesPerPiece < tag.attributes.size()
                                   ? tag.attributes[first + kAttributesPerPiece]
                                   : tag.end;
            split += '<';
            split.append(tag.name);
            split += ' ';
            split.append(text + tag.attributes[first], end - tag.attributes[first]);
            split += "/>";
        }
        if (text[tag.end] == '>')
            copied = tag.end + 1;
        else
        {
            split += "</";
            split.append(tag.name);
            split += '>';
            copied = tag.end + 2;
        }
    }
    split.append(text + copied, length - copied);
    return split;
}

enum class EJoin { kJoined, kRepeated, kOtherwise };

// Moves the attributes of the pieces of each wide element back to it, in
// order, and deletes the pieces. kOtherwise when the document does not hold
// the elements and attributes the scan found; kRepeated when a name comes
// twice in one element.
EJoin JoinPieces(XMLDocument& document, const std::vector<SWideElement>& wide, size_t elements)
{
    XMLAttribute* XMLElement::*const rootOf = MemberOf(SRootAttribute{});
    XMLAttribute* XMLAttribute::*const nextOf = MemberOf(SNextAttribute{});
    size_t ordinal = 0;
    auto next = wide.begin();
    for (XMLElement* element = document.FirstChildElement(); element; element = NextInDocumentOrder(element))
    {
        if (next != wide.end() && next->ordinal == ordinal)
        {
            if (next->name != element->Name())
                return EJoin::kOtherwise;
            CXmlAttributeTable names;
            names.Reserve(next->attributes.size());
            size_t count = 0;
            XMLAttribute* last = nullptr;
            const auto take = [&](XMLAttribute* attribute) {
                for (; attribute; attribute = attribute->*nextOf)
                {
                    if (!names.Insert(attribute))
                        return false;
                    last = attribute;
                    ++count;
                }
                return true;
            };
            if (!take(element->*rootOf))
                return EJoin::kRepeated;
            const size_t pieces = (next->attributes.size() - 1) / kAttributesPerPiece;
            for (size_t i = 0; i < pieces; ++i)
            {
                XMLElement* piece = element->FirstChildElement();
                if (!piece || piece != element->FirstChild() || next->name != piece->Name() || !last)
                    return EJoin::kOtherwise;
                XMLAttribute* attributes = piece->*rootOf;
                piece->*rootOf = nullptr;
                last->*nextOf = attributes;
                element->DeleteChild(piece);
                if (!take(attributes))
                    return EJoin::kRepeated;
            }
            if (count != next->attributes.size())
                return EJoin::kOtherwise;
            ++next;
        }
        ++ordinal;
    }
    return ordinal == elements && next == wide.end() ? EJoin::kJoined : EJoin::kOtherwise;
}

} // namespace

void CXmlAttributeTable::Reserve(size_t count)
{
    size_t slots = 16;
    while (slots < 2 * count)
        slots *= 2;
    if (slots > m_slots.size())
        Rehash(slots);
}

void CXmlAttributeTable::Rehash(size_t slots)
{
    std::vector<SSlot> old(slots);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const SSlot& entry : old)
    {
        if (!entry.attribute)
            continue;
        size_t slot = entry.hash & mask;
        while (m_slots[slot].attribute)
            slot = (slot + 1) & mask;
        m_slots[slot] = entry;
    }
    if (!old.empty())
        m_outgrown.push_back(std::move(old));
}

size_t CXmlAttributeTable::SlotOf(const char* name, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    while (m_slots[slot].attribute &&
           (m_slots[slot].hash != hash || std::strcmp(m_slots[slot].attribute->Name(), name) != 0))
        slot = (slot + 1) & mask;
    return slot;
}

const XMLAttribute* CXmlAttributeTable::Find(const char* name) const
{
    return m_slots.empty() ? nullptr : m_slots[SlotOf(name, HashOf(name))].attribute;
}

bool CXmlAttributeTable::Insert(const XMLAttribute* attribute)
{
    if (2 * (m_count + 1) > m_slots.size())
        Rehash(std::max<size_t>(16, 2 * m_slots.size()));
    const size_t hash = HashOf(attribute->Name());
    const size_t slot = SlotOf(attribute->Name(), hash);
    if (m_slots[slot].attribute)
        return false;
    m_slots[slot] = {hash, attribute};
    ++m_count;
    return true;
}

void CXmlAttributeTable::Erase(const char* name)
{
    if (m_slots.empty())
        return;
    const size_t mask = m_slots.size() - 1;
    size_t hole = SlotOf(name, HashOf(name));
    if (!m_slots[hole].attribute)
        return;
    m_slots[hole] = {};
    --m_count;
    // Entries after the hole that would no longer be found move back into it.
    for (size_t slot = (hole + 1) & mask; m_slots[slot].attribute; slot = (slot + 1) & mask)
    {
        const size_t home = m_slots[slot].hash & mask;
        const bool reachable = hole <= slot ? (home <= hole || home > slot) : (home <= hole && home > slot);
        if (reachable)
        {
            m_slots[hole] = m_slots[slot];
            m_slots[slot] = {};
            hole = slot;
        }
    }
}

XMLAttribute* AppendXmlAttribute(XMLElement& element, XMLAttribute* last, const char* name, const char* value)
{
    // The library adds to the list it sees emptied, walking nothing; the list
    // is then restored with the new attribute at its end.
    XMLAttribute*& root = element.*MemberOf(SRootAttribute{});
    XMLAttribute* const first = root;
    root = nullptr;
    element.SetAttribute(name, value);
    XMLAttribute* const added = root;
    if (last)
    {
        root = first;
        last->*MemberOf(SNextAttribute{}) = added;
    }
    return added;
}

XMLError ParseXmlDocument(XMLDocument& document, const char* text, size_t length)
{
    if (!text)
        return document.Parse(text, length);
    if (length == static_cast<size_t>(-1))
        length = std::strlen(text);
    // The parser stops at a NUL, whatever the length.
    if (const void* nul = std::memchr(text, '\0', length))
        length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    std::vector<SWideElement> wide;
    size_t elements = 0;
    if (CTagScanner(text, length).Scan(wide, elements) && !wide.empty())
    {
        const std::string split = SplitWideTags(text, length, wide);
        if (document.Parse(split.data(), split.size()) == XML_SUCCESS)
        {
            switch (JoinPieces(document, wide, elements))
            {
            case EJoin::kJoined:
                return XML_SUCCESS;
            case EJoin::kRepeated:
                // The library refuses the same.
                document.Clear();
                return XML_ERROR_PARSING_ATTRIBUTE;
            case EJoin::kOtherwise:
                break;
            }
        }
        // A text the scan did not read as the library does (or one nested too
        // deep for the pieces) is the library's to parse and report.
        document.Clear();
    }
    return document.Parse(text, length);
}

} // namespace Orrin::Serialization

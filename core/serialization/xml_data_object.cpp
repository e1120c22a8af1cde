#include "core/serialization/xml_data_object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <functional>
#include <string_view>
#include <unordered_map>

#include <stdlib.h>
#include <unistd.h>

#include "core/text/base64.h"
#include "core/text/xml_text.h"
#include "core/serialization/value_text.h"

namespace Orrin::Serialization {

using External::tinyxml2::XMLAttribute;
using External::tinyxml2::XMLDocument;
using External::tinyxml2::XMLElement;
using External::tinyxml2::XMLNode;
using External::tinyxml2::XMLPrinter;
using External::tinyxml2::XMLText;

namespace {

constexpr const char* kNameAttribute = "name";
// Lookups an element takes before its names are indexed: a small element is
// searched faster in place than indexed.
constexpr int32_t kIndexAfterLookups = 16;

// tinyxml2 adds an attribute only after comparing its name with every
// attribute the element holds, so an element of n values costs n² to write.
// The name index knows both that the name is new and which attribute is the
// last one, and links the new attribute after it. The two links are private
// members of the library's classes, reached through explicit instantiation
// (which may name them); any other version of the library must be checked.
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

// Adds the attribute `name` (absent from the element) after `last`, the
// element's last attribute (null when it has none).
const XMLAttribute* AppendAttribute(XMLElement& element, const XMLAttribute* last, const char* name,
                                    const char* text)
{
    if (!last)
    {
        element.SetAttribute(name, text);
        return element.FirstAttribute();
    }
    // The library inserts into the list it sees emptied, walking nothing;
    // the list is then restored with the new attribute at its end.
    XMLAttribute*& root = element.*MemberOf(SRootAttribute{});
    struct SRestore
    {
        XMLAttribute*& root;
        XMLAttribute* first;
        ~SRestore() { root = first; }
    } restore{root, root};
    root = nullptr;
    element.SetAttribute(name, text);
    XMLAttribute* added = root;
    const_cast<XMLAttribute*>(last)->*MemberOf(SNextAttribute{}) = added;
    return added;
}

} // namespace

// The element's value names: its attributes (mode 0) with the last of them,
// and the first child element holding each name.
class CXmlBaseDataObject::CNameIndex
{
    // Looked up by the caller's text without a copy.
    struct SHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    template <typename T>
    using TNames = std::unordered_map<std::string, T, SHash, std::equal_to<>>;

public:
    CNameIndex(const XMLElement& element, int32_t mode)
    {
        for (const XMLAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        {
            if (!attributes.emplace(attribute->Name(), attribute).second)
                repeated = true;
            lastAttribute = attribute;
        }
        for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        {
            const char* key = mode == kTypedElements ? child->Attribute(kNameAttribute) : child->Name();
            if (key && !children.emplace(key, const_cast<XMLElement*>(child)).second)
                repeated = true;
        }
    }

    TNames<const XMLAttribute*> attributes;
    const XMLAttribute* lastAttribute = nullptr;
    TNames<XMLElement*> children;
    // A loaded document held a name twice: removing the first would have to
    // find the next, so a removal drops the index instead.
    bool repeated = false;
};

CXmlBaseDataObject::CXmlBaseDataObject(XMLElement* element, int32_t mode,
                                       const Containers::IConstNamedAttributes* context, bool partialData)
    : m_element(element), m_mode(mode), m_context(context), m_partialData(partialData)
{
}

CXmlBaseDataObject::~CXmlBaseDataObject() = default;

CXmlBaseDataObject::CNameIndex* CXmlBaseDataObject::Index() const
{
    if (!m_index && m_element && ++m_lookups > kIndexAfterLookups)
        m_index = std::make_unique<CNameIndex>(*m_element, m_mode);
    return m_index.get();
}

void CXmlBaseDataObject::ResetIndex()
{
    m_index.reset();
    m_lookups = 0;
}

const XMLAttribute* CXmlBaseDataObject::FindAttribute(const char* name) const
{
    if (!m_element || !name)
        return nullptr;
    if (CNameIndex* index = Index())
    {
        const auto found = index->attributes.find(std::string_view(name));
        return found == index->attributes.end() ? nullptr : found->second;
    }
    return m_element->FindAttribute(name);
}

void CXmlBaseDataObject::SetAttributeText(const char* name, const char* text)
{
    // RemoveValue has just taken the name away.
    if (CNameIndex* index = Index())
    {
        index->lastAttribute = AppendAttribute(*m_element, index->lastAttribute, name, text);
        index->attributes.emplace(name, index->lastAttribute);
        return;
    }
    m_element->SetAttribute(name, text);
}

XMLElement* CXmlBaseDataObject::FindChild(const char* name) const
{
    if (!m_element || !name)
        return nullptr;
    if (CNameIndex* index = Index())
    {
        const auto found = index->children.find(std::string_view(name));
        return found == index->children.end() ? nullptr : found->second;
    }
    if (m_mode != kTypedElements)
        return m_element->FirstChildElement(name);
    for (XMLElement* child = m_element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const char* valueName = child->Attribute(kNameAttribute);
        if (valueName && std::strcmp(valueName, name) == 0)
            return child;
    }
    return nullptr;
}

bool CXmlBaseDataObject::HasValue(const char* name) const
{
    if (!m_element || !name)
        return false;
    if (m_mode == kAttributes && FindAttribute(name))
        return true;
    return FindChild(name) != nullptr;
}

const char* CXmlBaseDataObject::GetValueText(const char* name) const
{
    if (!m_element || !name)
        return nullptr;
    if (m_mode == kAttributes)
    {
        const XMLAttribute* attribute = FindAttribute(name);
        return attribute ? attribute->Value() : nullptr;
    }
    const XMLElement* child = FindChild(name);
    if (!child)
        return nullptr;
    const XMLNode* first = child->FirstChild();
    return first && first->ToText() ? first->Value() : nullptr;
}

bool CXmlBaseDataObject::ReadBool(const char* name, bool& value) const
{
    return ParseValueText(GetValueText(name), value);
}

bool CXmlBaseDataObject::ReadInt32(const char* name, int32_t& value) const
{
    return ParseValueText(GetValueText(name), value);
}

bool CXmlBaseDataObject::ReadInt64(const char* name, int64_t& value) const
{
    return ParseValueText(GetValueText(name), value);
}

bool CXmlBaseDataObject::ReadFloat(const char* name, float& value) const
{
    return ParseValueText(GetValueText(name), value);
}

bool CXmlBaseDataObject::ReadDouble(const char* name, double& value) const
{
    return ParseValueText(GetValueText(name), value);
}

bool CXmlBaseDataObject::ReadString(const char* name, char*& text) const
{
    if (!HasValue(name))
        return false;
    const char* source = GetValueText(name);
    if (!source)
        source = "";
    const size_t length = std::strlen(source);
    text = new char[length + 1];
    std::memcpy(text, source, length + 1);
    return true;
}

bool CXmlBaseDataObject::ReadData(const char* name, void*& data, int32_t& size) const
{
    if (!HasValue(name))
        return false;
    data = Core::Base64DecodeIntSize(GetValueText(name), size);
    return true;
}

bool CXmlBaseDataObject::ReadData(const char* name, void*& data, size_t& size) const
{
    if (!HasValue(name))
        return false;
    data = Core::Base64Decode(GetValueText(name), size);
    return true;
}

bool CXmlBaseDataObject::ReadDataInto(const char* name, void* buffer, size_t& size) const
{
    if (!HasValue(name))
        return false;
    const char* text = GetValueText(name);
    if (!text)
        return true;
    // Base64DecodeInto writes exactly this many bytes: 0 for a malformed length.
    const size_t needed = Core::Base64DecodedSize(text, std::strlen(text));
    if (!buffer)
    {
        size = needed;
        return true;
    }
    if (size < needed)
    {
        size = needed;
        return false;
    }
    size = Core::Base64DecodeInto(static_cast<unsigned char*>(buffer), text);
    return true;
}

bool CXmlBaseDataObject::ReadObject(const char* name, IDeSerialize& object) const
{
    XMLElement* child = FindChild(name);
    if (!child)
        return false;
    CXmlBaseDataObject nested(child, m_mode, m_context, m_partialData);
    return object.DeSerialize(nested);
}

bool CXmlBaseDataObject::CanWrite(const char* name) const
{
    // Modes 0 and 1 make the name an attribute or element name: a name the
    // markup cannot hold would save a document that no longer loads. Mode 2
    // keeps it in an attribute value, where any text goes.
    return m_element && m_element->GetDocument() && name && (m_mode == kTypedElements || Core::IsXMLName(name));
}

XMLElement* CXmlBaseDataObject::AppendValueElement(const char* name, const char* typeElement)
{
    XMLElement* child = m_element->GetDocument()->NewElement(m_mode == kTypedElements ? typeElement : name);
    m_element->InsertEndChild(child);
    if (m_mode == kTypedElements)
        child->SetAttribute(kNameAttribute, name);
    if (m_index)
        m_index->children.emplace(name, child);
    return child;
}

bool CXmlBaseDataObject::WriteScalar(const char* name, const char* typeElement, const char* text)
{
    if (!CanWrite(name))
        return false;
    RemoveValue(name);
    if (m_mode == kAttributes)
        SetAttributeText(name, text);
    else
    {
        // The text child is added even for an empty text: without it the value
        // would read as having no text at all (a null block instead of an empty
        // one, a failed scalar read instead of an unchanged one).
        XMLElement* child = AppendValueElement(name, typeElement);
        child->InsertEndChild(m_element->GetDocument()->NewText(text));
    }
    return true;
}

bool CXmlBaseDataObject::WriteBool(const char* name, const bool& value)
{
    return WriteScalar(name, "BOOL", FormatValueText(value));
}

bool CXmlBaseDataObject::WriteInt32(const char* name, const int32_t& value)
{
    return WriteScalar(name, "INTEGER", FormatValueText(value));
}

bool CXmlBaseDataObject::WriteInt64(const char* name, const int64_t& value)
{
    return WriteScalar(name, "INTEGER64", FormatValueText(value));
}

bool CXmlBaseDataObject::WriteFloat(const char* name, const float& value)
{
    return WriteScalar(name, "FLOAT", FormatValueText(value));
}

bool CXmlBaseDataObject::WriteDouble(const char* name, const double& value)
{
    return WriteScalar(name, "DOUBLE", FormatValueText(value));
}

bool CXmlBaseDataObject::WriteString(const char* name, const char* text)
{
    return WriteScalar(name, "STRING", text ? text : "");
}

bool CXmlBaseDataObject::WriteData(const char* name, const void* data, size_t size)
{
    if (!CanWrite(name))
        return false;
    const std::unique_ptr<char[]> text(Core::Base64EncodeURL(data, size));
    return WriteScalar(name, "DATA", text.get());
}

bool CXmlBaseDataObject::WriteObject(const char* name, const ISerialize& object)
{
    if (!CanWrite(name))
        return false;
    RemoveValue(name);
    XMLElement* child = AppendValueElement(name, "OBJECT");
    CXmlBaseDataObject nested(child, m_mode, m_context, m_partialData);
    return object.Serialize(nested);
}

bool CXmlBaseDataObject::RemoveValue(const char* name)
{
    if (!m_element)
        return false;
    if (!name)
        return true;
    if (m_mode == kAttributes)
    {
        if (const XMLAttribute* attribute = FindAttribute(name))
        {
            const bool wasLast = !attribute->Next();
            m_element->DeleteAttribute(name);
            if (CNameIndex* index = m_index.get(); index && index->repeated)
                ResetIndex();
            else if (index)
            {
                index->attributes.erase(index->attributes.find(std::string_view(name)));
                if (wasLast)
                {
                    index->lastAttribute = m_element->FirstAttribute();
                    while (index->lastAttribute && index->lastAttribute->Next())
                        index->lastAttribute = index->lastAttribute->Next();
                }
            }
        }
    }
    if (XMLElement* child = FindChild(name))
    {
        if (CNameIndex* index = m_index.get(); index && index->repeated)
            ResetIndex();
        else if (index)
            index->children.erase(index->children.find(std::string_view(name)));
        m_element->DeleteChild(child);
    }
    return true;
}

void CXmlBaseDataObject::Clear()
{
    if (!m_element)
        return;
    ResetIndex();
    if (m_mode == kAttributes)
        while (const XMLAttribute* attribute = m_element->FirstAttribute())
            m_element->DeleteAttribute(attribute->Name());
    m_element->DeleteChildren();
}

CXmlDataObject::CXmlDataObject(const char* rootName, int32_t mode) : CXmlBaseDataObject(nullptr, mode)
{
    m_document.InsertEndChild(m_document.NewDeclaration());
    m_element = m_document.NewElement(rootName ? rootName : "");
    m_document.InsertEndChild(m_element);
}

CXmlDataObject::CXmlDataObject(const CXmlDataObject& other)
    : CXmlDocHolder(), CXmlBaseDataObject(nullptr, other.GetMode(), other.GetContext(), other.IsPartialData())
{
    XMLPrinter printer(nullptr, true);
    other.m_document.Print(&printer);
    m_document.Parse(printer.CStr());
    TakeRoot();
}

void CXmlDataObject::TakeRoot()
{
    ResetIndex();
    m_element = m_document.FirstChildElement();
}

bool CXmlDataObject::SaveToString(char*& text) const
{
    XMLPrinter printer(nullptr, true);
    m_document.Print(&printer);
    const size_t length = std::strlen(printer.CStr());
    text = new char[length + 1];
    std::memcpy(text, printer.CStr(), length + 1);
    return true;
}

bool CXmlDataObject::LoadFromString(const char* text, size_t length)
{
    ResetIndex();
    m_document.Clear();
    m_element = nullptr;
    if (!text || m_document.Parse(text, length) != External::tinyxml2::XML_SUCCESS)
    {
        m_document.Clear();
        return false;
    }
    TakeRoot();
    return m_element != nullptr;
}

bool CXmlDataObject::LoadFromFile(const char* path)
{
    ResetIndex();
    m_document.Clear();
    m_element = nullptr;
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    const bool parsed = m_document.LoadFile(file) == External::tinyxml2::XML_SUCCESS;
    std::fclose(file);
    if (!parsed)
    {
        m_document.Clear();
        return false;
    }
    TakeRoot();
    return m_element != nullptr;
}

bool CXmlDataObject::SaveToFile(const char* path) const
{
    std::FILE* file = path ? std::fopen(path, "w") : nullptr;
    if (!file)
        return false;
    XMLPrinter printer(file, false);
    m_document.Print(&printer);
    const bool written = !std::ferror(file);
    return std::fclose(file) == 0 && written;
}

bool CXmlDataObject::SaveToFileReplacing(const char* path) const
{
    if (!path)
        return false;
    std::string temporary(path);
    temporary += ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    if (!SaveToFile(temporary.c_str()) || std::rename(temporary.c_str(), path) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

const char* CXmlDataObject::GetRootName() const
{
    return m_element ? m_element->Name() : nullptr;
}

} // namespace Orrin::Serialization

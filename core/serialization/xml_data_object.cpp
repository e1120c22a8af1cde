#include "core/serialization/xml_data_object.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/files/replacing_file.h"
#include "core/text/base64.h"
#include "core/text/xml_text.h"
#include "core/serialization/xml_attribute_list.h"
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

const XMLAttribute* LastAttribute(const XMLElement& element)
{
    const XMLAttribute* last = element.FirstAttribute();
    while (last && last->Next())
        last = last->Next();
    return last;
}

// The library stops at an end tag that closes nothing and reports success
// with the rest unread, so an element after the text, on a line of its own
// past the text's last, shows whether the parse reached its end. It is known
// by where it stands, not by its name, which a document may hold too.
constexpr char kEndMarkName[] = "orrin.end-of-text";
constexpr char kEndMark[] = "\n<orrin.end-of-text/>";

bool IsWhiteSpace(const char* text)
{
    for (; text && *text; ++text)
        if (!External::tinyxml2::XMLUtil::IsWhiteSpace(*text))
            return false;
    return true;
}

// Parses the whole text, or fails with the reason in `error`: a document that
// loaded in part would be saved back shorter. After the root element only
// comments, processing instructions and white space may follow.
bool ParseWhole(XMLDocument& document, const char* text, size_t length, std::string& error)
{
    if (length == static_cast<size_t>(-1))
        length = std::strlen(text);
    // A C string's terminator counted in the length is no text of its own.
    if (length > 0 && text[length - 1] == '\0')
        --length;
    // The parser stops at a NUL, whatever the length.
    if (const void* nul = std::memchr(text, '\0', length))
    {
        error = "a NUL byte at offset " + std::to_string(static_cast<const char*>(nul) - text) +
                ": the text after it would be lost";
        return false;
    }
    // The line the mark stands on, as the parser counts lines.
    int markLine = 2;
    for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, '\n', text + length - at))); ++at)
        ++markLine;
    std::string whole;
    whole.reserve(length + sizeof kEndMark);
    whole.append(text, length).append(kEndMark);
    if (ParseXmlDocument(document, whole.data(), whole.size()) != External::tinyxml2::XML_SUCCESS)
    {
        error = document.ErrorStr() ? document.ErrorStr() : "the text is not XML";
        return false;
    }
    XMLNode* last = document.LastChild();
    XMLElement* mark = last ? last->ToElement() : nullptr;
    if (!mark || mark->GetLineNum() != markLine || std::strcmp(mark->Name(), kEndMarkName) != 0)
    {
        // A declaration left open at the end runs on to the mark's own '>'.
        if (last && !last->ToElement() && last->Value() && std::strstr(last->Value(), kEndMarkName))
            error = "line " + std::to_string(last->GetLineNum()) + ": a declaration is not closed by the end of the text";
        else
            error = "an end tag closes no element: the text after it would be lost";
        return false;
    }
    document.DeleteNode(mark);
    const XMLElement* root = document.FirstChildElement();
    for (const XMLNode* node = root ? root->NextSibling() : nullptr; node; node = node->NextSibling())
        if (!node->ToComment() && !node->ToDeclaration() && !(node->ToText() && IsWhiteSpace(node->Value())))
        {
            error = "line " + std::to_string(node->GetLineNum()) + ": content after the root element";
            return false;
        }
    return true;
}

} // namespace

// The element's attributes by name, and the last of them. It holds pointers
// into the element, valid while the element changes only through its object.
class CXmlBaseDataObject::CAttributeIndex
{
public:
    explicit CAttributeIndex(const XMLElement& element)
    {
        size_t count = 0;
        for (const XMLAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
            ++count;
        byName.Reserve(count);
        for (const XMLAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        {
            // A parsed or set element never holds a name twice.
            byName.Insert(attribute);
            last = attribute;
        }
    }

    CXmlAttributeTable byName;
    const XMLAttribute* last = nullptr;
};

CXmlBaseDataObject::CXmlBaseDataObject(XMLElement* element, int32_t mode,
                                       const Containers::IConstNamedAttributes* context, bool partialData)
    : m_element(element), m_mode(mode), m_context(context), m_partialData(partialData)
{
}

CXmlBaseDataObject::~CXmlBaseDataObject() = default;

XMLElement* CXmlBaseDataObject::GetElement() const
{
    // Whoever holds the element may change it behind this object's back.
    m_mayIndex = false;
    m_index.reset();
    return m_element;
}

CXmlBaseDataObject::CAttributeIndex* CXmlBaseDataObject::Index() const
{
    if (!m_index && m_mayIndex && m_mode == kAttributes && m_element && ++m_lookups > kIndexAfterLookups)
        m_index = std::make_unique<CAttributeIndex>(*m_element);
    return m_index.get();
}

const XMLAttribute* CXmlBaseDataObject::FindAttribute(const char* name) const
{
    if (!m_element || !name)
        return nullptr;
    if (const CAttributeIndex* index = Index())
        return index->byName.Find(name);
    return m_element->FindAttribute(name);
}

XMLElement* CXmlBaseDataObject::FindChild(const char* name) const
{
    if (!m_element || !name)
        return nullptr;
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
    return !text || DecodeDataText(text, buffer, size);
}

bool CXmlBaseDataObject::ReadObject(const char* name, IDeSerialize& object) const
{
    XMLElement* child = FindChild(name);
    if (!child)
        return false;
    CXmlBaseDataObject nested(child, m_mode, m_context, m_partialData);
    nested.m_mayIndex = true;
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
    return child;
}

bool CXmlBaseDataObject::WriteScalar(const char* name, const char* typeElement, const char* text)
{
    if (!CanWrite(name))
        return false;
    RemoveValue(name);
    if (m_mode == kAttributes)
    {
        if (CAttributeIndex* index = Index())
        {
            index->last = AppendXmlAttribute(*m_element, const_cast<XMLAttribute*>(index->last), name, text);
            index->byName.Insert(index->last);
        }
        else
            m_element->SetAttribute(name, text);
    }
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
    nested.m_mayIndex = true;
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
        if (CAttributeIndex* index = Index())
        {
            if (const XMLAttribute* attribute = index->byName.Find(name))
            {
                const bool wasLast = attribute == index->last;
                // The table holds the attribute's own name: out before it goes.
                index->byName.Erase(name);
                m_element->DeleteAttribute(name);
                if (wasLast)
                    index->last = LastAttribute(*m_element);
            }
        }
        else
            m_element->DeleteAttribute(name);
    }
    if (XMLElement* child = FindChild(name))
        m_element->DeleteChild(child);
    return true;
}

void CXmlBaseDataObject::Clear()
{
    if (!m_element)
        return;
    m_index.reset();
    m_lookups = 0;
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
    ParseXmlDocument(m_document, printer.CStr(), static_cast<size_t>(-1));
    TakeRoot();
}

void CXmlDataObject::TakeRoot()
{
    m_element = m_document.FirstChildElement();
    if (m_element)
        m_loadError.clear();
    else
        m_loadError = "no root element";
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
    m_document.Clear();
    m_element = nullptr;
    m_loadError = "no text";
    if (!text || !ParseWhole(m_document, text, length, m_loadError))
    {
        m_document.Clear();
        return false;
    }
    TakeRoot();
    return m_element != nullptr;
}

bool CXmlDataObject::LoadFromFile(const char* path)
{
    m_document.Clear();
    m_element = nullptr;
    // Read under the lock saves take, once a save written in place and cut
    // short is finished: the text is one whole save, never part of one.
    const int descriptor = System::CReplacingFile::OpenForReading(path);
    std::FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "rb") : nullptr;
    if (!file)
    {
        if (errno == EWOULDBLOCK)
            m_loadError = std::string(path ? path : "") + " is locked by another program";
        else if (errno == EINVAL && descriptor < 0)
            m_loadError = std::string(path ? path : "") + " is not a regular file";
        else
            m_loadError = std::strerror(errno);
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
    std::string text;
    char block[16384];
    size_t read = 0;
    while ((read = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, read);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    m_loadError = "the file does not read";
    if (failed || !ParseWhole(m_document, text.data(), text.size(), m_loadError))
    {
        m_document.Clear();
        return false;
    }
    TakeRoot();
    return m_element != nullptr;
}

bool CXmlDataObject::SaveToFile(const char* path) const
{
    int error = 0;
    {
        System::CReplacingFile file(path);
        if (file.GetFile())
        {
            XMLPrinter printer(file.GetFile(), false);
            m_document.Print(&printer);
            if (file.Commit())
                return true;
        }
        error = file.GetError();
    }
    // Set once the file is gone: its clean-up may change errno.
    errno = error;
    return false;
}

const char* CXmlDataObject::GetRootName() const
{
    return m_element ? m_element->Name() : nullptr;
}

} // namespace Orrin::Serialization

// SimpleIni is used header-only, without its wide-character conversions: the
// documents hold 8-bit (UTF-8) text as it is.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "core/serialization/ini_data_object.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/text/base64.h"
#include "core/serialization/value_text.h"
#include "core/text/xml_text.h"

namespace Orrin::Serialization {

// Case-insensitive names (ASCII), one value per key.
class CIniDocument : public CSimpleIniTempl<char, SI_NoCase<char>, SI_ConvertA<char>>
{
};

namespace {

// Works without the locale; bytes outside A to Z, such as those of UTF-8 sequences, come back
// unchanged.
char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Section names compare as the document compares them: ASCII case ignored.
bool StartsWithNoCase(const char* text, const char* prefix, size_t length)
{
    // The test for the terminator ends the loop when the text is shorter than the prefix, so
    // nothing is read past its end. A length of 0 matches every text.
    for (size_t i = 0; i < length; ++i)
        if (!text[i] || ToLowerAscii(text[i]) != ToLowerAscii(prefix[i]))
            return false;
    return true;
}

// A null or empty text fails before the parser runs, so the value keeps what the caller put in it.
template <typename T>
bool ReadScalar(const char* text, T& value)
{
    // A key without a value reads as nothing.
    return text && *text && ParseValueText(text, value);
}

// The INI line format trims blanks around a value; leading and trailing ones
// are written as character references so that they come back. Reading needs no
// change: unescaping turns the references into blanks, and files without them
// read as before.
std::string KeepEdgeBlanks(const char* escaped)
{
    const size_t length = std::strlen(escaped);
    size_t begin = 0;
    while (begin < length && escaped[begin] == ' ')
        ++begin;
    size_t end = length;
    // Stopping at begin keeps a text of blanks only from being counted twice: for two blanks begin
    // and end are both 2, the middle is empty and two references result, not four. " a b" becomes
    // "&#x20;a b", the inner blank staying as it is.
    while (end > begin && escaped[end - 1] == ' ')
        --end;
    std::string kept;
    for (size_t i = 0; i < begin; ++i)
        kept += "&#x20;";
    kept.append(escaped + begin, end - begin);
    for (size_t i = end; i < length; ++i)
        kept += "&#x20;";
    return kept;
}

} // namespace

// Parent "a" and name "b" give the section "a/b"; an empty parent gives just "b". The parent
// section is kept as well because Clear looks there for a key of this object's name.
CIniBaseDataObject::CIniBaseDataObject(CIniDocument* document, const char* parentSection, const char* name)
    : m_name(name), m_parentSection(parentSection), m_document(document)
{
    if (m_parentSection.IsEmpty())
        m_section = m_name;
    else
    {
        m_section = m_parentSection;
        m_section.Append("/");
        m_section.Append(m_name);
    }
}

// Must build the same name as the constructor does, since HasValue, RemoveValue and
// CreateNestedSection look for the section that a nested object reads and writes.
Core::CCharString CIniBaseDataObject::NestedSection(const char* name) const
{
    Core::CCharString section(m_section);
    if (!section.IsEmpty())
        section.Append("/");
    section.Append(name);
    return section;
}

// The text belongs to the document, so use or copy it before the document is changed.
const char* CIniBaseDataObject::GetKeyText(const char* name) const
{
    if (!name || !m_document)
        return nullptr;
    return m_document->GetValue(m_section.GetString(), name);
}

bool CIniBaseDataObject::SetKeyText(const char* name, const char* text)
{
    if (!name || !m_document)
        return false;
    // Without a key of this name, this drops the nested section instead, so an object stored
    // earlier under the name gives way to the plain value.
    RemoveValue(name);
    // The library's errors are negative; updated and inserted are not.
    return m_document->SetValue(m_section.GetString(), name, text) >= 0;
}

void CIniBaseDataObject::CreateNestedSection(const char* name)
{
    if (m_document->GetValue(m_section.GetString(), name))
        m_document->Delete(m_section.GetString(), name);
    // A null key and value add the section alone. HasValue then finds the object even when it
    // writes no values.
    m_document->SetValue(NestedSection(name).GetString(), nullptr, nullptr);
}

bool CIniBaseDataObject::HasValue(const char* name) const
{
    if (!name || !m_document)
        return false;
    return m_document->SectionExists(NestedSection(name).GetString()) || GetKeyText(name) != nullptr;
}

bool CIniBaseDataObject::ReadBool(const char* name, bool& value) const
{
    return ReadScalar(GetKeyText(name), value);
}

bool CIniBaseDataObject::ReadInt32(const char* name, int32_t& value) const
{
    return ReadScalar(GetKeyText(name), value);
}

bool CIniBaseDataObject::ReadInt64(const char* name, int64_t& value) const
{
    return ReadScalar(GetKeyText(name), value);
}

bool CIniBaseDataObject::ReadFloat(const char* name, float& value) const
{
    return ReadScalar(GetKeyText(name), value);
}

bool CIniBaseDataObject::ReadDouble(const char* name, double& value) const
{
    return ReadScalar(GetKeyText(name), value);
}

// On success the caller owns the text and frees it with delete[], as the data reads below do
// through unique_ptr.
bool CIniBaseDataObject::ReadString(const char* name, char*& text) const
{
    text = nullptr;
    const char* stored = GetKeyText(name);
    if (!stored)
        return false;
    text = Core::UnescapeXMLText(stored);
    // Nothing to unescape (an empty value) is still a text.
    if (!text)
        text = new char[1]{};
    return true;
}

bool CIniBaseDataObject::ReadData(const char* name, void*& data, int32_t& size) const
{
    char* text = nullptr;
    if (!ReadString(name, text))
        return false;
    const std::unique_ptr<char[]> owned(text);
    int decodedSize = 0;
    data = Core::Base64DecodeIntSize(text, decodedSize);
    size = decodedSize;
    return true;
}

bool CIniBaseDataObject::ReadData(const char* name, void*& data, size_t& size) const
{
    char* text = nullptr;
    if (!ReadString(name, text))
        return false;
    const std::unique_ptr<char[]> owned(text);
    data = Core::Base64Decode(text, size);
    return true;
}

bool CIniBaseDataObject::ReadDataInto(const char* name, void* buffer, size_t& size) const
{
    char* text = nullptr;
    if (!ReadString(name, text) || !text)
        return false;
    const std::unique_ptr<char[]> owned(text);
    // Unlike in ReadData, the outcome of the decoding is the result here, so the read can fail
    // although the key exists.
    return DecodeDataText(text, buffer, size);
}

bool CIniBaseDataObject::ReadObject(const char* name, IDeSerialize& object) const
{
    // This also turns away a null name before it is used to build the nested object.
    if (!HasValue(name))
        return false;
    // A key of that name reads as an empty object; reading never changes the
    // document.
    CIniBaseDataObject nested(m_document, m_section.GetString(), name);
    return object.DeSerialize(nested);
}

bool CIniBaseDataObject::WriteBool(const char* name, const bool& value)
{
    return SetKeyText(name, FormatValueText(value));
}

bool CIniBaseDataObject::WriteInt32(const char* name, const int32_t& value)
{
    return SetKeyText(name, FormatValueText(value));
}

bool CIniBaseDataObject::WriteInt64(const char* name, const int64_t& value)
{
    return SetKeyText(name, FormatValueText(value));
}

bool CIniBaseDataObject::WriteFloat(const char* name, const float& value)
{
    return SetKeyText(name, FormatValueText(value));
}

bool CIniBaseDataObject::WriteDouble(const char* name, const double& value)
{
    return SetKeyText(name, FormatValueText(value));
}

bool CIniBaseDataObject::WriteString(const char* name, const char* text)
{
    // Escaping has to come before KeepEdgeBlanks: the other way round, the "&" of the added
    // references would itself be escaped and the blanks would come back as literal text. A null
    // result is stored as an empty value, which ReadString returns as "".
    const std::unique_ptr<char[]> escaped(Core::EscapeXMLText(text));
    return SetKeyText(name, KeepEdgeBlanks(escaped ? escaped.get() : "").c_str());
}

bool CIniBaseDataObject::WriteData(const char* name, const void* data, size_t size)
{
    const std::unique_ptr<char[]> encoded(Core::Base64EncodeURL(data, size));
    return SetKeyText(name, encoded ? encoded.get() : "");
}

bool CIniBaseDataObject::WriteObject(const char* name, const ISerialize& object)
{
    if (!name || !m_document)
        return false;
    // Removing first keeps values of an earlier object from mixing with the new ones; the section
    // is then made again, empty, before the object writes into it. It remains even if Serialize
    // fails.
    RemoveValue(name);
    CreateNestedSection(name);
    CIniBaseDataObject nested(m_document, m_section.GetString(), name);
    return object.Serialize(nested);
}

bool CIniBaseDataObject::RemoveValue(const char* name)
{
    if (!name || !m_document)
        return true;
    // The key takes precedence. In section "a", the name "n" means key n of [a] or, failing that,
    // section [a/n]; [a/n/x] is not touched.
    if (GetKeyText(name))
        m_document->Delete(m_section.GetString(), name);
    else
        m_document->Delete(NestedSection(name).GetString(), nullptr);
    return true;
}

void CIniBaseDataObject::Clear()
{
    if (!m_document)
        return;
    if (!m_name.IsEmpty() && m_document->GetValue(m_parentSection.GetString(), m_name.GetString()))
    {
        m_document->Delete(m_parentSection.GetString(), m_name.GetString());
        return;
    }
    // The root needs its own case: with a length of 0 the scan below would look for "/" as the
    // first character and miss a section such as "limits".
    if (m_section.IsEmpty())
    {
        m_document->Reset();
        return;
    }

    // The names are copied first: deleting a section frees the library's text.
    CIniDocument::TNamesDepend sections;
    m_document->GetAllSections(sections);
    const size_t length = static_cast<size_t>(m_section.GetLength());
    std::vector<std::string> doomed;
    for (const auto& section : sections)
    {
        const char* sectionName = section.pItem;
        // For the section "a", "A" matches as itself and "a/b" as below it, while "ab" stays
        // because neither the end nor "/" follows the prefix. The prefix test comes first so that
        // the index stays within the name.
        const bool self = StartsWithNoCase(sectionName, m_section.GetString(), length) && !sectionName[length];
        const bool below = StartsWithNoCase(sectionName, m_section.GetString(), length) && sectionName[length] == '/';
        if (self || below)
            doomed.emplace_back(sectionName);
    }
    for (const std::string& section : doomed)
        m_document->Delete(section.c_str(), nullptr);
}

CIniDocumentHolder::CIniDocumentHolder() : m_iniDocument(std::make_unique<CIniDocument>()) {}

// Defined here, where CIniDocument is complete, because unique_ptr needs the full type to delete
// it.
CIniDocumentHolder::~CIniDocumentHolder() = default;

CIniDataObject::CIniDataObject(const char* rootName)
    : CIniDocumentHolder(), CIniBaseDataObject(m_iniDocument.get(), "", rootName ? rootName : "")
{
    // Enters the root section at once, which the base constructor does not do.
    m_document->SetValue(m_section.GetString(), nullptr, nullptr);
}

bool CIniDataObject::LoadFile(const char* path)
{
    // Loading adds to what the document already holds, so the old values go first. They are gone
    // even when the file then cannot be opened or parsed.
    Clear();
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    const SI_Error result = m_document->LoadFile(file);
    std::fclose(file);
    return result >= 0;
}

bool CIniDataObject::LoadFromString(const char* text, size_t length)
{
    Clear();
    if (!text)
        return false;
    return m_document->LoadData(text, length) >= 0;
}

bool CIniDataObject::SaveToString(char*& text) const
{
    std::string saved;
    if (m_document->Save(saved) < 0)
        return false;
    // The extra byte takes the terminator. The caller owns the array; if saving fails, the pointer
    // is left as it was.
    text = new char[saved.size() + 1];
    std::memcpy(text, saved.c_str(), saved.size() + 1);
    return true;
}

} // namespace Orrin::Serialization

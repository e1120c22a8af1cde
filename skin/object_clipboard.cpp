/*
 * Turns serializable objects into XML text stored under a structured clipboard format name, and
 * finds and reads them back by that name. Both copy calls meet in Copy, which builds the name and
 * the document. The queries and pastes walk the clipboard's formats, test each name through
 * ParseFormatName, and load a document only when its content is needed. Typed and untyped copies
 * differ in one entry: "DataType", which lets a typed paste create the right class.
 */
#include "skin/object_clipboard.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/xml_data_object.h"

namespace Orrin::Serialization {
namespace {

constexpr const char* kRootName = "ClipboardData";
constexpr const char* kFormatSeparator = "]-";

using CFormats = std::unique_ptr<Containers::IConstValueIterator<const char*>>;

bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

} // namespace

// The first "]-" after the prefix ends the category, so a category must not contain that pair
// itself. For "_QuenloAudio_-[Bank]-X" and category "Bank" the measured length is 4 and the result
// points at "X"; category "Ban" fails on length 3.
const char* CObjectClipboard::ParseFormatName(const char* format, const char* category)
{
    const size_t prefixLength = std::strlen(kFormatPrefix);
    if (!format || std::strncmp(format, kFormatPrefix, prefixLength) != 0)
        return nullptr;
    const char* categoryStart = format + prefixLength;
    const char* separator = std::strstr(categoryStart, kFormatSeparator);
    if (!separator)
        return nullptr;
    // An empty category is not the same as null: it matches only names with nothing between the
    // brackets.
    if (category)
    {
        const size_t length = static_cast<size_t>(separator - categoryStart);
        if (std::strlen(category) != length || std::strncmp(categoryStart, category, length) != 0)
            return nullptr;
    }
    return separator + std::strlen(kFormatSeparator);
}

bool CObjectClipboard::Clear() { return m_clipboard && m_clipboard->Clear(); }

// Without a document type no "DataType" is written, so PasteTypedObject cannot rebuild such a
// copy; PasteObject can.
bool CObjectClipboard::CopyObject(const ISerialize& object, const char* dataType, const char* category)
{
    return Copy(object, nullptr, dataType, category);
}

bool CObjectClipboard::CopyTypedObject(const ITypeSerializable& object, const char* dataType, const char* category)
{
    return Copy(object, object.GetTypeGUID(), dataType, category);
}

bool CObjectClipboard::Copy(const ISerialize& object, const char* documentType, const char* dataType,
                            const char* category)
{
    if (!m_clipboard)
        return false;
    // The name's type and the document's type may differ: a caller may file an object under an
    // interface GUID while "DataType" still names its class.
    const char* formatType = dataType ? dataType : (documentType ? documentType : "");
    const std::string format = std::string(kFormatPrefix) + (category ? category : "") + kFormatSeparator + formatType;

    CXmlDataObject document(kRootName, CXmlBaseDataObject::kAttributes);
    document.SetContext(m_context);
    if (documentType && !document.WriteString("DataType", documentType))
        return false;
    if (!document.WriteObject("Data", object))
        return false;
    // The clipboard is touched last, so a failure up to here leaves its content as it was.
    char* text = nullptr;
    if (!document.SaveToString(text) || !text)
        return false;
    const std::unique_ptr<char[]> owned(text);
    // The terminating NUL is counted in. The limit is checked before the cast, as SetData takes a
    // 32-bit size.
    const size_t length = std::strlen(text) + 1;
    if (length > static_cast<size_t>(INT32_MAX))
        return false;
    return m_clipboard->SetData(text, static_cast<int32_t>(length), format.c_str());
}

bool CObjectClipboard::MatchesFormat(const char* format, const char* dataType, const char* category) const
{
    const char* type = ParseFormatName(format, category);
    if (!type)
        return false;
    // The plain comparison comes first, so types that are no registered class, the empty one
    // included, can still match.
    return !dataType || Equal(type, dataType) || Runtime::IsObjectRegistered(type, dataType);
}

bool CObjectClipboard::HasObject(const char* dataType, const char* category) const
{
    const CFormats formats(m_clipboard ? m_clipboard->CreateFormatsIterator() : nullptr);
    if (!formats)
        return false;
    for (formats->First(); !formats->IsEnd(); formats->Next())
        if (MatchesFormat(formats->GetValue(), dataType, category))
            return true;
    return false;
}

// Callers pass a format taken from the clipboard's own iterator, which guarantees m_clipboard is
// not null here.
bool CObjectClipboard::LoadDocument(const char* format, CXmlDataObject& document) const
{
    const std::unique_ptr<Core::IConstBuffer> data(m_clipboard->GetData(format));
    if (!data || !data->GetData())
        return false;
    // The bytes may come from any program: the text ends at the first NUL or
    // at the buffer's end, whichever comes first.
    const char* text = static_cast<const char*>(data->GetData());
    const void* nul = std::memchr(text, 0, data->GetSize());
    // Ten bytes with a NUL at index 7 give length 7; ten without one give 10.
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : data->GetSize();
    document.SetContext(m_context);
    return document.LoadFromString(text, length);
}

bool CObjectClipboard::HasTypedObject(const char* interfaceGUID, const char* category) const
{
    const CFormats formats(interfaceGUID && m_clipboard ? m_clipboard->CreateFormatsIterator() : nullptr);
    if (!formats)
        return false;
    for (formats->First(); !formats->IsEnd(); formats->Next())
    {
        const char* type = ParseFormatName(formats->GetValue(), category);
        if (!type)
            continue;
        // The name already gives a class registered for the interface, so the document need not be
        // loaded.
        if (Runtime::IsObjectRegistered(type, interfaceGUID))
            return true;
        if (!Equal(type, interfaceGUID))
            continue;
        // Stored under the interface: the document names the class.
        CXmlDataObject document(kRootName, CXmlBaseDataObject::kAttributes);
        // The first format filed under the interface decides: a failure here ends the search
        // instead of trying later formats.
        if (!LoadDocument(formats->GetValue(), document))
            return false;
        char* dataType = nullptr;
        if (!document.ReadString("DataType", dataType))
            return false;
        const std::unique_ptr<char[]> owned(dataType);
        return dataType && Runtime::IsObjectRegistered(dataType, interfaceGUID);
    }
    return false;
}

bool CObjectClipboard::PasteObject(IDeSerialize& object, const char* dataType, const char* category) const
{
    const CFormats formats(m_clipboard ? m_clipboard->CreateFormatsIterator() : nullptr);
    if (!formats)
        return false;
    for (formats->First(); !formats->IsEnd(); formats->Next())
    {
        if (!MatchesFormat(formats->GetValue(), dataType, category))
            continue;
        CXmlDataObject document(kRootName, CXmlBaseDataObject::kAttributes);
        // The document lives only for this call, so the object must take all it needs while
        // ReadObject runs.
        return LoadDocument(formats->GetValue(), document) && document.ReadObject("Data", object);
    }
    return false;
}

void* CObjectClipboard::PasteTypedObject(const char* interfaceGUID, const char* category) const
{
    const CFormats formats(interfaceGUID && m_clipboard ? m_clipboard->CreateFormatsIterator() : nullptr);
    if (!formats)
        return nullptr;
    for (formats->First(); !formats->IsEnd(); formats->Next())
    {
        const char* type = ParseFormatName(formats->GetValue(), category);
        // Accepts a name holding the interface itself or a class registered for it. Either way the
        // class created comes from the document's "DataType", not from the name.
        if (!type || (!Equal(type, interfaceGUID) && !Runtime::IsObjectRegistered(type, interfaceGUID)))
            continue;
        CXmlDataObject document(kRootName, CXmlBaseDataObject::kAttributes);
        if (!LoadDocument(formats->GetValue(), document))
            return nullptr;
        char* dataType = nullptr;
        if (!document.ReadString("DataType", dataType) || !dataType)
            return nullptr;
        const std::unique_ptr<char[]> owned(dataType);
        return Runtime::CreateObject(dataType, interfaceGUID);
    }
    return nullptr;
}

} // namespace Orrin::Serialization

// Data objects over XML elements (tinyxml2): the main persistent format of
// plug-in state, presets, settings, project documents, skin state, clipboard
// contents and exports.
//
// Layout modes (every document the system creates uses mode 0):
//   mode 0: scalars, texts and binary data are attributes of the object's
//           element; nested objects are child elements named after the value;
//   mode 1: every value is a child element named after the value;
//   mode 2: every value is a child element named after its kind ("BOOL",
//           "INTEGER", "INTEGER64", "FLOAT", "DOUBLE", "STRING", "DATA",
//           "OBJECT") with the value's name in the attribute "name".
// Values are written as text in the "C" locale whatever the thread's locale:
// bool "1"/"0", decimal integers, floats with 11 and doubles with 20
// significant digits ("%g" form), binary data as padded standard Base64.
// A value that exists but does not parse reads with success as 0.
// In modes 0 and 1 a write under a name that is not an XML name ("a b", "",
// "1x") is refused: it returns false and changes nothing.
//
// The objects that WriteObject and ReadObject hand to a value's own code index
// the attribute names of their element once it is searched often, so that
// writing and reading n values of one element costs O(n), not O(n²). Only
// that object can reach the new or found element until its GetElement hands
// it out; the index is then dropped for good, as the element may change
// elsewhere. Loading parses an element with many attributes in pieces, for
// the same reason.
#pragma once

#include <memory>
#include <string>

#include <tinyxml2.h>

#include "core/serialization/data_object.h"

namespace Orrin::External {
namespace tinyxml2 = ::tinyxml2;
}

namespace Orrin::Serialization {

// Implements the data stream over one element of a document (not owned). An
// object without element (a document whose last load failed) holds nothing:
// reads and writes fail, RemoveValue and Clear do nothing.
class CXmlBaseDataObject : public IDataObject
{
public:
    enum EMode : int32_t { kAttributes = 0, kNamedElements = 1, kTypedElements = 2 };

    CXmlBaseDataObject(External::tinyxml2::XMLElement* element, int32_t mode,
                       const Containers::IConstNamedAttributes* context = nullptr, bool partialData = false);
    CXmlBaseDataObject(const CXmlBaseDataObject&) = delete;
    CXmlBaseDataObject& operator=(const CXmlBaseDataObject&) = delete;
    ~CXmlBaseDataObject() override;

    bool IsPartialData() const override { return m_partialData; }
    bool ReadBool(const char* name, bool& value) const override;
    bool ReadInt32(const char* name, int32_t& value) const override;
    bool ReadInt64(const char* name, int64_t& value) const override;
    bool ReadFloat(const char* name, float& value) const override;
    bool ReadDouble(const char* name, double& value) const override;
    bool ReadString(const char* name, char*& text) const override;
    bool ReadData(const char* name, void*& data, int32_t& size) const override;
    bool ReadData(const char* name, void*& data, size_t& size) const override;
    bool ReadObject(const char* name, IDeSerialize& object) const override;
    bool ReadDataInto(const char* name, void* buffer, size_t& size) const override;
    const Containers::IConstNamedAttributes* GetContext() const override { return m_context; }

    bool HasValue(const char* name) const override;

    bool WriteBool(const char* name, const bool& value) override;
    bool WriteInt32(const char* name, const int32_t& value) override;
    bool WriteInt64(const char* name, const int64_t& value) override;
    bool WriteFloat(const char* name, const float& value) override;
    bool WriteDouble(const char* name, const double& value) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteData(const char* name, const void* data, size_t size) override;
    bool WriteObject(const char* name, const ISerialize& object) override;

    // Mode 0 also deletes the attribute; then the first child element found for
    // the name goes. True whenever the object has an element.
    bool RemoveValue(const char* name) override;
    void Clear() override;

    void SetContext(const Containers::IConstNamedAttributes* context) { m_context = context; }
    int32_t GetMode() const { return m_mode; }
    External::tinyxml2::XMLElement* GetElement() const;

protected:
    // The child element holding `name`: by attribute "name" in mode 2, by
    // element name otherwise.
    External::tinyxml2::XMLElement* FindChild(const char* name) const;
    // The value's text: the attribute in mode 0, the child's text otherwise.
    // Null when there is none.
    const char* GetValueText(const char* name) const;
    // An element to write to and a name the mode can hold.
    bool CanWrite(const char* name) const;
    bool WriteScalar(const char* name, const char* typeElement, const char* text);
    // Appends the element of a value: typed (mode 2) or named after the value.
    External::tinyxml2::XMLElement* AppendValueElement(const char* name, const char* typeElement);

    External::tinyxml2::XMLElement* m_element;
    int32_t m_mode;
    const Containers::IConstNamedAttributes* m_context;
    bool m_partialData;

private:
    class CAttributeIndex;

    // The element's attribute named `name` (mode 0), or null.
    const External::tinyxml2::XMLAttribute* FindAttribute(const char* name) const;
    // The index of the element's attributes, built once enough lookups came:
    // null while the element is small or when it may change elsewhere.
    CAttributeIndex* Index() const;

    // Only the element of a nested object is known to change through it alone,
    // until GetElement hands it out.
    mutable bool m_mayIndex = false;
    mutable int32_t m_lookups = 0;
    mutable std::unique_ptr<CAttributeIndex> m_index;
};

// Owns the document of a CXmlDataObject; built before the data object's base
// and destroyed after it. White space is kept and character entities resolved.
class CXmlDocHolder
{
protected:
    CXmlDocHolder() : m_document(true, External::tinyxml2::PRESERVE_WHITESPACE) {}

    External::tinyxml2::XMLDocument m_document;
};

// A whole document: the XML declaration and one root element, loaded from and
// saved to strings (compact) and files (indented).
class CXmlDataObject : protected CXmlDocHolder, public CXmlBaseDataObject
{
public:
    CXmlDataObject(const char* rootName, int32_t mode = kAttributes);
    // Takes the other's mode, context and partial flag and a copy of its document.
    CXmlDataObject(const CXmlDataObject& other);

    // The whole document without line breaks or indentation, as a new[] text.
    bool SaveToString(char*& text) const;
    // `length` in bytes; SIZE_MAX reads up to the terminating NUL. The first
    // element becomes the root, whatever its name. A failure leaves an empty
    // document without root. A text is loaded whole or not at all: content
    // after the root other than comments, processing instructions and white
    // space fails the load, as does a NUL byte before the end of the text.
    bool LoadFromString(const char* text, size_t length = static_cast<size_t>(-1));
    // Finishes first a save of the file written in place and cut short.
    bool LoadFromFile(const char* path);
    // Why the last load failed; empty after a success.
    const char* GetLoadError() const { return m_loadError.c_str(); }
    // Replaces `path` whole (see CReplacingFile): a save cut short leaves the
    // previous file intact. A failure leaves its reason in errno.
    bool SaveToFile(const char* path) const;

    const char* GetRootName() const;

private:
    void TakeRoot();

    std::string m_loadError;
};

} // namespace Orrin::Serialization

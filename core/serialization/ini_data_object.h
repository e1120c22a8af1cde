// Data objects over an INI document: an object's values are the keys of its
// section, and a nested object n is the section named after the parent's
// section, "/" and n (just n below the unnamed root section). The filter's
// limits file "config.ini" is read through it, from the unnamed root section.
//
// Section and key names compare without regard to ASCII case; a key holds one
// value. Scalars are stored as in the XML data object (value_text.h); texts
// are stored with the XML entities and control characters escaped, so line
// breaks and "&" survive the line format, and with leading and trailing blanks
// as character references, since the format trims them; binary data as
// standard Base64.
// INI data objects carry no context and are never partial.
//
// The document is SimpleIni's; it is kept out of this header.
#pragma once

#include <memory>

#include "core/text/char_string.h"
#include "core/serialization/data_object.h"

namespace Orrin::Serialization {

class CIniDocument;

class CIniBaseDataObject : public IDataObject
{
public:
    // The object over the section of `name` below `parentSection` in the
    // document (not owned). Building it changes nothing in the document.
    CIniBaseDataObject(CIniDocument* document, const char* parentSection, const char* name);
    CIniBaseDataObject(const CIniBaseDataObject&) = delete;
    CIniBaseDataObject& operator=(const CIniBaseDataObject&) = delete;
    ~CIniBaseDataObject() override = default;

    bool IsPartialData() const override { return false; }
    // Scalars fail for a null name or a missing or empty key; otherwise the
    // text is parsed leniently and the read succeeds.
    bool ReadBool(const char* name, bool& value) const override;
    bool ReadInt32(const char* name, int32_t& value) const override;
    bool ReadInt64(const char* name, int64_t& value) const override;
    bool ReadFloat(const char* name, float& value) const override;
    bool ReadDouble(const char* name, double& value) const override;
    // Sets `text` to null first; a new unescaped copy when the key exists.
    bool ReadString(const char* name, char*& text) const override;
    // A text that is not valid Base64 reads as a null block, with success.
    bool ReadData(const char* name, void*& data, int32_t& size) const override;
    bool ReadData(const char* name, void*& data, size_t& size) const override;
    bool ReadObject(const char* name, IDeSerialize& object) const override;
    bool ReadDataInto(const char* name, void* buffer, size_t& size) const override;
    const Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }

    // The nested section of the name exists, or the section has the key.
    bool HasValue(const char* name) const override;

    // Each write first removes what the name held; true unless the document
    // reports an error.
    bool WriteBool(const char* name, const bool& value) override;
    bool WriteInt32(const char* name, const int32_t& value) override;
    bool WriteInt64(const char* name, const int64_t& value) override;
    bool WriteFloat(const char* name, const float& value) override;
    bool WriteDouble(const char* name, const double& value) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteData(const char* name, const void* data, size_t size) override;
    bool WriteObject(const char* name, const ISerialize& object) override;

    // Deletes the key of the name or, without one, the nested section's own
    // keys (deeper sections stay). True.
    bool RemoveValue(const char* name) override;
    // When the parent section holds a key of this object's name, deletes only
    // that key. Otherwise deletes the object's section and every section below
    // it (whose name starts with the section's name and "/"); below the unnamed
    // root section, that is every section.
    void Clear() override;

    const char* GetName() const { return m_name.GetString(); }
    const char* GetSection() const { return m_section.GetString(); }
    // The document, to build other objects over it.
    CIniDocument* GetDocument() const { return m_document; }

protected:
    // The section of a nested object of this one.
    Core::CCharString NestedSection(const char* name) const;
    // The key's text, or null when the name, the section or the key is missing.
    const char* GetKeyText(const char* name) const;
    bool SetKeyText(const char* name, const char* text);
    // Makes the section of a nested object this one writes: a key of the same
    // name gives way to the empty section.
    void CreateNestedSection(const char* name);

    Core::CCharString m_name;
    Core::CCharString m_parentSection;
    Core::CCharString m_section;
    CIniDocument* m_document;
};

// Owns the document of a CIniDataObject; built before the data object's base.
class CIniDocumentHolder
{
protected:
    CIniDocumentHolder();
    ~CIniDocumentHolder();

    std::unique_ptr<CIniDocument> m_iniDocument;
};

// A whole document, its root object over the section of the root name ("" for
// the unnamed section of "config.ini").
class CIniDataObject : private CIniDocumentHolder, public CIniBaseDataObject
{
public:
    explicit CIniDataObject(const char* rootName = "");

    // Clears the root object, then reads and parses the file (opened for binary
    // reading). False when it cannot be opened, read or parsed.
    bool LoadFile(const char* path);
    // As LoadFile, from a text of `length` bytes.
    bool LoadFromString(const char* text, size_t length);
    // The whole document in the INI line format, as a new[] text.
    bool SaveToString(char*& text) const;
};

} // namespace Orrin::Serialization

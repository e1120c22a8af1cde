// Copies serializable objects to the system clipboard and pastes them back.
// An object travels as a small XML document (root "ClipboardData", attribute
// layout, printed compactly and followed by one NUL byte) holding the object
// "Data" and, for typed objects, the string "DataType" with the object's class
// GUID. Its clipboard format is "_QuenloAudio_-[<category>]-<data type>":
// the category is chosen by the caller (a preset category, "PluginParamsMap"),
// the data type may be empty.
//
// Objects are usually made on the stack for one copy or paste, on the main
// thread. Nothing is logged: callers show their own messages.
#pragma once

#include "core/containers/named_attributes.h"
#include "core/serialization/data_stream.h"
#include "core/system/clipboard.h"

namespace Orrin::Serialization {

class CXmlDataObject;

class IObjectClipboard
{
public:
    virtual bool Clear() = 0;
    // dataType may be null (the object's type GUID then).
    virtual bool CopyTypedObject(const ITypeSerializable& object, const char* dataType, const char* category) = 0;
    virtual bool CopyObject(const ISerialize& object, const char* dataType, const char* category) = 0;
    virtual bool HasObject(const char* dataType, const char* category) const = 0;
    virtual bool HasTypedObject(const char* interfaceGUID, const char* category) const = 0;
    virtual bool PasteObject(IDeSerialize& object, const char* dataType, const char* category) const = 0;
    // A new object (the caller's) of the stored class seen through the
    // interface, as the object factory makes it; null when none can be made.
    virtual void* PasteTypedObject(const char* interfaceGUID, const char* category) const = 0;
    virtual ~IObjectClipboard() = default;
};

class CObjectClipboard : public IObjectClipboard
{
public:
    static constexpr const char* kFormatPrefix = "_QuenloAudio_-[";

    // The clipboard is not owned.
    explicit CObjectClipboard(System::IClipboard* clipboard) : m_clipboard(clipboard) {}

    // Handed to every document (not owned, null allowed).
    void SetContext(const Containers::IConstNamedAttributes* context) { m_context = context; }

    bool Clear() override;
    // The copies add their format; call Clear first to leave only it.
    bool CopyTypedObject(const ITypeSerializable& object, const char* dataType, const char* category) override;
    bool CopyObject(const ISerialize& object, const char* dataType, const char* category) override;
    // With a data type, true for a format of that type or of a class
    // registered for it taken as an interface GUID; without, for any format
    // of the category (of any category when that is null too).
    bool HasObject(const char* dataType, const char* category) const override;
    bool HasTypedObject(const char* interfaceGUID, const char* category) const override;
    // Reads the first matching format only.
    bool PasteObject(IDeSerialize& object, const char* dataType, const char* category) const override;
    // "Data" is not read: the caller connects the new object before it fills it.
    void* PasteTypedObject(const char* interfaceGUID, const char* category) const override;

    // The data type of an object format of the category (any category for
    // null), pointing into the format name; null for another format.
    static const char* ParseFormatName(const char* format, const char* category);

private:
    bool Copy(const ISerialize& object, const char* documentType, const char* dataType, const char* category);
    bool MatchesFormat(const char* format, const char* dataType, const char* category) const;
    // Loads the format's data into the document; false without data or
    // when the text does not parse.
    bool LoadDocument(const char* format, CXmlDataObject& document) const;

    System::IClipboard* m_clipboard;
    const Containers::IConstNamedAttributes* m_context = nullptr;
};

} // namespace Orrin::Serialization

// What the copy, paste, load and save actions and the drag and drop of model
// objects share: the clipboard type that an object's data travels under, the
// applicative context handed to serializers, the model object written under
// "content", and the scope of a load into an object.
//
// The applicative type chosen by the skin selects the format:
//   "system::text"      plain text ("public.utf8-plain-text");
//   "system::filepath"  a file URL ("public.file-url");
//   any other text      the object's own data, under a type name made of the
//                       applicative type and the object's kind, so that data
//                       of one kind and type is only offered to the same.
#pragma once

#include "core/containers/named_attributes.h"
#include "core/runtime/dynamic_object.h"
#include "core/serialization/data_stream.h"
#include "core/serialization/mem_data_object.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"

namespace Orrin::AppEngine::GUIActions {

inline constexpr const char* kTextApplicativeType = "system::text";
inline constexpr const char* kFilePathApplicativeType = "system::filepath";
// Joined to the kind's type name to make the data type of object formats.
inline constexpr const char* kObjectDataTypePrefix = "{A94BDC9F-2AAA-4E3B-B357-9653AF2678CC}";

enum class ETransferFormat
{
    kText,
    kFilePath,
    kObject,
};

ETransferFormat GetTransferFormat(const char* applicativeType);

// The type name of the object's kind; "" for an object of no known kind.
const char* GetObjectKindTypeName(const Runtime::IDynamicObject* object);
// The data type of an object format: the prefix and the kind's type name.
Core::CCharString GetObjectDataType(const Runtime::IDynamicObject* object);
// The clipboard type under which the object's data travels: the text or file
// URL type, or the object clipboard's format name of its data type.
Core::CCharString GetTransferTypeName(const char* applicativeType, const Runtime::IDynamicObject* object);

// The serializers' attributes: "ApplicativeContext" = the context when it is
// not empty.
class CTransferContext
{
public:
    explicit CTransferContext(const char* context);
    // Null without a context.
    const Containers::IConstNamedAttributes* Get() const { return m_empty ? nullptr : &m_attributes; }
    const char* GetText() const { return m_text; }

private:
    Core::CCharString m_text;
    Containers::CNamedAttributes m_attributes;
    bool m_empty;
};

// A model object written and read under "content", with its metadata, as the
// persistency policy allows for the stream's context.
class CObjectContent : public Serialization::ISerializable
{
public:
    explicit CObjectContent(Runtime::IDynamicObject& object) : m_object(object) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    Runtime::IDynamicObject& m_object;
};

// The span of one load or paste into an object: the object's edit gesture
// is open and the model's "alive" parameter reads 0 (when it was not 0
// already) until the scope ends.
//
// A reader that fails halfway leaves what it already read; a load that keeps
// a copy first (KeepCopy) can put the object back as it was (Restore) before
// the gesture closes.
class CObjectLoadScope
{
public:
    CObjectLoadScope(Runtime::IDynamicObject& target, DataModel::ICaptureParam* alive);
    ~CObjectLoadScope();
    CObjectLoadScope(const CObjectLoadScope&) = delete;
    CObjectLoadScope& operator=(const CObjectLoadScope&) = delete;

    void KeepCopy();
    // False when there is no copy to go back to.
    bool Restore();

private:
    Runtime::IDynamicObject& m_target;
    Core::ICapture* m_capture;
    DataModel::ICaptureParam* m_alive;
    bool m_alivePaused = false;
    Serialization::CMemDataObject m_copy;
    bool m_hasCopy = false;
};

} // namespace Orrin::AppEngine::GUIActions

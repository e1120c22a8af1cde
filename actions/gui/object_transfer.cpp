/*
 * Turns an applicative type and an object's kind into the names its data travels under, and
 * brackets changes to an object. GetTransferFormat makes the choice on which GetTransferTypeName
 * builds. CObjectContent reads and writes through the shared persistency policy, while
 * CObjectLoadScope bypasses that policy for its private copy. The scope works by lifetime: its
 * constructor opens the gesture, KeepCopy and then Restore may run inside it, and its destructor
 * closes it.
 */
#include "actions/gui/object_transfer.h"

#include "core/text/string_functions.h"
#include "datamodel/values/data_model_persistency_policy.h"
#include "datamodel/values/object_metadata.h"
#include "gui/macos/clipboard_text.h"
#include "skin/object_clipboard.h"

namespace Orrin::AppEngine::GUIActions {

ETransferFormat GetTransferFormat(const char* applicativeType)
{
    if (Core::StringsEqual(applicativeType, kTextApplicativeType))
        return ETransferFormat::kText;
    if (Core::StringsEqual(applicativeType, kFilePathApplicativeType))
        return ETransferFormat::kFilePath;
    return ETransferFormat::kObject;
}

const char* GetObjectKindTypeName(const Runtime::IDynamicObject* object)
{
    const char* name = object ? DataModel::GetObjectTypeInfo(*object) : nullptr;
    return name ? name : "";
}

Core::CCharString GetObjectDataType(const Runtime::IDynamicObject* object)
{
    Core::CCharString type(kObjectDataTypePrefix);
    type.Append(GetObjectKindTypeName(object));
    return type;
}

Core::CCharString GetTransferTypeName(const char* applicativeType, const Runtime::IDynamicObject* object)
{
    switch (GetTransferFormat(applicativeType))
    {
    case ETransferFormat::kText:
        return Core::CCharString(System::GetTextPasteboardType());
    case ETransferFormat::kFilePath:
        return Core::CCharString(System::GetFileURLPasteboardType());
    case ETransferFormat::kObject:
        break;
    }
    // For type "preset" and kind "Bank" the name is kFormatPrefix, then "preset", then "]-", then
    // kObjectDataTypePrefix directly followed by "Bank".
    Core::CCharString name(Serialization::CObjectClipboard::kFormatPrefix);
    name.Append(Core::NonNullString(applicativeType));
    name.Append("]-");
    name.Append(GetObjectDataType(object));
    return name;
}

// m_empty is computed from m_text, which works because m_text is declared first in the class and
// so is initialized first.
CTransferContext::CTransferContext(const char* context) : m_text(context), m_empty(m_text.IsEmpty())
{
    if (!m_empty)
        m_attributes.SetValue("ApplicativeContext", m_text);
}

bool CObjectContent::Serialize(Serialization::IWriteDataStream& stream) const
{
    return DataModel::SerializeModelObject(stream, "content", m_object,
                                           DataModel::CDataModelPersistencyPolicy::GetInstance());
}

bool CObjectContent::DeSerialize(const Serialization::IReadDataStream& stream)
{
    return DataModel::DeSerializeModelObject(stream, "content", m_object,
                                             DataModel::CDataModelPersistencyPolicy::GetInstance());
}

CObjectLoadScope::CObjectLoadScope(Runtime::IDynamicObject& target, DataModel::ICaptureParam* alive)
    : m_target(target),
      m_capture(static_cast<Core::ICapture*>(target.GetMember(Runtime::GetInterfaceGUID<Core::ICapture>()))),
      m_alive(alive)
{
    if (m_capture)
        m_capture->BeginCapture();
    // A parameter already at 0, for instance under an enclosing scope, is left alone, and the
    // destructor then does not raise it.
    if (m_alive && m_alive->GetValue() != 0.0)
    {
        m_alive->SetValue(0.0);
        m_alivePaused = true;
    }
}

CObjectLoadScope::~CObjectLoadScope()
{
    // Undoes the constructor in reverse order: "alive" comes back while the gesture is still open,
    // and the gesture closes last.
    if (m_alivePaused)
        m_alive->SetValue(1.0);
    if (m_capture)
        m_capture->EndCapture();
}

void CObjectLoadScope::KeepCopy()
{
    // Everything, whatever the policy would let through: the copy must give
    // back exactly what a failed read may have changed.
    m_copy.Clear();
    // Stays false when the copy could not be written in full, so Restore will not read back a
    // partial one.
    m_hasCopy = DataModel::SerializeModelObject(m_copy, "content", m_target, nullptr);
}

bool CObjectLoadScope::Restore()
{
    // Reads with the null policy that KeepCopy wrote with, so both sides cover the same content.
    return m_hasCopy && DataModel::DeSerializeModelObject(m_copy, "content", m_target, nullptr);
}

} // namespace Orrin::AppEngine::GUIActions

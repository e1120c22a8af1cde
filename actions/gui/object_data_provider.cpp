/*
 * Writes a model object to a clipboard as text, as a file or as a serialized object. SetObject
 * works out the type name that GetDataTypes offers and SaveDataForType checks requests against, so
 * it has to run before either is useful. The applicative type then selects the format, and the
 * object's interfaces decide whether there is text or a path to write.
 */
#include "actions/gui/object_data_provider.h"

#include <memory>

#include "actions/gui/type_name_iterator.h"
#include "core/text/string_functions.h"
#include "datamodel/values/param_info.h"
#include "gui/macos/clipboard_text.h"
#include "skin/object_clipboard.h"

namespace Orrin::AppEngine {

using namespace GUIActions;

CObjectDataProvider::CObjectDataProvider(const char* applicativeType, const char* context)
    : m_context(context), m_applicativeType(applicativeType)
{
}

GUI::CTypeNamesIterator* CObjectDataProvider::GetDataTypes()
{
    return new CSingleTypeNameIterator(m_offeredType);
}

void CObjectDataProvider::SetObject(Runtime::IDynamicObject* object)
{
    m_object = object;
    m_offeredType = GetTransferTypeName(m_applicativeType, object);
}

void CObjectDataProvider::ClearObject()
{
    // The offered type name stays; SaveDataForType refuses because the object is missing.
    m_object = nullptr;
}

bool CObjectDataProvider::SaveDataForType(System::IClipboard& clipboard, const char* type)
{
    if (!m_object || (type && !Core::StringsEqual(type, m_offeredType)))
        return false;
    const auto* text = static_cast<const DataModel::IConstCaptureString*>(
        m_object->GetConstMember(Runtime::GetInterfaceGUID<DataModel::IConstCaptureString>()));
    switch (GetTransferFormat(m_applicativeType))
    {
    case ETransferFormat::kText: {
        // A string's own value goes first; only an object without one is written as a parameter's
        // formatted value.
        if (text)
            return System::ClipboardSetText(clipboard, text->GetValue());
        const auto* param = static_cast<const DataModel::IConstCaptureParam*>(
            m_object->GetConstMember(Runtime::GetInterfaceGUID<DataModel::IConstCaptureParam>()));
        if (!param)
            return false;
        char* formatted = nullptr;
        param->GetInfo().GetValueToText().ValueToText(formatted, param->GetValue());
        // Takes over the array the formatter allocated, so it is freed after the clipboard call.
        const std::unique_ptr<char[]> owned(formatted);
        return System::ClipboardSetText(clipboard, formatted ? formatted : "");
    }
    case ETransferFormat::kFilePath:
        return text && System::ClipboardSetFile(clipboard, text->GetValue());
    case ETransferFormat::kObject:
        // Leaves the switch for the object path below, the only format that uses the context.
        break;
    }
    Serialization::CObjectClipboard objects(&clipboard);
    objects.SetContext(m_context.Get());
    const CObjectContent content(*m_object);
    return objects.CopyObject(content, GetObjectDataType(m_object), m_applicativeType);
}

} // namespace Orrin::AppEngine

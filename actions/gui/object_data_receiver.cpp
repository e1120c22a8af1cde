/*
 * Reads clipboard data into a model object as text, a file path or a serialized object. SetObject
 * fixes the target and the accepted type name, CanLoadData gives a quick answer beforehand, and
 * LoadData does the work inside a scope that covers the "alive" parameter. Text and paths are
 * checked before the one value is set, while a serialized object is pasted with a copy kept for
 * going back.
 */
#include "actions/gui/object_data_receiver.h"

#include <memory>

#include "actions/gui/type_name_iterator.h"
#include "datamodel/values/param_info.h"
#include "gui/macos/clipboard_text.h"
#include "skin/object_clipboard.h"

namespace Orrin::AppEngine::GUIActions {

CObjectDataReceiver::CObjectDataReceiver(const char* applicativeType, const char* context)
    : m_context(context), m_applicativeType(applicativeType)
{
}

GUI::CTypeNamesIterator* CObjectDataReceiver::GetDataTypes()
{
    return new CSingleTypeNameIterator(m_acceptedType);
}

void CObjectDataReceiver::SetObject(Runtime::IDynamicObject* object)
{
    m_target = object;
    m_acceptedType = GetTransferTypeName(m_applicativeType, object);
}

void CObjectDataReceiver::ClearObject()
{
    m_target = nullptr;
    m_alive = nullptr;
}

bool CObjectDataReceiver::CanLoadData(System::IClipboard& clipboard)
{
    switch (GetTransferFormat(m_applicativeType))
    {
    case ETransferFormat::kText:
        // Only the presence of text is tested; whether a parameter can convert it is found out in
        // LoadData.
        return System::ClipboardHasText(clipboard);
    case ETransferFormat::kFilePath:
        return System::ClipboardHasFile(clipboard);
    case ETransferFormat::kObject:
        break;
    }
    Serialization::CObjectClipboard objects(&clipboard);
    objects.SetContext(m_context.Get());
    return objects.HasObject(GetObjectDataType(m_target), m_applicativeType);
}

bool CObjectDataReceiver::LoadData(System::IClipboard& clipboard)
{
    if (!m_target)
        return false;
    // Lives until the function returns, so every exit below ends the loading state. It needs a
    // target, hence the check before it.
    CObjectLoadScope scope(*m_target, m_alive);
    auto* string = static_cast<DataModel::ICaptureString*>(
        m_target->GetMember(Runtime::GetInterfaceGUID<DataModel::ICaptureString>()));
    switch (GetTransferFormat(m_applicativeType))
    {
    case ETransferFormat::kText: {
        char* text = nullptr;
        if (!System::ClipboardGetText(clipboard, text) || !text)
            return false;
        const std::unique_ptr<char[]> owned(text);
        if (string)
        {
            string->SetValue(text);
            return true;
        }
        auto* param = static_cast<DataModel::ICaptureParam*>(
            m_target->GetMember(Runtime::GetInterfaceGUID<DataModel::ICaptureParam>()));
        double value = 0.0;
        // Converted into a local first, so text that does not convert leaves the parameter
        // untouched.
        if (!param || !param->GetInfo().GetValueToText().TextToValue(text, value))
            return false;
        param->SetValue(value);
        return true;
    }
    case ETransferFormat::kFilePath: {
        char* path = nullptr;
        if (!System::ClipboardGetFile(clipboard, path) || !path)
            return false;
        const std::unique_ptr<char[]> owned(path);
        if (!string)
            return false;
        string->SetValue(path);
        return true;
    }
    case ETransferFormat::kObject:
        break;
    }
    Serialization::CObjectClipboard objects(&clipboard);
    objects.SetContext(m_context.Get());
    // Pasting can fail with part of the object already written, so the copy must be taken
    // beforehand for Restore to bring back the old state.
    scope.KeepCopy();
    CObjectContent content(*m_target);
    if (objects.PasteObject(content, GetObjectDataType(m_target), m_applicativeType))
        return true;
    scope.Restore();
    return false;
}

} // namespace Orrin::AppEngine::GUIActions

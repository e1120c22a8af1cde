/*
 * Fills a model object from a file and writes one back, trying the object's own reader or writer
 * before the XML export form. LoadFile opens one CObjectLoadScope and hands it to LoadExportFile,
 * so a single edit gesture spans the attempts and the rollback. Both directions share the export
 * layout: two type names that a load checks first, then the object itself through CObjectContent.
 */
#include "actions/gui/object_file_loader.h"

#include <memory>

#include "core/serialization/xml_data_object.h"
#include "core/text/string_functions.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"

namespace Orrin::AppEngine::GUIActions {

namespace {

// A value the file has must equal ours, unless ours is empty.
bool FileValueFits(const Serialization::CXmlDataObject& file, const char* name, const char* ours)
{
    char* text = nullptr;
    // A file without this entry fits. Otherwise ReadString hands over an array the caller must
    // free with delete[], hence the owner below.
    if (!file.ReadString(name, text))
        return true;
    const std::unique_ptr<char[]> owned(text);
    return Core::IsEmptyString(ours) || Core::StringsEqual(text ? text : "", ours);
}

} // namespace

CObjectFileLoader::CObjectFileLoader(const char* applicativeType, const char* context)
    : m_applicativeType(applicativeType), m_context(context)
{
}

void CObjectFileLoader::ClearObject()
{
    m_target = nullptr;
    m_alive = nullptr;
}

bool CObjectFileLoader::LoadFile(const char* path, const char* readPath)
{
    if (!m_target)
        return false;
    CObjectLoadScope scope(*m_target, m_alive);
    if (GetTransferFormat(m_applicativeType) == ETransferFormat::kFilePath)
    {
        // No file is opened on this path: the string just takes the path text. A target without a
        // string interface goes on to the loaders below.
        if (auto* string = static_cast<DataModel::ICaptureString*>(
                m_target->GetMember(Runtime::GetInterfaceGUID<DataModel::ICaptureString>())))
        {
            string->SetValue(path);
            return true;
        }
    }
    auto* loader =
        static_cast<DataModel::IFileLoader*>(m_target->GetMember(Runtime::GetInterfaceGUID<DataModel::IFileLoader>()));
    // A refusal by the object's own loader does not end the load; the export form is tried next.
    if (loader && loader->Load(path))
        return true;
    return LoadExportFile(readPath != nullptr ? readPath : path, scope);
}

bool CObjectFileLoader::LoadExportFile(const char* readPath, CObjectLoadScope& scope)
{
    Serialization::CXmlDataObject file("Export");
    file.SetContext(m_context.Get());
    if (!file.LoadFromFile(readPath))
        return false;
    if (!FileValueFits(file, "applicative_type", m_applicativeType) ||
        !FileValueFits(file, "data_type", GetObjectKindTypeName(m_target)))
        return false;
    // Taken after the type checks, so a rejected file costs no copy, and before DeSerialize, which
    // may fail with part of the object already changed.
    scope.KeepCopy();
    CObjectContent content(*m_target);
    if (content.DeSerialize(file))
        return true;
    // The caller's scope is still open here, so the rollback lands in the same edit gesture as the
    // failed read.
    scope.Restore();
    return false;
}

bool SaveObjectToFile(Runtime::IDynamicObject& object, const char* path, const char* applicativeType,
                      const char* context)
{
    auto* saver = static_cast<DataModel::IFileSaver*>(object.GetMember(Runtime::GetInterfaceGUID<DataModel::IFileSaver>()));
    if (saver && saver->Save(path))
        return true;
    // Declared before the file object so that it is destroyed after it: the file is given a
    // pointer into these attributes.
    const CTransferContext attributes(context);
    Serialization::CXmlDataObject file("Export");
    file.SetContext(attributes.Get());
    const CObjectContent content(object);
    // The chain stops at the first failed write, and SaveToFile is then not called.
    const bool written = file.WriteString("applicative_type", Core::NonNullString(applicativeType)) &&
                         file.WriteString("data_type", GetObjectKindTypeName(&object)) &&
                         content.Serialize(file);
    return written && file.SaveToFile(path);
}

} // namespace Orrin::AppEngine::GUIActions

/*
 * Moves a custom property's value between the property and a file, leaving the format to handlers
 * created by name from the property's metadata. Both directions look up a handler, use it once and
 * give it back to the same metadata. Loading also runs the new value through the optional hook and
 * the delay-load registration before the property receives it.
 */
#include "datamodel/values/custom_property_file_loader.h"

#include <cstring>
#include <memory>

#include "core/files/file_path.h"
#include "datamodel/objects/dynamic_property_value_loader.h"

namespace Orrin::DataModel {

namespace {

// The metadata's handler for the path's extension, else its "ANY_" handler,
// or null. The caller releases it through the metadata.
template <typename Handler>
Handler* FindFormatHandler(const Runtime::INamedObjectsFactory& metadata, const char* path, const char* suffix)
{
    if (!path)
        return nullptr;
    const std::unique_ptr<char[]> extension(System::CFilePath(path).GetExtension());
    // The dot itself does not make an extension, nor one in a folder name.
    if (std::strlen(extension.get()) < 2 || std::strchr(extension.get(), '/'))
        return nullptr;
    Core::CCharString name(extension.get() + 1);
    name.Append(suffix);
    name.MakeLower();
    if (Handler* handler = Runtime::CreateNamedObject<Handler>(metadata, name))
        return handler;
    // The fallback name keeps its capitals, unlike the lower-cased name tried first.
    Core::CCharString any("ANY");
    any.Append(suffix);
    return Runtime::CreateNamedObject<Handler>(metadata, any);
}

} // namespace

bool CCustomPropertyFileSaver::Save(const char* path)
{
    const Runtime::IClonableNamedObjectsFactory* metadata = m_property->GetObjectInfo().GetObjectsFactory();
    if (!metadata)
        return false;
    auto* saver = FindFormatHandler<Objects::IDynamicPropertyValueSaver>(*metadata, path, "_file_saver");
    if (!saver)
        return false;
    const bool saved = saver->Save(m_property->GetValue(), path);
    // The result is held in a local so that the saver is released after a failed save too.
    Runtime::ReleaseNamedObject(*metadata, saver);
    return saved;
}

CCustomPropertyFileLoader::CCustomPropertyFileLoader(ICaptureCustomProperty& property,
                                                     Objects::ICustomPropertyInit* valueHook,
                                                     System::IThreadInvoker* invoker)
    : m_property(&property), m_valueHook(valueHook), m_handler(&property, invoker)
{
}

CCustomPropertyFileLoader::~CCustomPropertyFileLoader()
{
    // The registration is dropped while the hook and the handler still exist.
    m_handler.DropRegistration();
    delete m_valueHook;
}

bool CCustomPropertyFileLoader::Load(const char* path)
{
    const Runtime::IClonableNamedObjectsFactory* metadata = m_property->GetObjectInfo().GetObjectsFactory();
    if (!metadata)
        return false;
    auto* loader = FindFormatHandler<Objects::IDynamicPropertyValueLoader>(*metadata, path, "_file_loader");
    if (!loader)
        return false;
    Objects::IDynamicPropertyValue* value = loader->Load(path);
    const bool loaded = value != nullptr;
    if (value && m_valueHook)
    {
        // The hook is connected to the property's info before it works on the value, and both
        // steps come before the value is registered or set.
        m_valueHook->Connect(m_property->GetInfo());
        m_valueHook->Execute(value);
    }
    m_handler.Register(value);
    if (value)
    {
        m_property->SetValue(*value);
        // The loaded value belongs to this method, so the pointer is dead from here on.
        delete value;
    }
    Runtime::ReleaseNamedObject(*metadata, loader);
    return loaded;
}

} // namespace Orrin::DataModel

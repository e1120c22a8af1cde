/*
 * Supplies what the generic file-backed plug-in value needs for VST 2: making an adapter, storing
 * its integer ID and resolving its path. The value class adds a reference-counted folder
 * preference, which copies share. Connecting stores it, GetPluginFolders reads it and
 * disconnecting or destruction drops it. Each access to that pointer takes m_lock.
 */
#include "hosting/vst/vst_plugin_property_value.h"

#include <memory>

#include "core/runtime/objects_factory_registry.h"
#include "datamodel/objects/named_objects_factory.h"
#include "hosting/vst/vst_plugin_adapter.h"
#include "hosting/vst/vst_plugin_relocation.h"

namespace Orrin::Audio::PluginHost {

using CVSTFormat = TFilePluginFormat<int32_t, VSTHost::CVSTPluginAdapter, VSTHost::CVSTStateData>;

template <>
VSTHost::CVSTPluginAdapter* CVSTFormat::CreateAdapter(const char* path, const int32_t& id)
{
    return VSTHost::CreateVSTPluginAdapter(path, id);
}

template <>
int32_t CVSTFormat::GetAdapterID(const VSTHost::CVSTPluginAdapter& adapter, const int32_t&)
{
    return adapter.GetUniqueID();
}

template <>
void CVSTFormat::WriteID(Serialization::IWriteDataStream& stream, const char* key, const int32_t& id)
{
    stream.WriteInt32(key, id);
}

template <>
bool CVSTFormat::ReadID(const Serialization::IReadDataStream& stream, const char* key, int32_t& id)
{
    return stream.ReadInt32(key, id);
}

template <>
Core::CCharString CVSTFormat::MakeIDText(const int32_t& id)
{
    Core::CCharString text;
    text.Format("%d", static_cast<int>(id));
    return text;
}

template <>
Core::CCharString CVSTFormat::ResolvePath(const char* savedPath, const DataModel::Objects::CStringList& folders)
{
    return VSTHost::ResolveVSTPluginPath(savedPath, folders);
}

template <>
Core::CCharString CVSTFormat::FindMissing(const char* resolved, const DataModel::Objects::CStringList& folders,
                                          const int32_t& id)
{
    return VSTHost::FindMissingVSTPlugin(resolved, folders, id);
}

// The explicit instantiation follows the specializations above, because C++ requires a
// specialization to be declared before its first use would instantiate the generic member.
template class TFilePluginPropertyValue<VSTHost::CVSTPluginPropertyValue, VSTHost::SVSTPluginValueTraits>;

} // namespace Orrin::Audio::PluginHost

namespace Orrin::Audio::VSTHost {

namespace {

// Runs during static initialization. The && means the second interface is registered only when the
// first registration answers true.
[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CVSTPluginPropertyValue, DataModel::Objects::IDynamicPropertyValue>() &&
    Runtime::RegisterObjectCreator<CVSTPluginPropertyValue, PluginHost::IAudioPluginPropertyValue>();

} // namespace

CVSTPluginPropertyValue::CVSTPluginPropertyValue(const CVSTPluginPropertyValue& other) : TFilePluginPropertyValue(other)
{
    // The source's lock is held until AddRef is done. Otherwise the source could drop its
    // reference between the pointer copy and the count, leaving this copy with a dead holder.
    System::CScopedLock lock(other.m_lock);
    m_folderPreference = other.m_folderPreference;
    if (m_folderPreference)
        m_folderPreference->AddRef();
}

CVSTPluginPropertyValue::~CVSTPluginPropertyValue()
{
    ReleasePreference();
}

void CVSTPluginPropertyValue::ConnectPreferences(const Runtime::INamedObjectsFactory* preferences)
{
    if (!preferences)
        return;
    {
        System::CScopedLock lock(m_lock);
        if (m_folderPreference)
            return;
    }
    // The first name that yields an object wins, so a later name is not asked for once an earlier
    // one exists.
    for (const char* name : kFolderPreferenceNames)
    {
        if (auto* text = Runtime::CreateNamedObject<DataModel::IConstCaptureString>(*preferences, name))
        {
            System::CScopedLock lock(m_lock);
            m_folderPreference = new CPreferenceHolder(text);
            return;
        }
    }
}

void CVSTPluginPropertyValue::DisconnectPreferences()
{
    ReleasePreference();
}

void CVSTPluginPropertyValue::ReleasePreference()
{
    // The pointer is detached under the lock and released outside it, so the holder's destruction
    // never runs with m_lock held. A second call finds null and does nothing.
    CPreferenceHolder* held = nullptr;
    {
        System::CScopedLock lock(m_lock);
        held = m_folderPreference;
        m_folderPreference = nullptr;
    }
    if (held)
        held->Release();
}

DataModel::Objects::CStringList CVSTPluginPropertyValue::GetPluginFolders() const
{
    System::CScopedLock lock(m_lock);
    if (m_folderPreference && m_folderPreference->GetValue())
    {
        // The text comes as a new array that the caller owns, hence the unique_ptr.
        const std::unique_ptr<char[]> text(m_folderPreference->GetValue()->GetValueAsText());
        m_folders = MakeVSTFolderList(text ? text.get() : "");
    }
    else
    {
        // Null, unlike a text, selects the system's folder.
        m_folders = MakeVSTFolderList(nullptr);
    }
    // The copy is made before the lock is released, so another thread's refresh of m_folders can't
    // change it halfway.
    return m_folders;
}

} // namespace Orrin::Audio::VSTHost

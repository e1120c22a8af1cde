#include "hosting/vst/vst_plugin_property_value.h"

#include <memory>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/runtime/objects_factory_registry.h"
#include "datamodel/objects/named_objects_factory.h"
#include "hosting/vst/vst_plugin_adapter.h"
#include "hosting/vst/vst_plugin_relocation.h"

namespace Orrin::Audio::VSTHost {

namespace {

constexpr const char* kTypeKey = "type";
constexpr const char* kTypeName = "vst";
constexpr const char* kPathKey = "path";
constexpr const char* kPluginIDKey = "pluginID";
constexpr const char* kSavedStateKey = "savedState";
constexpr const char* kPluginNameKey = "pluginName";
constexpr const char* kAutoScaleKey = "autoScaleEditor";
// States written before the key carried the ID.
constexpr const char* kPlainStateKey = "plugin";

bool Is(const char* name, const char* guid)
{
    return Core::CNameEqual{}(name, guid);
}

bool ReadText(const Serialization::IReadDataStream& stream, const char* name, Core::CCharString& text)
{
    char* read = nullptr;
    if (!stream.ReadString(name, read))
        return false;
    text = read ? read : "";
    delete[] read;
    return true;
}

[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CVSTPluginPropertyValue, DataModel::Objects::IDynamicPropertyValue>() &&
    Runtime::RegisterObjectCreator<CVSTPluginPropertyValue, PluginHost::IAudioPluginPropertyValue>();

} // namespace

CVSTPluginPropertyValue::CVSTPluginPropertyValue(const CVSTPluginPropertyValue& other)
    : CAudioPluginPropertyValue(other),
      m_path(other.m_path),
      m_pluginName(other.m_pluginName),
      m_pluginID(other.m_pluginID),
      m_autoScaleEditor(other.m_autoScaleEditor)
{
    {
        System::CScopedLock lock(other.m_lock);
        m_folderPreference = other.m_folderPreference;
        if (m_folderPreference)
            m_folderPreference->AddRef();
    }
    if (other.m_savedState)
    {
        m_savedState = new CVSTStateData();
        other.m_savedState->Serialize(m_savedState->GetData());
    }
}

CVSTPluginPropertyValue::~CVSTPluginPropertyValue()
{
    ReleasePreference();
    DropSavedState();
}

const void* CVSTPluginPropertyValue::GetConstMember(const char* name) const
{
    return const_cast<CVSTPluginPropertyValue*>(this)->GetMember(name);
}

void* CVSTPluginPropertyValue::GetMember(const char* name)
{
    if (name && Is(name, kClassGUID))
        return this;
    if (name && Is(name, Runtime::GetInterfaceGUID<PluginHost::IPluginEditorScaling>()))
        return static_cast<PluginHost::IPluginEditorScaling*>(this);
    return CAudioPluginPropertyValue::GetMember(name);
}

Plugin::IAudioPlugin* CVSTPluginPropertyValue::InstalledPlugin() const
{
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = GetPlugin();
    return holder ? holder->GetValue() : nullptr;
}

Core::CCharString CVSTPluginPropertyValue::GetPluginName() const
{
    if (Plugin::IAudioPlugin* plugin = InstalledPlugin())
        return Core::CCharString(plugin->GetProductInfo().GetName());
    if (!m_pluginName.IsEmpty())
        return m_pluginName;
    const System::CFilePath path(m_path.GetString());
    char* name = path.GetFileNameWithoutExtension();
    return name ? Core::CCharString(name, true) : Core::CCharString();
}

Core::CCharString CVSTPluginPropertyValue::MakeStateKey(int32_t id)
{
    Core::CCharString key;
    key.Format("%s%d", kPlainStateKey, static_cast<int>(id));
    return key;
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
    CPreferenceHolder* held = nullptr;
    {
        System::CScopedLock lock(m_lock);
        held = m_folderPreference;
        m_folderPreference = nullptr;
    }
    if (held)
        held->Release();
}

void CVSTPluginPropertyValue::DropSavedState()
{
    delete m_savedState;
    m_savedState = nullptr;
}

void CVSTPluginPropertyValue::RebuildFolders() const
{
    System::CScopedLock lock(m_lock);
    if (m_folderPreference && m_folderPreference->GetValue())
    {
        const std::unique_ptr<char[]> text(m_folderPreference->GetValue()->GetValueAsText());
        m_folders = MakeVSTFolderList(text ? text.get() : "");
    }
    else
    {
        m_folders = MakeVSTFolderList(nullptr);
    }
}

bool CVSTPluginPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    RebuildFolders();
    const Core::CCharString savedPath = PluginHost::MakeSavedPluginPath(m_path, m_folders);
    WriteOptions(stream);
    stream.WriteString(kTypeKey, kTypeName);
    stream.WriteString(kPathKey, savedPath);
    stream.WriteInt32(kPluginIDKey, m_pluginID);
    Plugin::IAudioPlugin* plugin = InstalledPlugin();
    stream.WriteBool(kSavedStateKey, GetPlugin() != nullptr || m_savedState != nullptr);
    const Core::CCharString key = MakeStateKey(m_pluginID);
    if (plugin)
        stream.WriteObject(key, *plugin);
    else if (m_savedState)
        stream.WriteObject(key, *m_savedState);
    stream.WriteString(kPluginNameKey, GetPluginName());
    stream.WriteBool(kAutoScaleKey, m_autoScaleEditor);
    return true;
}

bool CVSTPluginPropertyValue::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    bool changed = ReadOptions(stream);

    bool autoScale = false;
    if (stream.ReadBool(kAutoScaleKey, autoScale) || !partial)
        m_autoScaleEditor = autoScale;

    Core::CCharString ignoredType;
    ReadText(stream, kTypeKey, ignoredType);

    int32_t id = partial ? m_pluginID : 0;
    Core::CCharString savedPath;
    const bool pathRead = ReadText(stream, kPathKey, savedPath);
    bool ok = pathRead;
    const bool idRead = stream.ReadInt32(kPluginIDKey, id);

    RebuildFolders();
    Core::CCharString candidate;
    bool hasCandidate = true;
    if (pathRead)
        candidate = ResolveVSTPluginPath(savedPath, m_folders);
    else if (idRead)
        candidate = m_path;
    else
        hasCandidate = false;

    if (hasCandidate && (candidate != m_path || id != m_pluginID))
    {
        if (!System::FileExists(candidate))
            candidate = FindMissingVSTPlugin(candidate, m_folders, id);
        LoadPlugin(candidate, id);
        // Just made with the options read.
        changed = false;
    }

    // The oversampling changed under a running plug-in: the wrapper is
    // chosen when a plug-in is installed.
    if (GetPlugin() && changed && GetRequestedSetup().sampleRate > 0.0)
        ReloadPlugin();

    bool readState = false;
    bool savedState = false;
    if (stream.ReadBool(kSavedStateKey, savedState))
    {
        readState = savedState;
    }
    else
    {
        ok = false;
        readState = partial;
    }

    if (readState)
    {
        Serialization::IDeSerialize* target = InstalledPlugin();
        if (!target)
            target = m_savedState;
        if (target && !stream.ReadObject(MakeStateKey(m_pluginID), *target))
            ok = stream.ReadObject(kPlainStateKey, *target) && ok;
    }

    Core::CCharString name;
    if (ReadText(stream, kPluginNameKey, name))
        m_pluginName = name;
    else if (!partial)
        m_pluginName.Clear();

    return ok || partial;
}

void CVSTPluginPropertyValue::ReloadPlugin()
{
    // Both calls replace the path and ID they are given.
    const Core::CCharString path(m_path);
    const int32_t id = m_pluginID;
    SetPluginInstance(nullptr, path, id);
    LoadPlugin(path, id);
}

bool CVSTPluginPropertyValue::LoadPlugin(const char* path, int32_t id)
{
    const Core::CCharString pathCopy(path);
    CVSTPluginAdapter* adapter = CreateVSTPluginAdapter(pathCopy, id);
    const int32_t effectiveID = adapter ? adapter->GetUniqueID() : id;
    if (adapter && effectiveID != m_pluginID)
        DropSavedState();
    if (effectiveID != m_pluginID)
        m_pluginName.Clear();
    SetPluginInstance(adapter, pathCopy, effectiveID);
    return GetPlugin() != nullptr;
}

void CVSTPluginPropertyValue::SetPluginInstance(CVSTPluginAdapter* adapter, const char* path, int32_t id)
{
    const Core::CCharString newPath(path);
    if (!adapter)
    {
        if (!m_savedState)
            m_savedState = new CVSTStateData();
        Plugin::IAudioPlugin* plugin = InstalledPlugin();
        if (plugin && id == m_pluginID)
        {
            m_savedState->GetData().Clear();
            plugin->Serialize(m_savedState->GetData());
        }
    }
    m_path = newPath;
    m_pluginID = id;
    ReleasePlugin();
    if (!adapter)
        return;

    m_pluginID = adapter->GetUniqueID();
    m_pluginName = adapter->GetProductInfo().GetName();
    SetPlugin(adapter);
    if (GetRequestedSetup().sampleRate > 0.0)
        ApplySetup(m_savedState == nullptr);
    if (m_savedState)
    {
        InstalledPlugin()->DeSerialize(m_savedState->GetData());
        DropSavedState();
    }
}

bool CVSTPluginPropertyValue::RelocatePlugin(const char* path)
{
    const Core::CCharString pathCopy(path);
    CVSTPluginAdapter* adapter = CreateVSTPluginAdapter(pathCopy, m_pluginID);
    if (!adapter)
        return false;
    if (adapter->GetUniqueID() != m_pluginID)
    {
        delete adapter;
        return false;
    }
    SetPluginInstance(adapter, pathCopy, m_pluginID);
    return true;
}

} // namespace Orrin::Audio::VSTHost

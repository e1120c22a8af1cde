#include "hosting/vst3/vst3_plugin_property_value.h"

#include <cstring>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/runtime/objects_factory_registry.h"
#include "hosting/plugin_folders.h"
#include "hosting/vst3/vst3_plugin_adapter.h"
#include "hosting/vst3/vst3_plugin_relocation.h"

namespace Orrin::Audio::VST3Host {

namespace {

constexpr const char* kTypeKey = "type";
constexpr const char* kTypeName = "vst3";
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
    Runtime::RegisterObjectCreator<CVST3PluginPropertyValue, DataModel::Objects::IDynamicPropertyValue>() &&
    Runtime::RegisterObjectCreator<CVST3PluginPropertyValue, PluginHost::IAudioPluginPropertyValue>();

} // namespace

CVST3PluginPropertyValue::CVST3PluginPropertyValue(const CVST3PluginPropertyValue& other)
    : CAudioPluginPropertyValue(other),
      m_path(other.m_path),
      m_pluginName(other.m_pluginName),
      m_pluginID(other.m_pluginID),
      m_autoScaleEditor(other.m_autoScaleEditor)
{
    if (other.m_savedState)
    {
        m_savedState = new CVST3StateData();
        other.m_savedState->Serialize(m_savedState->GetData());
    }
}

CVST3PluginPropertyValue::~CVST3PluginPropertyValue()
{
    DropSavedState();
}

const void* CVST3PluginPropertyValue::GetConstMember(const char* name) const
{
    return const_cast<CVST3PluginPropertyValue*>(this)->GetMember(name);
}

void* CVST3PluginPropertyValue::GetMember(const char* name)
{
    if (name && Is(name, kClassGUID))
        return this;
    if (name && Is(name, Runtime::GetInterfaceGUID<PluginHost::IPluginEditorScaling>()))
        return static_cast<PluginHost::IPluginEditorScaling*>(this);
    return CAudioPluginPropertyValue::GetMember(name);
}

Plugin::IAudioPlugin* CVST3PluginPropertyValue::InstalledPlugin() const
{
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = GetPlugin();
    return holder ? holder->GetValue() : nullptr;
}

Core::CCharString CVST3PluginPropertyValue::GetPluginName() const
{
    if (Plugin::IAudioPlugin* plugin = InstalledPlugin())
        return Core::CCharString(plugin->GetProductInfo().GetName());
    if (!m_pluginName.IsEmpty())
        return m_pluginName;
    const System::CFilePath path(m_path.GetString());
    char* name = path.GetFileNameWithoutExtension();
    return name ? Core::CCharString(name, true) : Core::CCharString();
}

Core::CCharString CVST3PluginPropertyValue::MakeIDText(const FUID& id)
{
    char text[FUID::kStringSize];
    id.toString(text);
    return Core::CCharString(text);
}

Core::CCharString CVST3PluginPropertyValue::MakeStateKey(const FUID& id)
{
    Core::CCharString key(kPlainStateKey);
    key.Append(MakeIDText(id));
    return key;
}

void CVST3PluginPropertyValue::DropSavedState()
{
    delete m_savedState;
    m_savedState = nullptr;
}

bool CVST3PluginPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    const Core::CCharString savedPath = PluginHost::MakeSavedPluginPath(m_path, MakeVST3FolderList());
    WriteOptions(stream);
    stream.WriteString(kTypeKey, kTypeName);
    stream.WriteString(kPathKey, savedPath);
    stream.WriteString(kPluginIDKey, MakeIDText(m_pluginID));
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

bool CVST3PluginPropertyValue::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    bool changed = ReadOptions(stream);

    bool autoScale = false;
    if (stream.ReadBool(kAutoScaleKey, autoScale) || !partial)
        m_autoScaleEditor = autoScale;

    Core::CCharString ignoredType;
    ReadText(stream, kTypeKey, ignoredType);

    FUID id = partial ? m_pluginID : FUID();
    Core::CCharString savedPath;
    const bool pathRead = ReadText(stream, kPathKey, savedPath);
    bool ok = pathRead;
    // A text that is not 32 hexadecimal digits counts as not read: the ID
    // stays as started.
    Core::CCharString idText;
    const bool idRead = ReadText(stream, kPluginIDKey, idText) && id.fromString(idText);

    Core::CCharString candidate;
    bool hasCandidate = true;
    if (pathRead)
        candidate = ResolveVST3PluginPath(savedPath);
    else if (idRead)
        candidate = m_path;
    else
        hasCandidate = false;

    if (hasCandidate && (candidate != m_path || id != m_pluginID))
    {
        if (!System::FileExists(candidate))
            candidate = FindMissingVST3Plugin(candidate, id);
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
        if (!idRead)
            ok = false;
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

void CVST3PluginPropertyValue::ReloadPlugin()
{
    // Both calls replace the path and ID they are given.
    const Core::CCharString path(m_path);
    const FUID id = m_pluginID;
    SetPluginInstance(nullptr, path, id);
    LoadPlugin(path, id);
}

bool CVST3PluginPropertyValue::LoadPlugin(const char* path, const FUID& id)
{
    const Core::CCharString pathCopy(path);
    const FUID wanted = id;
    CVST3PluginAdapter* adapter = CVST3PluginAdapter::Create(pathCopy, wanted);
    if (adapter && wanted != m_pluginID)
        DropSavedState();
    if (wanted != m_pluginID)
        m_pluginName.Clear();
    SetPluginInstance(adapter, pathCopy, wanted);
    return GetPlugin() != nullptr;
}

void CVST3PluginPropertyValue::SetPluginInstance(CVST3PluginAdapter* adapter, const char* path, const FUID& id)
{
    const Core::CCharString newPath(path);
    const FUID newID = id;
    if (!adapter)
    {
        if (!m_savedState)
            m_savedState = new CVST3StateData();
        Plugin::IAudioPlugin* plugin = InstalledPlugin();
        if (plugin && newID == m_pluginID)
        {
            m_savedState->GetData().Clear();
            plugin->Serialize(m_savedState->GetData());
        }
    }
    m_path = newPath;
    m_pluginID = newID;
    ReleasePlugin();
    if (!adapter)
        return;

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

bool CVST3PluginPropertyValue::RelocatePlugin(const char* path)
{
    const Core::CCharString pathCopy(path);
    CVST3PluginAdapter* adapter = CVST3PluginAdapter::Create(pathCopy, m_pluginID);
    if (!adapter)
        return false;
    SetPluginInstance(adapter, pathCopy, m_pluginID);
    return true;
}

} // namespace Orrin::Audio::VST3Host

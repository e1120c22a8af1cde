// The shared base of the hosted plug-in values of plug-ins loaded from files
// (the VST 2 and VST 3 values): a bundle's path and an ID that picks the
// plug-in in it, the path saved relative to the plug-in folders, the file
// looked for again when it moved, the plug-in's last state held and saved
// unchanged while it cannot be loaded, and the editor auto-scaling flag.
//
// `Derived` is the value class itself (copies and the member lookup make and
// answer it) and answers GetPluginFolders(), the folders its saved path is
// relative to. `Traits` tells the formats apart: a TFilePluginFormat over
// the format's ID, adapter and held state, whose operations each format
// defines, with the constants kClassGUID, kTypeName and kSavedStateNeedsID
// (a state read without a readable ID makes the read fail).
//
// Runs on the model's thread like its base.
#pragma once

#include <string>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "datamodel/objects/string_list.h"
#include "hosting/audio_plugin_property_value.h"
#include "hosting/plugin_file_loader.h"
#include "hosting/plugin_file_location.h"
#include "hosting/plugin_editor_scaling.h"
#include "hosting/plugin_folders.h"

namespace Orrin::Audio::PluginHost {

// What a file format gives the value; each format defines these for its
// own types.
template <typename IDType, typename AdapterType, typename StateType>
struct TFilePluginFormat
{
    using ID = IDType;
    using Adapter = AdapterType;
    using StateData = StateType;

    // Null when the file yields no plug-in.
    static Adapter* CreateAdapter(const char* path, const ID& id);
    // The ID of the plug-in made for `requested`.
    static ID GetAdapterID(const Adapter& adapter, const ID& requested);
    // "pluginID", and the ID's text in the state key.
    static void WriteID(Serialization::IWriteDataStream& stream, const char* key, const ID& id);
    static bool ReadID(const Serialization::IReadDataStream& stream, const char* key, ID& id);
    static Core::CCharString MakeIDText(const ID& id);
    // The folder rule: a saved path resolved, and a missing file looked for.
    static Core::CCharString ResolvePath(const char* savedPath, const DataModel::Objects::CStringList& folders);
    static Core::CCharString FindMissing(const char* resolved, const DataModel::Objects::CStringList& folders,
                                         const ID& id);
};

template <typename Derived, typename Traits>
class TFilePluginPropertyValue : public CAudioPluginPropertyValue,
                                 public virtual IPluginEditorScaling,
                                 public IPluginFileLocation
{
public:
    using ID = typename Traits::ID;
    using Adapter = typename Traits::Adapter;
    using StateData = typename Traits::StateData;

    static constexpr const char* kClassGUID = Traits::kClassGUID;

    TFilePluginPropertyValue& operator=(const TFilePluginPropertyValue&) = delete;
    ~TFilePluginPropertyValue() override { DropSavedState(); }

    // The class GUID gives the value itself, the scaling interface's GUID the
    // scaling; everything else as the base answers.
    const void* GetConstMember(const char* name) const override
    {
        return const_cast<TFilePluginPropertyValue*>(this)->GetMember(name);
    }
    void* GetMember(const char* name) override;
    DataModel::Objects::IDynamicPropertyValue* Clone() const override
    {
        return new Derived(static_cast<const Derived&>(*this));
    }
    // The installed plug-in's product name, else the name last read or
    // installed, else the file name without its extension.
    Core::CCharString GetPluginName() const override;
    void ReloadPlugin() override;

    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    void SetAutoScaleEditor(bool autoScale) override { m_autoScaleEditor = autoScale; }
    bool GetAutoScaleEditor() const override { return m_autoScaleEditor; }

    // Installs the adapter (owned from the call on) as the plug-in of `path`
    // and `id`, restoring a held state into it; null keeps the running
    // plug-in's state and releases it.
    void SetPluginInstance(Adapter* adapter, const char* path, const ID& id);
    // Makes and installs the plug-in; true when one is installed after.
    bool LoadPlugin(const char* path, const ID& id);
    // The same with an adapter already made for `path` and `id` (owned from
    // the call on; null installs none).
    bool InstallPlugin(Adapter* adapter, const char* path, const ID& id);
    // The same plug-in from another file; false, changing nothing, when the
    // file does not make a plug-in with the current ID.
    bool RelocatePlugin(const char* path);

    const Core::CCharString& GetPath() const { return m_path; }
    Core::CCharString GetSavedPluginPath() const override { return MakeSavedPluginPath(m_path, Folders()); }
    const ID& GetPluginID() const { return m_pluginID; }
    const StateData* GetSavedState() const { return m_savedState; }

    // "plugin" followed by the ID's text.
    static Core::CCharString MakeStateKey(const ID& id);

protected:
    TFilePluginPropertyValue() = default;
    // Shares the plug-in; copies the saved state.
    TFilePluginPropertyValue(const TFilePluginPropertyValue& other);

private:
    // States written before the key carried the ID.
    static constexpr const char* kPlainStateKey = "plugin";

    Plugin::IAudioPlugin* InstalledPlugin() const
    {
        Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = GetPlugin();
        return holder ? holder->GetValue() : nullptr;
    }
    void DropSavedState()
    {
        delete m_savedState;
        m_savedState = nullptr;
    }
    DataModel::Objects::CStringList Folders() const { return static_cast<const Derived*>(this)->GetPluginFolders(); }

    Core::CCharString m_path;
    Core::CCharString m_pluginName;
    ID m_pluginID{};
    StateData* m_savedState = nullptr;
    bool m_autoScaleEditor = false;
};

template <typename Derived, typename Traits>
TFilePluginPropertyValue<Derived, Traits>::TFilePluginPropertyValue(const TFilePluginPropertyValue& other)
    : CAudioPluginPropertyValue(other),
      m_path(other.m_path),
      m_pluginName(other.m_pluginName),
      m_pluginID(other.m_pluginID),
      m_autoScaleEditor(other.m_autoScaleEditor)
{
    if (other.m_savedState)
    {
        m_savedState = new StateData();
        other.m_savedState->Serialize(m_savedState->GetData());
    }
}

template <typename Derived, typename Traits>
Core::CCharString TFilePluginPropertyValue<Derived, Traits>::MakeStateKey(const ID& id)
{
    Core::CCharString key(kPlainStateKey);
    key.Append(Traits::MakeIDText(id));
    return key;
}

template <typename Derived, typename Traits>
void* TFilePluginPropertyValue<Derived, Traits>::GetMember(const char* name)
{
    if (name && Core::CNameEqual{}(name, kClassGUID))
        return static_cast<Derived*>(this);
    if (name && Core::CNameEqual{}(name, Runtime::GetInterfaceGUID<IPluginEditorScaling>()))
        return static_cast<IPluginEditorScaling*>(this);
    return CAudioPluginPropertyValue::GetMember(name);
}

template <typename Derived, typename Traits>
Core::CCharString TFilePluginPropertyValue<Derived, Traits>::GetPluginName() const
{
    if (Plugin::IAudioPlugin* plugin = InstalledPlugin())
        return Core::CCharString(plugin->GetProductInfo().GetName());
    if (!m_pluginName.IsEmpty())
        return m_pluginName;
    const System::CFilePath path(m_path.GetString());
    char* name = path.GetFileNameWithoutExtension();
    return name ? Core::CCharString(name, true) : Core::CCharString();
}

template <typename Derived, typename Traits>
bool TFilePluginPropertyValue<Derived, Traits>::Serialize(Serialization::IWriteDataStream& stream) const
{
    const Core::CCharString savedPath = MakeSavedPluginPath(m_path, Folders());
    WriteOptions(stream);
    stream.WriteString("type", Traits::kTypeName);
    stream.WriteString("path", savedPath);
    Traits::WriteID(stream, "pluginID", m_pluginID);
    Plugin::IAudioPlugin* plugin = InstalledPlugin();
    stream.WriteBool("savedState", GetPlugin() != nullptr || m_savedState != nullptr);
    const Core::CCharString key = MakeStateKey(m_pluginID);
    // A state the plug-in could not give is a failed save, not an empty one:
    // the host must not keep a project that silently lost it.
    bool stateWritten = true;
    if (plugin)
        stateWritten = stream.WriteObject(key, *plugin);
    else if (m_savedState)
        stateWritten = stream.WriteObject(key, *m_savedState);
    stream.WriteString("pluginName", GetPluginName());
    stream.WriteBool("autoScaleEditor", m_autoScaleEditor);
    return stateWritten;
}

template <typename Derived, typename Traits>
bool TFilePluginPropertyValue<Derived, Traits>::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    bool changed = ReadOptions(stream);

    bool autoScale = false;
    if (stream.ReadBool("autoScaleEditor", autoScale) || !partial)
        m_autoScaleEditor = autoScale;

    Core::CCharString ignoredType;
    ReadText(stream, "type", ignoredType);

    ID id = partial ? m_pluginID : ID{};
    Core::CCharString savedPath;
    const bool pathRead = ReadText(stream, "path", savedPath);
    bool ok = pathRead;
    const bool idRead = Traits::ReadID(stream, "pluginID", id);

    const DataModel::Objects::CStringList folders = Folders();
    Core::CCharString candidate;
    bool hasCandidate = true;
    if (pathRead)
        candidate = Traits::ResolvePath(savedPath, folders);
    else if (idRead)
        candidate = m_path;
    else
        hasCandidate = false;

    if (hasCandidate && (candidate != m_path || id != m_pluginID))
    {
        if (!System::FileExists(candidate))
            candidate = Traits::FindMissing(candidate, folders, id);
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
    if (stream.ReadBool("savedState", savedState))
    {
        readState = savedState;
        if (Traits::kSavedStateNeedsID && !idRead)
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
    if (ReadText(stream, "pluginName", name))
        m_pluginName = name;
    else if (!partial)
        m_pluginName.Clear();

    return ok || partial;
}

template <typename Derived, typename Traits>
void TFilePluginPropertyValue<Derived, Traits>::ReloadPlugin()
{
    // Both calls replace the path and ID they are given.
    const Core::CCharString path(m_path);
    const ID id = m_pluginID;
    Plugin::IAudioPlugin* running = InstalledPlugin();
    if (!running)
    {
        SetPluginInstance(nullptr, path, id);
        LoadPlugin(path, id);
        return;
    }
    // The running plug-in goes only once its whole state is saved and the
    // file still makes the same plug-in: otherwise it keeps running, and the
    // reason is left for the caller's message.
    auto* state = new StateData();
    if (!running->Serialize(state->GetData()))
    {
        delete state;
        SetPluginLoadFailure("The plug-in's state could not be saved, so it cannot be carried over to a reloaded "
                             "plug-in.");
        return;
    }
    Adapter* adapter = Traits::CreateAdapter(path, id);
    if (adapter && Traits::GetAdapterID(*adapter, id) != id)
    {
        const Core::CCharString found = Traits::MakeIDText(Traits::GetAdapterID(*adapter, id));
        delete adapter;
        delete state;
        const std::string reason = "The plug-in's file \"" + std::string(path.GetString()) +
                                   "\" now holds another plug-in (ID " + found.GetString() + " instead of " +
                                   Traits::MakeIDText(id).GetString() + "); its state would be lost.";
        SetPluginLoadFailure(reason.c_str());
        return;
    }
    // The state saved above is what the new plug-in (or, when none could be
    // made, the value) holds.
    DropSavedState();
    m_savedState = state;
    if (!adapter)
    {
        ReleasePlugin();
        return;
    }
    SetPluginInstance(adapter, path, id);
}

template <typename Derived, typename Traits>
bool TFilePluginPropertyValue<Derived, Traits>::LoadPlugin(const char* path, const ID& id)
{
    const Core::CCharString pathCopy(path);
    const ID wanted = id;
    return InstallPlugin(Traits::CreateAdapter(pathCopy, wanted), pathCopy, wanted);
}

template <typename Derived, typename Traits>
bool TFilePluginPropertyValue<Derived, Traits>::InstallPlugin(Adapter* adapter, const char* path, const ID& id)
{
    const Core::CCharString pathCopy(path);
    const ID wanted = id;
    const ID effective = adapter ? Traits::GetAdapterID(*adapter, wanted) : wanted;
    // A held state belongs to the plug-in it was saved from.
    if (adapter && effective != m_pluginID)
        DropSavedState();
    if (effective != m_pluginID)
        m_pluginName.Clear();
    SetPluginInstance(adapter, pathCopy, effective);
    return GetPlugin() != nullptr;
}

template <typename Derived, typename Traits>
void TFilePluginPropertyValue<Derived, Traits>::SetPluginInstance(Adapter* adapter, const char* path, const ID& id)
{
    // Copies first: both may be this value's own.
    const Core::CCharString newPath(path);
    const ID newID = id;
    if (!adapter)
    {
        if (!m_savedState)
            m_savedState = new StateData();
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

    m_pluginID = Traits::GetAdapterID(*adapter, newID);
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

template <typename Derived, typename Traits>
bool TFilePluginPropertyValue<Derived, Traits>::RelocatePlugin(const char* path)
{
    const Core::CCharString pathCopy(path);
    Adapter* adapter = Traits::CreateAdapter(pathCopy, m_pluginID);
    if (!adapter)
        return false;
    if (Traits::GetAdapterID(*adapter, m_pluginID) != m_pluginID)
    {
        delete adapter;
        return false;
    }
    SetPluginInstance(adapter, pathCopy, m_pluginID);
    return true;
}

} // namespace Orrin::Audio::PluginHost

/*
 * Moves a plug-in's state between a running instance, a held XML text and a data stream. Every
 * installation ends in SetPluginInstance, which writes the running state to m_savedState when
 * given null, and otherwise installs the plug-in and loads the held text into it. SetPluginID puts
 * the object factory in front of that step, and ReloadPlugin and DeSerialize build on both. The
 * identifier must be settled before state is read or written, because the stream key of the state
 * is derived from it.
 */
#include "hosting/builtin_plugin_property_value.h"

#include <cstring>
#include <memory>

#include "audio/plugin/audio_plugin_core_wrapper.h"
#include "audio/plugin/builtin_plugin_property_value_creator.h"
#include "core/containers/named_attributes.h"
#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/xml_data_object.h"
#include "core/text/base64.h"
#include "datamodel/objects/named_objects_factory.h"
#include "hosting/audio_plugin_wrapper.h"

namespace Orrin::Audio::PluginHost {

namespace {

constexpr const char* kTypeKey = "type";
constexpr const char* kTypeName = "Builtin";
constexpr const char* kPluginIDKey = "pluginID";
constexpr const char* kSavedStateKey = "savedState";
constexpr const char* kPluginNameKey = "pluginName";
constexpr const char* kStateRoot = "Root";
constexpr const char* kHostControllerLocked = "host_controller_locked";

bool Is(const char* name, const char* guid)
{
    return Core::CNameEqual{}(name, guid);
}

// The creator's second argument arrives here as `extra` and serves as the plug-in identifier. The
// value takes over `plugin` through SetPluginInstance.
DataModel::Objects::IDynamicPropertyValue* CreateForPlugin(Plugin::IAudioPlugin* plugin, const char* extra)
{
    auto* value = new CBuiltInPluginPropertyValue();
    value->SetPluginInstance(plugin, extra);
    return value;
}

// Registration happens as a side effect of initialising this constant, whose value is not read.
// The second registration runs only if the first returned true.
[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CBuiltInPluginPropertyValue, DataModel::Objects::IDynamicPropertyValue>() &&
    Runtime::RegisterObjectCreator<CBuiltInPluginPropertyValue, IAudioPluginPropertyValue>();

[[maybe_unused]] const bool s_creatorInstalled = [] {
    Plugin::SetBuiltInPluginPropertyValueCreator(&CreateForPlugin);
    return true;
}();

} // namespace

// The held text is copied deeply because each value deletes its own. The lock holder is shared
// instead, so the copy takes a reference that its own ReleaseLock gives back.
CBuiltInPluginPropertyValue::CBuiltInPluginPropertyValue(const CBuiltInPluginPropertyValue& other)
    : CAudioPluginPropertyValue(other),
      m_pluginName(other.m_pluginName),
      m_pluginID(other.m_pluginID),
      m_savedState(other.m_savedState ? new Core::CCharString(*other.m_savedState) : nullptr),
      m_hostControllerLock(other.m_hostControllerLock)
{
    if (m_hostControllerLock)
        m_hostControllerLock->AddRef();
}

CBuiltInPluginPropertyValue::~CBuiltInPluginPropertyValue()
{
    DropSavedState();
    ReleaseLock();
}

const void* CBuiltInPluginPropertyValue::GetConstMember(const char* name) const
{
    return const_cast<CBuiltInPluginPropertyValue*>(this)->GetMember(name);
}

// The pointer passes through void*, so whoever asks with this GUID must cast it back to exactly
// this class. A null name skips the comparison and goes to the base class.
void* CBuiltInPluginPropertyValue::GetMember(const char* name)
{
    if (name && Is(name, kClassGUID))
        return this;
    return CAudioPluginPropertyValue::GetMember(name);
}

Plugin::IAudioPlugin* CBuiltInPluginPropertyValue::InstalledPlugin() const
{
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = GetPlugin();
    return holder ? holder->GetValue() : nullptr;
}

Core::CCharString CBuiltInPluginPropertyValue::GetPluginName() const
{
    if (Plugin::IAudioPlugin* plugin = InstalledPlugin())
        return Core::CCharString(plugin->GetProductInfo().GetName());
    return m_pluginName;
}

// The former lock is released before the null check, so connecting null metadata leaves no lock.
// Metadata without the parameter does the same, and IsHostControllerLocked then answers false.
void CBuiltInPluginPropertyValue::ConnectMetadata(const Runtime::IClonableNamedObjectsFactory* metadata)
{
    CAudioPluginPropertyValue::ConnectMetadata(metadata);
    ReleaseLock();
    if (!metadata)
        return;
    if (auto* lock = Runtime::CreateNamedObject<DataModel::IConstCaptureParam>(*metadata, kHostControllerLocked))
        m_hostControllerLock = new CLockHolder(lock);
}

void CBuiltInPluginPropertyValue::DisconnectMetadata()
{
    CAudioPluginPropertyValue::DisconnectMetadata();
    ReleaseLock();
}

void CBuiltInPluginPropertyValue::ReleaseLock()
{
    if (m_hostControllerLock)
        m_hostControllerLock->Release();
    m_hostControllerLock = nullptr;
}

void CBuiltInPluginPropertyValue::DropSavedState()
{
    delete m_savedState;
    m_savedState = nullptr;
}

// The oversampling wrapper is taken off first, since the cast to the core wrapper would fail on
// it. With nothing installed both casts see null and the result is null.
Plugin::CAudioPluginInternalsBase* CBuiltInPluginPropertyValue::SelfInternals() const
{
    Plugin::IAudioPlugin* plugin = InstalledPlugin();
    if (auto* wrapper = dynamic_cast<CAudioPluginWrapper*>(plugin))
        plugin = &wrapper->GetWrappedPlugin();
    auto* self = dynamic_cast<Plugin::CAudioPluginCoreWrapper*>(plugin);
    return self ? self->GetInternals() : nullptr;
}

void CBuiltInPluginPropertyValue::ReloadPlugin()
{
    // Both calls replace the identifier they are given.
    const Core::CCharString id(m_pluginID);
    // The running instance gets a new core wrapper. Releasing first and then installing a non-null
    // plug-in means that its state is not written out as text.
    if (Plugin::CAudioPluginInternalsBase* self = SelfInternals())
    {
        ReleasePlugin();
        SetPluginInstance(new Plugin::CAudioPluginCoreWrapper(self), id);
        return;
    }
    // Installing null writes the running state to m_savedState. SetPluginID then sees an unchanged
    // identifier, keeps that text, and the new instance loads it. Calling SetPluginID alone would
    // lose the state, because replacing one plug-in directly by another saves nothing.
    SetPluginInstance(nullptr, id);
    SetPluginID(id);
}

// The key ties a state to its plug-in: a state saved under one identifier is not found under
// another. Since "plugin" is six bytes, two whole Base64 groups, each key begins with "cGx1Z2lu";
// a null identifier gives just that.
Core::CCharString CBuiltInPluginPropertyValue::MakeStateKey(const char* id)
{
    Core::CCharString text("plugin");
    text.Append(id ? id : "");
    return Core::CCharString(Core::Base64Encode(text.GetString(), static_cast<uint64_t>(text.GetLength())), true);
}

// `text` is assigned only on success, so a caller's former text survives a failure.
bool CBuiltInPluginPropertyValue::WriteInstalledState(Core::CCharString& text) const
{
    Plugin::IAudioPlugin* plugin = InstalledPlugin();
    if (!plugin)
        return false;
    Serialization::CXmlDataObject document(kStateRoot, Serialization::CXmlDataObject::kAttributes);
    char* printed = nullptr;
    if (!plugin->Serialize(document) || !document.SaveToString(printed))
        return false;
    text = Core::CCharString(printed, true);
    return true;
}

bool CBuiltInPluginPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    WriteOptions(stream);
    stream.WriteString(kTypeKey, kTypeName);
    stream.WriteString(kPluginIDKey, m_pluginID);
    const bool hasHolder = GetPlugin() != nullptr;
    stream.WriteBool(kSavedStateKey, hasHolder || m_savedState != nullptr);
    const Core::CCharString key = MakeStateKey(m_pluginID);
    if (hasHolder)
    {
        Core::CCharString state;
        if (WriteInstalledState(state))
            stream.WriteString(key, state);
    }
    else if (m_savedState)
    {
        stream.WriteString(key, *m_savedState);
    }
    stream.WriteString(kPluginNameKey, GetPluginName());
    return true;
}

// True needs both a stream context whose "ApplicativeContext" is "Preset" and a lock value other
// than zero. With the lock at 1.0, a preset load counts as locked while a stream without a context
// does not.
bool CBuiltInPluginPropertyValue::IsHostControllerLocked(const Serialization::IReadDataStream& stream) const
{
    const Containers::IConstNamedAttributes* context = stream.GetContext();
    if (!context || !m_hostControllerLock || !m_hostControllerLock->GetValue())
        return false;
    const char* applicative = context->GetValue("ApplicativeContext");
    return applicative && std::strcmp(applicative, "Preset") == 0 &&
           m_hostControllerLock->GetValue()->GetValue() != 0.0;
}

bool CBuiltInPluginPropertyValue::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    bool changed = ReadOptions(stream);

    Core::CCharString ignoredType;
    ReadText(stream, kTypeKey, ignoredType);
    bool ok = true;

    Core::CCharString id;
    if (ReadText(stream, kPluginIDKey, id))
    {
        if (id != m_pluginID)
        {
            // Comes before the state is read, because the state key below uses m_pluginID.
            // SetPluginID stores the new identifier even when the factory makes nothing, so the
            // key still matches the stream.
            SetPluginID(id);
            // Just made with the options read.
            changed = false;
        }
    }
    else
    {
        ok = false;
    }

    // The oversampling changed under a running plug-in: the wrapper is chosen
    // when a plug-in is installed.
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
        // Partial data may leave out the flag, so the state is looked for anyway. Complete data
        // without the flag counts as a failure and its state is not read.
        readState = partial;
    }

    if (readState)
    {
        Core::CCharString state;
        if (!ReadText(stream, MakeStateKey(m_pluginID), state))
        {
            ok = false;
        }
        else if (Plugin::IAudioPlugin* plugin = InstalledPlugin())
        {
            Serialization::CXmlDataObject document(kStateRoot, Serialization::CXmlDataObject::kAttributes);
            if (document.LoadFromString(state))
            {
                Containers::CNamedAttributes attributes;
                if (IsHostControllerLocked(stream))
                {
                    attributes.SetValue(kHostControllerLocked, "true");
                    document.SetContext(&attributes);
                }
                // The plug-in's call stands left of `&& ok`, so the state is loaded even after an
                // earlier part failed to read.
                ok = plugin->DeSerialize(document) && ok;
            }
            else
            {
                ok = false;
            }
        }
        else if (m_savedState)
        {
            *m_savedState = state;
        }
    }

    // GetPluginName prefers the running plug-in's own name, so the name read here shows only while
    // none is installed.
    if (!ReadText(stream, kPluginNameKey, m_pluginName))
        m_pluginName.Clear();

    return ok || partial;
}

bool CBuiltInPluginPropertyValue::SetPluginID(const char* id)
{
    const Core::CCharString newID(id);
    auto* plugin = Runtime::CreateObject<Plugin::IAudioPlugin>(newID);
    const bool otherPlugin = newID != m_pluginID;
    // A held text belongs to the former identifier. With text held for A, making A again restores
    // it, while making B drops it so that B does not load A's state.
    if (plugin && otherPlugin)
        DropSavedState();
    if (otherPlugin)
        m_pluginName.Clear();
    SetPluginInstance(plugin, newID);
    return GetPlugin() != nullptr;
}

// The order matters: the old state is written before ReleasePlugin, and the held text is loaded
// only after SetPlugin. `id` is copied at the start and not read again, so it may point into
// m_pluginID.
void CBuiltInPluginPropertyValue::SetPluginInstance(Plugin::IAudioPlugin* plugin, const char* id)
{
    const Core::CCharString newID(id);
    if (!plugin)
    {
        // Made even when no plug-in was running, because DeSerialize keeps a state it cannot
        // install only if this text exists. That is how a state survives when the factory does not
        // know the identifier.
        if (!m_savedState)
            m_savedState = new Core::CCharString();
        Core::CCharString state;
        if (WriteInstalledState(state))
            *m_savedState = state;
    }
    m_pluginID = newID;
    ReleasePlugin();
    if (!plugin)
        return;

    m_pluginName = plugin->GetProductInfo().GetName();
    SetPlugin(plugin);
    if (m_savedState)
    {
        Serialization::CXmlDataObject document(kStateRoot, Serialization::CXmlDataObject::kAttributes);
        // InstalledPlugin is asked again instead of using `plugin`, as the installed object may be
        // the oversampling wrapper. The text is dropped below even if it does not parse, since
        // from here on the running plug-in holds the state.
        if (document.LoadFromString(*m_savedState))
            InstalledPlugin()->DeSerialize(document);
        DropSavedState();
    }
    // A sample rate of zero means that no set-up has been requested yet, so none is applied here.
    // The state is already loaded when the set-up runs.
    if (GetRequestedSetup().sampleRate > 0.0)
        ApplySetup(false);
}

} // namespace Orrin::Audio::PluginHost

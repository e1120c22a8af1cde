/*
 * Supplies the VST 3 answers that the generic file-based plug-in value asks of its format, and
 * instantiates that value for VST 3. Loading, path resolution and the search for a moved bundle
 * are passed on to the adapter and the relocation functions, while the class ID is stored in a
 * state as text and parsed back here. The specializations must stand before the explicit
 * instantiation, because a member may not be specialized after it has been instantiated.
 */
#include "hosting/vst3/vst3_plugin_property_value.h"

#include "core/runtime/objects_factory_registry.h"
#include "hosting/vst3/vst3_plugin_adapter.h"
#include "hosting/vst3/vst3_plugin_relocation.h"

namespace Orrin::Audio::PluginHost {

using CVST3Format = TFilePluginFormat<VST3Host::FUID, VST3Host::CVST3PluginAdapter, VST3Host::CVST3StateData>;

template <>
VST3Host::CVST3PluginAdapter* CVST3Format::CreateAdapter(const char* path, const VST3Host::FUID& id)
{
    return VST3Host::CVST3PluginAdapter::Create(path, id);
}

// The adapter is not consulted: the ID that was asked for is taken as the adapter's own.
template <>
VST3Host::FUID CVST3Format::GetAdapterID(const VST3Host::CVST3PluginAdapter&, const VST3Host::FUID& requested)
{
    return requested;
}

template <>
void CVST3Format::WriteID(Serialization::IWriteDataStream& stream, const char* key, const VST3Host::FUID& id)
{
    stream.WriteString(key, VST3Host::CVST3PluginPropertyValue::MakeIDText(id));
}

template <>
bool CVST3Format::ReadID(const Serialization::IReadDataStream& stream, const char* key, VST3Host::FUID& id)
{
    char* text = nullptr;
    if (!stream.ReadString(key, text))
        return false;
    // A text that is not 32 hexadecimal digits leaves the ID as it was
    // started; the key still counts as read.
    id.fromString(text ? text : "");
    // The reader hands over an array that this function owns.
    delete[] text;
    return true;
}

template <>
Core::CCharString CVST3Format::MakeIDText(const VST3Host::FUID& id)
{
    return VST3Host::CVST3PluginPropertyValue::MakeIDText(id);
}

// One VST 3 folder: the list plays no part.
template <>
Core::CCharString CVST3Format::ResolvePath(const char* savedPath, const DataModel::Objects::CStringList&)
{
    return VST3Host::ResolveVST3PluginPath(savedPath);
}

// The folder list is ignored here as well, since the search builds its own from the VST 3 folder.
template <>
Core::CCharString CVST3Format::FindMissing(const char* resolved, const DataModel::Objects::CStringList&,
                                           const VST3Host::FUID& id)
{
    return VST3Host::FindMissingVST3Plugin(resolved, id);
}

template class TFilePluginPropertyValue<VST3Host::CVST3PluginPropertyValue, VST3Host::SVST3PluginValueTraits>;

} // namespace Orrin::Audio::PluginHost

namespace Orrin::Audio::VST3Host {

namespace {

// Runs during static initialization. The second interface is registered only when the first
// registration returned true.
[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CVST3PluginPropertyValue, DataModel::Objects::IDynamicPropertyValue>() &&
    Runtime::RegisterObjectCreator<CVST3PluginPropertyValue, PluginHost::IAudioPluginPropertyValue>();

} // namespace

DataModel::Objects::CStringList CVST3PluginPropertyValue::GetPluginFolders() const
{
    return MakeVST3FolderList();
}

Core::CCharString CVST3PluginPropertyValue::MakeIDText(const FUID& id)
{
    char text[FUID::kStringSize];
    id.toString(text);
    return Core::CCharString(text);
}

} // namespace Orrin::Audio::VST3Host

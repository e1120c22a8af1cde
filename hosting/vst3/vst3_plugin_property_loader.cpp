/*
 * Turns a bundle path into hosted plug-in values: Load runs an iterator over the audio classes,
 * and the factory from GetItem loads the chosen one.
 */
#include "hosting/vst3/vst3_plugin_property_loader.h"

#include <memory>

#include "core/runtime/objects_factory_registry.h"
#include "hosting/vst3/vst3_plugin_property_value.h"

namespace Orrin::Audio::VST3Host {

namespace {

[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CVST3PluginPropertyLoader, DataModel::Objects::IDynamicPropertyValueLoader>();

} // namespace

PluginHost::IAudioPluginPropertyValue* CVST3PluginPropertyValueFactory::CreateValue() const
{
    // A failed load destroys the value; otherwise the caller owns it.
    auto value = std::make_unique<CVST3PluginPropertyValue>();
    if (!value->LoadPlugin(m_path, m_pluginID))
        return nullptr;
    return value.release();
}

const PluginHost::IAudioPluginPropertyValueFactory& CVST3PluginIterator::GetItem() const
{
    // One factory is refilled for each call, so keeping an item takes a Clone.
    m_factory.Set(m_shell.GetClassName(), m_shell.GetClassID());
    return m_factory;
}

DataModel::Objects::IDynamicPropertyValue* CVST3PluginPropertyLoader::Load(const char* path)
{
    CVST3PluginIterator iterator(path);
    return PluginHost::LoadPluginFile(iterator, path, kFormatName);
}

} // namespace Orrin::Audio::VST3Host
